#pragma once

#include "app/CameraWindowNotes.h"
#include "config/GeneralSettings.h"
#include "serverlink/IOrloServerManager.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DialogCameraViewManager;
class IOrloServerManager;
class Loktara;
class MapDocument;
class QTimer;
class SceneView;

struct MapRecord;

namespace startup {
struct DataLocation;
}

namespace avto {
class OrloAvtoHelper;
}

namespace utils {
class ThreadPool;
}

namespace controller {

// Ties the program together: owns the configuration and the shown map,
// answers the main window's and the map view's signals, keeps the maps
// toolbar in step with the maps directory and writes the configuration back
// when it is destroyed.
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
    ~Controller() override;

    DialogCameraViewManager* WindowManager() const { return m_windowManager.get(); }
    const std::shared_ptr<IOrloServerManager>& Link() const { return m_link; }
    const std::vector<ServerRecord>& ActiveServers() const { return m_activeServers; }
    avto::OrloAvtoHelper* PlatePoller() const { return m_platePoller.get(); }
    const std::vector<int>& AlarmPopups() const { return m_alarmPopups; }
    const std::vector<int>& PlatePopups() const { return m_platePopups; }
    bool ServersSettled() const { return m_requestedGeneration.load() == m_appliedGeneration.load(); }

    const GeneralSettings& Settings() const { return m_settings; }
    const MapDocument* CurrentMap() const { return m_currentMap.get(); }
    const QString& CurrentMapPath() const { return m_currentMapPath; }
    bool MapShown() const { return m_mapShown; }
    // The camera whose live frames feed the hover preview, or 0.
    int PreviewCamera() const { return m_previewCamera; }
    const QString& SettingsPath() const { return m_settingsPath; }
    const QString& MapsDirectory() const { return m_mapsDirectory; }

    // Loads a map file and shows it; false when it cannot be read.
    bool LoadMap(const QString& path, bool saveCurrent, const std::vector<ServerRecord>* extraServers = nullptr);
    void UnloadMap(bool save);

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
    void SlotCloseCameraWindows();
    void SlotHideShowCameraWindows();
    void SlotNewServerStatusText(QString status);
    void SlotOnTimerServerStatus();
    void SlotOnTimerRefreshCameraStatus();
    void SlotCameraParamsChanged(int camera, bool showOnNewAlarm, bool showOnNewPlate);
    void SlotLoadLatestMap();
    // The cameras of the shown map were added, edited, deleted or moved:
    // the map file is written now.
    void SlotMapCamerasChanged();
    // Something settings.xml remembers changed (a camera window opened,
    // closed, moved or resized, the map shown, the toolbar): it is written
    // within half a second, a burst of changes at once.
    void SlotSessionChanged();

private:
    void ImportServers();
    void RefreshMapList();
    bool EnsureMapsDirectory() const;
    void StoreSession();
    // Writes settings.xml with the session as it is now. A failure is said
    // in a message box: at quit always, while running once until a write
    // succeeds again.
    void SaveSettingsNow();
    bool WriteSettingsFile(bool atQuit);
    // Writes the shown map with its cameras as they are on screen; a
    // failure is said.
    bool SaveCurrentMap();
    void ReportMapNotSaved(const std::string& name, const QString& path);
    // Servers whose password the settings dialog changed get it in the
    // link, the shown map and the windows, without a restart.
    void ApplyChangedPasswords(const std::vector<ServerRecord>& before);
    void RemoveMapFiles(const QString& name, const std::string& image, bool withImage);

    // Event monitor: the pop-up lists of the shown map.
    void RebuildPopupLists(const MapRecord& map);
    void KeepDamagedSettings();

    // Server coordination: every link call that may wait on the network runs
    // as a task on the one-thread task pool.
    void ConfigureServers(const std::vector<ServerRecord>& mapServers, const std::vector<ServerRecord>* extra);
    std::vector<ServerRecord> ServersOfOpenWindows();
    void PostDisconnectTask();
    void PostWindowInfoTask(int camera);
    void PostPreviewInfoTask(int camera);
    // Called by the link's live thread with the hovered camera's frames.
    static int PreviewFrameCallback(int camera, double time, int width, int height, int size, int format,
                                    const unsigned char* data, void* context);
    // The status tick's part that needs no map: learns which cameras
    // connected servers carry and tells the windows why they have no
    // picture; with a map, it draws the cameras of servers that are not
    // connected as not working.
    void FollowServerStates(const std::vector<ServerStateInfo>& states, const std::vector<CameraStatusInfo>& statuses);
    void MarkCamerasOfDisconnectedServers(const std::vector<ServerStateInfo>& states);

    Loktara* m_mainWindow;
    SceneView* m_view;
    std::unique_ptr<MapDocument> m_currentMap;
    std::unique_ptr<DialogCameraViewManager> m_windowManager;
    bool m_mapShown = false;
    QString m_settingsPath;
    QString m_mapsDirectory;
    QString m_currentMapPath;
    GeneralSettings m_settings;
    bool m_settingsDamaged = false;
    std::shared_ptr<IOrloServerManager> m_link;
    std::vector<ServerRecord> m_activeServers;
    std::atomic<int> m_requestedGeneration{0};
    std::atomic<int> m_appliedGeneration{0};
    std::atomic<int> m_statusBusy{0};
    std::unique_ptr<utils::ThreadPool> m_taskPool;
    QTimer* m_serverStatusTimer = nullptr;
    QTimer* m_cameraStatusTimer = nullptr;
    QTimer* m_settingsSaveTimer = nullptr;
    bool m_settingsFailureShown = false;
    std::vector<CameraStatusInfo> m_cameraStatuses;
    ServerCameras m_serverCameras;
    std::shared_ptr<avto::OrloAvtoHelper> m_platePoller;
    std::vector<int> m_alarmPopups; // cameras whose windows open on a motion alarm
    std::vector<int> m_platePopups; // and on a recognised plate
    int m_previewCamera = 0;        // the camera whose frames feed the hover preview, or 0
};

} // namespace controller
