// The PTZ dialog: what its buttons and sliders ask of the window manager, and
// how a camera window opens, places and closes it.

#include "support/FakeCameraViewManager.h"

#include "video/DialogCameraTele.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/WidgetCamWindow.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QtTest>

using test_support::FakeCameraViewManager;

namespace {

using Calls = std::vector<std::pair<int, int>>;
using Speeds = std::vector<std::tuple<int, int, int>>;

} // namespace

// Each test drives a real dialog or camera window with clicks and slider changes, then compares
// what the fake manager recorded as whole lists, so an extra, missing or reordered call fails as
// well as a wrong one. Every test builds its own manager, so no records carry over between tests.
class TelemetryDialogTest : public QObject
{
    Q_OBJECT

private slots:
    void NewDialogShowsAndSendsBackTheDefaultSpeeds()
    {
        // Declared before the dialog, which is given its address, so it is destroyed after it.
        FakeCameraViewManager manager;
        DialogCameraTele dialog(&manager, 4, nullptr);
        QCOMPARE(dialog.objectName(), QString("DialogCameraTele"));
        QCOMPARE(dialog.windowTitle(), QString("<>"));
        QCOMPARE(dialog.SliderHorizontal()->value(), 20);
        QCOMPARE(dialog.SliderVertical()->value(), 20);
        // One entry per axis as camera, axis, speed: axis 1 is the horizontal slider, 2 the
        // vertical.
        QCOMPARE(manager.speedsSet, (Speeds{{4, 1, 20}, {4, 2, 20}}));
        QCOMPARE(dialog.ButtonUp()->geometry(), QRect(31, 0, 30, 30));
        QCOMPARE(dialog.SliderVertical()->geometry(), QRect(90, 4, 16, 64));
        // Opening the dialog must not move the camera.
        QVERIFY(manager.telemetry.empty());
    }

    void HoldingAButtonMovesOnceAndReleasingStopsOnce()
    {
        FakeCameraViewManager manager;
        DialogCameraTele dialog(&manager, 4, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        struct Case
        {
            QPushButton* button;
            int command;
        };
        // Commands 1 to 4 are the directions; 5, sent on release, is the stop for all of them.
        for (const Case c : {Case{dialog.ButtonUp(), 1}, Case{dialog.ButtonDown(), 2}, Case{dialog.ButtonLeft(), 3},
                             Case{dialog.ButtonRight(), 4}}) {
            // Without this the previous button's press and stop would still be in the list. For
            // the up button it grows from {4, 1} to {4, 1}, {4, 5}.
            manager.telemetry.clear();
            QTest::mousePress(c.button, Qt::LeftButton);
            QCOMPARE(manager.telemetry, (Calls{{4, c.command}}));
            QTest::mouseRelease(c.button, Qt::LeftButton);
            QCOMPARE(manager.telemetry, (Calls{{4, c.command}, {4, 5}}));
        }

        // Each slider change goes out at once.
        manager.speedsSet.clear();
        dialog.SliderHorizontal()->setValue(55);
        dialog.SliderVertical()->setValue(7);
        QCOMPARE(manager.speedsSet, (Speeds{{4, 1, 55}, {4, 2, 7}}));
    }

    // A command the server does not confirm is said under the buttons, the
    // dialog growing downwards so that they stay under the pointer; a
    // confirmed move clears it, a confirmed stop leaves it.
    void AnUnconfirmedCommandIsSaidUnderTheButtons()
    {
        FakeCameraViewManager manager;
        DialogCameraTele dialog(&manager, 4, nullptr);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* text = dialog.findChild<QLabel*>("labelCommandFailed");
        QVERIFY(text);
        QVERIFY(!text->isVisible());
        // Taken once the window is exposed, as the baseline for both the growth and the return to
        // the old size.
        const QRect shown = dialog.geometry();

        // The fake's answer to the commands that follow: -1 is unconfirmed, 0 confirmed.
        manager.telemetryAnswer = -1;
        QTest::mousePress(dialog.ButtonUp(), Qt::LeftButton);
        QVERIFY(text->isVisible());
        QCOMPARE(text->text(), QString("Сервер не подтвердил команду"));
        QVERIFY(text->geometry().top() >= dialog.SliderHorizontal()->geometry().bottom());
        QVERIFY(dialog.rect().contains(text->geometry()));
        QCOMPARE(dialog.geometry().topLeft(), shown.topLeft());
        QVERIFY(dialog.geometry().bottom() > shown.bottom());

        manager.telemetryAnswer = 0;
        QTest::mouseRelease(dialog.ButtonUp(), Qt::LeftButton); // the stop
        // A stop follows every press, so if it cleared the text, the message would vanish as soon
        // as the button came up.
        QVERIFY(text->isVisible());
        QTest::mousePress(dialog.ButtonLeft(), Qt::LeftButton);
        QVERIFY(!text->isVisible());
        QCOMPARE(dialog.geometry(), shown);
        QTest::mouseRelease(dialog.ButtonLeft(), Qt::LeftButton);
    }

    void DialogsOfTwoCamerasAreIndependent()
    {
        FakeCameraViewManager manager;
        // Set before the dialogs are built, because a dialog takes its starting speeds on
        // construction. Camera 4 has no entry and starts at 20.
        manager.speeds[{9, 1}] = 70;
        DialogCameraTele four(&manager, 4, nullptr);
        DialogCameraTele nine(&manager, 9, nullptr);
        QCOMPARE(four.SliderHorizontal()->value(), 20);
        QCOMPARE(nine.SliderHorizontal()->value(), 70);
        manager.telemetry.clear();
        QTest::mousePress(nine.ButtonLeft(), Qt::LeftButton);
        QTest::mouseRelease(nine.ButtonLeft(), Qt::LeftButton);
        QCOMPARE(manager.telemetry, (Calls{{9, 3}, {9, 5}}));
    }

    void TheWindowsTelemetryButtonOpensTheDialogOverItsVideoCorner()
    {
        FakeCameraViewManager manager;
        CameraWindowSettings settings;
        settings.Camera = 6;
        settings.X = 100;
        settings.Y = 100;
        settings.Width = 400;
        settings.Height = 300;
        DialogCameraView window(settings, 6, 400, 300, true, &manager, nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPushButton* button = window.Form().buttonTelemetry;
        // A click on a disabled button does nothing, so the test enables it itself.
        button->setEnabled(true);
        window.Form().pushButtonToggleControls->click(); // the top panel with the button
        button->click();
        QVERIFY(window.Tele());
        QCOMPARE(window.Tele()->Camera(), 6);
        QVERIFY(window.Tele()->isVisible());
        QVERIFY(window.Tele()->windowFlags() & Qt::FramelessWindowHint);
        // Its bottom-right corner is the video's.
        const QWidget* video = window.Form().widgetVideo;
        const QPoint videoCorner = video->mapToGlobal(QPoint(video->width(), video->height()));
        // QRect's bottomRight() is the last pixel inside, left + width - 1, while the video corner
        // is one past the end, hence the added (1, 1). A dialog 100 wide at x = 300 has its right
        // at 399 and meets a corner at 400. The comparison is retried because the window system
        // may place the window late.
        QTRY_COMPARE(window.Tele()->frameGeometry().bottomRight() + QPoint(1, 1), videoCorner);

        button->click();
        // The same button closes the dialog, and Tele() is null again.
        QVERIFY(!window.Tele());
    }
};

// Creates the QApplication that widgets need before running the slots.
QTEST_MAIN(TelemetryDialogTest)
#include "TelemetryDialogTest.moc"
