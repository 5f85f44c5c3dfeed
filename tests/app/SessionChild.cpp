// The program with a fake server link, for the tests that kill it: it shows
// the installation in the given folder, makes one change the way the
// operator would, says "changed" on its standard output and runs on until
// it is killed.
//
//   app_session_child DATA_FOLDER CHANGE

#include "app/Controller.h"
#include "app/Loktara.h"
#include "map/CameraGraphicsItem.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTextCodec>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Runs the real window and controller over a fake link, makes the one change named on the command
// line, and reports it so that the parent process knows when it may kill this one. main waits
// until the map and its remembered windows are ready, then MakeChange drives the view, dialogs and
// menus with the events an operator would cause. Waiting is done here by handling events until the
// condition holds, since nothing would progress if the thread merely slept; after 20 seconds it
// gives up and returns false.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void SendMouse(SceneView* view, QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The viewport receives a scroll area's mouse events, so the event goes there and not to the
    // view. button is the one that changed, none for a move, while held is the state after the
    // event, hence none on release. sendEvent delivers at once, so the effect can be checked on
    // return.
    QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &event);
}

QPoint PointOf(SceneView* view, int camera)
{
    // The camera must be on the map, as the item is used unchecked. Its centre is taken from item
    // to scene to view coordinates, so the point is right at any scroll or zoom.
    const CameraGraphicsItem* item = view->FindCamera(camera);
    return view->mapFromScene(item->mapToScene(item->boundingRect().center()));
}

// Makes the change; false when it could not be made.
bool MakeChange(const QString& change, Loktara& window, controller::Controller& controller)
{
    SceneView* view = window.View();
    if (change == "server-added") {
        // Set up before the signal below, which opens the dialog. The server is first added to the
        // dialog's list and then saved with a second button.
        gui_test::HandleNextModal([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>("lineEditORLOAddress")->setText("c-host");
            dialog->findChild<QLineEdit*>("lineEditORLOPort")->setText("7000");
            dialog->findChild<QLineEdit*>("lineEditORLOPassword")->setText("cee");
            dialog->findChild<QPushButton*>("pushButtonORLOAddServer")->click();
            dialog->findChild<QPushButton*>("pushButtonSave")->click();
        });
        emit window.SignalShowAppSettings();
        return true;
    }
    // The four camera changes need edit mode; the window changes are made without it.
    if (change.startsWith("camera-"))
        controller.SlotEnableCamerasEditMode(true);
    if (change == "camera-added") {
        // Stands in for the camera dialog: it fills in the record and returns true as if the
        // operator had accepted.
        view->SetCameraEditor([](MapCamera* camera, QWidget*) {
            camera->OrloNumber = 5;
            return true;
        });
        // The pointer is brought to scene point (150, 80) before the key is pressed, so that
        // Insert comes with the mouse over the map.
        SendMouse(view, QEvent::MouseMove, view->mapFromScene(QPointF(150, 80)), Qt::NoButton, Qt::NoButton);
        QTest::keyClick(view, Qt::Key_Insert);
        return view->FindCamera(5) != nullptr;
    }
    if (change == "camera-edited") {
        view->SetCameraEditor([](MapCamera* camera, QWidget*) {
            camera->Info = "Edited";
            return true;
        });
        gui_test::ChooseFromNextMenu("Редактировать");
        SendMouse(view, QEvent::MouseButtonPress, PointOf(view, 1), Qt::RightButton, Qt::RightButton);
        return view->FindCamera(1)->CameraRecord().Info == "Edited";
    }
    if (change == "camera-deleted") {
        // Both answers are prepared first, because the press opens the menu and the menu's choice
        // leads to the question.
        gui_test::ChooseFromNextMenu("Удалить");
        gui_test::AnswerNextMessageBox(QMessageBox::Yes);
        SendMouse(view, QEvent::MouseButtonPress, PointOf(view, 2), Qt::RightButton, Qt::RightButton);
        return view->FindCamera(2) == nullptr;
    }
    if (change == "camera-moved") {
        // Both points are worked out before the press, since the item moves during the drag. The
        // move goes by way of the midpoint with the left button held.
        const QPoint from = PointOf(view, 1);
        const QPoint to = view->mapFromScene(QPointF(60, 70));
        SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        return true;
    }
    if (change == "window-opened") {
        controller.SlotCameraLeftClick(3);
        return gui_test::CameraWindow(&window, 3) != nullptr;
    }
    // The remaining changes act on camera 1's window, which the data folder must already remember
    // as open.
    DialogCameraView* remembered = gui_test::CameraWindow(&window, 1);
    if (!remembered)
        return false;
    if (change == "window-closed")
        return remembered->close();
    if (change == "window-moved") {
        remembered->move(150, 110);
        return true;
    }
    if (change == "window-resized") {
        remembered->resize(352, 288);
        return true;
    }
    // An unknown change name ends here and is reported as a failure.
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: app_session_child DATA_FOLDER CHANGE\n");
        return 2;
    }
    auto link = std::make_shared<test_support::FakeServerLink>();
    // Set before the controller exists, so that the remembered windows can find their server from
    // the start.
    link->SetStates({test_support::ServerState("a-host", 5001, kStateConnected, 1, 8)});
    Loktara window;
    controller::Controller controller(&window, window.View(), QString::fromLocal8Bit(argv[1]), link);
    window.resize(800, 600);
    window.show();
    // The latest map and the windows remembered with it, each knowing its
    // server.
    const bool ready = WaitFor([&] {
        // With no remembered windows the loop below has nothing to check, and the map alone is
        // enough.
        if (!window.View()->MapItem())
            return false;
        for (const auto& [camera, view] : gui_test::CameraWindows(&window))
            if (!view->HasInfo())
                return false;
        return true;
    });
    // MakeChange is not tried unless everything is ready. The exit code is 1 for a change that
    // failed and 2 for wrong arguments.
    if (!ready || !MakeChange(QString::fromLocal8Bit(argv[2]), window, controller)) {
        std::fprintf(stderr, "app_session_child: the change %s could not be made\n", argv[2]);
        return 1;
    }
    std::printf("changed\n");
    // Output to a pipe is buffered, so without the flush the word could still be unsent when the
    // process is killed.
    std::fflush(stdout);
    // Events go on being handled, so work the program does later, on timers for instance, still
    // happens until the kill.
    return app.exec();
}
