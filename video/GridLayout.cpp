/*
 * Tries each column count from one up to the number of windows, adds up the picture area the
 * windows would get, and keeps the best grid; the windows are then centred in its cells. Scoring
 * and placing share the same cell and picture arithmetic, so a grid is judged by the sizes the
 * windows really get. The functions keep no state, and an empty grid passes through as an empty
 * result.
 */
#include "GridLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace grid_layout {

namespace {

// The start of part `i` of `length` cut into `parts` parts.
int Cut(int length, int parts, int i)
{
    // Multiplying before dividing spreads the remainder: 1000 in 3 parts starts at 0, 333 and 666
    // and ends at 1000. The product is taken in 64 bits so that it can't overflow.
    return static_cast<int>(static_cast<long long>(length) * i / parts);
}

// The picture's size in a room of that size, at the aspect.
QSize PictureIn(int roomWidth, int roomHeight, double aspect)
{
    if (roomWidth < 1 || roomHeight < 1)
        return QSize(1, 1);
    // Written as a negation so that NaN is caught along with zero and negative aspects.
    if (!(aspect > 0))
        aspect = 4.0 / 3.0;
    int width = roomWidth;
    int height = static_cast<int>(std::lround(width / aspect));
    // Full width is tried first. A room of 400 x 200 at 4:3 would need a height of 300, so the
    // height becomes 200 and the width 267; the min keeps rounding from passing the room's width.
    if (height > roomHeight) {
        height = roomHeight;
        width = std::min(roomWidth, static_cast<int>(std::lround(height * aspect)));
    }
    return QSize(std::max(width, 1), std::max(height, 1));
}

long long PictureArea(const Shape& shape, const QRect& cell)
{
    const QMargins& d = shape.decoration;
    const int roomWidth = cell.width() - d.left() - d.right();
    const int roomHeight = cell.height() - d.top() - d.bottom();
    // Counts as nothing, where PictureIn would give one pixel, so a grid with unusable cells gains
    // no score from them.
    if (roomWidth < 1 || roomHeight < 1)
        return 0;
    const QSize picture = PictureIn(roomWidth, roomHeight, shape.aspect);
    return static_cast<long long>(picture.width()) * picture.height();
}

} // namespace

Grid BestGrid(const std::vector<Shape>& shapes, const QRect& area)
{
    const int count = static_cast<int>(shapes.size());
    Grid best;
    if (count == 0 || area.isEmpty())
        return best;
    // Below any real total, so the one-column grid is taken even if its pictures have no area, and
    // best is a real grid before ties are compared with it.
    long long bestArea = -1;
    for (int columns = 1; columns <= count; ++columns) {
        // Rows are rounded up: 5 windows in 2 columns need 3 rows.
        const Grid grid{columns, (count + columns - 1) / columns};
        long long total = 0;
        for (int i = 0; i < count; ++i)
            total += PictureArea(shapes[static_cast<std::size_t>(i)], Cell(grid, area, i));
        const auto empty = [count](const Grid& g) { return g.Cells() - count; };
        const auto skew = [](const Grid& g) { return std::abs(g.columns - g.rows); };
        const bool better = total > bestArea ||
                            (total == bestArea &&
                             (empty(grid) < empty(best) || (empty(grid) == empty(best) && skew(grid) < skew(best))));
        if (better) {
            best = grid;
            bestArea = total;
        }
    }
    return best;
}

QRect Cell(const Grid& grid, const QRect& area, int index)
{
    if (grid.columns < 1 || grid.rows < 1)
        return QRect();
    // With 3 columns, index 4 is column 1 of row 1. Sizes are taken from the next cell's start, so
    // neighbours share an edge exactly; an index past the last cell lands below the area.
    const int column = index % grid.columns;
    const int row = index / grid.columns;
    const int left = Cut(area.width(), grid.columns, column);
    const int top = Cut(area.height(), grid.rows, row);
    return QRect(area.x() + left, area.y() + top, Cut(area.width(), grid.columns, column + 1) - left,
                 Cut(area.height(), grid.rows, row + 1) - top);
}

QRect FitInCell(const Shape& shape, const QRect& cell)
{
    const QMargins& d = shape.decoration;
    const int roomWidth = cell.width() - d.left() - d.right();
    const int roomHeight = cell.height() - d.top() - d.bottom();
    const QSize picture = PictureIn(roomWidth, roomHeight, shape.aspect);
    const QSize frame(picture.width() + d.left() + d.right(), picture.height() + d.top() + d.bottom());
    // The frame is larger than the cell in at least one direction here, and centring it would push
    // its top left corner out of the cell.
    if (roomWidth < 1 || roomHeight < 1)
        return QRect(cell.topLeft(), frame);
    return QRect(cell.x() + (cell.width() - frame.width()) / 2, cell.y() + (cell.height() - frame.height()) / 2,
                 frame.width(), frame.height());
}

std::vector<QRect> Place(const std::vector<Shape>& shapes, const Grid& grid, const QRect& area)
{
    std::vector<QRect> frames;
    const int placed = std::min(static_cast<int>(shapes.size()), grid.Cells());
    for (int i = 0; i < placed; ++i)
        frames.push_back(FitInCell(shapes[static_cast<std::size_t>(i)], Cell(grid, area, i)));
    return frames;
}

std::vector<QRect> Arrange(const std::vector<Shape>& shapes, const QRect& area)
{
    return Place(shapes, BestGrid(shapes, area), area);
}

} // namespace grid_layout
