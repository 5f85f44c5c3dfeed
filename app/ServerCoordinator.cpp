#include "ServerCoordinator.h"

#include "app/CameraWindowNotes.h"
#include "config/LocalText.h"
#include "map/SceneView.h"
#include "serverlink/IOrloServerManager.h"
#include "utils/ScopeExit.h"
#include "utils/ThreadPool.h"
#include "video/DialogCameraViewManager.h"
#include "wire/OrloLimits.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace controller {

namespace {

constexpr int kBandwidth = orlo_limits::kLinkBandwidth;
// Learning a camera's coding: the rate its pictures are asked at, and how
// often the link is asked whether it has seen one.
constexpr int kCodingWatchFps = 5;
constexpr int kCodingPollMs = 100;

// The server of a camera as the link knows it; false when none carries it
// (or the link's lock stayed busy).
bool CameraServer(IOrloServerManager& link, int camera, ServerRecord& server)
{
    std::string host, password;
    int port = orlo_limits::kDefaultPort;
    int bandwidth = kBandwidth;
    if (link.GetCameraServer(camera, host, password, &port, &bandwidth) != 0)
        return false;
    server.Address = host;
    server.Username = password;
    server.Port = port;
    server.Traffic = bandwidth;
    server.Status = 0;
    return true;
}

} // namespace

// One camera whose coding is learned from its live pictures: subscribed
// (itself the subscription's context) until the link has seen a picture or
// the deadline passed.
class ServerCoordinator::CodingWatch
{
public:
    CodingWatch(int camera, int deadlineMs, std::function<void(VideoCoding)> learned)
        : m_camera(camera), m_learned(std::move(learned))
    {
        m_deadline.start();
        m_deadlineMs = deadlineMs;
    }

    // The pictures themselves are not needed: the link notes their coding.
    static int Frame(int, double, int, int, int, int, const unsigned char*, void*) { return 0; }

    int Camera() const { return m_camera; }
    bool Expired() const { return m_deadline.hasExpired(m_deadlineMs); }
    QTimer& Poll() { return m_poll; }
    std::function<void(VideoCoding)> TakeLearned() { return std::move(m_learned); }

private:
    const int m_camera;
    std::function<void(VideoCoding)> m_learned;
    QElapsedTimer m_deadline;
    qint64 m_deadlineMs = 0;
    QTimer m_poll;
};

ServerCoordinator::ServerCoordinator(std::shared_ptr<IOrloServerManager> link, DialogCameraViewManager* windows,
                                     SceneView* view)
    : m_link(std::move(link)), m_windows(windows), m_view(view), m_taskPool(std::make_unique<utils::ThreadPool>(1))
{
    qRegisterMetaType<controller::ServerSummary>();
}

ServerCoordinator::~ServerCoordinator()
{
    Shutdown();
}

std::vector<ServerRecord> ServerCoordinator::ServersOfOpenWindows() const
{
    std::vector<ServerRecord> servers;
    for (const auto& [camera, entry] : m_windows->OpenWindowServers())
        if (!entry.server.Address.empty()) // the server of this window was never found
            servers.push_back(entry.server);
    return servers;
}

void ServerCoordinator::Post(std::function<void()> task)
{
    // Nothing is posted once the program is ending.
    if (m_taskPool)
        m_taskPool->Post(std::move(task));
}

void ServerCoordinator::PostDisconnectTask()
{
    std::shared_ptr<IOrloServerManager> link = m_link;
    Post([link] {
        link->DisconnectServers();
        link->RemoveAllServers();
    });
}

void ServerCoordinator::Configure(const std::vector<ServerRecord>& mapServers, const std::vector<ServerRecord>& extra)
{
    ++m_requestedGeneration;
    m_configured = true;
    m_mapServers = mapServers;
    m_activeServers = mapServers;
    const std::vector<ServerRecord> windows = ServersOfOpenWindows();
    m_activeServers.insert(m_activeServers.end(), windows.begin(), windows.end());
    m_activeServers.insert(m_activeServers.end(), extra.begin(), extra.end());
    // The settings' servers come last, those already named left out: a map's
    // or a window's record of a server stays the one the link gets.
    const auto named = [this](const ServerRecord& s) {
        const auto key = ServerKey(s.Address, s.Port);
        return std::any_of(m_activeServers.begin(), m_activeServers.end(),
                           [&key](const ServerRecord& a) { return ServerKey(a.Address, a.Port) == key; });
    };
    for (const ServerRecord& s : m_settingsServers)
        if (!named(s))
            m_activeServers.push_back(s);
    PostDisconnectTask();
    std::shared_ptr<IOrloServerManager> link = m_link;
    Post([this, link, servers = m_activeServers] {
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

void ServerCoordinator::SetSettingsServers(std::vector<ServerRecord> servers)
{
    m_settingsServers = std::move(servers);
}

void ServerCoordinator::SettingsServersChanged(std::vector<ServerRecord> servers)
{
    const auto keys = [](const std::vector<ServerRecord>& list) {
        std::vector<std::pair<std::string, int>> k;
        for (const ServerRecord& s : list)
            k.push_back(ServerKey(s.Address, s.Port));
        std::sort(k.begin(), k.end());
        return k;
    };
    const bool cameOrWent = keys(servers) != keys(m_settingsServers);
    m_settingsServers = std::move(servers);
    // A changed password reaches the link by ApplyPassword, without
    // logging every server in again.
    if (cameOrWent && m_configured)
        Configure(m_mapServers, {});
}

void ServerCoordinator::ShowServerStates(const std::vector<ServerStateInfo>& states)
{
    m_shownStates = states;
    RequestStatusText();
}

void ServerCoordinator::RequestStatusText()
{
    // Not once the program is ending.
    if (!m_taskPool)
        return;
    // The states are the tick's: a reading of its own here could say
    // another state than the camera windows until the next tick.
    emit SignalServerSummary(SummariseServers(m_shownStates));
    emit SignalStatusText(ServerStatusText(m_shownStates, m_link->CompressedVideoUndecodable()));
}

void ServerCoordinator::ToggleCameraWindow(int camera, QWidget* parent)
{
    m_windows->ToggleCameraWindow(camera, parent);
    const std::vector<int> open = m_windows->OpenCameras();
    if (std::find(open.begin(), open.end(), camera) != open.end())
        PostWindowInfoTask(camera);
}

void ServerCoordinator::PostWindowInfoTask(int camera)
{
    std::shared_ptr<IOrloServerManager> link = m_link;
    DialogCameraViewManager* windows = m_windows;
    Post([link, windows, camera] {
        ServerEntry entry;
        if (!CameraServer(*link, camera, entry.server))
            return;
        entry.text = entry.server.Address + ":" + std::to_string(entry.server.Port);
        windows->SetCameraServerInfo(camera, entry);
    });
}

VideoCoding ServerCoordinator::CameraVideoCoding(int camera) const
{
    return m_link->CameraVideoCoding(camera);
}

void ServerCoordinator::LearnCameraCoding(int camera, int deadlineMs, std::function<void(VideoCoding)> learned)
{
    const VideoCoding known = m_link->CameraVideoCoding(camera);
    if (known != VideoCoding::Unknown || !m_taskPool) {
        learned(known);
        return;
    }
    auto watch = std::make_unique<CodingWatch>(camera, deadlineMs, std::move(learned));
    CodingWatch* w = watch.get();
    m_codingWatches.push_back(std::move(watch));
    m_link->SubscribeLive(camera, nullptr, 0, kCodingWatchFps, &CodingWatch::Frame, w);
    m_link->SetLiveShownSize(camera, &CodingWatch::Frame, w, 1, 1);
    connect(&w->Poll(), &QTimer::timeout, this, [this, w] {
        const VideoCoding coding = m_link->CameraVideoCoding(w->Camera());
        if (coding != VideoCoding::Unknown || w->Expired())
            EndCodingWatch(w, coding);
    });
    w->Poll().start(kCodingPollMs);
}

void ServerCoordinator::EndCodingWatch(CodingWatch* watch, VideoCoding coding)
{
    const auto it = std::find_if(m_codingWatches.begin(), m_codingWatches.end(),
                                 [watch](const std::unique_ptr<CodingWatch>& w) { return w.get() == watch; });
    if (it == m_codingWatches.end())
        return;
    watch->Poll().stop();
    m_link->UnsubscribeLive(watch->Camera(), &CodingWatch::Frame, watch);
    std::function<void(VideoCoding)> learned = watch->TakeLearned();
    // Gone before the caller hears of it, so that the caller may ask again.
    std::unique_ptr<CodingWatch> ended = std::move(*it);
    m_codingWatches.erase(it);
    if (learned && m_taskPool)
        learned(coding);
    // (Deleted here, outside its timer's signal: posted for later.)
    QTimer::singleShot(0, this, [gone = std::shared_ptr<CodingWatch>(std::move(ended))] {});
}

void ServerCoordinator::FindCameraServer(int camera, std::function<void(std::optional<ServerRecord>)> found)
{
    std::shared_ptr<IOrloServerManager> link = m_link;
    Post([this, link, camera, found = std::move(found)] {
        std::optional<ServerRecord> server;
        ServerRecord record;
        if (CameraServer(*link, camera, record))
            server = record;
        QMetaObject::invokeMethod(
            this, [found, server] { found(server); }, Qt::QueuedConnection);
    });
}

void ServerCoordinator::StartPreview(int camera)
{
    m_link->SubscribeLive(camera, nullptr, 0, 25, &ServerCoordinator::PreviewFrameCallback, this);
    // A thumbnail: the smallest picture the link decodes is large enough.
    m_link->SetLiveShownSize(camera, &ServerCoordinator::PreviewFrameCallback, this, 1, 1);
    m_previewCamera = camera;
    PostPreviewInfoTask(camera);
}

void ServerCoordinator::StopPreview(int camera)
{
    m_link->UnsubscribeLive(camera, &ServerCoordinator::PreviewFrameCallback, this);
    if (m_previewCamera == camera)
        m_previewCamera = 0;
}

int ServerCoordinator::PreviewFrameCallback(int camera, double time, int width, int height, int size, int format,
                                            const unsigned char* data, void* context)
{
    if (size != 0 && data && width != 0 && height != 0 && context)
        static_cast<ServerCoordinator*>(context)->m_view->DeliverPreviewFrame(camera, time, width, height, size, format,
                                                                              data);
    return 0;
}

// The card's second line gets the camera's server and the third its name.
void ServerCoordinator::PostPreviewInfoTask(int camera)
{
    std::shared_ptr<IOrloServerManager> link = m_link;
    SceneView* view = m_view;
    Post([link, view, camera] {
        ServerRecord server;
        if (CameraServer(*link, camera, server))
            view->ShowPreviewCameraName(camera, FromLocal8Bit(server.Address) + ":" + QString::number(server.Port));
        std::string name;
        if (link->GetCameraName(camera, name) == 0)
            view->ShowPreviewServerInfo(camera, FromLocal8Bit(name));
    });
}

void ServerCoordinator::ApplyPassword(const ServerRecord& server)
{
    const auto key = ServerKey(server.Address, server.Port);
    const auto changes = [&](const ServerRecord& r) {
        return ServerKey(r.Address, r.Port) == key && r.Username != server.Username;
    };
    bool linked = false;
    for (ServerRecord& active : m_activeServers)
        if (changes(active)) {
            active.Username = server.Username;
            linked = true;
        }
    for (auto [camera, entry] : m_windows->OpenWindowServers())
        if (changes(entry.server)) {
            entry.server.Username = server.Username;
            m_windows->SetCameraServerInfo(camera, entry);
        }
    if (!linked)
        return;
    std::shared_ptr<IOrloServerManager> link = m_link;
    Post([link, server] { link->SetServerPassword(server.Address, server.Port, server.Username); });
}

void ServerCoordinator::Shutdown()
{
    if (!m_taskPool)
        return;
    // The hover preview's frames stop before the coordinator (their
    // context) goes away.
    if (m_previewCamera != 0)
        StopPreview(m_previewCamera);
    // So do the pictures asked for to learn cameras' codings.
    for (const std::unique_ptr<CodingWatch>& watch : m_codingWatches) {
        watch->Poll().stop();
        m_link->UnsubscribeLive(watch->Camera(), &CodingWatch::Frame, watch.get());
    }
    m_codingWatches.clear();
    PostDisconnectTask();
    // A task still talking to a slow server must not hold up quitting.
    m_link->BeginShutdown();
    m_taskPool.reset();
}

} // namespace controller
