#include "StatusMonitor.h"

#include "app/EventJournal.h"
#include "app/OrloAvtoHelper.h"
#include "app/ServerCoordinator.h"
#include "config/LocalText.h"
#include "config/MapRecord.h"
#include "map/SceneView.h"
#include "video/DialogCameraViewManager.h"

#include <QApplication>

#include <algorithm>

namespace controller {

namespace {

constexpr int kAlarmTextMs = 4000;
constexpr int kPlateTextMs = 5000;
constexpr int kWatchedPlateTextMs = 15000;

// Adds the camera to the list (once) or takes its first entry out.
void Follow(std::vector<int>& list, int camera, bool listed)
{
    const auto it = std::find(list.begin(), list.end(), camera);
    if (it != list.end() && !listed)
        list.erase(it);
    else if (it == list.end() && listed)
        list.push_back(camera);
}

bool Contains(const std::vector<int>& list, int camera)
{
    return std::find(list.begin(), list.end(), camera) != list.end();
}

// A server that refused the password, or did not answer the login, offers
// no cameras: as good as not connected.
bool Connected(const ServerStateInfo& s)
{
    return s.state == kStateConnected && !s.loginRefused && !s.loginUnanswered;
}

} // namespace

StatusMonitor::StatusMonitor(std::shared_ptr<IOrloServerManager> link, ServerCoordinator& servers,
                             DialogCameraViewManager* windows, SceneView* view,
                             std::shared_ptr<avto::OrloAvtoHelper> plates, QWidget* popupParent, MapSource map)
    : m_link(std::move(link)), m_servers(servers), m_windows(windows), m_view(view), m_plates(std::move(plates)),
      m_popupParent(popupParent), m_map(std::move(map))
{
}

void StatusMonitor::SetPopupCameras(const MapRecord& map)
{
    m_alarmPopups.clear();
    m_platePopups.clear();
    for (const MapCamera& camera : map.Cameras) {
        if (camera.ShowOnNewAlarm != 0)
            m_alarmPopups.push_back(camera.OrloNumber);
        if (camera.ShowOnNewAutoPlate != 0)
            m_platePopups.push_back(camera.OrloNumber);
    }
}

void StatusMonitor::CameraParamsChanged(int camera, bool showOnNewAlarm, bool showOnNewPlate)
{
    Follow(m_alarmPopups, camera, showOnNewAlarm);
    Follow(m_platePopups, camera, showOnNewPlate);
}

void StatusMonitor::SetJournal(EventJournal* journal)
{
    m_journal = journal;
}

void StatusMonitor::AlarmAcknowledged(const journal::Event& alarm)
{
    if (!m_journal || alarm.kind != journal::EventKind::MotionBegins)
        return;
    // Only the alarm in progress: an old one's camera may be in a new alarm.
    const auto current = m_journal->AlarmInProgress(alarm.camera);
    if (!current || current->timeMs != alarm.timeMs || current->server != alarm.server)
        return;
    m_acknowledgedAlarms.insert(alarm.camera);
    m_windows->SetAlarmPending(alarm.camera, false);
}

void StatusMonitor::Tick()
{
    if (!m_link || !m_servers.Settled())
        return;
    std::vector<ServerStateInfo> states;
    if (m_link->GetServerStates(states) != 0)
        return;
    // One reading of the servers' states for the status bar and the
    // windows alike.
    m_servers.ShowServerStates(states);
    // Windows say why they have no picture with or without a map.
    const bool statusesRead = m_link->GetCameraStatuses(m_cameraStatuses) == 0;
    if (!statusesRead)
        m_cameraStatuses.clear();
    if (m_journal)
        FollowForJournal(states, statusesRead ? &m_cameraStatuses : nullptr);
    const MapRecord* map = m_map();
    FollowServerStates(states, m_cameraStatuses, map != nullptr);
    if (statusesRead)
        emit SignalObserved(states, m_cameraStatuses, map && map->ShowAlarmsDM != 0);
    if (!map || !statusesRead || m_cameraStatuses.empty())
        return;

    const bool showDetectorAlarms = map->ShowAlarmsDM != 0;
    for (const CameraStatusInfo& status : m_cameraStatuses) {
        const int camera = status.camera;
        const int code = avto::CameraStateCode(status, showDetectorAlarms);
        m_view->ShowCameraState(camera, code);
        // A working camera in motion alarm (whether or not the map shows
        // detector alarms) pops up when chosen; an open window shows the
        // alarm in any case, every second while it lasts.
        if ((code == camera_state::kWorking || code == camera_state::kInAlarm) && status.status.motion) {
            // The pop-up brings the window into sight when the alarm begins,
            // and opens it again every second while the alarm lasts if it
            // was closed; a window the operator minimised or covered
            // meanwhile is left where the operator put it.
            const bool began = m_alarmsShown.insert(camera).second;
            if (Contains(m_alarmPopups, camera) && m_acknowledgedAlarms.count(camera) == 0 &&
                (began || !Contains(m_windows->OpenCameras(), camera)))
                m_windows->ShowCameraWindow(camera, m_popupParent);
            m_windows->ShowBottomText(camera, tr("Тревога детектора движения"), kAlarmTextMs);
        } else {
            m_alarmsShown.erase(camera);
        }
    }

    // One recognised plate per second, in the order they came.
    char plate[64] = {};
    int handle = 0, camera = 0;
    double time = 0;
    if (m_plates && m_plates->GetNextPlateEvent(plate, &handle, &camera, &time) == 0)
        ShowPlate(camera, FromLocal8Bit(plate));

    // Windows whose server was not found yet (the link was busy, or the
    // server was not connected): asked again every second.
    for (int windowCamera : m_windows->CamerasWithoutInfo())
        m_servers.PostWindowInfoTask(windowCamera);
}

void StatusMonitor::ShowPlate(int camera, const QString& plate)
{
    const std::optional<QString> note = m_journal ? m_journal->WatchedPlate(plate) : std::nullopt;
    if (!note) {
        if (Contains(m_platePopups, camera))
            m_windows->ShowCameraWindow(camera, m_popupParent);
        m_windows->ShowBottomText(camera, tr("Распознан номер: ") + plate, kPlateTextMs);
        return;
    }
    // A plate the operator watches for pops up whatever the camera's
    // pop-up settings say.
    m_windows->ShowCameraWindow(camera, m_popupParent);
    QString text = tr("Номер из списка: ") + plate;
    if (!note->isEmpty())
        text += QString::fromUtf8(" — ") + *note;
    m_windows->ShowBottomText(camera, text, kWatchedPlateTextMs, true);
    if (m_journal->WatchSound())
        QApplication::beep();
}

void StatusMonitor::FollowForJournal(const std::vector<ServerStateInfo>& states,
                                     const std::vector<CameraStatusInfo>* statuses)
{
    m_journal->FollowServers(states);
    // Statuses that could not be read say nothing of the alarms.
    const MotionChanges motion = statuses ? m_journal->FollowMotion(*statuses, states) : MotionChanges();
    for (int camera : motion.began)
        m_windows->SetAlarmPending(camera, true);
    // An alarm that ended takes its acknowledgement and its button along.
    for (int camera : motion.ended) {
        m_acknowledgedAlarms.erase(camera);
        m_windows->SetAlarmPending(camera, false);
    }
    const auto servers = m_windows->OpenWindowServers();
    for (const PictureFlow& flow : m_windows->LivePictureFlows()) {
        const auto window = std::find_if(servers.begin(), servers.end(),
                                         [&flow](const auto& entry) { return entry.first == flow.camera; });
        const QString server = window == servers.end() || window->second.server.Address.empty()
                                   ? QString()
                                   : JournalServerName(window->second.server.Address, window->second.server.Port);
        m_journal->FollowPictures(flow.camera, server, flow.stale, flow.lastPictureTime);
    }
}

void StatusMonitor::FollowServerStates(const std::vector<ServerStateInfo>& states,
                                       const std::vector<CameraStatusInfo>& statuses, bool withMap)
{
    for (const ServerStateInfo& s : states)
        if (Connected(s) && s.firstCamera > 0)
            m_serverCameras[ServerKey(s.host, s.port)] = {s.firstCamera, s.lastCamera};
    for (const auto& window : m_windows->OpenWindowServers()) {
        const int camera = window.first;
        CameraFacts facts;
        facts.camera = camera;
        facts.windowServer = window.second.server;
        facts.undecodable = m_link->CompressedVideoUndecodable(camera);
        const auto status = std::find_if(statuses.begin(), statuses.end(),
                                         [camera](const CameraStatusInfo& c) { return c.camera == camera; });
        if (status != statuses.end())
            facts.status = &*status;
        const WindowNote note = NoPictureNote(facts, states, m_serverCameras);
        m_windows->ShowNoPictureText(camera, note.text, note.fault);
    }
    if (withMap)
        MarkCamerasOfDisconnectedServers(states);
}

// The link reports no statuses for the cameras of a server that is not
// connected, so their icons would keep whatever they showed last: they are
// drawn not working instead. A camera that a connected server carries now
// is left to its own status.
void StatusMonitor::MarkCamerasOfDisconnectedServers(const std::vector<ServerStateInfo>& states)
{
    std::vector<std::pair<int, int>> lost;
    for (const ServerStateInfo& s : states) {
        if (Connected(s))
            continue;
        const auto range = m_serverCameras.find(ServerKey(s.host, s.port));
        if (range != m_serverCameras.end())
            lost.push_back(range->second);
    }
    if (lost.empty())
        return;
    for (const auto& entry : m_view->Cameras()) {
        const int camera = entry.first;
        const bool isLost = std::any_of(lost.begin(), lost.end(), [camera](const std::pair<int, int>& r) {
            return Carries(r.first, r.second, camera);
        });
        const bool carried = std::any_of(states.begin(), states.end(), [camera](const ServerStateInfo& s) {
            return Connected(s) && Carries(s.firstCamera, s.lastCamera, camera);
        });
        if (isLost && !carried)
            m_view->ShowCameraState(camera, camera_state::kNotWorking);
    }
}

} // namespace controller
