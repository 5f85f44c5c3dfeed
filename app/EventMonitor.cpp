// The controller's event monitor: every second it colours the camera icons
// by the cameras' states (the cameras of servers not connected as not
// working), tells windows still without a picture what their server is
// doing, pops up the windows of cameras in motion alarm and of recognised
// plates, and asks again for the server of windows that lack it.

#include "app/Controller.h"

#include "app/Loktara.h"
#include "app/OrloAvtoHelper.h"
#include "config/LocalText.h"
#include "config/MapRecord.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"
#include "video/DialogCameraViewManager.h"

#include <algorithm>

namespace controller {

namespace {

constexpr int kAlarmTextMs = 4000;
constexpr int kPlateTextMs = 5000;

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

} // namespace

void Controller::RebuildPopupLists(const MapRecord& map)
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

void Controller::SlotCameraParamsChanged(int camera, bool showOnNewAlarm, bool showOnNewPlate)
{
    Follow(m_alarmPopups, camera, showOnNewAlarm);
    Follow(m_platePopups, camera, showOnNewPlate);
}

void Controller::SlotOnTimerRefreshCameraStatus()
{
    if (!m_link || m_requestedGeneration.load() != m_appliedGeneration.load())
        return;
    std::vector<ServerStateInfo> states;
    if (m_link->GetServerStates(states) != 0)
        return;
    // Windows say why they have no picture with or without a map.
    const bool statusesRead = m_link->GetCameraStatuses(m_cameraStatuses) == 0;
    if (!statusesRead)
        m_cameraStatuses.clear();
    FollowServerStates(states, m_cameraStatuses);
    if (!m_currentMap || !statusesRead || m_cameraStatuses.empty())
        return;

    const bool showDetectorAlarms = m_currentMap->Map().ShowAlarmsDM != 0;
    for (const CameraStatusInfo& status : m_cameraStatuses) {
        const int camera = status.camera;
        const int code = avto::CameraStateCode(status, showDetectorAlarms);
        emit m_view->SignalCameraItemState(camera, code);
        // A working camera in motion alarm (whether or not the map shows
        // detector alarms) pops up when chosen; an open window shows the
        // alarm in any case, every second while it lasts.
        if ((code == avto::kCameraWorking || code == avto::kCameraInAlarm) && status.status.motion) {
            if (Contains(m_alarmPopups, camera))
                m_windowManager->ShowCameraWindow(camera, m_mainWindow);
            m_windowManager->ShowBottomText(camera, QString::fromUtf8("Тревога детектора движения"), kAlarmTextMs);
        }
    }

    // One recognised plate per second, in the order they came.
    char plate[64] = {};
    int handle = 0, camera = 0;
    double time = 0;
    if (m_platePoller && m_platePoller->GetNextPlateEvent(plate, &handle, &camera, &time) == 0) {
        if (Contains(m_platePopups, camera))
            m_windowManager->ShowCameraWindow(camera, m_mainWindow);
        m_windowManager->ShowBottomText(camera, QString::fromUtf8("Распознан номер: ") + FromLocal8Bit(plate),
                                        kPlateTextMs);
    }

    // Windows whose server was not found yet (the link was busy, or the
    // server was not connected): asked again every second.
    for (int windowCamera : m_windowManager->CamerasWithoutInfo())
        PostWindowInfoTask(windowCamera);
}

} // namespace controller
