// What the controller asks of the server link: which servers it holds while a
// map is shown, the connection states in the status bar (and, from them, the
// texts of windows without a picture and the icons of cameras whose server
// is not connected), and the server of a clicked camera's window. Link calls
// that may wait on the network run on the controller's one-thread task pool,
// in posting order.

#include "app/Controller.h"

#include "app/CameraWindowNotes.h"
#include "app/Loktara.h"
#include "app/OrloAvtoHelper.h"
#include "wire/OrloLimits.h"
#include "config/LocalText.h"
#include "map/SceneView.h"
#include "serverlink/IOrloServerManager.h"
#include "utils/ScopeExit.h"
#include "utils/ThreadPool.h"
#include "video/DialogCameraViewManager.h"

#include <QDebug>

#include <algorithm>

namespace controller {

namespace {

constexpr int kBandwidth = orlo_limits::kLinkBandwidth;

// A server that refused the password offers no cameras: as good as not
// connected.
bool Connected(const ServerStateInfo& s)
{
    return s.state == kStateConnected && !s.loginRefused;
}

} // namespace

void Controller::FollowServerStates(const std::vector<ServerStateInfo>& states,
                                    const std::vector<CameraStatusInfo>& statuses)
{
    for (const ServerStateInfo& s : states)
        if (Connected(s) && s.firstCamera > 0)
            m_serverCameras[ServerKey(s.host, s.port)] = {s.firstCamera, s.lastCamera};
    for (const auto& window : m_windowManager->OpenWindowServers()) {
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
        m_windowManager->ShowNoPictureText(camera, note.text, note.fault);
    }
    if (m_currentMap)
        MarkCamerasOfDisconnectedServers(states);
}

// The link reports no statuses for the cameras of a server that is not
// connected, so their icons would keep whatever they showed last: they are
// drawn not working instead. A camera that a connected server carries now
// is left to its own status.
void Controller::MarkCamerasOfDisconnectedServers(const std::vector<ServerStateInfo>& states)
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
            emit m_view->SignalCameraItemState(camera, avto::kCameraNotWorking);
    }
}

std::vector<ServerRecord> Controller::ServersOfOpenWindows()
{
    std::vector<ServerRecord> servers;
    for (const auto& [camera, entry] : m_windowManager->OpenWindowServers())
        if (!entry.server.Address.empty()) // the server of this window was never found
            servers.push_back(entry.server);
    return servers;
}

void Controller::PostDisconnectTask()
{
    std::shared_ptr<IOrloServerManager> link = m_link;
    m_taskPool->Post([link] {
        link->DisconnectServers();
        link->RemoveAllServers();
    });
}

void Controller::ConfigureServers(const std::vector<ServerRecord>& mapServers, const std::vector<ServerRecord>* extra)
{
    ++m_requestedGeneration;
    m_activeServers = mapServers;
    const std::vector<ServerRecord> windows = ServersOfOpenWindows();
    m_activeServers.insert(m_activeServers.end(), windows.begin(), windows.end());
    if (extra)
        m_activeServers.insert(m_activeServers.end(), extra->begin(), extra->end());
    PostDisconnectTask();
    std::shared_ptr<IOrloServerManager> link = m_link;
    m_taskPool->Post([this, link, servers = m_activeServers] {
        // The status tick waits for this task to finish: it does, however it
        // ends.
        utils::ScopeExit finished([this] { ++m_appliedGeneration; });
        try {
            link->RemoveAllServers();
            for (const ServerRecord& s : servers) {
                int count = 0;
                link->AddServer(s.Address, kBandwidth, s.Port, 1, s.Username, &count, false);
            }
            link->ConnectServers();
        } catch (const std::exception& e) {
            qWarning().noquote() << "Controller: configuring the servers failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "Controller: configuring the servers failed with an exception of unknown type";
        }
    });
}

void Controller::SlotOnTimerServerStatus()
{
    if (!m_currentMap || !m_link)
        return;
    int idle = 0;
    if (!m_statusBusy.compare_exchange_strong(idle, 1))
        return;
    std::shared_ptr<IOrloServerManager> link = m_link;
    m_taskPool->Post([this, link] {
        QString text;
        std::vector<ServerStateInfo> states;
        if (link->GetServerStates(states) == 0) {
            for (std::size_t i = 0; i < states.size(); ++i) {
                if (i > 0)
                    text += " | ";
                text += QString("%1:%2 - ").arg(FromLocal8Bit(states[i].host)).arg(states[i].port);
                text += ServerStateText(states[i]);
            }
        }
        if (link->CompressedVideoUndecodable())
            text += " | Сжатое видео не показывается: не загружена библиотека декодера OrloAVCDec2";
        m_statusBusy.store(0);
        emit SignalNewServerStatusText(text);
    });
}

void Controller::SlotNewServerStatusText(QString status)
{
    m_mainWindow->ShowStatusText(status);
}

void Controller::SlotCameraLeftClick(int camera)
{
    m_windowManager->ToggleCameraWindow(camera, m_mainWindow);
    const std::vector<int> open = m_windowManager->OpenCameras();
    if (std::find(open.begin(), open.end(), camera) != open.end())
        PostWindowInfoTask(camera);
}

void Controller::PostWindowInfoTask(int camera)
{
    std::shared_ptr<IOrloServerManager> link = m_link;
    DialogCameraViewManager* manager = m_windowManager.get();
    m_taskPool->Post([link, manager, camera] {
        std::string host, password;
        int port = orlo_limits::kDefaultPort;
        int bandwidth = kBandwidth;
        if (link->GetCameraServer(camera, host, password, &port, &bandwidth) != 0)
            return;
        ServerEntry entry;
        entry.text = host + ":" + std::to_string(port);
        entry.server.Address = host;
        entry.server.Username = password;
        entry.server.Port = port;
        entry.server.Traffic = bandwidth;
        entry.server.Status = 0;
        manager->SetCameraServerInfo(camera, entry);
    });
}

void Controller::SlotCameraPreview(int camera)
{
    m_link->SubscribeLive(camera, nullptr, 0, 25, &Controller::PreviewFrameCallback, this);
    m_previewCamera = camera;
    PostPreviewInfoTask(camera);
}

void Controller::SlotCameraPreviewClosed(int camera)
{
    m_link->UnsubscribeLive(camera, &Controller::PreviewFrameCallback, this);
    if (m_previewCamera == camera)
        m_previewCamera = 0;
}

int Controller::PreviewFrameCallback(int camera, double time, int width, int height, int size, int format,
                                     const unsigned char* data, void* context)
{
    if (size != 0 && data && width != 0 && height != 0 && context)
        static_cast<Controller*>(context)->m_view->DeliverPreviewFrame(camera, time, width, height, size, format, data);
    return 0;
}

// The card's second line gets the camera's server and the third its name.
void Controller::PostPreviewInfoTask(int camera)
{
    std::shared_ptr<IOrloServerManager> link = m_link;
    SceneView* view = m_view;
    m_taskPool->Post([link, view, camera] {
        std::string host, password;
        int port = orlo_limits::kDefaultPort;
        int bandwidth = kBandwidth;
        if (link->GetCameraServer(camera, host, password, &port, &bandwidth) == 0)
            emit view->SignalCameraPreviewCameraName(camera, FromLocal8Bit(host) + ":" + QString::number(port));
        std::string name;
        if (link->GetCameraName(camera, name) == 0)
            emit view->SignalCameraPreviewServerInfo(camera, FromLocal8Bit(name));
    });
}

} // namespace controller
