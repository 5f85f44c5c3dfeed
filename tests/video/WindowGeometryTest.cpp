#include "video/WindowGeometry.h"

#include <QtTest>

using namespace window_geometry;

Q_DECLARE_METATYPE(QMargins)

namespace {

// A window of 400 x 200 video (a 2:1 picture) and its 16-pixel panel toggle
// at (100, 100) on a 1600 x 1000 screen without frame, the cursor at the
// video's top-left corner, the default size 400 x 200.
WheelZoomInput Base()
{
    WheelZoomInput in;
    in.zoomIn = true;
    in.windowPos = QPoint(100, 100);
    in.videoSize = QSize(400, 200);
    in.clientSize = QSize(400, 216);
    in.defaultSize = QSize(400, 200);
    in.imageAspect = 2.0;
    in.cursor = QPoint(0, 0);
    in.screenArea = QRect(0, 0, 1600, 1000);
    in.toggleHeight = 16;
    return in;
}

WheelZoomInput WithVideo(WheelZoomInput in, int width, int height)
{
    in.videoSize = QSize(width, height);
    in.clientSize = QSize(width, height + in.toggleHeight);
    return in;
}

} // namespace

Q_DECLARE_METATYPE(WheelZoomInput)

class WindowGeometryTest : public QObject
{
    Q_OBJECT

private slots:
    void FitOnScreen_data()
    {
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("fitted");
        const QRect screen(0, 0, 1600, 1000);
        // Below a 30-pixel panel at the top.
        const QRect belowPanel(0, 30, 1600, 970);
        QTest::newRow("inside stays") << QRect(100, 100, 400, 300) << screen << QSize() << QRect(100, 100, 400, 300);
        QTest::newRow("exactly on the edges stays")
            << QRect(1200, 700, 400, 300) << screen << QSize() << QRect(1200, 700, 400, 300);
        QTest::newRow("past the right edge moves left")
            << QRect(1350, 100, 400, 300) << screen << QSize() << QRect(1200, 100, 400, 300);
        QTest::newRow("past the bottom moves up")
            << QRect(100, 800, 400, 300) << screen << QSize() << QRect(100, 700, 400, 300);
        QTest::newRow("title bar above the screen moves down")
            << QRect(100, -40, 400, 300) << screen << QSize() << QRect(100, 0, 400, 300);
        QTest::newRow("under the top panel moves below it")
            << QRect(100, 10, 400, 300) << belowPanel << QSize() << QRect(100, 30, 400, 300);
        QTest::newRow("past the left edge moves right")
            << QRect(-5, 100, 400, 300) << screen << QSize() << QRect(0, 100, 400, 300);
        QTest::newRow("past two edges moves both ways")
            << QRect(1500, 900, 400, 300) << screen << QSize() << QRect(1200, 700, 400, 300);
        QTest::newRow("wider than the screen shrinks to it")
            << QRect(300, 100, 2000, 300) << screen << QSize() << QRect(0, 100, 1600, 300);
        QTest::newRow("taller than the area shrinks to it")
            << QRect(100, 0, 400, 1200) << belowPanel << QSize() << QRect(100, 30, 400, 970);
        QTest::newRow("a minimum larger than the area keeps the top-left corner in it")
            << QRect(300, 200, 2000, 300) << screen << QSize(1700, 100) << QRect(0, 200, 1700, 300);
        QTest::newRow("no screen changes nothing")
            << QRect(5000, 5000, 400, 300) << QRect() << QSize() << QRect(5000, 5000, 400, 300);
    }
    void FitOnScreen()
    {
        QFETCH(QRect, frame);
        QFETCH(QRect, area);
        QFETCH(QSize, minimum);
        QFETCH(QRect, fitted);
        QCOMPARE(window_geometry::FitOnScreen(frame, area, minimum), fitted);
    }

    // A window is known by its frame's top-left corner and its client size:
    // the frame counts in the fit, and the result is again a position and a
    // client size.
    void FitWindowOnScreen_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QSize>("minimumClient");
        QTest::addColumn<QRect>("fitted");
        const QMargins openboxLike(1, 21, 1, 5);
        QTest::newRow("the frame's borders push it off the right edge")
            << QRect(1200, 100, 400, 300) << openboxLike << QSize() << QRect(1198, 100, 400, 300);
        QTest::newRow("the title bar and bottom border count in the height")
            << QRect(100, 700, 400, 300) << openboxLike << QSize() << QRect(100, 674, 400, 300);
        QTest::newRow("too tall: the client shrinks by the frame")
            << QRect(100, 0, 400, 1000) << openboxLike << QSize() << QRect(100, 0, 400, 974);
        QTest::newRow("not below the minimum client size")
            << QRect(100, 0, 400, 1000) << openboxLike << QSize(100, 990) << QRect(100, 0, 400, 990);
    }
    void FitWindowOnScreen()
    {
        QFETCH(QRect, window);
        QFETCH(QMargins, frame);
        QFETCH(QSize, minimumClient);
        QFETCH(QRect, fitted);
        QCOMPARE(window_geometry::FitWindowOnScreen(window, frame, QRect(0, 0, 1600, 1000), minimumClient), fitted);
    }

    void WheelZoom_data()
    {
        QTest::addColumn<WheelZoomInput>("in");
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QRect>("geometry"); // frame position and client size
        QTest::addColumn<int>("lastWidth");
        QTest::addColumn<int>("lastHeight");

        // A step adds 200 pixels of picture width: 600 x 300 video, 316 with
        // the toggle. The cursor's point of the video stays under it.
        WheelZoomInput in = Base();
        QTest::newRow("in, anchored at the top-left corner") << in << true << QRect(100, 100, 600, 316) << 600 << 316;
        in.cursor = QPoint(200, 100);
        QTest::newRow("in, anchored at the middle") << in << true << QRect(0, 50, 600, 316) << 600 << 316;
        in = Base();
        in.windowPos = QPoint(500, 300);
        in.cursor = QPoint(1000, -50); // held to the video's right and top edges
        QTest::newRow("in, a cursor outside is held to the video")
            << in << true << QRect(300, 300, 600, 316) << 600 << 316;

        // Not wider than the screen less 20, nor higher than it less the
        // toggle and 40, at the video area's aspect.
        in = WithVideo(Base(), 1500, 750);
        in.windowPos = QPoint(0, 0);
        QTest::newRow("in, held to the screen's width") << in << true << QRect(0, 0, 1580, 806) << 1580 << 806;
        in = WithVideo(Base(), 1100, 550);
        in.windowPos = QPoint(0, 0);
        in.screenArea = QRect(0, 0, 1600, 700);
        QTest::newRow("in, held to the screen's height") << in << true << QRect(0, 0, 1288, 660) << 1288 << 660;
        in.panelsHeight = 100; // shown panels leave less room
        QTest::newRow("in, held to the height the panels leave") << in << true << QRect(0, 0, 1088, 660) << 1088 << 660;

        // Out: not below the default box fitted to the picture.
        in = WithVideo(Base(), 500, 250);
        in.zoomIn = false;
        QTest::newRow("out, held to the default box") << in << true << QRect(100, 100, 400, 216) << 400 << 216;
        in = WithVideo(Base(), 300, 300);
        in.zoomIn = false;
        in.imageAspect = 1.0; // a square picture: the default box is 200 x 200
        QTest::newRow("out, the default box fitted to a square picture")
            << in << true << QRect(100, 100, 200, 216) << 200 << 216;

        // Nothing painted yet: 200-pixel steps at the video area's aspect,
        // down to the default size.
        in = Base();
        in.imageAspect = 0;
        QTest::newRow("in, before the first picture") << in << true << QRect(100, 100, 600, 316) << 600 << 316;
        in.zoomIn = false;
        QTest::newRow("out, before the first picture") << in << true << QRect(100, 100, 400, 216) << 400 << 216;

        // The grown window, frame included, stays on the screen.
        in = Base();
        in.windowPos = QPoint(1200, 100);
        in.frame = QMargins(2, 20, 2, 2);
        QTest::newRow("in near the right edge moves left") << in << true << QRect(996, 100, 600, 316) << 600 << 316;
        in = Base();
        in.windowPos = QPoint(100, 10);
        in.cursor = QPoint(200, 100);
        in.screenArea = QRect(0, 24, 1600, 976);
        QTest::newRow("in near the top keeps the title bar on the screen")
            << in << true << QRect(0, 24, 600, 316) << 600 << 316;

        // A step that changes nothing does not touch the window.
        in = WithVideo(Base(), 1580, 790);
        in.windowPos = QPoint(0, 0);
        in.lastWidth = 1580;
        in.lastHeight = 806;
        in.lastAspect = 2.0;
        QTest::newRow("in at the largest size") << in << false << QRect() << 1580 << 790;
    }
    void WheelZoom()
    {
        QFETCH(WheelZoomInput, in);
        QFETCH(bool, resize);
        QFETCH(QRect, geometry);
        QFETCH(int, lastWidth);
        QFETCH(int, lastHeight);
        const WheelZoomStep step = window_geometry::WheelZoom(in);
        QVERIFY(step.valid);
        QCOMPARE(step.resize, resize);
        if (resize)
            QCOMPARE(step.geometry, geometry);
        QCOMPARE(step.lastWidth, lastWidth);
        QCOMPARE(step.lastHeight, lastHeight);
        QCOMPARE(step.lastAspect, in.imageAspect);
    }

    void WheelZoomNeedsAWindowAndADefaultSize()
    {
        WheelZoomInput in = Base();
        in.defaultSize = QSize(0, 200);
        QVERIFY(!window_geometry::WheelZoom(in).valid);
        in = Base();
        in.clientSize = QSize(400, 0);
        QVERIFY(!window_geometry::WheelZoom(in).valid);
    }
};

QTEST_APPLESS_MAIN(WindowGeometryTest)
#include "WindowGeometryTest.moc"
