#pragma once

#include "serverlink/CameraCodings.h"
#include "wire/OrloRecords.h"

#include <cstdint>
#include <string>
#include <vector>

// Results of the server link's operations.
namespace link_result {
constexpr int kOk = 0;
constexpr int kFailed = -1;      // or the link lock not taken in time
constexpr int kBadArgument = -5; // or the camera is on no server
constexpr int kAlreadyListed = -7;
constexpr int kBusy = -8;         // frame lock busy, or no decoded frame ready
constexpr int kNotAvailable = -9; // no camera available, or not present
constexpr int kNotDecodable = -21;
constexpr int kLibraryNotLoaded = -510;
constexpr int kNotSupported = -600;
} // namespace link_result

// The modes of the link's one archive player (SetArchiveMode,
// GetArchiveMode).
enum ArchivePlayerMode
{
    kPlayForward = 1,
    kPlayBackward = 2,
    kSingleStep = 3, // one picture in the current direction, then stopped
    kStopped = 4,
};

struct ServerStateInfo
{
    int handle = 0;
    std::string host;
    std::string password;
    int port = 0;
    int state = 0;
    int firstCamera = 0; // 1-based; 0 unless connected with cameras
    int lastCamera = 0;
    int cameraCount = 0;
    // The server refused the password; cleared by the next login it accepts.
    bool loginRefused = false;
    // Nothing usable came back to the last login on this connection (no
    // reply, or not an answer to the login): the server offers nothing,
    // although its connection may be up. Cleared by the next connection.
    bool loginUnanswered = false;
    // Connected once, the server stopped answering (its state says
    // "unreachable" because an exchange timed out, not because the host
    // cannot be reached).
    bool stalled = false;
};

// The last live picture of a camera the link received from its server.
struct LivePictureReceipt
{
    double arrived = 0;     // when it came (an OLE date, utils::OleNow); 0 before any
    double pictureTime = 0; // its own time (an OLE date), 0 when it has none
};

struct ServerCameraRange
{
    int handle = 0;
    int firstCamera = 0; // 1-based
    int lastCamera = 0;
    int cameraCount = 0;
};

struct CameraStatusInfo
{
    std::int32_t camera = 0; // 1-based
    std::int32_t handle = 0;
    std::uint8_t present = 0;
    TCamStatusData status{}; // byte 0 is motion
    std::uint8_t detectorOn = 0;
    std::uint16_t alarmWord2 = 0;
    std::uint16_t alarmWord4 = 0;
    std::int32_t alarmInt16 = 0;
    double alarmReal8 = 0;
    double alarmReal24 = 0;
    std::uint8_t marked = 0;
    std::uint8_t working = 0;
};

// One item of a server's protocol log: its number there and its text (in
// the locale's 8-bit encoding, as protocol events).
struct ProtocolItem
{
    long long number = 0;
    std::string text;
};

struct CameraNameInfo
{
    int camera = 0; // 1-based
    std::string name;
};

// The consumer of frame subscriptions: (camera 1-based, time as an OLE date,
// width, height, byte count, format (3: blue-green-red rows; live frames of
// a camera whose consumers all said their shown size: TOrloFrame::kBgrx32,
// see SetLiveShownSize), the bytes, the subscriber's context). The result
// is ignored.
using FrameCallback = int (*)(int camera, double time, int width, int height, int size, int format,
                              const unsigned char* data, void* context);

struct TOrloFrame;

// The program's link to all its video servers. Camera numbers are 1-based,
// as the user sees them.
class IOrloServerManager
{
public:
    virtual ~IOrloServerManager() = default;

    virtual bool IsLibraryLoaded() = 0;
    virtual int AddServer(const std::string& host, int bandwidth, int port, int options, const std::string& password,
                          int* serverCount, bool allowDuplicate) = 0;
    virtual int RemoveAllServers() = 0;
    virtual int ConnectServers() = 0;
    virtual int DisconnectServers() = 0;
    virtual int GetServerStates(std::vector<ServerStateInfo>& out) = 0;
    // True once a camera has sent compressed video that cannot be shown
    // because the decoder library did not load.
    virtual bool CompressedVideoUndecodable() { return false; }
    // The same for one camera (1-based). Safe from any thread.
    virtual bool CompressedVideoUndecodable(int /*camera*/) { return false; }
    // How the camera's (1-based) pictures come coded, as its last live or
    // archive picture showed. Safe from any thread.
    virtual VideoCoding CameraVideoCoding(int /*camera*/) { return VideoCoding::Unknown; }
    // The camera's (1-based) last live picture that came from its server,
    // whether or not it was decoded: a camera none of whose consumers shows
    // it is still asked for its pictures (see SetLiveShownSize), so this
    // tells a camera that stopped sending from one nobody sees. All 0 before
    // any, and when the link cannot tell. Safe from any thread.
    virtual LivePictureReceipt LastLivePicture(int /*camera*/) { return {}; }
    // Gives a listed server (host letter case aside, and port) a new
    // password: a server that refused the old one is logged in to again at
    // the next status round. 0; -1 when no such server is listed (or the
    // link's lock is busy); -600 when the link cannot.
    virtual int SetServerPassword(const std::string& /*host*/, int /*port*/, const std::string& /*password*/)
    {
        return link_result::kNotSupported;
    }
    virtual int GetServerCameraRanges(std::vector<ServerCameraRange>& out) = 0;
    virtual int IsCameraAvailable(int camera, bool* available) = 0;
    virtual int GetCameraStatus(int camera, CameraStatusInfo* out) = 0;
    virtual int GetCameraStatuses(std::vector<CameraStatusInfo>& out) = 0;
    virtual int GetCameraName(int camera, std::string& name) = 0;
    virtual int GetCameraNames(std::vector<CameraNameInfo>& out) = 0;
    virtual int GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth) = 0;
    virtual int OpenArchive(int channel, bool open) = 0;
    virtual int SeekArchive(int channel, double time, bool forward) = 0;
    virtual int GetArchiveRange(int channel, double* begin, double* end) = 0;
    virtual int GetArchivePosition(int channel, double* time) = 0;
    virtual int GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                              int mode) = 0;
    virtual int ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                 TOrloFrame* frame, int mode) = 0;
    virtual int GetProtocolEvent(int handle, std::string& text) = 0;
    // Reads back the server's protocol log (connection handle): the items
    // from fromItem on, at most maxItems of them (the newest when there are
    // more), oldest first; from its oldest item when fromItem lies beyond
    // the item after its last (the server numbers them anew). 0; -1 when
    // the server does not answer (items holds what was read before), -510
    // without a library. Takes no link lock, as GetProtocolEvent.
    virtual int ReadProtocolItems(int handle, long long fromItem, int maxItems, std::vector<ProtocolItem>& items) = 0;
    virtual int SetCameraAlarm(int camera, bool on) = 0;
    virtual int SetDetectorEnabled(int camera, bool enabled) = 0;
    virtual int SetExternalEvent(int camera, bool a, bool b, int c, int d) = 0;
    virtual int SetExternalEventX(int handle, int value) = 0;
    virtual int SwitchMonitorCamera(int handle, int camera) = 0;
    virtual int CameraTele(int camera, TOrloTeleFunction function, int horizontalSpeed, int verticalSpeed,
                           int value) = 0;
    virtual int CameraTeleRaw(int camera, TOrloTeleFunction function, const unsigned char* block) = 0;
    virtual int CameraTeleDefault(int camera, TOrloTeleFunction function) = 0;
    virtual int SetHorizontalSpeed(int camera, int speed) = 0;
    virtual int SetVerticalSpeed(int camera, int speed) = 0;
    virtual int GetHorizontalSpeed(int camera, int* speed) = 0;
    virtual int GetVerticalSpeed(int camera, int* speed) = 0;
    virtual int SetCameraFrameRate(int camera, int fps) = 0;
    // buffer (capacity bytes), when given, receives a copy of every frame.
    virtual int SubscribeLive(int camera, unsigned char* buffer, int capacity, int fps, FrameCallback callback,
                              void* context) = 0;
    virtual int UnsubscribeLive(int camera, FrameCallback callback, void* context) = 0;
    // How large a live consumer shows the camera's picture, in the
    // picture's own orientation and with its zoom (see
    // frame_decoding::ShownPictureSize). Once every live consumer of the
    // camera has said so, its JPEG pictures are decoded at the smallest
    // decoder scale that covers the largest of their sizes (one decode for
    // all of them) and come as 32-bit pixels (format TOrloFrame::kBgrx32),
    // width and height those of the scaled picture; compressed video is
    // scaled likewise. 0 x 0 says the consumer shows nothing now (hidden,
    // minimised, covered): while none of the camera's consumers shows it,
    // the server is still asked for the camera's pictures, but none is
    // decoded; its latest picture comes as soon as a consumer shows it
    // again. A consumer that has not said a size gets the 24-bit frames
    // (format 3), and so do the others of its camera. 0; -600 when the
    // link cannot.
    virtual int SetLiveShownSize(int /*camera*/, FrameCallback /*callback*/, void* /*context*/, int /*width*/,
                                 int /*height*/)
    {
        return link_result::kNotSupported;
    }
    // The camera's (1-based) latest live picture at its full size, as 24-bit
    // pixels (format 3), decoded now from what the link keeps for its
    // consumers that show it reduced (a snapshot of such a window). 0;
    // -9 when the link holds no live picture of the camera; -8 when the
    // link's lock stays busy (as GetLiveFrames); -600 when the link cannot.
    virtual int GetLatestLivePicture(int /*camera*/, TOrloFrame& /*frame*/) { return link_result::kNotSupported; }
    virtual int SetLivePaused(bool paused) = 0;
    virtual int UnsupportedOperationA(int) = 0;
    virtual int UnsupportedOperationB(int, int) = 0;
    virtual int SetArchiveDirection(bool forward) = 0;
    virtual int GetArchiveDirection(int* forward) = 0;
    virtual int SubscribeArchive(int camera, unsigned char* buffer, int capacity, FrameCallback callback,
                                 void* context) = 0;
    virtual int UnsubscribeArchive(int camera, FrameCallback callback, void* context) = 0;
    virtual int PauseArchive(bool pause) = 0;
    virtual int SetArchiveMode(int mode) = 0;
    virtual int GetArchiveMode(int* mode) = 0;
    virtual void ResetCameraFrameCache(int camera, bool keepData) = 0;
    virtual void ClearFrameCache(bool keepEntries) = 0;
    virtual int GetCameraServerHandle(int camera, int* handle) = 0;

    // Lets the program quit without waiting on the network: every exchange
    // with a server in progress ends at once (its socket is shut down),
    // connect attempts are given up, no server is opened afterwards and the
    // background thread stops. Queries keep answering from what the link
    // knows. Called first thing when the program quits.
    virtual void BeginShutdown() = 0;
};
