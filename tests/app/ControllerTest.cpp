#include "app/Controller.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "app/ServerSummary.h"
#include "app/Startup.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "journal/JournalStore.h"
#include "map/CameraGraphicsItem.h"
#include "map/CameraPreview.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

using test_support::Camera;
using test_support::Server;

namespace {

QString ReadText(const QString& path)
{
    return QString::fromStdString(test_support::ReadFile(path));
}

} // namespace

class ControllerTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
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

        QStringList names;
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            names << a->text();
        QCOMPARE(names, QStringList({"alpha", "Beta", "gamma"}));

        // The latest map comes on the first turn of the event loop.
        QVERIFY(!MapShown());
        QTRY_VERIFY(MapShown());
        QCOMPARE(CheckedMap(), QString("Beta"));
        QCOMPARE(m_window->windowTitle(), QString("Beta"));
        QCOMPARE(int(m_window->View()->Cameras().size()), 2);

        // The servers of the maps were merged into the settings' list (and
        // written with the latest map).
        const auto servers = [this] {
            GeneralSettings settings;
            SettingsManager::ReadSettings(SettingsPath(), settings);
            std::vector<std::pair<std::string, int>> list;
            for (const ServerRecord& s : settings.Servers)
                list.emplace_back(s.Address, s.Port);
            return list;
        };
        QTRY_COMPARE(servers(),
                     (std::vector<std::pair<std::string, int>>{{"a-host", 5001}, {"b-host", 5001}, {"z-host", 6000}}));
    }

    void SwitchingMapsSavesTheCameraPositionsOfTheMapLeft()
    {
        Start();
        QTRY_VERIFY(MapShown());
        CameraGraphicsItem* item = m_window->View()->FindCamera(2);
        item->setPos(140, 70);
        const QDateTime before = QFileInfo(Maps() + "alpha.xml").lastModified();

        m_window->Form().mapsToolBar->actions()[0]->trigger();
        QCOMPARE(CheckedMap(), QString("alpha"));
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
        QVERIFY(!MapShown());
        QVERIFY(CheckedMap().isEmpty());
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
        QVERIFY(!MapShown());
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
        QTRY_VERIFY(MapShown());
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
        QTRY_VERIFY(MapShown());
        QCOMPARE(CheckedMap(), QString("alpha"));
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
        // No server is ever reached, so the window of camera 1 never learns
        // its server.
        auto link = std::make_shared<test_support::FakeServerLink>();
        Start(link);
        QTRY_VERIFY(MapShown());
        m_controller->SlotCameraLeftClick(1);
        QTRY_VERIFY(gui_test::CameraWindow(m_window.get(), 1));

        // Switching maps gives the link the map's servers and the
        // settings' others, but no server for the window.
        m_window->Form().mapsToolBar->actions()[0]->trigger(); // alpha
        QTRY_COMPARE(link->ConnectCalls(), 2);
        std::vector<std::string> hosts;
        for (const auto& added : link->AddedServers())
            hosts.push_back(added.host);
        QCOMPARE(hosts, (std::vector<std::string>{"b-host", "a-host", "z-host"}));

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
        QVERIFY(!MapShown());
        QAction* evil = nullptr;
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            if (a->text() == "evil")
                evil = a;
        QVERIFY(evil);
        evil->trigger();
        QVERIFY(!MapShown());
        m_controller.reset();

        QVERIFY(!QFileInfo::exists(m_dir->Path() + "/../outside.xml"));
        QCOMPARE(test_support::ReadFile(m_dir->Path() + "/beside.xml"), besideBefore);
        QVERIFY(!ReadText(SettingsPath()).contains("outside"));
    }

    // A map without servers, with no servers in the settings either,
    // empties the link, and the status bar is emptied at the next status
    // round.
    void MapWithoutServersEmptiesTheLinkAndTheStatusBar()
    {
        WriteMap("gamma", {}, {Camera(1, 10, 20)});
        QVERIFY(QFile::remove(Maps() + "Beta.xml"));
        QVERIFY(QFile::remove(Maps() + "alpha.xml"));
        GeneralSettings settings;
        QVERIFY(SettingsManager::ReadSettings(SettingsPath(), settings));
        settings.Name = "gamma";
        settings.Servers.clear();
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
        auto link = std::make_shared<test_support::FakeServerLink>();
        Start(link);
        QTRY_VERIFY(MapShown());
        QTRY_COMPARE(link->ConnectCalls(), 1);
        QVERIFY(link->AddedServers().empty());
        m_window->Form().statusBar->showMessage("old text");
        m_controller->SlotOnTimerServerStatus();
        QTRY_COMPARE(m_window->Form().statusBar->currentMessage(), QString());
    }

    // Servers entered in the settings are connected from the first start,
    // though no map names them and no map is shown, and the status bar
    // tells of them.
    void SettingsServersAreConnectedWithoutAMap()
    {
        QVERIFY(QFile::remove(Maps() + "Beta.xml"));
        QVERIFY(QFile::remove(Maps() + "alpha.xml"));
        GeneralSettings settings;
        settings.Servers = {Server("z-host", 6000, "zed"), Server("a-host", 5001, "pw")};
        QVERIFY(SettingsManager::WriteSettings(SettingsPath(), settings));
        auto link = std::make_shared<test_support::FakeServerLink>();
        link->SetStates({test_support::ServerState("z-host", 6000, kStateConnected, 1, 4)});
        Start(link);
        QTRY_COMPARE(link->ConnectCalls(), 1);
        QVERIFY(!MapShown());
        std::vector<std::pair<std::string, std::string>> added;
        for (const auto& a : link->AddedServers())
            added.emplace_back(a.host, a.password);
        QCOMPARE(added, (std::vector<std::pair<std::string, std::string>>{{"a-host", "pw"}, {"z-host", "zed"}}));

        m_controller->SlotOnTimerServerStatus();
        QTRY_COMPARE(m_window->Form().statusBar->currentMessage(), QString("z-host:6000 - Подключен"));
    }

    // The status bar and the camera windows tell a server's state from one
    // reading: at the tick after a server went down, the status bar's text,
    // its summary and every window of the server's cameras say so together.
    void StatusBarAndWindowsSayTheSameStateAtTheSameTick()
    {
        auto link = std::make_shared<test_support::FakeServerLink>();
        using test_support::ServerState;
        link->SetStates(
            {ServerState("a-host", 5001, kStateConnected, 1, 4), ServerState("b-host", 5001, kStateConnected, 5, 8)});
        Start(link);
        QTRY_VERIFY(MapShown());
        for (int camera : {1, 2})
            m_controller->SlotCameraLeftClick(camera);
        QTRY_VERIFY(gui_test::CameraWindow(m_window.get(), 1) && gui_test::CameraWindow(m_window.get(), 2));
        const auto note = [this](int camera) {
            return gui_test::CameraWindow(m_window.get(), camera)->Video()->NoPictureText();
        };
        QTRY_COMPARE(note(1), QString("Ожидание видео…"));

        const auto said = [&] {
            return QStringList{m_window->Form().statusBar->currentMessage(), m_window->ServerSummaryButton()->text(),
                               note(1), note(2)};
        };
        // The server of cameras 1..4 is gone: the next tick says it
        // everywhere.
        link->SetStates(
            {ServerState("a-host", 5001, kStateFailed), ServerState("b-host", 5001, kStateConnected, 5, 8)});
        m_controller->SlotOnTimerRefreshCameraStatus();
        QCOMPARE(said(), (QStringList{"a-host:5001 - Отключен | b-host:5001 - Подключен", "Серверы: 1/2", "Отключен",
                                      "Отключен"}));
        // And back.
        link->SetStates(
            {ServerState("a-host", 5001, kStateConnected, 1, 4), ServerState("b-host", 5001, kStateConnected, 5, 8)});
        m_controller->SlotOnTimerRefreshCameraStatus();
        QCOMPARE(said(), (QStringList{"a-host:5001 - Подключен | b-host:5001 - Подключен", "Серверы: 2/2",
                                      "Ожидание видео…", "Ожидание видео…"}));
    }

    // Resting the mouse on an icon shows a card with the camera's live
    // thumbnail, its server and its name; moving away closes it and ends
    // the subscription.
    void HoverPreviewShowsTheCamerasThumbnailServerAndName()
    {
        auto link = std::make_shared<test_support::FakeServerLink>();
        link->SetStates({test_support::ServerState("b-host", 5001, kStateConnected, 1, 8)});
        link->SetCameraName(2, "Entrance");
        Start(link);
        QTRY_VERIFY(MapShown());
        SceneView* view = m_window->View();
        const CameraGraphicsItem* item = view->FindCamera(2);
        const QPoint at = view->mapFromScene(item->mapToScene(item->boundingRect().center()));
        QMouseEvent hover(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &hover);
        QTRY_COMPARE(int(link->LiveSubscriptions().size()), 1);
        QCOMPARE(link->LiveSubscriptions().front().camera, 2);
        CameraPreview* preview = view->Preview();
        QVERIFY(preview);
        // A frame from the link's live thread reaches the card.
        const std::vector<unsigned char> frame(320 * 240 * 3, 0x80);
        std::thread([&] { link->DeliverFrame(2, false, 46000.0, 320, 240, frame.data()); }).join();
        QTRY_VERIFY(!preview->Thumbnail().isNull());
        QCOMPARE(preview->Thumbnail().size(), QSize(120, 90));
        QTRY_COMPARE(preview->NameLine(), QString("b-host:5001"));
        QTRY_COMPARE(preview->ServerLine(), QString("Entrance"));

        const QPoint onTheMap = view->mapFromScene(QPointF(150, 90));
        QMouseEvent away(QEvent::MouseMove, onTheMap, view->viewport()->mapToGlobal(onTheMap), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &away);
        QVERIFY(!view->Preview());
        QTRY_VERIFY(link->LiveSubscriptions().empty());
    }

    // The journal beside settings.xml takes the tick's alarms, the main
    // window gets the journal window, and an alarm acknowledged in its
    // camera's window is recorded as acknowledged by this station.
    void AlarmAcknowledgedInItsWindowIsInTheJournal()
    {
        auto link = std::make_shared<test_support::FakeServerLink>();
        link->SetStates({test_support::ServerState("b-host", 5001, kStateConnected, 1, 8)});
        CameraStatusInfo alarm;
        alarm.camera = 2;
        alarm.present = 1;
        alarm.working = 1;
        alarm.status.motion = 1;
        link->SetStatuses({alarm});
        Start(link);
        QTRY_VERIFY(MapShown());
        QVERIFY(m_window->JournalDock());
        QCOMPARE(m_window->JournalDock()->objectName(), QString("JournalDock"));
        m_controller->SlotCameraLeftClick(2);
        QPushButton* acknowledge = nullptr;
        QTRY_VERIFY((m_controller->SlotOnTimerRefreshCameraStatus(), acknowledge = AcknowledgeButton(2),
                     acknowledge && acknowledge->isVisible()));
        QTest::mouseClick(acknowledge, Qt::LeftButton);

        journal::StoreConfig config;
        config.sqlitePath = m_dir->Path() + "/journal.sqlite";
        journal::Store store(config, QStringLiteral("check"));
        QString error;
        QVERIFY2(store.Open(&error), qPrintable(error));
        journal::Filter alarms;
        alarms.kinds = {journal::EventKind::MotionBegins};
        std::vector<journal::Event> rows;
        QTRY_VERIFY(
            (rows = store.Page(alarms, std::nullopt, 10, &error), rows.size() == 1 && !rows[0].ackBy.isEmpty()));
        QCOMPARE(rows[0].camera, 2);
        QCOMPARE(rows[0].server, QString("b-host:5001"));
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

    // The map view shows a map.
    bool MapShown() const { return m_window->View()->MapItem() != nullptr; }
    // The map the maps toolbar marks as the current one, or empty.
    QString CheckedMap() const
    {
        for (QAction* a : m_window->Form().mapsToolBar->actions())
            if (a->isChecked())
                return a->text();
        return QString();
    }

    void Start(std::shared_ptr<IOrloServerManager> link = nullptr)
    {
        m_window = std::make_unique<Loktara>();
        m_controller =
            std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), std::move(link));
        m_window->resize(800, 600);
        m_window->show();
    }

    QPushButton* AcknowledgeButton(int camera) const
    {
        DialogCameraView* window = gui_test::CameraWindow(m_window.get(), camera);
        return window ? window->findChild<QPushButton*>(QStringLiteral("pushButtonAcknowledgeAlarm")) : nullptr;
    }

    std::unique_ptr<test_support::TempFolder> m_dir;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(ControllerTest)
#include "ControllerTest.moc"
