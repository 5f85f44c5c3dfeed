/*
 * Builds the program's parts, connects them and takes them down again. The constructor reads the
 * settings first and hands them to the parts, then two timers drive the work: one ticks the
 * monitor, the other asks for the status bar text. Signals of the main window, the map view and
 * the docks arrive at short slots that pass them to the part in charge. Parts hold plain pointers
 * and references to one another, so the order of creation and, above all, of destruction matters.
 * Changes to the settings go through m_settings, which writes them out.
 */
#include "Controller.h"

#include "app/CameraList.h"
#include "app/ClipExports.h"
#include "app/DeskMenus.h"
#include "app/EventJournal.h"
#include "app/Loktara.h"
#include "app/MapSession.h"
#include "app/OrloAvtoHelper.h"
#include "app/ServerCoordinator.h"
#include "app/SettingsStore.h"
#include "app/SnapshotManifests.h"
#include "app/Startup.h"
#include "app/StatusMonitor.h"
#include "app/WindowLayouts.h"
#include "config/EvidenceFolder.h"
#include "config/GeneralSettings.h"
#include "config/LocalText.h"
#include "config/MapNames.h"
#include "config/MapRecord.h"
#include "journal/JournalEvent.h"
#include "journalview/JournalDock.h"
#include "map/DialogAppSettings.h"
#include "map/SceneView.h"
#include "platform/DataProtection.h"
#include "serverlink/OrloLinker.h"
#include "video/DialogCameraViewManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace controller {

namespace {

// At these periods there are about five monitor ticks to one request for the status bar text.
constexpr int kCameraStatusMs = 1000;
constexpr int kServerStatusMs = 5000;
// A double-clicked event is shown from this long before it.
constexpr qint64 kArchiveLeadMs = 10000;
// The client library the program's link loads (next to the program), which
// the clip export's orlo-probe loads too.
constexpr int kModuleKind = 1;

} // namespace

// An empty base directory stands for the folder of the program itself; the work is done by the
// other constructor.
Controller::Controller(Loktara* mainWindow, SceneView* view, const QString& baseDirectory,
                       std::shared_ptr<IOrloServerManager> link)
    : Controller(mainWindow, view,
                 startup::DataLocation::InFolder(baseDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                         : baseDirectory),
                 std::move(link))
{
}

// The order of creation follows the dependencies: a part is made after those whose pointers or
// references it takes. Signals from the windows and the view that would ask for a save are
// connected near the end, after the stored settings have been applied.
Controller::Controller(Loktara* mainWindow, SceneView* view, const startup::DataLocation& location,
                       std::shared_ptr<IOrloServerManager> link)
    : m_mainWindow(mainWindow), m_view(view), m_link(std::move(link))
{
    // A caller may pass its own link; without one the real client library is loaded.
    if (!m_link)
        m_link = std::make_shared<OrloLinker>(kModuleKind);
    m_dataDirectory = QFileInfo(location.settingsFile).absolutePath();
    // The journal lives beside settings.xml (unless the settings name a
    // shared database); the poller hands it every protocol event.
    m_journal = std::make_unique<EventJournal>(QFileInfo(location.settingsFile).absolutePath());
    m_platePoller = std::make_shared<avto::OrloAvtoHelper>(m_link);
    // Both callbacks hold a plain pointer to the journal. This is sound as long as the poller is
    // stopped before the journal is destroyed, which the destructor sees to.
    m_platePoller->SetProtocolSink(
        [journal = m_journal.get()](const avto::ProtocolText& t) {
            journal->RecordProtocolText(t.server, t.text, t.item);
        },
        [journal = m_journal.get()](const std::string& server) { return journal->ProtocolBookmark(server); });
    // Started after the sink is set, so that no protocol text is read before there is a journal to
    // take it.
    m_platePoller->SetRunning(true);
    // The installation's signing key lives beside settings.xml.
    m_snapshotManifests = std::make_unique<SnapshotManifests>(
        QFileInfo(location.settingsFile).absoluteDir().filePath(QStringLiteral("evidence-key.json")),
        platform::UserDataProtection(), startup::ProgramVersion());
    m_windowManager = std::make_unique<DialogCameraViewManager>(m_mainWindow, m_link);
    m_servers = std::make_unique<ServerCoordinator>(m_link, m_windowManager.get(), m_view);

    m_settings = std::make_unique<SettingsStore>(location.settingsFile, m_mainWindow);
    m_settings->Read();
    // A reference into the store, not a copy: the map session receives the same object, and
    // changes made through it are seen by all who read the settings.
    GeneralSettings& settings = m_settings->Settings();
    // The list is put together anew whenever it is asked for, so servers edited later are found.
    // The link's servers come first, and the search by name takes the first match, so their
    // passwords win over those in the settings.
    m_clipExports = std::make_unique<ClipExports>(m_mainWindow, *m_servers, *m_windowManager, [this] {
        std::vector<ServerRecord> known = m_servers->ActiveServers();
        const std::vector<ServerRecord>& listed = m_settings->Settings().Servers;
        known.insert(known.end(), listed.begin(), listed.end());
        return known;
    });
    connect(m_windowManager.get(), &DialogCameraViewManager::SignalExportClip, m_clipExports.get(),
            &ClipExports::ExportFromWindow);
    m_maps =
        std::make_unique<MapSession>(m_mainWindow, m_view, m_windowManager.get(), settings, location.mapsDirectory);
    // Runs before the settings' servers are handed to the coordinator, so that whatever the import
    // adds to them is included.
    m_maps->ImportServers();
    m_servers->SetSettingsServers(settings.Servers);
    // The monitor asks for the current map through a callback with a plain pointer to the map
    // session, so it has to be destroyed before that session.
    m_monitor = std::make_unique<StatusMonitor>(m_link, *m_servers, m_windowManager.get(), m_view, m_platePoller,
                                                m_mainWindow, [maps = m_maps.get()] { return maps->CurrentMap(); });
    m_journal->Configure(settings.Journal);
    m_monitor->SetJournal(m_journal.get());
    connect(m_journal.get(), &EventJournal::ProblemChanged, m_mainWindow, &Loktara::ShowJournalProblem);
    connect(m_journal.get(), &EventJournal::NoticeGiven, m_mainWindow, [this](const QString& notice) {
        auto* box = new QMessageBox(QMessageBox::Warning, tr("Журнал событий"), notice, QMessageBox::Ok, m_mainWindow);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    });
    connect(m_windowManager.get(), &DialogCameraViewManager::SignalAcknowledgeAlarm, this,
            &Controller::AcknowledgeCameraAlarm);
    // Needs the journal configured, and the map session and the clip exports made: the dock reads
    // the journal's store, looks up camera names on the map and sends its export requests to the
    // clip exports.
    MakeJournalDock();
    m_desk = std::make_unique<DeskMenus>(m_mainWindow, m_dataDirectory);
    m_layouts = std::make_unique<WindowLayouts>(*m_desk, *m_windowManager, *m_servers, *m_settings, m_mainWindow);
    m_cameraList = std::make_unique<CameraList>(m_mainWindow, m_link, m_windowManager.get(), *m_settings);
    connect(m_monitor.get(), &StatusMonitor::SignalObserved, m_cameraList.get(), &CameraList::Observe);
    // Lets the store gather the open windows and the map name from the live parts, which the
    // settings do not follow by themselves.
    m_settings->SetSessionCollector([this](GeneralSettings& s) {
        StoreSession(s);
        s.CameraWindowSettings = m_windowManager->CollectWindowSettings();
    });

    // From here the stored values are applied to the windows and the view. This comes before
    // SignalWindowsChanged is connected below, so applying them does not ask for a save.
    m_windowManager->SetDefaultWindowSize(settings.Width, settings.Height);
    m_windowManager->SetArchiveControlsEnabled(settings.EnableArchiveControls != 0);
    m_view->SetIndicationMode(settings.Type);
    m_windowManager->SetWindowSettings(settings.CameraWindowSettings);
    ApplySnapshotSettings();
    m_mainWindow->SetTopToolbarShown(settings.Show != 0);
    m_maps->RefreshMapList();

    connect(m_mainWindow, &Loktara::SignalAppExit, this, &Controller::SlotExit);
    connect(m_mainWindow, &Loktara::SignalShowAppSettings, this, &Controller::SlotShowAppSettings);
    connect(m_mainWindow, &Loktara::SignalEnableTopToolbar, this, &Controller::SlotShowHideTopToolbar);
    connect(m_mainWindow, &Loktara::SignalCloseAllCameraWindows, this, &Controller::SlotCloseCameraWindows);
    connect(m_mainWindow, &Loktara::SignalHideShowAllCameraWindows, this, &Controller::SlotHideShowCameraWindows);
    connect(m_mainWindow, &Loktara::SignalResetZoom, this, &Controller::SlotResetZoom);
    connect(m_mainWindow, &Loktara::SignalEnableCameraEditMode, this, &Controller::SlotEnableCamerasEditMode);
    connect(m_mainWindow, &Loktara::SignalLoadMap, this, &Controller::SlotLoadMap);
    connect(m_mainWindow, &Loktara::SignalAddMap, this, &Controller::SlotAddMap);
    connect(m_mainWindow, &Loktara::SignalEditLoadedMap, this, &Controller::SlotEditMap);
    m_cameraStatusTimer = new QTimer(this);
    connect(m_cameraStatusTimer, &QTimer::timeout, this, &Controller::SlotOnTimerRefreshCameraStatus);
    m_cameraStatusTimer->start(kCameraStatusMs);
    m_serverStatusTimer = new QTimer(this);
    connect(m_serverStatusTimer, &QTimer::timeout, this, &Controller::SlotOnTimerServerStatus);
    m_serverStatusTimer->start(kServerStatusMs);
    // Emitted at the status tick, with the states the camera windows are
    // told at the same tick.
    connect(m_servers.get(), &ServerCoordinator::SignalStatusText, this, &Controller::SignalNewServerStatusText);
    connect(m_servers.get(), &ServerCoordinator::SignalServerSummary, m_mainWindow, &Loktara::ShowServerSummary);
    connect(this, &Controller::SignalNewServerStatusText, this, &Controller::SlotNewServerStatusText);
    // Queued, like the other signals of the view here: the slot runs from the event loop after the
    // view has finished its own handler, so opening or closing windows cannot disturb the view
    // halfway through.
    connect(m_view, &SceneView::SignalCameraLeftClick, this, &Controller::SlotCameraLeftClick, Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCloseCameraWindows, this, &Controller::SlotCloseCameraWindows,
            Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalShowHideCameraWindows, this, &Controller::SlotHideShowCameraWindows,
            Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCameraPreview, this, &Controller::SlotCameraPreview, Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCameraPreviewClosed, this, &Controller::SlotCameraPreviewClosed,
            Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCameraParamsChanged, this, &Controller::SlotCameraParamsChanged,
            Qt::QueuedConnection);
    // What the user changed is on disk soon after, not only at exit.
    connect(m_view, &SceneView::SignalCamerasChanged, m_maps.get(), &MapSession::SaveCurrentMap, Qt::QueuedConnection);
    connect(m_windowManager.get(), &DialogCameraViewManager::SignalWindowsChanged, m_settings.get(),
            &SettingsStore::RequestSave, Qt::QueuedConnection);
    connect(m_maps.get(), &MapSession::SignalSessionChanged, m_settings.get(), &SettingsStore::RequestSave);
    // Has to be connected before the first turn loads the latest map, or the servers of that map
    // would not be configured.
    connect(m_maps.get(), &MapSession::SignalMapShown, this, &Controller::MapShown);

    // Runs once the event loop turns, when the constructor has returned and all signals are
    // connected.
    QTimer::singleShot(0, this, &Controller::FirstTurn);
}

// Takes the parts down in an order that keeps their plain pointers valid: users of a part go
// before the part itself. In between, the session is recorded while there is still a map and
// windows to record, and the settings are written once at the end.
Controller::~Controller()
{
    // The dialogs it opened stay (they need none of the parts below) until
    // the main window goes.
    m_clipExports.reset();
    // Holds references to the desk menus, the windows, the servers and the settings, so it goes
    // before them.
    m_layouts.reset();
    m_desk.reset();
    m_cameraList.reset();
    GeneralSettings& settings = m_settings->Settings();
    // Recorded before the map is unloaded: without a current map the session would be stored as
    // empty, and the next start would restore nothing.
    StoreSession(settings);
    // The timers are children of this object and live until after this body, so they are cut off
    // here; a tick must not reach parts already destroyed.
    disconnect(m_cameraStatusTimer, nullptr, this, nullptr);
    disconnect(m_serverStatusTimer, nullptr, this, nullptr);
    m_settings->StopSaving();
    // Windows closing during the shutdown would otherwise count as changes by the user and ask for
    // a save.
    disconnect(m_windowManager.get(), &DialogCameraViewManager::SignalWindowsChanged, m_settings.get(), nullptr);
    m_monitor.reset();
    m_servers->Shutdown();
    m_maps->UnloadMap(true);
    // Collected apart from the session, after the map is unloaded but while the window manager
    // still exists.
    settings.CameraWindowSettings = m_windowManager->CollectWindowSettings();
    m_settings->SaveAtQuit();
    // The coordinator and the map session both hold a plain pointer to the window manager, so they
    // go before it.
    m_servers.reset();
    m_maps.reset();
    m_windowManager.reset();
    // Stopped explicitly before the journal goes, because its callbacks write into the journal.
    m_platePoller->SetRunning(false);
    m_platePoller.reset();
    m_link.reset();
    // Last: what the poller and the tick recorded is written out.
    m_mainWindow->SetJournalDock(nullptr);
    m_journal.reset();
}

// Called at start and again when the journal moves to another database, since a dock is tied to
// the store it was made with. The main window is then given the new dock in place of the old one.
void Controller::MakeJournalDock()
{
    // The map is looked up at each call, so the names follow a change of map. A camera that is not
    // on the current map, or any camera while there is no map, gets an empty name.
    auto names = [maps = m_maps.get()](int camera) {
        const MapRecord* map = maps->CurrentMap();
        if (!map)
            return QString();
        const auto it = std::find_if(map->Cameras.begin(), map->Cameras.end(),
                                     [camera](const MapCamera& c) { return c.OrloNumber == camera; });
        return it == map->Cameras.end() ? QString() : FromLocal8Bit(it->Info);
    };
    auto* dock = new journalview::JournalDock(m_journal->Store(), names, m_mainWindow);
    // A problem that arose before this dock existed was signalled without it, so the present state
    // is handed over here; the signal brings later changes.
    dock->SetStoreProblem(m_journal->Problem());
    connect(m_journal.get(), &EventJournal::ProblemChanged, dock, &journalview::JournalDock::SetStoreProblem);
    connect(dock, &journalview::JournalDock::SignalAcknowledge, this, &Controller::AcknowledgeAlarm);
    connect(dock, &journalview::JournalDock::SignalOpenArchive, this, &Controller::OpenArchiveAt);
    connect(dock, &journalview::JournalDock::SignalExportClip, m_clipExports.get(), &ClipExports::ExportFromEvent);
    m_mainWindow->SetJournalDock(dock);
}

void Controller::OpenArchiveAt(int camera, qint64 timeMs)
{
    // An event at 60000 ms is opened at 50000 ms, so that what led up to it is seen as well.
    const double time = journal::MsToOleDate(timeMs - kArchiveLeadMs);
    if (!m_windowManager->ShowCameraWindowInArchive(camera, time, m_mainWindow))
        m_windowManager->ShowBottomText(camera, tr("Просмотр архива отключён в настройках"), 5000);
}

// Used by the journal dock and, through AcknowledgeCameraAlarm, by the camera windows. The journal
// records it first, then the monitor is told, so both agree on which alarms are still open.
void Controller::AcknowledgeAlarm(const journal::Event& alarm)
{
    m_journal->Acknowledge(alarm);
    m_monitor->AlarmAcknowledged(alarm);
}

void Controller::AcknowledgeCameraAlarm(int camera)
{
    // A camera without an alarm in progress is passed over silently.
    if (const auto alarm = m_journal->AlarmInProgress(camera))
        AcknowledgeAlarm(*alarm);
}

void Controller::StoreSession(GeneralSettings& settings)
{
    // Cleared first, so that with no map loaded the session is stored empty. SlotLoadLatestMap
    // sees the empty name and restores nothing.
    settings.Name.clear();
    settings.WindowsOnScreen.clear();
    const MapRecord* map = m_maps->CurrentMap();
    if (!map)
        return;
    settings.Name = map->Name;
    // A window whose server was never found has no server to remember.
    for (const auto& [camera, entry] : m_windowManager->OpenWindowServers())
        if (!entry.server.Address.empty())
            settings.WindowsOnScreen.push_back({camera, entry.server});
}

void Controller::MapShown(const MapRecord& map, const std::vector<ServerRecord>& extraServers)
{
    m_monitor->SetPopupCameras(map);
    // (The map dialog may have changed the settings' servers.)
    m_servers->SetSettingsServers(m_settings->Settings().Servers);
    // The extra servers are those of the restored windows, which the map itself need not name.
    m_servers->Configure(map.Servers, extraServers);
    // The latest map is remembered.
    m_settings->RequestSave();
}

void Controller::SlotLoadLatestMap()
{
    const GeneralSettings& settings = m_settings->Settings();
    if (settings.Name.empty())
        return;
    const QString path = MapFilePath(m_maps->MapsDirectory(), settings.Name);
    if (path.isEmpty())
        return; // the name is refused (the debug line says why)
    // A window may have shown a camera of a server outside the map, so the windows' servers are
    // passed along with the map to be connected too.
    std::vector<ServerRecord> extra;
    for (const WindowOnScreen& window : settings.WindowsOnScreen)
        if (!window.Server.Address.empty())
            extra.push_back(window.Server);
    SortAndRemoveDuplicates(extra);
    // Copied: loading the map may write the settings (the session).
    const std::vector<WindowOnScreen> windows = settings.WindowsOnScreen;
    m_maps->LoadMap(path, false, &extra);
    for (const WindowOnScreen& window : windows) {
        m_windowManager->ToggleCameraWindow(window.Camera, m_mainWindow);
        ServerEntry entry;
        entry.text = window.Server.Address + ":" + std::to_string(window.Server.Port);
        // The remembered server is given to the window directly, so it need not be searched for
        // while the link is still connecting.
        entry.server = window.Server;
        m_windowManager->SetCameraServerInfo(window.Camera, entry);
    }
    m_mainWindow->SetCurrentMap(m_maps->CurrentMapPath());
}

void Controller::FirstTurn()
{
    // The map comes first, because loading one configures the servers through MapShown; the check
    // below then finds a map and leaves them alone.
    if (m_settings->Settings().LoadLatestMap != 0)
        SlotLoadLatestMap();
    // Without a map the link still holds the settings' servers, so that
    // their cameras are listed and can be opened from the first start.
    if (!m_maps->CurrentMap())
        m_servers->Configure({}, {});
}

void Controller::SlotShowHideTopToolbar(bool show)
{
    m_settings->Settings().Show = show ? 1 : 0;
    m_mainWindow->SetTopToolbarShown(show);
    m_settings->RequestSave();
}

// The dialog works on the live settings. Accepted changes are then applied part by part and saved
// at once rather than by a delayed request.
void Controller::SlotShowAppSettings()
{
    GeneralSettings& settings = m_settings->Settings();
    // A copy from before the dialog, needed below to tell which servers were changed.
    const std::vector<ServerRecord> before = settings.Servers;
    DialogAppSettings dialog(settings, 0, m_mainWindow);
    const SnapshotManifests::PublicKey key = m_snapshotManifests->OpenPublicKey();
    dialog.SetSigningKey(key.hex, key.problem);
    // 1 is the accepted result of a Qt dialog; on any other nothing is applied or saved here.
    if (dialog.exec() != 1)
        return;
    m_windowManager->SetDefaultWindowSize(settings.Width, settings.Height);
    m_windowManager->SetArchiveControlsEnabled(settings.EnableArchiveControls != 0);
    m_view->SetIndicationMode(settings.Type);
    // The journal window reads from wherever the journal moved to.
    if (m_journal->Configure(settings.Journal))
        MakeJournalDock();
    ApplySnapshotSettings();
    // A password changed here takes effect without a restart.
    for (const ServerRecord& s : settings.Servers) {
        // With host:7000 stored before under one password and now under another, no old record
        // matches in both, so the new password is applied. A server just added matches none either
        // and takes the same path.
        const bool untouched = std::any_of(before.begin(), before.end(), [&s](const ServerRecord& b) {
            return b == s && b.Username == s.Username; // (== compares address and port)
        });
        if (untouched)
            continue;
        m_servers->ApplyPassword(s);
        m_maps->ApplyPassword(s);
    }
    // A server added or removed here is connected or dropped at once.
    m_servers->SettingsServersChanged(settings.Servers);
    m_settings->SaveNow();
}

// Runs at start and after the settings dialog, giving snapshots and clip exports the same folder
// and station.
void Controller::ApplySnapshotSettings()
{
    const GeneralSettings& settings = m_settings->Settings();
    // Set before the recorder and the station are read from the same object below, so that both
    // reflect the current settings.
    m_snapshotManifests->SetStation(FromLocal8Bit(settings.Journal.Station));
    snapshot::Target target;
    target.folder = EvidenceFolder(settings.Evidence);
    target.recorder = m_snapshotManifests->Recorder();
    m_windowManager->SetSnapshotTarget(target);
    clip_export::ProbeSetup probe;
    probe.program = clip_export::ProbeBesideProgram();
    probe.moduleKind = kModuleKind;
    probe.dataDir = m_dataDirectory;
    probe.station = m_snapshotManifests->Station();
    m_clipExports->Configure(target.folder, probe);
}

void Controller::SlotExit()
{
    // The main window ends the event loop itself; the configuration is
    // written when the controller is destroyed.
}

void Controller::SlotEnableCamerasEditMode(bool enable)
{
    m_maps->SetCameraEditing(enable);
}

void Controller::SlotLoadMap(QString, QString path)
{
    m_maps->ChooseMap(path);
}

void Controller::SlotAddMap()
{
    m_maps->AddMap();
}

void Controller::SlotEditMap()
{
    m_maps->EditMap();
}

void Controller::SlotResetZoom()
{
    m_view->ResetZoom();
}

void Controller::SlotCameraLeftClick(int camera)
{
    // Goes through the coordinator rather than straight to the window manager, because the
    // camera's server may have to be found for the window.
    m_servers->ToggleCameraWindow(camera, m_mainWindow);
}

void Controller::SlotCameraPreview(int camera)
{
    m_servers->StartPreview(camera);
}

void Controller::SlotCameraPreviewClosed(int camera)
{
    m_servers->StopPreview(camera);
}

void Controller::SlotCameraParamsChanged(int camera, bool showOnNewAlarm, bool showOnNewPlate)
{
    m_monitor->CameraParamsChanged(camera, showOnNewAlarm, showOnNewPlate);
}

void Controller::SlotCloseCameraWindows()
{
    m_windowManager->CloseAll();
}

void Controller::SlotHideShowCameraWindows()
{
    m_windowManager->HideShowAll();
}

void Controller::SlotNewServerStatusText(QString status)
{
    m_mainWindow->ShowStatusText(status);
}

void Controller::SlotOnTimerRefreshCameraStatus()
{
    // The monitor is destroyed early in the shutdown, while this object and its timer still exist.
    if (m_monitor)
        m_monitor->Tick();
}

void Controller::SlotOnTimerServerStatus()
{
    // While a map is in use or the link holds servers (the settings'
    // without a map): the status bar tells of them.
    if (m_maps->CurrentMap() || !m_servers->ActiveServers().empty())
        m_servers->RequestStatusText();
}

} // namespace controller
