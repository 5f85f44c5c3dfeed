#pragma once

#include "platform/CriticalSection.h"
#include "platform/ManualResetEvent.h"
#include "serverlink/IOrloServerManager.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class OrloDllModule;
class OrloDllFrameSync;

// The program's single link to its video servers: up to 31 servers, their
// connections kept alive and their camera states refreshed by a thread of
// its own.
class OrloLinker : public IOrloServerManager
{
public:
    static constexpr int kMaxServers = 31;
    static constexpr int kCameraIndices = 2048;
    static constexpr int kStatusRecords = 128;
    static constexpr int kPresenceBytes = 140;

    // kind 1: the maker's library (found by name); kind 2: the built-in one.
    // libraryDirectory, when given, is where kind 1 looks for the library.
    explicit OrloLinker(int moduleKind, const std::string& libraryDirectory = std::string());
    ~OrloLinker() override;
    OrloLinker(const OrloLinker&) = delete;
    OrloLinker& operator=(const OrloLinker&) = delete;

    bool IsLibraryLoaded() override;
    int AddServer(const std::string& host, int bandwidth, int port, int options, const std::string& password,
                  int* serverCount, bool allowDuplicate) override;
    int RemoveAllServers() override;
    int ConnectServers() override;
    int DisconnectServers() override;
    int GetServerStates(std::vector<ServerStateInfo>& out) override;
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

    // The module, for the frame operations.
    OrloDllModule* Module() const { return m_module.get(); }
    OrloDllFrameSync& Worker() const { return *m_worker; }

    // Receive buffers are sized per camera asked for in one library call.
    static constexpr int kLiveBytesPerCamera = 8000000;
    static constexpr int kArchiveBufferSize = 8000000;
    static constexpr int kArchiveExtraOffset = 6000000;
    static constexpr int kCamerasPerCall = 32;
    // The size of the live receive buffer now, for diagnostics and tests.
    std::size_t LiveBufferSize() const;

protected:
    // One configured server.
    struct LinkedServer
    {
        int handle = 0;
        std::string login;
        std::string password;
        std::string host;
        int bandwidth = 524288;
        int port = 5001;
        int options = 0;
        bool dataValid = false;
        std::vector<std::string> cameraNames;
        int state = 0;
        TServerData serverData{};
        TCamStatusData statuses[kStatusRecords]{};
        TCamAlarmData alarms[kStatusRecords]{};
    };

    // The cameras a server's data describes, held inside the tables: first
    // index and count (0 when the data makes no sense).
    struct CameraSpan
    {
        int first = 0;
        int count = 0;
        bool Contains(int index) const { return count > 0 && index >= first && index < first + count; }
    };
    static CameraSpan SpanOf(const TServerData& data);

    // Tries the link lock up to `tries` times, 1 ms apart.
    bool TryLock(int tries);
    // (handle, present) of the server carrying a 0-based camera index.
    int FindCameraServer(int index, bool* present);
    const LinkedServer* ServerOf(int index) const;
    void OnServerConnected(LinkedServer& server);
    void RefreshStatuses();
    void PollStates(int* failures);
    void LinkThread();
    void FillStatus(const LinkedServer& server, int i, CameraStatusInfo& out) const;
    int ChannelCheck(int channel) const;
    int SendTele(int camera, TOrloTeleFunction function, unsigned char* block, bool useStoredSpeeds);

    struct FrameState;

    bool m_libraryLoaded = false;
    std::unique_ptr<FrameState> m_frames;
    std::unique_ptr<OrloDllFrameSync> m_worker;
    std::vector<LinkedServer> m_servers;
    std::unique_ptr<OrloDllModule> m_module;
    platform::CriticalSection m_lock;
    platform::CriticalSection m_speedLock;
    platform::ManualResetEvent m_stop;
    std::atomic<int> m_connected{0};
    std::map<int, int> m_horizontalSpeeds;
    std::map<int, int> m_verticalSpeeds;
    std::uint8_t m_avcFlags[kCameraIndices] = {};
    bool m_seekDone = false;
    double m_lastArchiveTime = 0;
    std::thread m_thread;
};
