#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/LinkSupport.h"
#include "support/TestSupport.h"

#include "serverlink/OrloDllFrameSync.h"
#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "utils/OleTime.h"
#include "video/DesktopWindows.h"
#include "video/DialogCameraTele.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewForm.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"
#include "video/WindowPlacement.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

class WindowManagerTest : public QObject
{
    Q_OBJECT

private slots:
    // Cameras never shown cascade from the top left of the free area, a
    // step further each; after CloseAll the cascade starts again.
    void CascadeInTurnAndAgainAfterCloseAll()
    {
        DialogCameraViewManager manager(nullptr, nullptr);
        const QPoint first = desktop::FreeArea(nullptr).topLeft();
        const int step = WindowPlacement::kCascadeStep;
        for (int i = 0; i < 4; ++i) {
            manager.ToggleCameraWindow(3, nullptr);
            auto window = manager.Window(3);
            QVERIFY(window);
            QCOMPARE(window->pos(), first + QPoint(i * step, i * step));
            manager.ToggleCameraWindow(3, nullptr); // closes it; no geometry is remembered yet
            QVERIFY(!manager.Window(3));
            // The closed camera's remembered entry now holds its geometry;
            // forget it so that the next opening takes the next place.
            manager.SetWindowSettings({});
        }
        manager.ToggleCameraWindow(4, nullptr);
        manager.ToggleCameraWindow(5, nullptr);
        manager.CloseAll();
        QVERIFY(manager.OpenCameras().empty());
        manager.SetWindowSettings({});
        manager.ToggleCameraWindow(6, nullptr);
        QCOMPARE(manager.Window(6)->pos(), first);
    }

    // New windows open beside the main window's menu bar and toolbars,
    // never over them: the "Окна" menu and the window commands stay
    // reachable.
    void NewWindowsLeaveTheMainWindowsMenusUncovered()
    {
        const std::unique_ptr<QMainWindow> window = gui_test::MainWindowWithMenus(new QLabel(QStringLiteral("map")));
        QMainWindow& main = *window;
        main.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        std::vector<QRect> commands;
        for (QWidget* w : main.findChildren<QToolBar*>())
            commands.emplace_back(w->mapToGlobal(QPoint(0, 0)), w->size());
        commands.emplace_back(main.menuBar()->mapToGlobal(QPoint(0, 0)), main.menuBar()->size());
        const QRect free = desktop::FreeArea(&main);
        QVERIFY(!free.isEmpty());
        DialogCameraViewManager manager(&main, nullptr);
        for (int camera = 1; camera <= 3; ++camera) {
            manager.ToggleCameraWindow(camera, &main);
            const QRect frame = manager.Window(camera)->frameGeometry();
            const int step = (camera - 1) * WindowPlacement::kCascadeStep;
            QCOMPARE(frame.topLeft(), free.topLeft() + QPoint(step, step));
            QVERIFY(free.contains(frame));
            for (const QRect& covered : commands)
                QVERIFY2(
                    !frame.intersects(covered),
                    qPrintable(QString("camera %1 over the menus at %2,%3").arg(camera).arg(frame.x()).arg(frame.y())));
        }
    }

    void MinimisedWindowIsRestoredAndShowNeverCloses()
    {
        DialogCameraViewManager manager(nullptr, nullptr);
        manager.ToggleCameraWindow(2, nullptr);
        auto window = manager.Window(2);
        window->setWindowState(Qt::WindowMinimized);
        manager.ToggleCameraWindow(2, nullptr);
        QVERIFY(manager.Window(2));
        QVERIFY(!(window->windowState() & Qt::WindowMinimized));
        manager.ShowCameraWindow(2, nullptr);
        manager.ShowCameraWindow(2, nullptr);
        QCOMPARE(manager.OpenCameras(), std::vector<int>{2});

        // Closing remembers the geometry, panels included.
        window->move(300, 200);
        manager.ToggleCameraWindow(2, nullptr);
        const auto remembered = manager.CollectWindowSettings();
        QCOMPARE(remembered.size(), std::size_t(1));
        QCOMPARE(remembered[0].X, 300);
        QCOMPARE(remembered[0].Y, 200);
    }

    // Without a window manager (as on this platform) nothing iconifies a
    // window: "show/hide windows" hides every window while it sets their
    // minimised state, and shows them again as it clears it. Any window not
    // minimised makes the call minimise all of them; a maximised window
    // keeps its maximised state through it.
    void HideShowAllWithoutAWindowManager_data()
    {
        QTest::addColumn<QList<int>>("states"); // Qt::WindowStates of the windows
        QTest::addColumn<bool>("minimises");
        const int normal = Qt::WindowNoState, minimised = Qt::WindowMinimized, maximised = Qt::WindowMaximized;
        QTest::newRow("all shown") << QList<int>{normal, normal, maximised} << true;
        QTest::newRow("one shown among minimised ones") << QList<int>{minimised, normal, minimised} << true;
        QTest::newRow("minimised and maximised counts as minimised")
            << QList<int>{minimised, minimised | maximised} << false;
        QTest::newRow("all minimised") << QList<int>{minimised, minimised} << false;
    }
    void HideShowAllWithoutAWindowManager()
    {
        QFETCH(QList<int>, states);
        QFETCH(bool, minimises);
        DialogCameraViewManager manager(nullptr, nullptr);
        QList<std::shared_ptr<DialogCameraView>> windows;
        for (int i = 0; i < states.size(); ++i) {
            manager.ToggleCameraWindow(i + 1, nullptr);
            windows << manager.Window(i + 1);
            windows.last()->setWindowState(Qt::WindowStates(states[i]));
        }
        // The first window's PTZ panel is a window of its own: it goes and
        // comes with its camera window.
        windows[0]->EnableTelemetry(true); // no link to ask
        windows[0]->Form().pushButtonToggleControls->click();
        windows[0]->Form().buttonTelemetry->click();
        QVERIFY(windows[0]->Tele());

        manager.HideShowAll();
        for (int i = 0; i < windows.size(); ++i) {
            const Qt::WindowStates state = windows[i]->windowState();
            QCOMPARE(bool(state & Qt::WindowMinimized), minimises);
            QCOMPARE(windows[i]->isVisible(), !minimises);
            // Only the minimised bit changes.
            QCOMPARE(state & ~Qt::WindowMinimized, Qt::WindowStates(states[i]) & ~Qt::WindowMinimized);
        }
        QCOMPARE(windows[0]->Tele()->isVisible(), !minimises);

        // The next call turns them all the other way.
        manager.HideShowAll();
        for (const auto& window : windows) {
            QCOMPARE(bool(window->windowState() & Qt::WindowMinimized), !minimises);
            QCOMPARE(window->isVisible(), minimises);
        }
        QCOMPARE(windows[0]->Tele()->isVisible(), minimises);

        // A camera icon clicked brings its hidden window back.
        if (!minimises) {
            manager.ToggleCameraWindow(2, nullptr);
            QVERIFY(manager.Window(2)->isVisible());
            QVERIFY(!(manager.Window(2)->windowState() & Qt::WindowMinimized));
        }
        manager.CloseAll();
    }

    void SetDefaultWindowSizeIsClamped()
    {
        DialogCameraViewManager manager(nullptr, nullptr);
        manager.SetDefaultWindowSize(10, 100000);
        QCOMPARE(manager.DefaultWidth(), 20);
        QCOMPARE(manager.DefaultHeight(), QGuiApplication::primaryScreen()->geometry().height());
    }

    void ServerInfoAndBottomText()
    {
        DialogCameraViewManager manager(nullptr, nullptr);
        ServerEntry entry;
        entry.text = "10.0.0.5:5001";
        entry.server.Address = "10.0.0.5";
        QCOMPARE(manager.SetCameraServerInfo(8, entry), -1);
        manager.ToggleCameraWindow(8, nullptr);
        QCOMPARE(manager.CamerasWithoutInfo(), std::vector<int>{8});
        QCOMPARE(manager.SetCameraServerInfo(8, entry), 0);
        QCOMPARE(manager.Window(8)->windowTitle(), QString("Камера 8, 10.0.0.5:5001"));
        QVERIFY(manager.CamerasWithoutInfo().empty());
        const auto servers = manager.OpenWindowServers();
        QCOMPARE(servers.size(), std::size_t(1));
        QCOMPARE(servers[0].second.server.Address, std::string("10.0.0.5"));

        // The text before the first picture goes to the camera's window.
        manager.ToggleCameraWindow(9, nullptr);
        manager.ShowNoPictureText(8, QString("Нет хоста"));
        QCOMPARE(manager.Window(8)->Video()->NoPictureText(), QString("Нет хоста"));
        QCOMPARE(manager.Window(9)->Video()->NoPictureText(), QString("Подключение…"));
    }

    void FramesReachTheirWindowOnly()
    {
        DialogCameraViewManager manager(nullptr, nullptr);
        manager.ToggleCameraWindow(1, nullptr);
        std::vector<unsigned char> blue(32 * 24 * 3, 0);
        for (std::size_t i = 0; i < blue.size(); i += 3)
            blue[i] = 255;
        // A frame for a camera without a window is dropped.
        QCOMPARE(DialogCameraViewManager::FrameConsumer(9, 46000.0, 32, 24, int(blue.size()), 3, blue.data(), &manager),
                 0);
        DialogCameraViewManager::FrameConsumer(1, 46000.25, 32, 24, int(blue.size()), 3, blue.data(), &manager);
        auto window = manager.Window(1);
        QTRY_COMPARE(window->LiveCurrent(), 46000.25);
        window->resize(200, 170);
        QTRY_COMPARE(
            window->Video()->grab().toImage().pixelColor(window->Video()->width() / 2, window->Video()->height() / 2),
            QColor(0, 0, 255));
    }

    // Where snapshots go reaches the windows open and those opened later;
    // each snapshot saved is handed to the recorder with its facts.
    void SnapshotTargetReachesEveryWindow()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        DialogCameraViewManager manager(nullptr, nullptr);
        manager.ToggleCameraWindow(1, nullptr);
        std::vector<std::pair<QString, int>> recorded;
        snapshot::Target target;
        target.folder = dir.filePath("first");
        target.recorder = [&recorded](const QString& path, const snapshot::Facts& facts) {
            recorded.push_back({path, facts.camera});
            return QString();
        };
        manager.SetSnapshotTarget(target);
        manager.ToggleCameraWindow(2, nullptr);
        std::vector<unsigned char> grey(32 * 24 * 3, 128);
        for (int camera : {1, 2})
            DialogCameraViewManager::FrameConsumer(camera, 46000.25, 32, 24, int(grey.size()), 3, grey.data(),
                                                   &manager);
        QTRY_VERIFY(manager.Window(1)->Video()->HasPicture() && manager.Window(2)->Video()->HasPicture());
        const snapshot::Saved first = manager.Window(1)->TakeSnapshot();
        const snapshot::Saved second = manager.Window(2)->TakeSnapshot();
        QVERIFY(first.saved && second.saved);
        QCOMPARE(QFileInfo(first.path).absolutePath(), QFileInfo(target.folder).absoluteFilePath());
        QCOMPARE(QFileInfo(second.path).absolutePath(), QFileInfo(target.folder).absoluteFilePath());
        QCOMPARE(recorded, (std::vector<std::pair<QString, int>>{{first.path, 1}, {second.path, 2}}));

        // A folder changed later applies to the open windows at once.
        target.folder = dir.filePath("second");
        manager.SetSnapshotTarget(target);
        const snapshot::Saved moved = manager.Window(1)->TakeSnapshot();
        QVERIFY(moved.saved);
        QCOMPARE(QFileInfo(moved.path).absolutePath(), QFileInfo(target.folder).absoluteFilePath());
    }

    // Frames come on the link's thread while the manager goes: it ends its
    // subscriptions first, and the link calls no consumer after that, so no
    // frame reaches the manager or a window of it afterwards.
    void NoFrameReachesAManagerThatWent()
    {
        auto link = std::make_shared<test_support::FakeServerLink>();
        auto manager = std::make_unique<DialogCameraViewManager>(nullptr, link);
        manager->ToggleCameraWindow(1, nullptr);
        manager->ToggleCameraWindow(2, nullptr);
        manager->Window(2)->Form().buttonArchiveSwitch->click();
        const std::vector<unsigned char> grey(32 * 24 * 3, 128);
        std::atomic<bool> stop{false};
        std::atomic<int> calls{0}, reached{0};
        std::thread frames([&] {
            while (!stop) {
                reached += link->DeliverFrame(1, false, 46000.5, 32, 24, grey.data());
                reached += link->DeliverFrame(2, true, 46000.25, 32, 24, grey.data());
                ++calls;
            }
        });
        QTRY_COMPARE(manager->Window(1)->LiveCurrent(), 46000.5);
        QTRY_COMPARE(manager->Window(2)->ArchiveCurrent(), 46000.25);

        manager.reset();
        // The round under way when the manager went has ended: every round
        // from here on starts without the manager's subscriptions.
        const int callsAfter = calls;
        QTRY_VERIFY(calls >= callsAfter + 2);
        const int reachedAfter = reached;
        QTRY_VERIFY(calls > callsAfter + 100);
        stop = true;
        frames.join();
        QCOMPARE(reached.load(), reachedAfter);
        QVERIFY(link->Subscriptions().empty());
        QVERIFY(gui_test::RunPostedEvents());
    }

    // The whole path: a simulated server, the link, the manager, the window.
    void LiveFramesFromASimulatedServer()
    {
        sim::ServerConfig config;
        config.cameraCount = 2;
        config.password = "pw";
        sim::OrloSimServer server(config);
        QVERIFY(server.Start());
        auto link = std::make_shared<OrloLinker>(2);
        int count = 0;
        link->AddServer("127.0.0.1", 0, server.Port(), 1, "pw", &count, false);
        link->ConnectServers();
        DialogCameraViewManager manager(nullptr, link);
        manager.ToggleCameraWindow(2, nullptr);
        auto window = manager.Window(2);
        QTRY_VERIFY_WITH_TIMEOUT(window->LiveCurrent() > 45000.0, 10000);
        QTRY_VERIFY(window->Video()->ImageAspect() > 1.0);
        manager.CloseAll();
    }

    // A window's camera is subscribed live while it is open, moves to the
    // archive with it, and is unsubscribed when the window closes; closing
    // all windows, or the manager's end, leaves no subscription at the link.
    void SubscriptionsFollowTheWindows()
    {
        using Subscription = test_support::FakeServerLink::Subscription;
        auto link = std::make_shared<test_support::FakeServerLink>();
        {
            DialogCameraViewManager manager(nullptr, link);
            const auto subscribed = [&](int camera, bool archive) {
                return Subscription{camera, archive, &DialogCameraViewManager::FrameConsumer, &manager};
            };
            manager.ToggleCameraWindow(1, nullptr);
            manager.ToggleCameraWindow(2, nullptr);
            QCOMPARE(link->Subscriptions(), (std::vector<Subscription>{subscribed(1, false), subscribed(2, false)}));
            manager.Window(2)->Form().buttonArchiveSwitch->click();
            QCOMPARE(link->Subscriptions(), (std::vector<Subscription>{subscribed(1, false), subscribed(2, true)}));
            manager.ToggleCameraWindow(1, nullptr); // closes it
            QCOMPARE(link->Subscriptions(), std::vector<Subscription>{subscribed(2, true)});
            manager.CloseAll();
            QVERIFY(link->Subscriptions().empty());

            manager.ToggleCameraWindow(3, nullptr);
            manager.ToggleCameraWindow(4, nullptr);
            manager.Window(4)->Form().buttonArchiveSwitch->click();
            QCOMPARE(link->Subscriptions().size(), std::size_t(2));
        }
        QVERIFY(link->Subscriptions().empty());
    }

    // A server that stops sending pictures but stays connected: the live
    // window is marked 3 s (on its clock) after the last picture came, and
    // the first picture after the stall clears the mark.
    void StalledServerMarksItsLiveWindowUntilPicturesComeAgain()
    {
        sim::OrloSimServer server(Config());
        QVERIFY(server.Start());
        DialogCameraViewManager manager(nullptr, test_support::ConnectedLink(server, "pw"));
        manager.ToggleCameraWindow(2, nullptr);
        auto window = manager.Window(2);
        WidgetCamWindow* video = window->Video();
        double now = 46001.5;
        video->SetClock([&now] { return now; });
        QTRY_VERIFY_WITH_TIMEOUT(window->LiveCurrent() > 45000.0, 10000);

        server.StallLivePictures(std::chrono::milliseconds(-1));
        // Two requests answered without pictures: every picture sent before
        // has been delivered, and is shown once the posted events have run.
        const int asked = server.RequestCount(orlo_protocol::kCmdGetRealSerialAJPG);
        QTRY_VERIFY(server.RequestCount(orlo_protocol::kCmdGetRealSerialAJPG) > asked + 1);
        QVERIFY(gui_test::RunPostedEvents());
        const double lastShown = window->LiveCurrent();
        now += 3.0 / 86400;
        QVERIFY(video->PictureStale());
        QVERIFY(video->BottomText().startsWith("Нет видео с "));
        QCOMPARE(window->LiveCurrent(), lastShown);

        server.StallLivePictures(std::chrono::milliseconds(0));
        QTRY_VERIFY_WITH_TIMEOUT(!video->PictureStale(), 10000);
        QVERIFY(window->LiveCurrent() > lastShown);
        QVERIFY(video->BottomText().isEmpty());
        manager.CloseAll();
    }

    // The telemetry button is enabled for cameras whose server answers the
    // PTZ probe, and the PTZ dialog's buttons turn the simulated camera.
    void PtzFromTheWindowTurnsTheSimulatedCamera()
    {
        sim::ServerConfig config;
        config.cameraCount = 2;
        config.password = "pw";
        sim::OrloSimServer server(config);
        server.UpdateCamera(1, [](sim::CameraState& c) { c.ptz = false; });
        QVERIFY(server.Start());
        auto link = std::make_shared<OrloLinker>(2);
        int count = 0;
        link->AddServer("127.0.0.1", 0, server.Port(), 1, "pw", &count, false);
        link->ConnectServers();
        DialogCameraViewManager manager(nullptr, link);
        manager.ToggleCameraWindow(1, nullptr);
        manager.ToggleCameraWindow(2, nullptr);
        auto turning = manager.Window(1);
        auto fixed = manager.Window(2);
        QTRY_COMPARE(server.Ptz(0).commands, 1); // the availability probes
        QTRY_COMPARE(server.Ptz(1).commands, 1);
        // Buttons start enabled; the probe's answer disables the camera
        // that takes no PTZ commands.
        QTRY_VERIFY(!fixed->Form().buttonTelemetry->isEnabled());
        QVERIFY(turning->Form().buttonTelemetry->isEnabled());

        turning->Form().pushButtonToggleControls->click();
        turning->Form().buttonTelemetry->click();
        DialogCameraTele* tele = turning->Tele();
        QVERIFY(tele);
        QTest::mousePress(tele->ButtonRight(), Qt::LeftButton);
        QCOMPARE(server.Ptz(0).lastFunction, int(kTeleRight));
        QTRY_VERIFY(server.Streams().PanOffset(0).first < -10);
        QTest::mouseRelease(tele->ButtonRight(), Qt::LeftButton);
        QCOMPARE(server.Ptz(0).lastFunction, int(kTeleStop));
        QCOMPARE(server.Ptz(0).horizontalSpeed, 20);
        manager.CloseAll();
    }

    // The shared archive player with a simulated server's recording: the
    // windows play it together, forward and backward.
    // The player's mode poll reporting it stopped (mode 4) pauses every
    // archive window; live windows stay live.
    void StoppedPlayerPausesTheArchiveWindowsOnly()
    {
        auto link = std::make_shared<test_support::FakeServerLink>();
        DialogCameraViewManager manager(nullptr, link);
        manager.ToggleCameraWindow(1, nullptr);
        manager.ToggleCameraWindow(2, nullptr);
        auto live = manager.Window(1);
        auto archive = manager.Window(2);
        archive->Form().buttonArchiveSwitch->click();
        archive->Form().buttonArchiveForward->click();
        QCOMPARE(archive->State(), int(ArchiveForward));
        QSignalSpy states(&manager, &DialogCameraViewManager::SignalNewArchiveState);
        QTRY_VERIFY(!states.isEmpty()); // the poll runs: mode 3 changes nothing
        QCOMPARE(archive->State(), int(ArchiveForward));

        link->SetPlayerMode(4);
        QTRY_COMPARE(archive->State(), int(ArchivePaused));
        QCOMPARE(live->State(), int(ArchiveLive));
    }

    void ArchivePlaysInTheWindowsTogether()
    {
        sim::OrloSimServer server(Config());
        QVERIFY(server.Start());
        auto link = test_support::ConnectedLink(server, "pw");
        DialogCameraViewManager manager(nullptr, link);
        manager.ToggleCameraWindow(1, nullptr);
        manager.ToggleCameraWindow(2, nullptr);
        auto first = manager.Window(1);
        auto second = manager.Window(2);

        first->Form().buttonArchiveSwitch->click();
        QCOMPARE(first->State(), int(ArchivePaused));
        QTRY_VERIFY(first->ArchiveFrom() > 0 && first->ArchiveTo() > first->ArchiveFrom());
        QVERIFY(std::abs(manager.ArchiveCursor() - first->ArchiveTo()) < 1e-9); // the end
        QTRY_VERIFY(!first->Form().labelArchiveFrom->text().isEmpty());

        // Ten minutes before the end, forward at recorded speed.
        const double from = first->ArchiveTo() - 600.0 / 86400;
        manager.ArchiveSeek(from, true);
        first->Form().buttonArchiveForward->click();
        QCOMPARE(first->State(), int(ArchiveForward));
        QTRY_VERIFY_WITH_TIMEOUT(first->ArchiveCurrent() > from + 0.5 / 86400, 10000);
        // A second window joins the playing archive.
        second->Form().buttonArchiveSwitch->click();
        QCOMPARE(second->State(), int(ArchiveForward));

        // Backward: the archive time goes down.
        first->Form().buttonArchiveBackward->click();
        QCOMPARE(first->State(), int(ArchiveBackward));
        QTRY_COMPARE(second->State(), int(ArchiveBackward));
        const double turned = manager.ArchiveCursor();
        QTRY_VERIFY_WITH_TIMEOUT(manager.ArchiveCursor() < turned - 0.5 / 86400, 10000);

        // Closing the last window forgets the cursor.
        manager.CloseAll();
        QCOMPARE(manager.ArchiveCursor(), 0.0);
    }

    // Entering the archive shows the recorded picture at the archive
    // cursor (the recording's end) at once, though the player is paused,
    // and the top band tells the archive from the live picture.
    void EnteringTheArchiveShowsTheRecordedPictureAtTheCursor()
    {
        sim::OrloSimServer server(Config());
        QVERIFY(server.Start());
        DialogCameraViewManager manager(nullptr, test_support::ConnectedLink(server, "pw"));
        manager.ToggleCameraWindow(1, nullptr);
        auto window = manager.Window(1);
        WidgetCamWindow* video = window->Video();
        QTRY_VERIFY_WITH_TIMEOUT(video->StateText().startsWith("Живое видео: "), 10000);

        window->Form().buttonArchiveSwitch->click();
        QCOMPARE(window->State(), int(ArchivePaused));
        const double cursor = window->ArchiveCurrent();
        QVERIFY(cursor > 0 && std::abs(cursor - window->ArchiveTo()) < 1e-9);
        QVERIFY(video->StateText() == "Архив, пауза: " + Time(cursor) + " (ожидание кадра)" ||
                video->StateText() == "Архив, пауза: " + Time(video->TakeFullPicture().time));

        // Every picture from now on is an archive picture: the manager tells
        // the window its time as the archive's.
        QSignalSpy recorded(video, &WidgetCamWindow::SignalNewImage);
        QTRY_VERIFY_WITH_TIMEOUT(!recorded.isEmpty(), 10000);
        const double shown = recorded.first().first().toDouble();
        QVERIFY(shown >= window->ArchiveFrom() && shown <= cursor);
        QVERIFY2(cursor - shown < 2.0 / 86400, "not the picture at the cursor");
        QTRY_COMPARE(window->ArchiveCurrent(), shown);
        QTRY_COMPARE(video->StateText(), "Архив, пауза: " + Time(shown));
        QTRY_VERIFY(window->Video()->grab().toImage().pixelColor(video->width() / 8, video->height() / 2) !=
                    QColor(Qt::black));
        // Paused: one picture, no playing.
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(recorded.size(), 1);
        manager.CloseAll();
    }

    void ArchiveWithoutARangeLeavesTheWindowPausedWithoutDates()
    {
        sim::OrloSimServer server(Config());
        server.SetHandler(0x111, [](const sim::ReceivedRequest&, sim::Reply& reply) {
            reply.header.begin = reply.header.end = 46000.5; // begin not before end
        });
        QVERIFY(server.Start());
        DialogCameraViewManager manager(nullptr, test_support::ConnectedLink(server, "pw"));
        manager.ToggleCameraWindow(1, nullptr);
        auto window = manager.Window(1);
        window->Form().buttonArchiveSwitch->click();
        QCOMPARE(window->State(), int(ArchivePaused));
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(window->ArchiveFrom(), 0.0);
        QCOMPARE(manager.ArchiveCursor(), 0.0);
        QTRY_VERIFY(window->Form().labelArchiveFrom->text().isEmpty());
        manager.CloseAll();
    }

private:
    static QString Time(double ole) { return QString::fromStdString(utils::FormatOleTime(ole)); }

    static sim::ServerConfig Config()
    {
        sim::ServerConfig config;
        config.cameraCount = 2;
        config.password = "pw";
        return config;
    }
};

QTEST_MAIN(WindowManagerTest)
#include "WindowManagerTest.moc"
