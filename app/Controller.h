#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class DeskMenus;
class DialogCameraViewManager;
class IOrloServerManager;
class Loktara;
class QTimer;
class SceneView;

struct GeneralSettings;
struct MapRecord;
struct ServerRecord;

namespace startup {
struct DataLocation;
}

namespace avto {
class OrloAvtoHelper;
}

namespace journal {
struct Event;
}

namespace controller {

class CameraList;
class ClipExports;
class EventJournal;
class MapSession;
class ServerCoordinator;
class SettingsStore;
class SnapshotManifests;
class StatusMonitor;
class WindowLayouts;

// Ties the program together: makes the server link, the plate poller, the
// camera windows' manager and the parts that do the work, and wires them to
// the main window's and the map view's signals:
//  - SettingsStore: settings.xml, read at start and written after changes;
//  - MapSession: the shown map, its file and the maps folder;
//  - ServerCoordinator: the link's servers, the status bar, window servers;
//  - StatusMonitor: the one-second tick of icons, window texts and pop-ups;
//  - EventJournal: every event the program learns of, kept in the journal,
//    which the journal window (a dock of the main window) shows;
//  - ClipExports: the clip export dialogs of camera windows and journal rows;
//  - WindowLayouts: the windows laid out in a grid and the saved layouts,
//    from the desk's menus (DeskMenus: also the keys' page and "О программе").
//  - CameraList: the camera list dock, filled at every status tick.
class Controller : public QObject
{
    Q_OBJECT

public:
    // baseDirectory holds settings.xml and maps/; empty means the directory
    // of the executable. Without a link given, the server link is made with
    // the client library found next to the program (module kind 1).
    Controller(Loktara* mainWindow, SceneView* view, const QString& baseDirectory = QString(),
               std::shared_ptr<IOrloServerManager> link = nullptr);
    // settings.xml and the maps where location says (see startup::ChooseDataLocation).
    Controller(Loktara* mainWindow, SceneView* view, const startup::DataLocation& location,
               std::shared_ptr<IOrloServerManager> link = nullptr);
    // Remembers the shown map and the open windows, empties the link, writes
    // the shown map and settings.xml (saying what could not be written).
    ~Controller() override;

signals:
    void SignalNewServerStatusText(const QString& status);

public slots:
    void SlotShowHideTopToolbar(bool show);
    void SlotShowAppSettings();
    void SlotExit();
    void SlotEnableCamerasEditMode(bool enable);
    void SlotLoadMap(QString name, QString path);
    void SlotAddMap();
    void SlotEditMap();
    void SlotResetZoom();
    void SlotCameraLeftClick(int camera);
    void SlotCameraPreview(int camera);
    void SlotCameraPreviewClosed(int camera);
    void SlotCameraParamsChanged(int camera, bool showOnNewAlarm, bool showOnNewPlate);
    void SlotCloseCameraWindows();
    void SlotHideShowCameraWindows();
    void SlotNewServerStatusText(QString status);
    void SlotOnTimerRefreshCameraStatus();
    void SlotOnTimerServerStatus();
    void SlotLoadLatestMap();

private:
    // The first turn of the event loop: the latest map when configured,
    // else the settings' servers alone are connected.
    void FirstTurn();
    // The latest map and the open windows (with their servers and
    // geometries), as settings.xml remembers them.
    void StoreSession(GeneralSettings& settings);
    // A map was shown: its pop-up cameras, the link's servers, and the
    // latest map to remember.
    void MapShown(const MapRecord& map, const std::vector<ServerRecord>& extraServers);
    // Where the camera windows save snapshots and clips are exported, and
    // the station their manifests name, from the settings.
    void ApplySnapshotSettings();
    // The journal window over the journal's store (again when the store
    // changed in the settings).
    void MakeJournalDock();
    // A journal row was double-clicked: the camera's archive shortly before
    // the event.
    void OpenArchiveAt(int camera, qint64 timeMs);
    // An alarm acknowledged in the journal or in its camera's window.
    void AcknowledgeAlarm(const journal::Event& alarm);
    void AcknowledgeCameraAlarm(int camera);

    Loktara* m_mainWindow;
    SceneView* m_view;
    std::shared_ptr<IOrloServerManager> m_link;
    std::shared_ptr<avto::OrloAvtoHelper> m_platePoller;
    // Before the window manager: its windows call it until they go.
    std::unique_ptr<SnapshotManifests> m_snapshotManifests;
    std::unique_ptr<DialogCameraViewManager> m_windowManager;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<MapSession> m_maps;
    std::unique_ptr<ServerCoordinator> m_servers;
    std::unique_ptr<StatusMonitor> m_monitor;
    std::unique_ptr<EventJournal> m_journal;
    // The folder of settings.xml: the installation's data, its signing key.
    QString m_dataDirectory;
    std::unique_ptr<ClipExports> m_clipExports;
    std::unique_ptr<DeskMenus> m_desk;
    std::unique_ptr<WindowLayouts> m_layouts;
    std::unique_ptr<CameraList> m_cameraList;
    QTimer* m_serverStatusTimer = nullptr;
    QTimer* m_cameraStatusTimer = nullptr;
};

} // namespace controller
