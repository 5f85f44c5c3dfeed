#pragma once

#include "sim/Recording.h"
#include "wire/Protocol.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class ArchiveFaults;
class LiveStreams;
struct ConfigStore;
struct StreamConfig;

// What one simulated camera reports.
struct CameraState
{
    std::string name; // in the servers' code page (Windows-1251)
    bool present = true;
    bool motion = false;    // status byte 0
    bool marked = false;    // alarm word at 32
    bool working = true;    // alarm word at 34 is zero while working
    bool detectorOn = true; // alarm byte 0
    bool ptz = true;        // takes PTZ commands
};

// What a camera was last told by PTZ.
struct PtzState
{
    int commands = 0; // PTZ commands received, the availability probe included
    int lastFunction = -1;
    int horizontalSpeed = 0;
    int verticalSpeed = 0;
};

struct ServerConfig
{
    std::string address = "127.0.0.1";
    int port = 0;        // 0: any free port
    int firstCamera = 0; // 0-based global index of the first camera
    int cameraCount = 16;
    std::string password; // compared with the 8 bytes a client logs in with
    int ioThreads = 2;
    // How many event texts the protocol log keeps (the newest; at least 1).
    int protocolItems = 1000;
};

// Ways the server misbehaves, switched on by tests (and at its console).
enum class Fault
{
    None,
    RefuseConnections, // stops listening: connecting is refused
    CloseMidReply,     // sends half a reply, then closes the connection
    Stall,             // reads requests and never answers
    WrongMagic,
    WrongCommand,
    HugeLengths, // announces lengths larger than any buffer
    Drip,        // sends every reply one byte at a time, slowly (see SetDripIntervalMs)
    // Replies that are well framed but cannot be true:
    EndlessEvents,          // the event protocol never runs out (made-up events after the queued ones)
    ImpossibleArchiveRange, // the archive's range is NaN to +infinity
    ImpossiblePictureTimes, // recorded pictures read come with a NaN time
    PtzWrongMagic,          // PTZ replies say the camera took the command, with a wrong magic
    PtzSaturated,           // every field of a PTZ reply's header is 2^31-1
};

// One received request, as the server saw it.
struct ReceivedRequest
{
    std::uint64_t connection = 0; // which client connection sent it
    orlo_protocol::Header header;
    std::vector<std::uint8_t> bytes; // the whole request, header included
};

// A reply under construction: the header (magic, command and length are
// filled in when it is sent) and its payload.
struct Reply
{
    orlo_protocol::Header header;
    std::vector<std::uint8_t> payload;
    bool send = true;
    // Bytes written after the payload without being announced.
    std::vector<std::uint8_t> trailing;

    void Append(const void* data, std::size_t size);
};

// A simulated video server speaking the servers' protocol over TCP.
class OrloSimServer
{
public:
    using Handler = std::function<void(const ReceivedRequest& request, Reply& reply)>;
    using ReplyHook = std::function<void(const ReceivedRequest& request, Reply& reply)>;

    explicit OrloSimServer(ServerConfig config = ServerConfig());
    ~OrloSimServer();
    OrloSimServer(const OrloSimServer&) = delete;
    OrloSimServer& operator=(const OrloSimServer&) = delete;

    // Starts listening; false when the address cannot be used.
    bool Start();
    void Stop();
    int Port() const;
    const ServerConfig& Config() const { return m_config; }

    // Takes the server off the network (listener and every connection closed)
    // and puts it back on the same port.
    void TakeDown();
    bool BringUp();
    bool IsUp() const;

    void SetFault(Fault fault);
    Fault CurrentFault() const;
    // The pause between two bytes of a dripping reply (1000 ms unless set).
    void SetDripIntervalMs(int ms);
    int DripIntervalMs() const;
    // A server whose cameras stop sending: live picture requests are
    // answered as if no camera had a newer picture, for the given time (a
    // negative one: until stalled again for 0, which ends it). The
    // connections stay open and every other request, the archive included,
    // is answered as before.
    void StallLivePictures(std::chrono::milliseconds duration);
    bool LivePicturesStalled() const;

    // Camera by its index within this server (0-based).
    CameraState Camera(int index) const;
    void UpdateCamera(int index, const std::function<void(CameraState&)>& change);

    // Registers (or replaces) the handler of a command.
    void SetHandler(std::uint16_t command, Handler handler);
    // Lets a test rewrite every reply to a command before it is sent.
    void SetReplyHook(std::uint16_t command, ReplyHook hook);

    // The server's event protocol: texts (in the servers' code page) handed
    // out oldest first, one per request. A plate recognition is the event
    // type 4097 with the camera's global index, the time (day.month.year
    // hour:minute:second.milliseconds, local time now when none is given) and
    // the plate (given in UTF-8). The pending texts wait whether or not a
    // client is connected, however many come. Every text raised also goes
    // into the protocol log.
    void QueueEvent(const std::string& cp1251Text);
    void QueuePlate(int cameraIndex, const std::string& plateUtf8, const std::string& time = std::string());
    int PendingEvents() const;

    // The protocol log: the newest texts raised (ServerConfig::protocolItems
    // of them), numbered from 0 in the order they came; a number never
    // changes, the oldest leave as new ones come. Its count, the number of
    // its oldest text, and the text of a number (false when not kept).
    int ProtocolItemCount() const;
    long long ProtocolStartItem() const;
    bool ProtocolItem(long long number, std::string& text) const;

    // PTZ: what a camera (by its index within this server) was told; its
    // picture turns at 4 pixels a second per speed step while it moves.
    PtzState Ptz(int index) const;

    // The live video of a camera (by its index within this server).
    void SetStream(int index, const StreamConfig& config);
    LiveStreams& Streams() { return *m_streams; }
    // What the server has recorded (its archive).
    const Recording& Archive() const { return *m_recording; }
    // How its archive answers badly (see ArchiveFaults), switched on by
    // tests and at its console.
    ArchiveFaults& BadArchive();
    const ArchiveFaults& BadArchive() const;

    int RequestCount(std::uint16_t command) const;
    ReceivedRequest LastRequest(std::uint16_t command) const;
    std::string LastLoginText() const;
    int OpenConnections() const;

    // For the command handlers: the oldest pending event, handed out; a PTZ
    // command a camera was given; the configuration store, under the
    // server's lock; the archive with what was sent to its readers.
    bool TakeEvent(std::string& text);
    void RecordPtz(int index, int function, int horizontal, int vertical);
    void WithConfig(const std::function<void(ConfigStore&)>& use);
    Recording& Archive() { return *m_recording; }

private:
    class Session;
    struct Impl;
    void OnRequest(const ReceivedRequest& request, Reply& reply);

    ServerConfig m_config;
    std::unique_ptr<LiveStreams> m_streams;
    std::unique_ptr<Recording> m_recording;
    std::unique_ptr<ArchiveFaults> m_archiveFaults;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sim
