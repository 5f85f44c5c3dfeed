#include "video/GridLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using grid_layout::Grid;
using grid_layout::Shape;

namespace {

// The screens the windows are laid out on (areas as a screen's available
// geometry gives them: not always at the origin).
struct Screen
{
    const char* name;
    QRect area;
};

// The pictures: all 4:3, all 16:9, or mixed.
enum class Pictures
{
    FourThree,
    Wide,
    Mixed,
};

struct Case
{
    Screen screen;
    Pictures pictures;
    QMargins decoration;
};

std::vector<Shape> Shapes(int count, Pictures pictures, const QMargins& decoration)
{
    std::vector<Shape> shapes;
    for (int i = 0; i < count; ++i) {
        double aspect = pictures == Pictures::Wide ? 16.0 / 9.0 : 4.0 / 3.0;
        if (pictures == Pictures::Mixed)
            aspect = (i % 3 == 0) ? 16.0 / 9.0 : (i % 3 == 1 ? 4.0 / 3.0 : 3.0 / 4.0);
        shapes.push_back(Shape{aspect, decoration});
    }
    return shapes;
}

long long TotalPictureArea(const std::vector<QRect>& frames, const std::vector<Shape>& shapes)
{
    long long total = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QRect picture = frames[i].marginsRemoved(shapes[i].decoration);
        total += static_cast<long long>(picture.width()) * picture.height();
    }
    return total;
}

class GridLayoutTest : public ::testing::TestWithParam<Case>
{
};

// From 1 to 64 windows: every window lies in its own cell, the cells in the
// screen, no two windows overlap, each picture keeps its aspect, and no
// other grid would show the pictures larger.
TEST_P(GridLayoutTest, WindowsFillTheScreenWithoutOverlapAtTheirAspects)
{
    const Case& c = GetParam();
    const QRect& area = c.screen.area;
    for (int count = 1; count <= 64; ++count) {
        SCOPED_TRACE(std::to_string(count) + " windows");
        const std::vector<Shape> shapes = Shapes(count, c.pictures, c.decoration);
        const Grid grid = grid_layout::BestGrid(shapes, area);
        ASSERT_GE(grid.Cells(), count);
        EXPECT_LT(grid.Cells() - count, grid.columns) << "a row left empty";
        const std::vector<QRect> frames = grid_layout::Place(shapes, grid, area);
        ASSERT_EQ(frames.size(), static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const QRect& frame = frames[static_cast<std::size_t>(i)];
            const QRect cell = grid_layout::Cell(grid, area, i);
            EXPECT_TRUE(area.contains(cell)) << i;
            EXPECT_TRUE(cell.contains(frame)) << "window " << i;
            const QRect picture = frame.marginsRemoved(c.decoration);
            ASSERT_GT(picture.height(), 0);
            const double aspect = shapes[static_cast<std::size_t>(i)].aspect;
            EXPECT_LE(std::abs(picture.width() - picture.height() * aspect), std::max(1.0, aspect))
                << "window " << i << ": " << picture.width() << "x" << picture.height();
            // As large as the cell allows: one side touches the cell.
            EXPECT_TRUE(frame.width() >= cell.width() - 1 || frame.height() >= cell.height() - 1) << i;
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(frame.intersects(frames[static_cast<std::size_t>(j)])) << i << " and " << j;
        }
        const long long chosen = TotalPictureArea(frames, shapes);
        for (int columns = 1; columns <= count; ++columns) {
            const Grid other{columns, (count + columns - 1) / columns};
            EXPECT_GE(chosen, TotalPictureArea(grid_layout::Place(shapes, other, area), shapes))
                << other.columns << "x" << other.rows << " shows more than " << grid.columns << "x" << grid.rows;
        }
    }
}

const Screen kScreens[] = {
    {"FullHd", QRect(0, 0, 1920, 1080)},
    {"SecondScreenBelowPanel", QRect(1920, 28, 1280, 996)},
    {"Portrait", QRect(0, 0, 1080, 1920)},
    {"Small", QRect(0, 0, 800, 600)},
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const Screen& screen : kScreens)
        for (Pictures pictures : {Pictures::FourThree, Pictures::Wide, Pictures::Mixed})
            for (const QMargins& decoration : {QMargins(), QMargins(4, 28, 4, 30)})
                cases.push_back(Case{screen, pictures, decoration});
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    const char* pictures[] = {"FourThree", "Wide", "Mixed"};
    return std::string(info.param.screen.name) + "_" + pictures[static_cast<int>(info.param.pictures)] +
           (info.param.decoration.isNull() ? "_Bare" : "_Framed");
}

INSTANTIATE_TEST_SUITE_P(Screens, GridLayoutTest, ::testing::ValuesIn(Cases()), CaseName);

// The grid follows the shapes of the screen and the pictures: the same
// windows go side by side on a wide screen and one under another on a
// portrait one, and four wide pictures on a wide screen make a square grid.
TEST(GridChoice, FollowsTheScreenAndThePictures)
{
    struct Expected
    {
        int count;
        Pictures pictures;
        QRect area;
        Grid grid;
    };
    const Expected table[] = {
        {2, Pictures::FourThree, QRect(0, 0, 1920, 1080), {2, 1}},
        {2, Pictures::FourThree, QRect(0, 0, 1080, 1920), {1, 2}},
        {4, Pictures::Wide, QRect(0, 0, 1920, 1080), {2, 2}},
        {3, Pictures::Wide, QRect(0, 0, 1920, 1080), {2, 2}},
        {9, Pictures::FourThree, QRect(0, 0, 1600, 1200), {3, 3}},
        {1, Pictures::Wide, QRect(0, 0, 1920, 1080), {1, 1}},
    };
    for (const Expected& e : table) {
        const Grid grid = grid_layout::BestGrid(Shapes(e.count, e.pictures, QMargins()), e.area);
        EXPECT_EQ(grid.columns, e.grid.columns)
            << e.count << " windows in " << e.area.width() << "x" << e.area.height();
        EXPECT_EQ(grid.rows, e.grid.rows) << e.count << " windows in " << e.area.width() << "x" << e.area.height();
    }
}

// A grid of a given size (Ctrl+1 .. Ctrl+4) places as many windows as it
// has cells; none for no windows.
TEST(GridChoice, AFixedGridPlacesAsManyWindowsAsItHasCells)
{
    const QRect area(0, 0, 1920, 1080);
    for (int side = 1; side <= 4; ++side)
        for (int count : {0, 1, side * side, side * side + 3}) {
            const std::vector<QRect> frames =
                grid_layout::Place(Shapes(count, Pictures::Mixed, QMargins()), Grid{side, side}, area);
            EXPECT_EQ(frames.size(), static_cast<std::size_t>(std::min(count, side * side)))
                << count << " windows, " << side << "x" << side;
        }
    EXPECT_EQ(grid_layout::BestGrid({}, area).Cells(), 0);
}

} // namespace
