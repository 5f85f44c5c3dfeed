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

class WindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    // Cameras never shown take the corners in turn: top left, bottom left,
    // top right, bottom right, then the first of the least taken again.
    void NewWindowsTakeTheCornersInTurn()
    {
        WindowPlacement placement;
        placement.SetDefaultSize(300, 200, kScreen.size());
        const QPoint corners[] = {{160, 0}, {160, 700}, {1300, 0}, {1300, 700}, {160, 0}};
        int camera = 1;
        for (const QPoint& corner : corners) {
            const CameraWindowSettings s = placement.Opening(camera++, kScreen);
            QCOMPARE(QPoint(s.X, s.Y), corner);
            QCOMPARE(QSize(s.Width, s.Height), QSize(300, 200));
        }
        placement.FreeCorners();
        const CameraWindowSettings again = placement.Opening(camera, kScreen);
        QCOMPARE(QPoint(again.X, again.Y), corners[0]);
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
