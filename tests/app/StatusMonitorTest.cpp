// The one-second status tick against a fake server link: what icons and
// camera windows show for the states the link reports, and which windows pop
// up.

#include "app/StatusMonitor.h"
#include "app/EventJournal.h"
#include "app/Loktara.h"
#include "app/OrloAvtoHelper.h"
#include "app/ServerCoordinator.h"
#include "config/CameraStates.h"
#include "config/MapRecord.h"
#include "map/CameraGraphicsItem.h"
#include "map/GraphicsItemProvider.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include "support/FakeServerLink.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

ServerStateInfo Connected(const std::string& host, int first, int last)
{
    return test_support::ServerState(host, 5001, kStateConnected, first, last);
}

ServerStateInfo Refused(const std::string& host)
{
    ServerStateInfo s = test_support::ServerState(host, 5001, kStateConnected);
    s.loginRefused = true;
    return s;
}

CameraStatusInfo Working(int camera, bool motion = false)
{
    CameraStatusInfo s;
    s.camera = camera;
    s.present = 1;
    s.working = 1;
    s.status.motion = motion ? 1 : 0;
    return s;
}

} // namespace

class StatusMonitorTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        m_map = test_support::Map("Plan", "plan.svg", {Server("a-host", 5001, "pw")},
                                  {Camera(1, 10, 20), Camera(2, 100, 50)});
        m_map.Cameras[1].ShowOnNewAlarm = 1;
        m_map.ShowAlarmsDM = 0;
        m_mapShown = true;
        m_link = std::make_shared<test_support::FakeServerLink>();
        m_window = std::make_unique<Loktara>();
        m_window->resize(800, 600);
        m_window->show();
        m_provider = std::make_unique<scene_provider::GIProviderSVG>(LOKTARA_TEST_DATA "/map/plan-200x100.svg");
        m_window->View()->LoadScene(m_map, m_provider.get());
        m_windows = std::make_unique<DialogCameraViewManager>(m_window.get(), m_link);
        m_servers = std::make_unique<controller::ServerCoordinator>(m_link, m_windows.get(), m_window->View());
        m_monitor = std::make_unique<controller::StatusMonitor>(
            m_link, *m_servers, m_windows.get(), m_window->View(), nullptr, m_window.get(),
            [this]() -> const MapRecord* { return m_mapShown ? &m_map : nullptr; });
        m_monitor->SetPopupCameras(m_map);
    }
    void cleanup()
    {
        m_monitor.reset();
        m_servers.reset();
        m_windows.reset();
        m_window.reset();
        m_provider.reset();
        m_link.reset();
    }

    // A configure task that throws is logged and still counts as finished,
    // so the status tick goes on for the rest of the session.
    void ConfigureTaskThatThrowsStillLetsTheTickRun()
    {
        m_link->SetConnectThrows(true);
        test_support::MessageCapture messages;
        m_servers->Configure(m_map.Servers, {});
        QTRY_VERIFY_WITH_TIMEOUT(m_servers->Settled(), 15000);
        QCOMPARE(m_link->ConnectCalls(), 1);
        QVERIFY(messages.Contains("configuring the servers failed: the connection table is broken"));

        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2)});
        m_monitor->Tick();
        QCOMPARE(Icon(1), 1);
        QCOMPARE(Icon(2), 1);
    }

    // A refused password is named on the windows of the server's cameras,
    // and its cameras are drawn not working.
    void RefusedPasswordIsNamedOnTheWindowsAndTheIcons()
    {
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2)});
        m_monitor->Tick();
        QCOMPARE(Icon(1), 1);
        m_servers->ToggleCameraWindow(1, m_window.get());
        QTRY_VERIFY_WITH_TIMEOUT(Window(1)->HasInfo(), 15000);

        // The password was changed on the server: the link logs in again
        // and is refused.
        m_link->SetStates({Refused("a-host")});
        m_link->SetStatuses({});
        m_monitor->Tick();
        QCOMPARE(Window(1)->Video()->NoPictureText(), QString("Неверный пароль"));
        QCOMPARE(Icon(1), 0);
        QCOMPARE(Icon(2), 0);
    }

    // Windows say why they have no picture, with or without a map.
    void WindowsWithoutAPictureSayWhy()
    {
        m_link->SetUndecodableCamera(2);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2)});
        for (int camera : {1, 2, 20})
            m_windows->ToggleCameraWindow(camera, m_window.get());
        m_monitor->Tick();
        QCOMPARE(Window(1)->Video()->NoPictureText(), QString("Ожидание видео…"));
        QCOMPARE(Window(2)->Video()->NoPictureText(), QString("Нет декодера сжатого видео"));
        QCOMPARE(Window(20)->Video()->NoPictureText(), QString("Камера не найдена на серверах"));

        // Without a map, the windows are still told.
        m_mapShown = false;
        m_link->SetStates({});
        m_monitor->Tick();
        QCOMPARE(Window(1)->Video()->NoPictureText(), QString("Камера не найдена на серверах"));
    }

    // A motion alarm pops up the window of a camera chosen for it, also on
    // a map that does not show detector alarms on its icons; a camera's
    // choice changed in its dialog counts from then on.
    void AlarmPopsUpTheChosenCamerasOnAMapThatDoesNotShowDetectorAlarms()
    {
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1, true), Working(2, true)});
        m_monitor->Tick();
        QVERIFY(Window(2));
        QVERIFY(!Window(1)); // not chosen to pop up
        QCOMPARE(Window(2)->Video()->BottomText(), QString("Тревога детектора движения"));
        // The icon shows the camera working, not in alarm.
        QCOMPARE(Icon(2), 1);

        m_monitor->CameraParamsChanged(1, true, false);
        m_monitor->CameraParamsChanged(2, false, false);
        m_windows->CloseAll();
        m_monitor->Tick();
        QVERIFY(Window(1));
        QVERIFY(!Window(2));

        // Chosen twice, the camera is listed once: unchosen once, it no
        // longer pops up.
        m_monitor->CameraParamsChanged(2, true, false);
        m_monitor->CameraParamsChanged(2, true, false);
        m_monitor->CameraParamsChanged(2, false, false);
        m_windows->CloseAll();
        m_monitor->Tick();
        QVERIFY(!Window(2));
    }

    // A window opened while its server is down says so, and learns its
    // server once a server carries the camera.
    void WindowLearnsItsServerOnceAServerCarriesIt()
    {
        m_link->SetStates({test_support::ServerState("a-host", 5001, kStateRefused)});
        m_windows->ToggleCameraWindow(3, m_window.get());
        m_monitor->Tick();
        QCOMPARE(Window(3)->windowTitle(), QString("Камера 3"));
        QCOMPARE(Window(3)->Video()->NoPictureText(), QString("OrloCenter не запущен"));

        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2), Working(3)});
        m_monitor->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(Window(3)->windowTitle(), QString("Камера 3, a-host:5001"), 15000);
        QCOMPARE(Window(3)->Video()->NoPictureText(), QString("Ожидание видео…"));
    }

    // On a map that shows detector alarms: motion is red, a mark blue (over
    // everything), a camera that does not work grey; windows chosen for
    // alarms and plates pop up with their texts, and an open window shows
    // its alarm.
    void IconsFollowTheCamerasAndChosenWindowsPopUp()
    {
        m_map.ShowAlarmsDM = 1;
        m_map.Cameras[0].ShowOnNewAutoPlate = 1;
        m_map.Cameras.push_back(Camera(3, 150, 50));
        m_provider = std::make_unique<scene_provider::GIProviderSVG>(LOKTARA_TEST_DATA "/map/plan-200x100.svg");
        m_window->View()->LoadScene(m_map, m_provider.get());
        auto plates = std::make_shared<avto::OrloAvtoHelper>(m_link);
        plates->SetRunning(true);
        controller::StatusMonitor monitor(m_link, *m_servers, m_windows.get(), m_window->View(), plates, m_window.get(),
                                          [this]() -> const MapRecord* { return &m_map; });
        monitor.SetPopupCameras(m_map);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2, true), Working(3, true)});
        monitor.Tick();
        QCOMPARE(Icon(1), int(camera_state::kWorking));
        QCOMPARE(Icon(2), int(camera_state::kInAlarm));
        QCOMPARE(Icon(3), int(camera_state::kInAlarm));
        QVERIFY(Window(2));
        QCOMPARE(Window(2)->Video()->BottomText(), QString("Тревога детектора движения"));
        QVERIFY(!Window(3)); // not chosen: no window opens...
        m_windows->ToggleCameraWindow(3, m_window.get());
        monitor.Tick(); // ... but once open it shows the alarm
        QCOMPARE(Window(3)->Video()->BottomText(), QString("Тревога детектора движения"));

        // A recognised plate of camera 1 (index 0) on the server's events.
        m_link->QueueProtocolEvent(1, "<W>4097</W><C>0</C><T>16.12.2026 10:00:00</T><S>А123ВС77</S>");
        QTRY_VERIFY_WITH_TIMEOUT((monitor.Tick(), Window(1) != nullptr), 15000);
        QCOMPARE(Window(1)->Video()->BottomText(), QString("Распознан номер: А123ВС77"));

        CameraStatusInfo marked = Working(2, true);
        marked.marked = 1;
        CameraStatusInfo broken = Working(1);
        broken.working = 0;
        m_link->SetStatuses({broken, marked, Working(3)});
        monitor.Tick();
        QCOMPARE(Icon(1), int(camera_state::kNotWorking));
        QCOMPARE(Icon(2), int(camera_state::kMarked));
        QCOMPARE(Icon(3), int(camera_state::kWorking));
        plates->SetRunning(false);
    }

    // The link reports nothing of the cameras of a server that is not
    // connected: their icons are drawn not working, whatever they showed,
    // and show their own states again once it is back.
    void CamerasOfAServerThatGoesDownAreDrawnNotWorking()
    {
        m_map.ShowAlarmsDM = 1;
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2, true)});
        m_monitor->Tick();
        QCOMPARE(Icon(1), int(camera_state::kWorking));
        QCOMPARE(Icon(2), int(camera_state::kInAlarm));

        m_link->SetStates({test_support::ServerState("a-host", 5001, kStateUnreachable)});
        m_link->SetStatuses({});
        m_monitor->Tick();
        QCOMPARE(Icon(1), int(camera_state::kNotWorking));
        QCOMPARE(Icon(2), int(camera_state::kNotWorking));

        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2, true)});
        m_monitor->Tick();
        QCOMPARE(Icon(1), int(camera_state::kWorking));
        QCOMPARE(Icon(2), int(camera_state::kInAlarm));
    }

    // Nothing is shown while the link is being reconfigured.
    void TickWaitsForTheServersToSettle()
    {
        m_link->SetConnectThrows(false);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1)});
        std::shared_ptr<std::atomic<bool>> release = std::make_shared<std::atomic<bool>>(false);
        m_link->SetConnectHold(release);
        m_servers->Configure(m_map.Servers, {});
        m_monitor->Tick();
        QCOMPARE(Icon(1), 0);
        release->store(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_servers->Settled(), 15000);
        m_monitor->Tick();
        QCOMPARE(Icon(1), 1);
    }

    // A plate of the watch list pops up its camera whatever the camera's
    // choice, in red with its note; a plate off the list does not.
    void WatchedPlatePopsUpInRedWithItsNote()
    {
        QTemporaryDir dir;
        controller::EventJournal journal(dir.path());
        JournalSettings settings;
        settings.WatchSound = 0;
        settings.WatchList = {{"a 123 bc 77", "угнан"}}; // typed on a Latin keyboard
        journal.Configure(settings);
        auto plates = std::make_shared<avto::OrloAvtoHelper>(m_link);
        plates->SetRunning(true);
        controller::StatusMonitor monitor(m_link, *m_servers, m_windows.get(), m_window->View(), plates, m_window.get(),
                                          [this]() -> const MapRecord* { return &m_map; });
        monitor.SetPopupCameras(m_map); // neither camera pops up on a plate
        monitor.SetJournal(&journal);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2)});

        m_link->QueueProtocolEvent(1, "<W>4097</W><C>1</C><T>16.12.2026 10:00:00</T><S>В456ОР199</S>");
        m_link->QueueProtocolEvent(1, "<W>4097</W><C>0</C><T>16.12.2026 10:00:01</T><S>А123ВС77</S>");
        QTRY_VERIFY_WITH_TIMEOUT((monitor.Tick(), Window(1) != nullptr), 15000);
        QCOMPARE(Window(1)->Video()->BottomText(), QString("Номер из списка: А123ВС77 — угнан"));
        QVERIFY(Window(1)->Video()->BottomTextIsAlert());
        QVERIFY(!Window(2)); // its plate came first and is not watched
        plates->SetRunning(false);
    }

    // An alarm waits for its acknowledgement in its window; once
    // acknowledged its camera does not pop up again until the alarm ends.
    void AcknowledgedAlarmDoesNotPopUpAgainUntilItEnds()
    {
        QTemporaryDir dir;
        controller::EventJournal journal(dir.path());
        journal.Configure(JournalSettings());
        m_monitor->SetJournal(&journal);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2, true)});
        m_monitor->Tick();
        QVERIFY(Window(2));
        QVERIFY(AcknowledgeButton(2)->isVisibleTo(Window(2).get()));
        m_windows->CloseAll();
        m_monitor->Tick();
        QVERIFY(Window(2)); // an alarm that lasts pops up again

        m_monitor->AlarmAcknowledged(*journal.AlarmInProgress(2));
        QVERIFY(!AcknowledgeButton(2)->isVisibleTo(Window(2).get()));
        m_windows->CloseAll();
        m_monitor->Tick();
        QVERIFY(!Window(2));

        // The alarm ends; the next one pops up again.
        m_link->SetStatuses({Working(1), Working(2)});
        m_monitor->Tick();
        m_link->SetStatuses({Working(1), Working(2, true)});
        m_monitor->Tick();
        QVERIFY(Window(2));
        QVERIFY(AcknowledgeButton(2)->isVisibleTo(Window(2).get()));
        m_monitor->SetJournal(nullptr);
    }

    // The pop-up brings the window into sight when the alarm begins; while
    // it lasts, a window the operator minimised stays minimised (a closed
    // one opens again), and the next alarm brings it back.
    void LastingAlarmLeavesAMinimisedWindowAlone()
    {
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2, true)});
        m_monitor->Tick();
        QVERIFY(Window(2));
        QVERIFY(Window(2)->isVisible() && !Window(2)->isMinimized());
        Window(2)->showMinimized();
        QTRY_VERIFY(Window(2)->isMinimized());
        for (int tick = 0; tick < 3; ++tick) {
            m_monitor->Tick();
            QCoreApplication::processEvents();
            QVERIFY(Window(2)->isMinimized());
        }
        QCOMPARE(Window(2)->Video()->BottomText(), QString("Тревога детектора движения"));

        m_link->SetStatuses({Working(1), Working(2)});
        m_monitor->Tick();
        QVERIFY(Window(2)->isMinimized());
        m_link->SetStatuses({Working(1), Working(2, true)});
        m_monitor->Tick();
        QTRY_VERIFY(!Window(2)->isMinimized());
    }

private:
    QPushButton* AcknowledgeButton(int camera) const
    {
        return Window(camera)->findChild<QPushButton*>(QStringLiteral("pushButtonAcknowledgeAlarm"));
    }
    int Icon(int camera) const { return m_window->View()->FindCamera(camera)->State(); }
    std::shared_ptr<DialogCameraView> Window(int camera) const { return m_windows->Window(camera); }

    MapRecord m_map;
    bool m_mapShown = false;
    std::shared_ptr<test_support::FakeServerLink> m_link;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<scene_provider::GIProviderSVG> m_provider;
    std::unique_ptr<DialogCameraViewManager> m_windows;
    std::unique_ptr<controller::ServerCoordinator> m_servers;
    std::unique_ptr<controller::StatusMonitor> m_monitor;
};

QTEST_MAIN(StatusMonitorTest)
#include "StatusMonitorTest.moc"
