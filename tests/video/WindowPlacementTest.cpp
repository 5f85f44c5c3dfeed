// Where camera windows open and what is remembered of them, without a
// window.

#include "video/WindowPlacement.h"

#include <QtTest>

namespace {

const QRect kScreen(0, 0, 1600, 1000);

CameraWindowSettings Remembered(int camera, int x, int y, int width, int height)
{
    CameraWindowSettings s;
    s.Camera = camera;
    s.X = x;
    s.Y = y;
    s.Width = width;
    s.Height = height;
    s.Rotate = 2;
    return s;
}

} // namespace
Q_DECLARE_METATYPE(QMargins)

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    // Cameras never shown cascade down the free area beside the main
    // window's menus: the first at its top left, each next a step right and
    // down, the frame always inside the area, back to the top left when the
    // next would not fit, and again once every window has closed.
    void NewWindowsCascadeInsideTheFreeArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<int>("places");
        // Room for 22 steps down (1000 - 60 - 24 - 200 - 2 = 714 = 22 x 32 + 10).
        QTest::newRow("beside the menus, framed") << QRect(100, 60, 1500, 940) << QMargins(2, 24, 2, 2) << 23;
        QTest::newRow("unframed") << QRect(0, 30, 1600, 970) << QMargins() << 25;
        QTest::newRow("no room for a second place") << QRect(10, 40, 330, 240) << QMargins(2, 24, 2, 2) << 1;
        QTest::newRow("too small even for one") << QRect(10, 40, 200, 100) << QMargins() << 1;
    }
    void NewWindowsCascadeInsideTheFreeArea()
    {
        QFETCH(QRect, area);
        QFETCH(QMargins, frame);
        QFETCH(int, places);
        WindowPlacement placement;
        placement.SetDefaultSize(300, 200, kScreen.size());
        const int step = WindowPlacement::kCascadeStep;
        int camera = 1;
        for (int i = 0; i <= places; ++i) {
            const CameraWindowSettings s = placement.Opening(camera++, area, frame);
            const int place = i % places;
            QCOMPARE(QPoint(s.X, s.Y), area.topLeft() + QPoint(place * step, place * step));
            QCOMPARE(QSize(s.Width, s.Height), QSize(300, 200));
            const QRect framed =
                QRect(s.X, s.Y, s.Width, s.Height).marginsAdded(frame).translated(frame.left(), frame.top());
            if (places > 1)
                QVERIFY2(area.contains(framed), qPrintable(QString("window %1 leaves the area").arg(i)));
        }
        placement.Opening(camera++, area, frame);
        placement.RestartCascade();
        const CameraWindowSettings again = placement.Opening(camera, area, frame);
        QCOMPARE(QPoint(again.X, again.Y), area.topLeft());
    }

    // A remembered window opens where it was, with its view settings; what
    // a window is now is remembered only for a camera remembered already
    // (every camera opened is).
    void RememberedWindowsOpenAsTheyWere()
    {
        WindowPlacement placement;
        placement.SetRemembered({Remembered(4, 10, 20, 640, 480)});
        const CameraWindowSettings s = placement.Opening(4, kScreen);
        QCOMPARE(QRect(s.X, s.Y, s.Width, s.Height), QRect(10, 20, 640, 480));
        QCOMPARE(s.Rotate, 2);

        placement.Remember(Remembered(9, 1, 2, 3, 4)); // never opened
        QCOMPARE(placement.Remembered().size(), std::size_t(1));
        placement.Opening(9, kScreen);
        placement.Remember(Remembered(9, 50, 60, 320, 240));
        QCOMPARE(placement.Remembered().size(), std::size_t(2));
        const CameraWindowSettings reopened = placement.Opening(9, kScreen);
        QCOMPARE(QRect(reopened.X, reopened.Y, reopened.Width, reopened.Height), QRect(50, 60, 320, 240));
    }

    void DefaultSizeIsKeptBetween20PixelsAndTheScreen_data()
    {
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("kept");
        QTest::newRow("as asked") << QSize(400, 300) << QSize(400, 300);
        QTest::newRow("too small") << QSize(10, -5) << QSize(20, 20);
        QTest::newRow("too large") << QSize(5000, 100000) << QSize(1600, 1000);
    }
    void DefaultSizeIsKeptBetween20PixelsAndTheScreen()
    {
        QFETCH(QSize, asked);
        QFETCH(QSize, kept);
        WindowPlacement placement;
        placement.SetDefaultSize(asked.width(), asked.height(), kScreen.size());
        QCOMPARE(placement.DefaultSize(), kept);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
