#include "video/PictureZoom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

// The picture is painted into 400 x 300 at (10, 20) of the window.
const QRectF kTarget(10, 20, 400, 300);

constexpr double kEps = 1e-9;

void ExpectNear(const QPointF& actual, const QPointF& expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), kEps) << "x";
    EXPECT_NEAR(actual.y(), expected.y(), kEps) << "y";
}

struct MappingCase
{
    const char* name;
    ZoomView view; // as asked for
    int rotate;
    bool mirrorH;
    bool mirrorV;
    QPointF centre; // the centre kept, in the frame's coordinates
    QPointF window; // a point of the window
    QPointF source; // the point of the frame under it
};

std::ostream& operator<<(std::ostream& out, const MappingCase& c)
{
    return out << c.name;
}

// Worked by hand from the picture as shown: a quarter turn clockwise puts
// the frame's left edge on top (its bottom-left corner at the top left),
// three quarters put its top-left corner at the bottom left.
const MappingCase kMappingCases[] = {
    {"whole picture, corner", {1, 0.5, 0.5}, 0, false, false, {0.5, 0.5}, {10, 20}, {0, 0}},
    {"whole picture, middle", {1, 0.5, 0.5}, 0, false, false, {0.5, 0.5}, {210, 170}, {0.5, 0.5}},
    {"whole picture, any centre is the middle", {1, 0.1, 0.9}, 0, false, false, {0.5, 0.5}, {110, 95}, {0.25, 0.25}},
    {"whole picture turned once", {1, 0.5, 0.5}, 1, false, false, {0.5, 0.5}, {110, 95}, {0.25, 0.75}},
    {"2x top-left quarter", {2, 0.25, 0.25}, 0, false, false, {0.25, 0.25}, {110, 95}, {0.125, 0.125}},
    {"2x turned once: its top-left is the frame's left middle",
     {2, 0.25, 0.25},
     1,
     false,
     false,
     {0.25, 0.25},
     {10, 20},
     {0, 0.5}},
    {"2x turned twice", {2, 0.25, 0.25}, 2, false, false, {0.25, 0.25}, {10, 20}, {0.5, 0.5}},
    {"2x turned three times, mirrored top to bottom",
     {2, 0.5, 0.5},
     3,
     false,
     true,
     {0.5, 0.5},
     {10, 20},
     {0.25, 0.25}},
    {"2x mirrored both ways: its top-left is the bottom-right of the part",
     {2, 0.25, 0.75},
     0,
     true,
     true,
     {0.25, 0.75},
     {10, 20},
     {0.5, 1}},
    {"2x centre past the corner held at the edges, mirrored",
     {2, 0, 0.9},
     0,
     true,
     false,
     {0.25, 0.75},
     {410, 320},
     {0, 1}},
    {"8x centre past the corner held, turned twice and mirrored",
     {8, 1, 1},
     2,
     true,
     false,
     {0.9375, 0.9375},
     {10, 20},
     {0.875, 1}},
    {"8x middle of the part shown, turned once",
     {8, 0.9375, 0.9375},
     1,
     false,
     false,
     {0.9375, 0.9375},
     {210, 170},
     {0.9375, 0.9375}},
    {"8x turned three times", {8, 0.5, 0.5}, 3, false, false, {0.5, 0.5}, {410, 20}, {0.5625, 0.5625}},
};

class Mapping : public testing::TestWithParam<MappingCase>
{
};

TEST_P(Mapping, WindowPointToFramePointAndBack)
{
    const MappingCase& c = GetParam();
    const PictureZoom zoom(c.view, c.rotate, c.mirrorH, c.mirrorV);
    ExpectNear(QPointF(zoom.View().centreX, zoom.View().centreY), c.centre);
    ExpectNear(zoom.WindowToSource(c.window, kTarget), c.source);
    ExpectNear(zoom.SourceToWindow(c.source, kTarget), c.window);
    // The part shown is the zoom's share of either side, inside the frame.
    const QRectF part = zoom.SourcePart();
    EXPECT_NEAR(part.width(), 1 / zoom.Factor(), kEps);
    EXPECT_GE(part.left(), -kEps);
    EXPECT_LE(part.right(), 1 + kEps);
    EXPECT_GE(part.top(), -kEps);
    EXPECT_LE(part.bottom(), 1 + kEps);
    // The same part as shown, the centre's place on the picture as shown.
    const QRectF shown = zoom.ShownPart();
    ExpectNear(shown.center(), zoom.ShownFromSource(c.centre));
    EXPECT_TRUE(zoom.ShownFromSource(part).toRect() == shown.toRect());
}

INSTANTIATE_TEST_SUITE_P(PictureZoom, Mapping, testing::ValuesIn(kMappingCases));

struct Transform
{
    int rotate;
    bool mirrorH;
    bool mirrorV;
};

const Transform kTransforms[] = {{0, false, false}, {1, false, false}, {2, false, true},
                                 {3, true, false},  {1, true, true},   {3, false, true}};

// Zooming in and out about a window point keeps the point of the picture
// under it where it was, whatever the turn and mirrors, as long as the part
// shown stays on the picture; from the whole picture it always does.
TEST(PictureZoom, ZoomAboutKeepsThePointUnderTheCursor)
{
    const QPointF points[] = {{10, 20}, {410, 320}, {60, 300}, {333, 47}};
    for (const Transform& t : kTransforms)
        for (const QPointF& at : points) {
            SCOPED_TRACE(testing::Message() << "turn " << t.rotate << " mirrors " << t.mirrorH << t.mirrorV << " at "
                                            << at.x() << "," << at.y());
            PictureZoom zoom({1, 0.5, 0.5}, t.rotate, t.mirrorH, t.mirrorV);
            const QPointF under = zoom.WindowToSource(at, kTarget);
            for (const double factor : {1.25, 2.0, 5.0, 8.0, 3.0}) {
                zoom.ZoomAbout(factor, at, kTarget);
                EXPECT_DOUBLE_EQ(zoom.Factor(), factor);
                ExpectNear(zoom.WindowToSource(at, kTarget), under);
            }
            zoom.ZoomAbout(1, at, kTarget);
            EXPECT_FALSE(zoom.Zoomed());
            ExpectNear(QPointF(zoom.View().centreX, zoom.View().centreY), QPointF(0.5, 0.5));
        }
}

// Zooming out near an edge would show past the picture: the part shown is
// held on it instead. A cursor outside the picture zooms about the nearest
// point of it.
TEST(PictureZoom, ZoomAboutHoldsThePartOnThePicture)
{
    PictureZoom zoom({4, 0.125, 0.5}, 0, false, false);
    zoom.ZoomAbout(2, QPointF(410, 170), kTarget);
    EXPECT_NEAR(zoom.SourcePart().left(), 0, kEps);
    EXPECT_NEAR(zoom.SourcePart().width(), 0.5, kEps);

    PictureZoom outside({1, 0.5, 0.5}, 0, false, false);
    outside.ZoomAbout(2, QPointF(-100, 1000), kTarget);
    ExpectNear(outside.WindowToSource(QPointF(10, 320), kTarget), QPointF(0, 1));
}

TEST(PictureZoom, PanFollowsTheCursorAndStopsAtTheEdges)
{
    struct Case
    {
        const char* name;
        Transform t;
        QPointF delta;
        QPointF centre; // in the frame's coordinates
    };
    // From 2x about the middle: a quarter of the target is an eighth of
    // the picture.
    const Case cases[] = {
        {"right by a quarter shows more of the left", {0, false, false}, {100, 0}, {0.375, 0.5}},
        {"down by a quarter shows more of the top", {0, false, false}, {0, 75}, {0.5, 0.375}},
        {"far right stops at the left edge", {0, false, false}, {5000, 0}, {0.25, 0.5}},
        {"far up and left stops at the bottom right", {0, false, false}, {-5000, -5000}, {0.75, 0.75}},
        {"turned once: right on the screen is up the frame", {1, false, false}, {100, 0}, {0.5, 0.625}},
        {"mirrored: right on the screen is right in the frame", {0, true, false}, {100, 0}, {0.625, 0.5}},
        {"turned twice, far down", {2, false, false}, {0, 5000}, {0.5, 0.75}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PictureZoom zoom({2, 0.5, 0.5}, c.t.rotate, c.t.mirrorH, c.t.mirrorV);
        zoom.PanBy(c.delta, kTarget);
        ExpectNear(QPointF(zoom.View().centreX, zoom.View().centreY), c.centre);
        EXPECT_DOUBLE_EQ(zoom.Factor(), 2);
    }
    // At 1x there is nothing to pan.
    PictureZoom whole;
    whole.PanBy(QPointF(100, 100), kTarget);
    ExpectNear(QPointF(whole.View().centreX, whole.View().centreY), QPointF(0.5, 0.5));
}

TEST(PictureZoom, WheelStepsAndBounds)
{
    struct Case
    {
        double from;
        int delta;
        double to;
    };
    const Case cases[] = {
        {1, 120, 1.25}, {1, 240, 1.5625}, {1.25, -120, 1},  {1, -120, 1}, {1, 60, std::sqrt(1.25)},
        {7, 120, 8},    {8, 120, 8},      {8, -360, 4.096}, {1, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PictureZoom::WheelFactor(c.from, c.delta), c.to, kEps) << c.from << " by " << c.delta;
}

TEST(PictureZoom, ViewsOutOfBoundsAreHeld)
{
    struct Case
    {
        ZoomView asked;
        ZoomView kept;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {{0.5, 0.2, 0.2}, {1, 0.5, 0.5}},
        {{20, 0, 1}, {8, 0.0625, 0.9375}},
        {{nan, 0.3, 0.3}, {1, 0.5, 0.5}},
        {{2, nan, 0.6}, {2, 0.5, 0.6}},
    };
    for (const Case& c : cases) {
        PictureZoom zoom(c.asked, 0, false, false);
        EXPECT_NEAR(zoom.View().factor, c.kept.factor, kEps);
        EXPECT_NEAR(zoom.View().centreX, c.kept.centreX, kEps);
        EXPECT_NEAR(zoom.View().centreY, c.kept.centreY, kEps);
    }
    PictureZoom zoom({3, 0.4, 0.4}, 9, true, false); // a turn out of 0..3 is none
    zoom.Reset();
    EXPECT_FALSE(zoom.Zoomed());
    ExpectNear(zoom.SourcePart().topLeft(), QPointF(0, 0));
}

} // namespace
