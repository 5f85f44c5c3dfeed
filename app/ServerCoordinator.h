#pragma once

#include "app/ServerSummary.h"
#include "config/ServerRecord.h"
#include "serverlink/CameraCodings.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DialogCameraViewManager;
class IOrloServerManager;
class SceneView;
class QWidget;

namespace utils {
class ThreadPool;
}

namespace controller {

// What the program asks of the server link: which servers it holds while a
// map is shown, the connection states for the status bar, the server of a
// camera window, and the hover preview's frames and texts. Every link call
// that may wait on the network runs as a task on a one-thread task pool, in
// posting order; the GUI thread never waits on a server.
class ServerCoordinator : public QObject
{
    Q_OBJECT

public:
    ServerCoordinator(std::shared_ptr<IOrloServerManager> link, DialogCameraViewManager* windows, SceneView* view);
    ~ServerCoordinator() override;

    // The link is emptied and filled again with the map's servers, those of
    // the open windows, the extra ones (the link drops duplicates) and the
    // settings' servers that none of them names.
    void Configure(const std::vector<ServerRecord>& mapServers, const std::vector<ServerRecord>& extra);
    // The servers of the settings: the link holds them whether or not a map
    // names them, so that their cameras are listed from the first start.
    // Taken by the next Configure.
    void SetSettingsServers(std::vector<ServerRecord> servers);
    // The settings' servers as the settings dialog left them: when servers
    // came or went (not only passwords changed) and the link was filled
    // before, it is filled again with the last map's servers, the open
    // windows' and these.
    void SettingsServersChanged(std::vector<ServerRecord> servers);
    // No reconfiguration is waiting or running.
    bool Settled() const { return m_requestedGeneration.load() == m_appliedGeneration.load(); }
    const std::vector<ServerRecord>& ActiveServers() const { return m_activeServers; }
    // The servers of the open camera windows that know theirs.
    std::vector<ServerRecord> ServersOfOpenWindows() const;

    // The servers' states as the status tick read them: the status bar's
    // text comes with SignalStatusText, the summary with SignalServerSummary,
    // at once, so that the status bar says what the camera windows say at
    // the same tick. GUI thread.
    void ShowServerStates(const std::vector<ServerStateInfo>& states);
    // The status bar's text again, from the tick's last reading of the
    // states (none read yet: no servers). GUI thread.
    void RequestStatusText();
    // A camera icon was clicked: its window opens (or closes, or is
    // restored), and an opened window learns its server.
    void ToggleCameraWindow(int camera, QWidget* parent);
    // Asks the link for the server of a camera window.
    void PostWindowInfoTask(int camera);
    // How the camera's pictures come coded, as far as the link has seen.
    VideoCoding CameraVideoCoding(int camera) const;
    // Learns how the camera's pictures come coded when the link has seen
    // none yet: its live pictures are asked for, as small as they come,
    // until the link has seen one or `deadlineMs` has passed. `learned` is
    // called on the GUI thread with the coding (Unknown when no picture
    // came), unless the coordinator goes first.
    void LearnCameraCoding(int camera, int deadlineMs, std::function<void(VideoCoding)> learned);
    // Asks the link which server carries the camera; `found` is called on
    // the GUI thread with it (nothing when no server does), unless the
    // coordinator goes first.
    void FindCameraServer(int camera, std::function<void(std::optional<ServerRecord>)> found);
    // The hover preview of a camera: its live frames and its texts.
    void StartPreview(int camera);
    void StopPreview(int camera);
    // A password changed in the settings reaches the link, the active
    // servers and the servers of the windows.
    void ApplyPassword(const ServerRecord& server);
    // The link is emptied and every exchange with a server ends, so that
    // quitting does not wait on the network; the task pool is stopped.
    void Shutdown();

signals:
    // The status bar's text of the servers' states; GUI thread.
    void SignalStatusText(const QString& text);
    // The same states at a glance, just before the text; GUI thread.
    void SignalServerSummary(const controller::ServerSummary& summary);

private:
    void Post(std::function<void()> task);
    void PostDisconnectTask();
    void PostPreviewInfoTask(int camera);
    // Called by the link's live thread with the hovered camera's frames.
    static int PreviewFrameCallback(int camera, double time, int width, int height, int size, int format,
                                    const unsigned char* data, void* context);

    std::shared_ptr<IOrloServerManager> m_link;
    DialogCameraViewManager* m_windows;
    SceneView* m_view;
    std::vector<ServerRecord> m_activeServers;
    std::vector<ServerRecord> m_mapServers;      // of the last Configure
    std::vector<ServerRecord> m_settingsServers; // the settings' list
    bool m_configured = false;                   // Configure has run
    std::atomic<int> m_requestedGeneration{0};
    std::atomic<int> m_appliedGeneration{0};
    // The servers' states the status tick read last.
    std::vector<ServerStateInfo> m_shownStates;
    int m_previewCamera = 0; // the camera whose frames feed the hover preview, or 0
    // Cameras whose coding is being learned (LearnCameraCoding).
    class CodingWatch;
    void EndCodingWatch(CodingWatch* watch, VideoCoding coding);
    std::vector<std::unique_ptr<CodingWatch>> m_codingWatches;
    std::unique_ptr<utils::ThreadPool> m_taskPool;
};

} // namespace controller
