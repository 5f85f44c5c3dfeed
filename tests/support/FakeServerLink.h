#pragma once

// A server link for controller, window manager and plate poller tests:
// reports the server states, camera statuses, protocol events and protocol
// logs a test gives it, records the calls that configure it, the read-backs
// and the frame subscriptions, hands frames to the subscribed consumers when
// the test says, and can be told to fail. No network, no threads of its own.

#include "decoding/TOrloFrame.h"
#include "serverlink/IOrloServerManager.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

// A server as the link reports it, in that state, carrying the cameras
// first..last (none when first is 0); its password is "pw".
ServerStateInfo ServerState(const std::string& host, int port, int state, int first = 0, int last = 0);

class FakeServerLink : public IOrloServerManager
{
public:
    // What the link reports.
    void SetStates(std::vector<ServerStateInfo> states);
    void SetStatuses(std::vector<CameraStatusInfo> statuses);
    void SetUndecodableCamera(int camera);
    // How CameraVideoCoding answers for the camera (else: not known).
    void SetCameraCoding(int camera, VideoCoding coding);
    // What LastLivePicture answers for the camera (else: none received).
    void SetLastLivePicture(int camera, double arrived, double pictureTime);
    // ConnectServers throws a std::runtime_error while set.
    void SetConnectThrows(bool throws);
    // The names the link gives cameras.
    void SetCameraName(int camera, const std::string& name);
    // An event of the server's event protocol, handed out once to the
    // reader of that connection handle.
    void QueueProtocolEvent(int handle, const std::string& text);
    // A server's protocol log (by connection handle): the texts, numbered
    // from `start`; read back with the link's rules.
    void SetProtocolLog(int handle, long long start, std::vector<std::string> texts);
    // ConnectServers waits (20 s at most) until the flag is set.
    void SetConnectHold(std::shared_ptr<std::atomic<bool>> release);
    // The mode GetArchiveMode reports for the archive player (3 at first).
    void SetPlayerMode(int mode);
    // The archive's bounds GetArchiveRange gives (OLE dates); until set, or
    // while begin is not before end, the range is not known (the call
    // fails) and so is opening the archive.
    void SetArchiveRange(double begin, double end);

    // What it was asked.
    struct Added
    {
        std::string host;
        int port = 0;
        std::string password;
        int bandwidth = 0;
    };
    std::vector<Added> AddedServers() const;
    std::vector<Added> PasswordsSet() const;
    int ConnectCalls() const { return m_connectCalls.load(); }
    // How many times the server states were asked for.
    int StateReads() const { return m_stateReads.load(); }
    // Every read-back of a protocol log asked for, in order.
    struct ProtocolReadBack
    {
        int handle = 0;
        long long fromItem = 0;
        int maxItems = 0;
    };
    std::vector<ProtocolReadBack> ProtocolReadBacks() const;
    bool ShutDown() const { return m_shutDown.load(); }
    // The frame subscriptions held now, in the order they were made.
    struct Subscription
    {
        int camera = 0;
        bool archive = false;
        FrameCallback callback = nullptr;
        void* context = nullptr;
        bool operator==(const Subscription& other) const;
    };
    std::vector<Subscription> Subscriptions() const;
    // The live ones among them.
    std::vector<Subscription> LiveSubscriptions() const;
    // The times the archive player was moved to, in order.
    std::vector<double> ArchiveSeeks() const;
    // Hands a frame of blue-green-red rows to every consumer of the camera's
    // live (or archive) subscriptions, as the link's worker does: under the
    // lock that unsubscribing takes. Any thread. Gives the number of
    // consumers called.
    int DeliverFrame(int camera, bool archive, double time, int width, int height, const unsigned char* bgr);
    // The same with a frame of the display path: pixels of blue, green, red
    // and 0xFF bytes (TOrloFrame::kBgrx32), to the live consumers.
    int DeliverDisplayFrame(int camera, double time, int width, int height, const unsigned char* bgrx);
    // Every shown size a live consumer said, in order.
    struct ShownSizeCall
    {
        int camera = 0;
        int width = 0;
        int height = 0;
        FrameCallback callback = nullptr;
        void* context = nullptr;
    };
    std::vector<ShownSizeCall> ShownSizeCalls() const;
    // What GetLatestLivePicture gives for the camera (-9 until set).
    void SetLatestLivePicture(int camera, const TOrloFrame& frame);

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

private:
    void Unsubscribe(int camera, bool archive, FrameCallback callback, void* context);
    int Deliver(int camera, bool archive, double time, int width, int height, int format, int bytesPerPixel,
                const unsigned char* pixels);

    mutable std::mutex m_mutex;
    // Held while consumers are called, and by every subscription change.
    mutable std::mutex m_consumerMutex;
    std::vector<Subscription> m_subscriptions;
    std::vector<ServerStateInfo> m_states;
    std::vector<CameraStatusInfo> m_statuses;
    std::vector<int> m_undecodable;
    std::map<int, VideoCoding> m_codings;
    std::map<int, LivePictureReceipt> m_receipts;
    std::map<int, std::string> m_names;
    std::multimap<int, std::string> m_events;
    struct ProtocolLog
    {
        long long start = 0;
        std::vector<std::string> texts;
    };
    std::map<int, ProtocolLog> m_protocolLogs;
    std::vector<ProtocolReadBack> m_readBacks;
    std::atomic<int> m_stateReads{0};
    std::vector<Added> m_added;
    std::vector<Added> m_passwords;
    std::vector<double> m_archiveSeeks;
    double m_archiveBegin = 0;
    double m_archiveEnd = 0;
    std::vector<ShownSizeCall> m_shownSizes;
    std::map<int, TOrloFrame> m_latestPictures;
    std::atomic<bool> m_connectThrows{false};
    std::atomic<int> m_connectCalls{0};
    std::atomic<int> m_playerMode{3};
    std::atomic<bool> m_shutDown{false};
    std::shared_ptr<std::atomic<bool>> m_connectHold;
};

} // namespace test_support
