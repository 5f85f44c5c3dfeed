#pragma once

#include "platform/CriticalSection.h"
#include "platform/ManualResetEvent.h"
#include "serverlink/DisplayPicture.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/ServerTable.h"

#include <memory>
#include <string>
#include <vector>

class ArchiveControl;
class CameraCommands;
class FramePath;
class IOrloModule;
class LinkFrames;
class LinkQueries;
class LinkThread;
class OrloDllFrameSync;
class PtzSpeeds;
class ServerConnections;

// The program's single link to its video servers: up to 31 servers, their
// connections kept alive and their camera states refreshed by a thread of
// its own. It builds its parts around the client library and forwards each
// operation to the part that does it; the link lock serialises their work:
//  - ServerTable: the servers and what they told about their cameras;
//  - ServerConnections: connecting, logging in, status refresh and repair;
//  - LinkThread: the periodic status rounds;
//  - LinkQueries: the states, statuses and names the table holds;
//  - ArchiveControl: the archive channels;
//  - CameraCommands: alarms, events and PTZ;
//  - FramePath (behind LinkFrames): live and archive pictures and the frame
//    cache;
//  - PtzSpeeds: the PTZ speeds (a lock of its own);
//  - OrloDllFrameSync: the frame fetching worker that feeds subscribers.
class OrloLinker : public IOrloServerManager
{
public:
    static constexpr int kMaxServers = ServerTable::kMaxServers;

    // How long destruction waits for the link's thread before it ends the
    // exchanges the thread is waiting on.
    static constexpr int kThreadEndWaitMs = 10000;

    // kind 1: the maker's library (found by name); kind 2: the built-in one.
    // libraryDirectory, when given, is where kind 1 looks for the library.
    explicit OrloLinker(int moduleKind, const std::string& libraryDirectory = std::string(),
                        int threadEndWaitMs = kThreadEndWaitMs);
    ~OrloLinker() override;
    OrloLinker(const OrloLinker&) = delete;
    OrloLinker& operator=(const OrloLinker&) = delete;

    bool IsLibraryLoaded() override;
    int AddServer(const std::string& host, int bandwidth, int port, int options, const std::string& password,
                  int* serverCount, bool allowDuplicate) override;
    int SetServerPassword(const std::string& host, int port, const std::string& password) override;
    int RemoveAllServers() override;
    int ConnectServers() override;
    int DisconnectServers() override;
    int GetServerStates(std::vector<ServerStateInfo>& out) override;
    bool CompressedVideoUndecodable() override;
    bool CompressedVideoUndecodable(int camera) override;
    VideoCoding CameraVideoCoding(int camera) override;
    LivePictureReceipt LastLivePicture(int camera) override;
    int GetServerCameraRanges(std::vector<ServerCameraRange>& out) override;
    int IsCameraAvailable(int camera, bool* available) override;
    int GetCameraStatus(int camera, CameraStatusInfo* out) override;
    int GetCameraStatuses(std::vector<CameraStatusInfo>& out) override;
    int GetCameraName(int camera, std::string& name) override;
    int GetCameraNames(std::vector<CameraNameInfo>& out) override;
    int GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth) override;
    int OpenArchive(int channel, bool open) override;
    int SeekArchive(int channel, double time, bool forward) override;
    int GetArchiveRange(int channel, double* begin, double* end) override;
    int GetArchivePosition(int channel, double* time) override;
    int GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                      int mode) override;
    int ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                         TOrloFrame* frame, int mode) override;
    int GetProtocolEvent(int handle, std::string& text) override;
    int ReadProtocolItems(int handle, long long fromItem, int maxItems, std::vector<ProtocolItem>& items) override;
    int SetCameraAlarm(int camera, bool on) override;
    int SetDetectorEnabled(int camera, bool enabled) override;
    int SetExternalEvent(int camera, bool a, bool b, int c, int d) override;
    int SetExternalEventX(int handle, int value) override;
    int SwitchMonitorCamera(int handle, int camera) override;
    int CameraTele(int camera, TOrloTeleFunction function, int horizontalSpeed, int verticalSpeed, int value) override;
    int CameraTeleRaw(int camera, TOrloTeleFunction function, const unsigned char* block) override;
    int CameraTeleDefault(int camera, TOrloTeleFunction function) override;
    int SetHorizontalSpeed(int camera, int speed) override;
    int SetVerticalSpeed(int camera, int speed) override;
    int GetHorizontalSpeed(int camera, int* speed) override;
    int GetVerticalSpeed(int camera, int* speed) override;
    int SetCameraFrameRate(int camera, int fps) override;
    int SubscribeLive(int camera, unsigned char* buffer, int capacity, int fps, FrameCallback callback,
                      void* context) override;
    int UnsubscribeLive(int camera, FrameCallback callback, void* context) override;
    int SetLiveShownSize(int camera, FrameCallback callback, void* context, int width, int height) override;
    int GetLatestLivePicture(int camera, TOrloFrame& frame) override;
    int SetLivePaused(bool paused) override;
    int UnsupportedOperationA(int) override;
    int UnsupportedOperationB(int, int) override;
    int SetArchiveDirection(bool forward) override;
    int GetArchiveDirection(int* forward) override;
    int SubscribeArchive(int camera, unsigned char* buffer, int capacity, FrameCallback callback,
                         void* context) override;
    int UnsubscribeArchive(int camera, FrameCallback callback, void* context) override;
    int PauseArchive(bool pause) override;
    int SetArchiveMode(int mode) override;
    int GetArchiveMode(int* mode) override;
    void ResetCameraFrameCache(int camera, bool keepData) override;
    void ClearFrameCache(bool keepEntries) override;
    int GetCameraServerHandle(int camera, int* handle) override;
    void BeginShutdown() override;

    // What a server answered at login, for diagnostics (orlo-probe): false
    // when the server is not listed or has not been logged in to.
    bool GetLoginOutcome(int serverIndex, LoginOutcome* outcome, int* loginResult, TServerData* data);

    // The client library the link works through, for a reader that works an
    // archive channel the link's own archive player does not use (orlo-probe
    // --export reads channel 3). The library serialises its own calls, so the
    // reader needs no link lock; the link's thread goes on beside it.
    IOrloModule& Module();

    // How many pictures and overlays the link has decoded for consumers
    // that show their cameras reduced, for measuring the live pictures'
    // cost (the live benchmark, orlo-probe). False when the link lock is
    // busy.
    bool DisplayDecodeCounts(frame_decoding::DisplayPicture::DecodeCounts& counts);

private:
    std::unique_ptr<IOrloModule> m_module;
    const bool m_libraryLoaded;
    platform::CriticalSection m_lock;
    platform::ManualResetEvent m_stop;
    ServerTable m_servers;
    std::unique_ptr<PtzSpeeds> m_speeds;
    std::unique_ptr<FramePath> m_frames;
    std::unique_ptr<LinkFrames> m_lockedFrames;
    std::unique_ptr<LinkQueries> m_queries;
    std::unique_ptr<ArchiveControl> m_archive;
    std::unique_ptr<CameraCommands> m_commands;
    std::unique_ptr<ServerConnections> m_connections;
    std::unique_ptr<OrloDllFrameSync> m_worker;
    std::unique_ptr<LinkThread> m_thread;
};
