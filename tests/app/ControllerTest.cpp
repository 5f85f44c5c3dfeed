#include "app/Controller.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "app/Startup.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/CameraGraphicsItem.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"

#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"
#include "video/DialogCameraViewManager.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

using ServerStates = std::vector<ServerStateInfo>;
using ServerCameras = controller::ServerCameras;
Q_DECLARE_METATYPE(ServerStates)
Q_DECLARE_METATYPE(ServerStateInfo)
Q_DECLARE_METATYPE(ServerRecord)
Q_DECLARE_METATYPE(ServerCameras)

namespace {

QString ReadText(const QString& path)
{
    return QString::fromStdString(test_support::ReadFile(path));
}

enum Trouble
{
    NoTrouble,
    Refused, // the server refused the password
    Stalled, // connected once, it stopped answering
};

// A server as the link reports it; the camera range only while connected.
ServerStateInfo State(const std::string& host, int state, int firstCamera = 0, int lastCamera = 0,
                      Trouble trouble = NoTrouble)
{
    ServerStateInfo s;
    s.host = host;
    s.port = 5001;
    s.state = state;
    s.firstCamera = firstCamera;
    s.lastCamera = lastCamera;
    s.cameraCount = firstCamera > 0 ? lastCamera - firstCamera + 1 : 0;
    s.loginRefused = trouble == Refused;
    s.stalled = trouble == Stalled;
    return s;
}

} // namespace

class ControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(QDir(m_dir->Path()).mkdir("maps"));
        QVERIFY(QFile::copy(LOKTARA_TEST_DATA "/map/plan-200x100.svg", Maps() + "plan.svg"));
        WriteMap("Beta", {Server("b-host", 5001), Server("a-host", 5001)}, {Camera(1, 10, 20), Camera(2, 100, 50)});
        WriteMap("alpha", {Server("b-host", 5001)}, {Camera(5, 30, 30)});
        WriteMap("gamma", {}, {});

        GeneralSettings settings;
        settings.Type = 1;
        settings.Show = 0;
        settings.Servers = {Server("z-host", 6000), Server("a-host", 5001)};
        settings.Name = "Beta";
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
    }
    void cleanup()
    {
        m_controller.reset();
        m_window.reset();
        m_dir.reset();
    }

    void StartUpReadsSettingsMergesServersAndShowsTheLatestMap()
    {
        Start();
        QCOMPARE(m_window->View()->IndicationMode(), 1);
        QVERIFY(!m_window->Form().actionAppTopToolbar->isChecked());

        std::vector<std::pair<std::string, int>> servers;
        for (const ServerRecord& s : m_controller->Settings().Servers)
            servers.emplace_back(s.Address, s.Port);
        QCOMPARE(servers,
                 (std::vector<std::pair<std::string, int>>{{"a-host", 5001}, {"b-host", 5001}, {"z-host", 6000}}));

        QStringList names;
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            names << a->text();
        QCOMPARE(names, QStringList({"alpha", "Beta", "gamma"}));

        // The latest map comes on the first turn of the event loop.
        QVERIFY(!m_controller->MapShown());
        QTRY_VERIFY(m_controller->MapShown());
        QCOMPARE(m_controller->CurrentMapPath(), Maps() + "Beta.xml");
        QCOMPARE(m_window->windowTitle(), QString("Beta"));
        QCOMPARE(int(m_window->View()->Cameras().size()), 2);
        QVERIFY(m_window->Form().mapsToolBar->actions()[1]->isChecked());
    }

    void SwitchingMapsSavesTheCameraPositionsOfTheMapLeft()
    {
        Start();
        QTRY_VERIFY(m_controller->MapShown());
        CameraGraphicsItem* item = m_window->View()->FindCamera(2);
        item->setPos(140, 70);
        const QDateTime before = QFileInfo(Maps() + "alpha.xml").lastModified();

        m_window->Form().mapsToolBar->actions()[0]->trigger();
        QCOMPARE(m_controller->CurrentMapPath(), Maps() + "alpha.xml");
        QCOMPARE(m_window->windowTitle(), QString("alpha"));
        MapRecord left;
        QVERIFY(SettingsManager::ReadMapFile(Maps() + "Beta.xml", &left));
        QCOMPARE(int(left.Cameras.size()), 2);
        QCOMPARE(left.Cameras[1].x, 140.0);
        QCOMPARE(left.Cameras[1].y, 70.0);
        // The map switched to is read, not written.
        QCOMPARE(QFileInfo(Maps() + "alpha.xml").lastModified(), before);
    }

    void LatestMapThatNoLongerExistsLeavesAnEmptyScene()
    {
        QVERIFY(QFile::remove(Maps() + "Beta.xml"));
        Start();
        QVERIFY(gui_test::RunPostedEvents()); // the latest map was tried
        QVERIFY(!m_controller->MapShown());
        QVERIFY(m_controller->CurrentMapPath().isEmpty());
        QVERIFY(!m_window->View()->MapItem());
        QCOMPARE(m_window->windowTitle(), QString("Loktara"));
        QVERIFY(!m_window->Form().actionCamsEdit->isEnabled());

        // Camera edit mode cannot be switched on without a map.
        m_controller->SlotEnableCamerasEditMode(true);
        QVERIFY(!m_window->View()->EditMode());
        QVERIFY(!m_window->Form().actionCamsEdit->isChecked());
    }

    void QuittingWithNoMapWritesSettingsWithoutTheLatestMap()
    {
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));
        settings.LoadLatestMap = 0;
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
        Start();
        QVERIFY(gui_test::RunPostedEvents()); // nothing was posted to load a map
        QVERIFY(!m_controller->MapShown());
        m_controller->SlotShowHideTopToolbar(true);
        m_controller.reset();

        const QString written = ReadText(SettingsPath());
        QVERIFY(written.contains("<LatestMap LoadLatestMap=\"0\" />"));
        QVERIFY(!written.contains("Name="));
        QVERIFY(written.contains("<TopToolbar Show=\"1\" />"));
        QVERIFY(written.contains("Address=\"b-host\""));
    }

    void QuittingSavesTheShownMapAndRemembersIt()
    {
        Start();
        QTRY_VERIFY(m_controller->MapShown());
        m_window->View()->FindCamera(1)->setPos(55.9, 66.2);
        m_controller.reset();

        MapRecord map;
        QVERIFY(SettingsManager::ReadMapFile(Maps() + "Beta.xml", &map));
        QCOMPARE(map.Cameras[0].x, 55.0);
        QCOMPARE(map.Cameras[0].y, 66.0);
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));
        QCOMPARE(settings.Name, std::string("Beta"));
        QCOMPARE(int(settings.Servers.size()), 3);
    }

    void SettingsAndMapsMayLiveInSeparateFolders()
    {
        // As in the user's folders of an installed program: settings.xml in
        // one folder, the maps of the fixture in another.
        const QString config = m_dir->Path() + "/config/loktara";
        QVERIFY(QDir().mkpath(config));
        GeneralSettings own;
        own.Name = "alpha";
        QVERIFY(SettingsManager::WriteSettings(config + "/settings.xml", own));
        const startup::DataLocation location{config + "/settings.xml", Maps(), config + "/.loktara.lock"};
        m_window = std::make_unique<Loktara>();
        m_controller = std::make_unique<controller::Controller>(m_window.get(), m_window->View(), location);
        QTRY_VERIFY(m_controller->MapShown());
        QCOMPARE(m_controller->CurrentMapPath(), Maps() + "alpha.xml");
        m_controller.reset();

        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(config + "/settings.xml", settings));
        QCOMPARE(settings.Name, std::string("alpha"));
        // The servers of the maps were merged into these settings.
        QCOMPARE(int(settings.Servers.size()), 2);
        // The settings of the program's folder were not touched.
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));
        QCOMPARE(settings.Name, std::string("Beta"));
    }

    void WindowWhoseServerWasNeverFoundIsNeitherLinkedNorRemembered()
    {
        // No client library here: no server is ever reached, so the window
        // of camera 1 never learns its server.
        Start();
        QTRY_VERIFY(m_controller->MapShown());
        m_controller->SlotCameraLeftClick(1);
        QTRY_VERIFY(m_controller->WindowManager()->Window(1));

        // Switching maps gives the link the map's servers only.
        m_window->Form().mapsToolBar->actions()[0]->trigger(); // alpha
        for (const ServerRecord& s : m_controller->ActiveServers())
            QVERIFY(!s.Address.empty());
        QCOMPARE(int(m_controller->ActiveServers().size()), 1);

        m_controller.reset();
        const QString written = ReadText(SettingsPath());
        QVERIFY(written.contains("Name=\"alpha\""));
        QVERIFY(!written.contains("<Window "));
        QVERIFY(!written.contains("Address=\"\""));
    }

    void DamagedSettingsAreKeptBesideBeforeTheyAreReplaced()
    {
        const std::string damaged = "<GeneralSettings><Common><TopToolbar Show=\"0\"";
        QVERIFY(test_support::WriteFile(SettingsPath(), damaged));
        Start();
        m_controller.reset();
        QCOMPARE(test_support::ReadFile(SettingsPath() + ".damaged"), damaged);
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));

        // A file that reads well is simply replaced, and the copy stays the
        // newest damaged one.
        Start();
        m_controller.reset();
        QCOMPARE(test_support::ReadFile(SettingsPath() + ".damaged"), damaged);
    }

    void MapNamesThatLeaveTheMapsFolderAreRefused()
    {
        // A map file whose name leads out of maps/, and a latest map name
        // that does: neither is shown, so nothing outside maps/ is written.
        WriteMap("../../outside", {}, {Camera(1, 10, 20)}, "evil.xml");
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));
        settings.Name = "../beside";
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
        WriteMap("../beside", {}, {}, "../beside.xml");
        const std::string besideBefore = test_support::ReadFile(m_dir->Path() + "/beside.xml");

        Start();
        QVERIFY(gui_test::RunPostedEvents()); // the latest map was tried
        QVERIFY(!m_controller->MapShown());
        QAction* evil = nullptr;
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            if (a->text() == "evil")
                evil = a;
        QVERIFY(evil);
        evil->trigger();
        QVERIFY(!m_controller->MapShown());
        QVERIFY(!m_controller->CurrentMap());
        m_controller.reset();

        QVERIFY(!QFileInfo::exists(m_dir->Path() + "/../outside.xml"));
        QCOMPARE(test_support::ReadFile(m_dir->Path() + "/beside.xml"), besideBefore);
        QVERIFY(!ReadText(SettingsPath()).contains("outside"));
    }

    // What a window without a picture says, for each state of its camera's
    // server and for each way of finding that server, and which texts are
    // faults (said on a stale picture too) rather than a picture on its way.
    void NoPictureNote_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<ServerRecord>("window");
        QTest::addColumn<ServerStates>("states");
        QTest::addColumn<ServerCameras>("known");
        QTest::addColumn<bool>("undecodable");
        QTest::addColumn<int>("working"); // -1: no status for the camera
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fault");
        const ServerRecord a = Server("a-host", 5001);
        const ServerCameras none;
        const ServerStateInfo refused = State("a-host", kStateConnected, 0, 0, Refused);
        const ServerStateInfo stalled = State("a-host", kStateUnreachable, 0, 0, Stalled);
        QTest::newRow("not connected") << 3 << a << ServerStates{State("a-host", kStateNotConnected)} << none << false
                                       << -1 << "Отключен" << true;
        QTest::newRow("connecting") << 3 << a << ServerStates{State("a-host", kStateConnecting)} << none << false << -1
                                    << "Подключение…" << false;
        QTest::newRow("failed") << 3 << a << ServerStates{State("a-host", kStateFailed)} << none << false << -1
                                << "Отключен" << true;
        QTest::newRow("connected, the picture on its way")
            << 3 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << false << 1 << "Ожидание видео…"
            << false;
        QTest::newRow("connected, the camera does not work")
            << 3 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << false << 0
            << "Камера не работает" << true;
        QTest::newRow("network error") << 3 << a << ServerStates{State("a-host", 4)} << none << false << -1
                                       << "Ошибка сети" << true;
        QTest::newRow("no host") << 3 << a << ServerStates{State("a-host", kStateUnreachable)} << none << false << -1
                                 << "Нет хоста" << true;
        QTest::newRow("connected once, then no answer")
            << 3 << a << ServerStates{stalled} << none << false << -1 << "Сервер не отвечает" << true;
        QTest::newRow("server not running") << 3 << a << ServerStates{State("a-host", kStateRefused)} << none << false
                                            << -1 << "OrloCenter не запущен" << true;
        QTest::newRow("password refused")
            << 3 << a << ServerStates{refused} << none << false << -1 << "Неверный пароль" << true;
        QTest::newRow("a refused password comes before a missing decoder")
            << 3 << a << ServerStates{refused} << none << true << -1 << "Неверный пароль" << true;
        QTest::newRow("unknown server: a server refused the password")
            << 20 << ServerRecord() << ServerStates{State("b-host", kStateConnected, 1, 8), refused} << none << false
            << -1 << "Неверный пароль" << true;
        QTest::newRow("compressed video without a decoder")
            << 3 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << true << 1
            << "Нет декодера сжатого видео" << true;

        QTest::newRow("the window's own server, letter case aside, before one carrying the camera")
            << 3 << Server("A-Host", 5001)
            << ServerStates{State("b-host", kStateConnected, 1, 8), State("a-host", kStateUnreachable)} << none << false
            << -1 << "Нет хоста" << true;
        QTest::newRow("the window's server on another port is another server")
            << 3 << Server("a-host", 6000)
            << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateConnected, 1, 8)} << none << false
            << 1 << "Ожидание видео…" << false;
        QTest::newRow("the window's own server, logged in, no longer carries the camera")
            << 12 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << false << -1
            << "Камера не найдена на серверах" << true;
        QTest::newRow("unknown: the server that carried the camera when it was connected")
            << 12 << ServerRecord() << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateRefused)}
            << ServerCameras{{{"a-host", 5001}, {1, 8}}, {{"b-host", 5001}, {9, 16}}} << false << -1
            << "OrloCenter не запущен" << true;
        QTest::newRow("unknown: a server still connecting")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateConnecting)} << none << false
            << -1 << "Подключение…" << false;
        QTest::newRow("unknown, every server told its cameras: on no server")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateConnected, 9, 16)} << none
            << false << -1 << "Камера не найдена на серверах" << true;
        QTest::newRow("unknown: the one server that has not told its cameras")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateUnreachable)} << none << false
            << -1 << "Нет хоста" << true;
        QTest::newRow("unknown: servers down in different ways, no state borrowed")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateUnreachable),
                            State("c-host", kStateRefused)}
            << none << false << -1 << "Нет связи с серверами" << true;
        QTest::newRow("unknown: a server down is known to carry other cameras")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateUnreachable)}
            << ServerCameras{{{"b-host", 5001}, {9, 16}}} << false << -1 << "Камера не найдена на серверах" << true;
        QTest::newRow("no server at all")
            << 3 << ServerRecord() << ServerStates{} << none << false << -1 << "Камера не найдена на серверах" << true;
    }
    void NoPictureNote()
    {
        QFETCH(int, camera);
        QFETCH(ServerRecord, window);
        QFETCH(ServerStates, states);
        QFETCH(ServerCameras, known);
        QFETCH(bool, undecodable);
        QFETCH(int, working);
        QFETCH(QString, text);
        QFETCH(bool, fault);
        controller::CameraFacts facts;
        facts.camera = camera;
        facts.windowServer = window;
        facts.undecodable = undecodable;
        CameraStatusInfo status;
        status.camera = camera;
        status.present = 1;
        status.working = working == 1 ? 1 : 0;
        if (working >= 0)
            facts.status = &status;
        const controller::WindowNote note = controller::NoPictureNote(facts, states, known);
        QCOMPARE(note.text, text);
        QCOMPARE(note.fault, fault);
    }

    // The status bar names a refused password and a server that stopped
    // answering in place of the state the connection has.
    void ServerStateText_data()
    {
        QTest::addColumn<ServerStateInfo>("server");
        QTest::addColumn<QString>("text");
        QTest::newRow("connected") << State("a", kStateConnected, 1, 8) << "Подключен";
        QTest::newRow("refused password") << State("a", kStateConnected, 0, 0, Refused) << "Неверный пароль";
        QTest::newRow("refused, then the connection dropped")
            << State("a", kStateFailed, 0, 0, Refused) << "Неверный пароль";
        QTest::newRow("no host") << State("a", kStateUnreachable) << "Нет хоста";
        QTest::newRow("connected once, then no answer")
            << State("a", kStateUnreachable, 0, 0, Stalled) << "Сервер не отвечает";
        QTest::newRow("a state without a text") << State("a", 7) << "";
    }
    void ServerStateText()
    {
        QFETCH(ServerStateInfo, server);
        QFETCH(QString, text);
        QCOMPARE(controller::ServerStateText(server), text);
    }

    void MissingSettingsLeaveNoDamagedCopy()
    {
        QVERIFY(QFile::remove(SettingsPath()));
        Start();
        m_controller.reset();
        QVERIFY(QFileInfo::exists(SettingsPath()));
        QVERIFY(!QFileInfo::exists(SettingsPath() + ".damaged"));
    }

private:
    QString Maps() const { return m_dir->Path() + "/maps/"; }
    QString SettingsPath() const { return m_dir->Path() + "/settings.xml"; }

    void WriteMap(const char* name, std::vector<ServerRecord> servers, std::vector<MapCamera> cameras,
                  const QString& file = QString())
    {
        MapRecord map;
        map.Name = name;
        map.Source = SourceSvgFile;
        map.CoordType = CoordPixels;
        map.Path = "plan.svg";
        map.Servers = std::move(servers);
        map.Cameras = std::move(cameras);
        QVERIFY(SettingsManager::WriteMapFile(Maps() + (file.isEmpty() ? QString(name) + ".xml" : file), &map));
    }

    void Start()
    {
        m_window = std::make_unique<Loktara>();
        m_controller = std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path());
        m_window->resize(800, 600);
        m_window->show();
    }

    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(ControllerTest)
#include "ControllerTest.moc"
