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
using ServerCameras = controller::Controller::ServerCameras;
Q_DECLARE_METATYPE(ServerStates)
Q_DECLARE_METATYPE(ServerRecord)
Q_DECLARE_METATYPE(ServerCameras)

namespace {

QString ReadText(const QString& path)
{
    return QString::fromStdString(test_support::ReadFile(path));
}

// A server as the link reports it; the camera range only while connected.
ServerStateInfo State(const std::string& host, int state, int firstCamera = 0, int lastCamera = 0)
{
    ServerStateInfo s;
    s.host = host;
    s.port = 5001;
    s.state = state;
    s.firstCamera = firstCamera;
    s.lastCamera = lastCamera;
    s.cameraCount = firstCamera > 0 ? lastCamera - firstCamera + 1 : 0;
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
    // server and for each way of finding that server.
    void NoPictureText_data()
    {
        QTest::addColumn<int>("camera");
        QTest::addColumn<ServerRecord>("window");
        QTest::addColumn<ServerStates>("states");
        QTest::addColumn<ServerCameras>("known");
        QTest::addColumn<QString>("text");
        const ServerRecord a = Server("a-host", 5001);
        const ServerCameras none;
        QTest::newRow("not connected yet")
            << 3 << a << ServerStates{State("a-host", kStateNotConnected)} << none << "Отключен";
        QTest::newRow("connecting") << 3 << a << ServerStates{State("a-host", kStateConnecting)} << none
                                    << "Подключение…";
        QTest::newRow("failed") << 3 << a << ServerStates{State("a-host", kStateFailed)} << none << "Отключен";
        QTest::newRow("connected, the picture on its way")
            << 3 << a << ServerStates{State("a-host", kStateConnected, 1, 8)} << none << "Подключение…";
        QTest::newRow("network error") << 3 << a << ServerStates{State("a-host", 4)} << none << "Ошибка сети";
        QTest::newRow("no host") << 3 << a << ServerStates{State("a-host", kStateUnreachable)} << none << "Нет хоста";
        QTest::newRow("server not running")
            << 3 << a << ServerStates{State("a-host", kStateRefused)} << none << "OrloCenter не запущен";

        QTest::newRow("the window's own server, letter case aside, before one carrying the camera")
            << 3 << Server("A-Host", 5001)
            << ServerStates{State("b-host", kStateConnected, 1, 8), State("a-host", kStateUnreachable)} << none
            << "Нет хоста";
        QTest::newRow("the window's server on another port is another server")
            << 3 << Server("a-host", 6000)
            << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateConnected, 1, 8)} << none
            << "Подключение…";
        QTest::newRow("unknown: the server that carried the camera when it was connected")
            << 12 << ServerRecord() << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateRefused)}
            << ServerCameras{{{"a-host", 5001}, {1, 8}}, {{"b-host", 5001}, {9, 16}}} << "OrloCenter не запущен";
        QTest::newRow("unknown: a connecting server before one that is down")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateUnreachable), State("b-host", kStateConnecting)} << none
            << "Подключение…";
        QTest::newRow("unknown: the first server that is not connected")
            << 20 << ServerRecord()
            << ServerStates{State("a-host", kStateConnected, 1, 8), State("b-host", kStateUnreachable),
                            State("c-host", kStateRefused)}
            << none << "Нет хоста";
        QTest::newRow("no server at all") << 3 << ServerRecord() << ServerStates{} << none << "Отключен";
    }
    void NoPictureText()
    {
        QFETCH(int, camera);
        QFETCH(ServerRecord, window);
        QFETCH(ServerStates, states);
        QFETCH(ServerCameras, known);
        QFETCH(QString, text);
        QCOMPARE(controller::Controller::NoPictureText(camera, window, states, known), text);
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
