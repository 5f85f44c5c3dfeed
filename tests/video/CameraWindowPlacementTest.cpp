// Where camera windows go on the screen: a remembered geometry, the panels
// shown and a wheel step never put a window past the screen's edges.

#include "support/FakeCameraViewManager.h"
#include "support/GuiTestSupport.h"

#include "video/DialogCameraTele.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/WidgetCamWindow.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWheelEvent>
#include <QtTest>

namespace {

using FakeManager = test_support::FakeCameraViewManager;

QRect Area()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

CameraWindowSettings Settings(const QRect& geometry)
{
    CameraWindowSettings s;
    s.Camera = 6;
    s.X = geometry.x();
    s.Y = geometry.y();
    s.Width = geometry.width();
    s.Height = geometry.height();
    return s;
}

// The window's frame position and client size (this platform draws no
// frame).
QRect Placed(const QWidget& window)
{
    return QRect(window.pos(), window.size());
}

// One wheel notch on the window with the cursor over the given point of its
// video area.
void Wheel(DialogCameraView& window, const QPoint& inVideo, int delta)
{
    const QPoint global = window.Video()->mapToGlobal(inVideo);
    QCursor::setPos(global);
    QWheelEvent event(window.mapFromGlobal(global), global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &event);
}

} // namespace

class CameraWindowPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void RememberedGeometryIsKeptOnTheScreen_data()
    {
        QTest::addColumn<QRect>("remembered");
        QTest::addColumn<QRect>("placed");
        const QRect a = Area();
        QTest::newRow("inside stays") << QRect(a.x() + 10, a.y() + 20, 300, 200)
                                      << QRect(a.x() + 10, a.y() + 20, 300, 200);
        QTest::newRow("past the bottom-right corner moves in")
            << QRect(a.right() - 100, a.bottom() - 50, 300, 200)
            << QRect(a.right() + 1 - 300, a.bottom() + 1 - 200, 300, 200);
        QTest::newRow("above the top moves down")
            << QRect(a.x() + 10, a.y() - 60, 300, 200) << QRect(a.x() + 10, a.y(), 300, 200);
        QTest::newRow("larger than the screen shrinks to it")
            << QRect(a.x() + 50, a.y() + 50, a.width() + 300, a.height() + 100) << a;
    }
    void RememberedGeometryIsKeptOnTheScreen()
    {
        QFETCH(QRect, remembered);
        QFETCH(QRect, placed);
        FakeManager manager;
        DialogCameraView window(Settings(remembered), 6, 300, 200, true, &manager, nullptr);
        QCOMPARE(Placed(window), placed);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(Placed(window), placed);
    }

    // The panels ask for more width than the window has: the window widens
    // to it, and at the screen's right edge it moves left to stay whole.
    void PanelsShownAtTheRightEdgeKeepTheWindowOnTheScreen()
    {
        FakeManager manager;
        const QRect a = Area();
        DialogCameraView window(Settings(QRect(a.right() + 1 - 300, a.y() + 40, 300, 200)), 6, 300, 200, true, &manager,
                                nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Form().pushButtonToggleControls->click();
        QVERIFY(gui_test::RunPostedEvents());
        QVERIFY2(window.width() > 300, "the panels did not widen the window: the test shows nothing");
        QVERIFY(a.contains(Placed(window)));

        // The PTZ panel over the window's corner is on the screen too.
        window.Form().buttonTelemetry->click();
        QVERIFY(window.Tele());
        QVERIFY(a.contains(window.Tele()->frameGeometry()));
    }

    // A PTZ panel higher than its window's video area would stick out above
    // the window, and so above the screen for a window at its top.
    void PtzPanelOverALowWindowAtTheTopStaysOnTheScreen()
    {
        FakeManager manager;
        const QRect a = Area();
        DialogCameraView window(Settings(QRect(a.x() + 50, a.y() + 10, 300, 60)), 6, 300, 60, false, &manager, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.Form().pushButtonToggleControls->click();
        window.Form().buttonTelemetry->click();
        QVERIFY(window.Tele());
        QVERIFY2(window.Tele()->height() > window.Video()->height() + 10, "the panel fits the window: nothing to show");
        QVERIFY(a.contains(window.Tele()->frameGeometry()));
    }

    // A wheel step near the top would lift the title bar off the screen
    // (the point under the cursor stays put while the window grows).
    void WheelStepNearTheTopStaysOnTheScreen()
    {
        FakeManager manager;
        const QRect a = Area();
        DialogCameraView window(Settings(QRect(a.x() + 100, a.y() + 5, 300, 216)), 6, 300, 200, true, &manager,
                                nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QImage picture(640, 480, QImage::Format_RGB888);
        picture.fill(Qt::blue);
        window.SetFrame(picture, 6, ArchiveLive, 46000.5, false);
        QTRY_VERIFY(window.Video()->ImageAspect() > 1.0); // painted

        const QSize before = window.size();
        const QWidget* video = window.Video();
        Wheel(window, QPoint(video->width() / 2, video->height() / 2), 120);
        QVERIFY(window.width() > before.width());
        QCOMPARE(window.pos().y(), a.y());
        QVERIFY(a.contains(Placed(window)));

        // Zoomed in until the screen holds it no more: it stays whole.
        for (int i = 0; i < 10; ++i)
            Wheel(window, QPoint(video->width() - 1, video->height() - 1), 120);
        QVERIFY(a.contains(Placed(window)));
        // And back out to the default box fitted to the 4:3 picture.
        for (int i = 0; i < 10; ++i)
            Wheel(window, QPoint(0, 0), -120);
        QCOMPARE(video->size(), QSize(266, 200));
        QVERIFY(a.contains(Placed(window)));
    }
};

QTEST_MAIN(CameraWindowPlacementTest)
#include "CameraWindowPlacementTest.moc"
