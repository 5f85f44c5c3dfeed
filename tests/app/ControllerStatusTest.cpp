// The controller's status tick and status bar against a fake server link:
// what windows, icons and the status bar say for the states the link
// reports, and what the controller gives the link.

#include "app/Controller.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/CameraGraphicsItem.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTextCodec>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

ServerStateInfo Connected(const std::string& host, int first, int last)
{
    ServerStateInfo s;
    s.handle = 1;
    s.host = host;
    s.password = "pw";
    s.port = 5001;
    s.state = kStateConnected;
    s.firstCamera = first;
    s.lastCamera = last;
    s.cameraCount = last - first + 1;
    return s;
}

ServerStateInfo Refused(const std::string& host)
{
    ServerStateInfo s = Connected(host, 0, -1);
    s.firstCamera = s.lastCamera = s.cameraCount = 0;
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

class ControllerStatusTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8")); }
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(QDir(m_dir->Path()).mkdir("maps"));
        QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", Maps() + "plan.svg"));
        MapRecord map = test_support::Map("Plan", "plan.svg", {Server("a-host", 5001, "old")},
                                          {Camera(1, 10, 20), Camera(2, 100, 50)});
        map.Cameras[1].ShowOnNewAlarm = 1;
        map.ShowAlarmsDM = 0;
        QVERIFY(SettingsManager::WriteMapFile(Maps() + "Plan.xml", &map));
        GeneralSettings settings;
        settings.Name = "Plan";
        settings.Servers = {Server("a-host", 5001, "old"), Server("b-host", 5001, "bee")};
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
        m_link = std::make_shared<test_support::FakeServerLink>();
    }
    void cleanup()
    {
        m_controller.reset();
        m_window.reset();
        m_link.reset();
        m_dir.reset();
    }

    // A configure task that throws is logged and still counts as finished,
    // so the status tick goes on for the rest of the session.
    void ConfigureTaskThatThrowsStillLetsTheStatusTickRun()
    {
        m_link->SetConnectThrows(true);
        test_support::MessageCapture messages;
        Start();
        QTRY_COMPARE_WITH_TIMEOUT(m_link->ConnectCalls(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->ServersSettled(), 15000);
        QVERIFY(messages.Contains("configuring the servers failed: the connection table is broken"));

        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2)});
        m_controller->SlotOnTimerRefreshCameraStatus();
        QTRY_COMPARE(m_window->View()->FindCamera(1)->State(), 1);
    }

    // A refused password is named in the status bar, on the windows of the
    // server's cameras, and its cameras are drawn not working.
    void RefusedPasswordIsNamedWhereTheOperatorLooks()
    {
        Start();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->ServersSettled(), 15000);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2)});
        m_controller->SlotOnTimerRefreshCameraStatus();
        QTRY_COMPARE(m_window->View()->FindCamera(1)->State(), 1);
        m_controller->SlotCameraLeftClick(1);
        QTRY_VERIFY(Window(1));
        QTRY_VERIFY_WITH_TIMEOUT(Window(1)->HasInfo(), 15000);

        // The password was changed on the server: the link logs in again
        // and is refused.
        m_link->SetStates({Refused("a-host")});
        m_link->SetStatuses({});
        m_controller->SlotOnTimerRefreshCameraStatus();
        m_controller->SlotOnTimerServerStatus();
        QTRY_COMPARE_WITH_TIMEOUT(m_window->Form().statusBar->currentMessage(),
                                  QString("a-host:5001 - Неверный пароль"), 15000);
        QCOMPARE(Window(1)->Video()->NoPictureText(), QString("Неверный пароль"));
        QCOMPARE(m_window->View()->FindCamera(1)->State(), 0);
        QCOMPARE(m_window->View()->FindCamera(2)->State(), 0);
    }

    // Windows say why they have no picture, with or without a map.
    void WindowsWithoutAPictureSayWhy()
    {
        m_link->SetUndecodableCamera(2);
        Start();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->ServersSettled(), 15000);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1), Working(2)});
        for (int camera : {1, 2, 20})
            m_controller->SlotCameraLeftClick(camera);
        m_controller->SlotOnTimerRefreshCameraStatus();
        QTRY_COMPARE(Window(1)->Video()->NoPictureText(), QString("Ожидание видео…"));
        QCOMPARE(Window(2)->Video()->NoPictureText(), QString("Нет декодера сжатого видео"));
        QCOMPARE(Window(20)->Video()->NoPictureText(), QString("Камера не найдена на серверах"));

        // The map is left for one that cannot be read: the windows stay
        // and are still told.
        QVERIFY(!m_controller->LoadMap(Maps() + "missing.xml", false));
        m_link->SetStates({});
        m_controller->SlotOnTimerRefreshCameraStatus();
        QTRY_COMPARE(Window(1)->Video()->NoPictureText(), QString("Камера не найдена на серверах"));
    }

    // A motion alarm pops up the window of a camera chosen for it, also on
    // a map that does not show detector alarms on its icons.
    void AlarmPopsUpOnAMapThatDoesNotShowDetectorAlarms()
    {
        Start();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->ServersSettled(), 15000);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_link->SetStatuses({Working(1, true), Working(2, true)});
        m_controller->SlotOnTimerRefreshCameraStatus();
        QTRY_VERIFY(Window(2));
        QVERIFY(!Window(1)); // not chosen to pop up
        QCOMPARE(Window(2)->Video()->BottomText(), QString("Тревога детектора движения"));
        // The icon shows the camera working, not in alarm.
        QCOMPARE(m_window->View()->FindCamera(2)->State(), 1);
    }

    // A password changed in the settings dialog reaches the link, the shown
    // map (and its file), the windows and settings.xml at once.
    void PasswordChangedInTheSettingsTakesEffectWithoutARestart()
    {
        Start();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->ServersSettled(), 15000);
        m_link->SetStates({Connected("a-host", 1, 8)});
        m_controller->SlotCameraLeftClick(1);
        QTRY_VERIFY_WITH_TIMEOUT(Window(1) && Window(1)->HasInfo(), 15000);

        gui_test::HandleNextModal([](QWidget* dialog) {
            auto* table = dialog->findChild<QTableView*>("tableViewORLOServers");
            table->selectRow(0); // a-host
            dialog->findChild<QPushButton*>("pushButtonORLODelServersSelected")->click();
            dialog->findChild<QLineEdit*>("lineEditORLOAddress")->setText("a-host");
            dialog->findChild<QLineEdit*>("lineEditORLOPort")->setText("5001");
            dialog->findChild<QLineEdit*>("lineEditORLOPassword")->setText("new");
            dialog->findChild<QPushButton*>("pushButtonORLOAddServer")->click();
            dialog->findChild<QPushButton*>("pushButtonSave")->click();
        });
        emit m_window->SignalShowAppSettings();

        QTRY_COMPARE_WITH_TIMEOUT(int(m_link->PasswordsSet().size()), 1, 15000);
        const auto set = m_link->PasswordsSet().front();
        QCOMPARE(set.host, std::string("a-host"));
        QCOMPARE(set.port, 5001);
        QCOMPARE(set.password, std::string("new"));
        QCOMPARE(m_controller->ActiveServers().front().Username, std::string("new"));
        MapRecord map;
        QVERIFY(SettingsManager::ReadMapFile(Maps() + "Plan.xml", &map));
        QCOMPARE(map.Servers.front().Username, std::string("new"));
        for (const auto& [camera, entry] : m_controller->WindowManager()->OpenWindowServers())
            QCOMPARE(entry.server.Username, std::string("new"));
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));
        QCOMPARE(settings.Servers.size(), std::size_t(2));
        QCOMPARE(settings.Servers.back().Username, std::string("new"));
        // b-host was not touched.
        QCOMPARE(settings.Servers.front().Username, std::string("bee"));
    }

private:
    QString Maps() const { return m_dir->Path() + "/maps/"; }
    QString SettingsPath() const { return m_dir->Path() + "/settings.xml"; }
    std::shared_ptr<DialogCameraView> Window(int camera) const { return m_controller->WindowManager()->Window(camera); }

    void Start()
    {
        m_window = std::make_unique<Loktara>();
        m_controller =
            std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), m_link);
        m_window->resize(800, 600);
        m_window->show();
        QTRY_VERIFY_WITH_TIMEOUT(m_controller->MapShown(), 15000);
    }

    std::unique_ptr<test_support::TempFolder> m_dir;
    std::shared_ptr<test_support::FakeServerLink> m_link;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(ControllerStatusTest)
#include "ControllerStatusTest.moc"
