#pragma once

#include "app/CameraWindowNotes.h"
#include "serverlink/IOrloServerManager.h"

#include <QObject>

#include <functional>
#include <memory>
#include <set>
#include <vector>

class DialogCameraViewManager;
class SceneView;
class QWidget;

struct MapRecord;

namespace avto {
class OrloAvtoHelper;
}

namespace journal {
struct Event;
}

namespace controller {

class EventJournal;
class ServerCoordinator;

// The one-second status tick: colours the camera icons by the cameras'
// states (the cameras of servers not connected as not working), tells the
// camera windows why they have no picture, pops up the windows of cameras in
// motion alarm and of recognised plates, and asks again for the server of
// windows that lack it. It waits while the link is being reconfigured.
class StatusMonitor : public QObject
{
    Q_OBJECT

public:
    // The map the icons belong to, or null without one.
    using MapSource = std::function<const MapRecord*()>;

    StatusMonitor(std::shared_ptr<IOrloServerManager> link, ServerCoordinator& servers,
                  DialogCameraViewManager* windows, SceneView* view, std::shared_ptr<avto::OrloAvtoHelper> plates,
                  QWidget* popupParent, MapSource map);

    // The cameras of a newly shown map that pop up on an alarm or a plate.
    void SetPopupCameras(const MapRecord& map);
    // A camera's pop-up choices changed in the camera dialog.
    void CameraParamsChanged(int camera, bool showOnNewAlarm, bool showOnNewPlate);

    // The event journal the tick's observations go to (alarms, servers,
    // pictures that stopped), with its plate watch list; none without.
    void SetJournal(EventJournal* journal);
    // The operator acknowledged an alarm (in the journal or its window):
    // its camera does not pop up again until that alarm ends.
    void AlarmAcknowledged(const journal::Event& alarm);

    // One tick.
    void Tick();

signals:
    // What a tick read of the link: the servers' states, the cameras'
    // statuses, and whether the map shows detector alarms (not without one).
    void SignalObserved(const std::vector<ServerStateInfo>& states, const std::vector<CameraStatusInfo>& statuses,
                        bool showDetectorAlarms);

private:
    // The part of the tick that needs no map: learns which cameras
    // connected servers carry and tells the windows why they have no
    // picture; with a map, it draws the cameras of servers that are not
    // connected as not working.
    void FollowServerStates(const std::vector<ServerStateInfo>& states, const std::vector<CameraStatusInfo>& statuses,
                            bool withMap);
    void MarkCamerasOfDisconnectedServers(const std::vector<ServerStateInfo>& states);
    // Servers, alarms beginning and ending (statuses null when they could
    // not be read), and live pictures stopping, for the journal.
    void FollowForJournal(const std::vector<ServerStateInfo>& states, const std::vector<CameraStatusInfo>* statuses);
    // The recognised plate's pop-up and text: a plate of the watch list
    // always pops up, in red, with a sound when wanted.
    void ShowPlate(int camera, const QString& plate);

    std::shared_ptr<IOrloServerManager> m_link;
    ServerCoordinator& m_servers;
    DialogCameraViewManager* m_windows;
    SceneView* m_view;
    std::shared_ptr<avto::OrloAvtoHelper> m_plates;
    QWidget* m_popupParent;
    MapSource m_map;
    std::vector<CameraStatusInfo> m_cameraStatuses;
    ServerCameras m_serverCameras;
    std::vector<int> m_alarmPopups; // cameras whose windows open on a motion alarm
    std::vector<int> m_platePopups; // and on a recognised plate
    EventJournal* m_journal = nullptr;
    std::set<int> m_acknowledgedAlarms; // cameras whose alarm in progress was acknowledged
    std::set<int> m_alarmsShown;        // cameras whose alarm in progress has popped up
};

} // namespace controller
