#pragma once

#include "config/CameraStates.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class IOrloServerManager;
struct CameraStatusInfo;
struct ServerStateInfo;

namespace avto {

// The value of the first field <name>value</name> of an event text; empty
// when the field or its closing tag is missing.
std::string ExtractTag(const std::string& text, const std::string& name);

// The time of an event text ("day.month.year hour:minute:second" with an
// optional fraction counted in milliseconds, found anywhere in the text) as
// an OLE date, without time-zone conversion; 0 when the text holds no such
// time or it names no date of the calendar (year 1400..10000). Digits of
// the fraction beyond the third are below a millisecond and not counted.
double ParseEventTime(const std::string& text);

// The camera an event text names: its <C> field read as a 0-based index
// (as ParseEvent reads it), or none when the text has no such field or it
// is empty.
std::optional<long long> EventCamera(const std::string& text);

// Whether an event of the server can be taken: it names no camera, or a
// camera index of the system (0..2047) that is one of the server's, or any
// while the link does not know the server's cameras yet. An event about a
// camera the server does not carry cannot be true: a debug line says that
// it is dropped.
bool AcceptServerEvent(const std::string& text, const ServerStateInfo& state);

// The state code of a camera's icon: marked, else not working, else motion
// alarm (on maps that show detector alarms), else working.
int CameraStateCode(const CameraStatusInfo& status, bool showDetectorAlarms);

// One recognised licence plate.
struct PlateEvent
{
    int handle = 0;      // connection handle of the server that reported it
    int cameraIndex = 0; // 0-based, 0..1024
    double time = 0;     // OLE date, 0 when the event carries none
    std::string plate;   // local 8-bit text
};

// One event text of a server's protocol, as the plate poller hands it on.
struct ProtocolText
{
    int handle = 0;      // connection handle of the server
    std::string server;  // "host:port", as the link lists the server
    std::string text;    // local 8-bit text
    long long item = -1; // its item number in the server's protocol log when
                         // read back from there, -1 when polled
};

// Takes every event text the poller learns of, on the poll thread: it must
// be quick (queue the text, no more).
using ProtocolSink = std::function<void(const ProtocolText& text)>;
// The highest protocol item of a server ("host:port") recorded so far, -1
// for none.
using ProtocolBookmark = std::function<long long(const std::string& server)>;

// The plate poller: a thread that every 100 ms takes the protocol events of
// every server through the server link, at most 50 of a server at a time
// (the rest at the next poll, so that a server that never runs out of
// events does not hold up the others), drops those AcceptServerEvent
// refuses, and keeps the plate recognitions (event type 4097), at most the
// 10 newest, for the controller to take one per second. With a sink, it
// also hands on every event text: once per connection, when a server is
// first seen connected, what its protocol log holds past the bookmark (the
// newest 2000 at most), then every event polled.
class OrloAvtoHelper
{
public:
    static constexpr int kEventsPerPoll = 50;
    static constexpr int kQueueLimit = 10;
    static constexpr int kPlateBytes = 16;
    static constexpr int kNoEvent = -300;
    static constexpr int kReadBackLimit = 2000;

    explicit OrloAvtoHelper(std::shared_ptr<IOrloServerManager> link);
    ~OrloAvtoHelper();
    OrloAvtoHelper(const OrloAvtoHelper&) = delete;
    OrloAvtoHelper& operator=(const OrloAvtoHelper&) = delete;

    // Starts (on) or stops and joins (off) the poll thread.
    void SetRunning(bool on);

    // Where every event text goes, and how far each server's protocol log
    // was recorded (none: from its oldest item). Set before SetRunning(true);
    // ignored while the poller runs.
    void SetProtocolSink(ProtocolSink sink, ProtocolBookmark bookmark);

    // Takes the oldest plate event: the plate (at most 16 bytes, never a
    // character cut in two, zero-terminated in a buffer of at least 17), the
    // server's handle, the camera number (1-based) and the time. 0, or -300
    // when there is none.
    int GetNextPlateEvent(char* plate, int* handle, int* camera, double* time);

    // Queues the event when it is a plate recognition of a camera 0..1024.
    void ParseEvent(const std::string& text, int handle);

    int QueuedEvents() const;

private:
    // The connection read back of every server ("host:port"): its handle.
    using ReadBackConnections = std::map<std::string, int>;

    void PollLoop();
    void Stop();
    // Hands on what the server's protocol log holds past the bookmark, once
    // per connection.
    void ReadBackOnce(const ServerStateInfo& state, const std::string& server, ReadBackConnections& readBack);

    std::shared_ptr<IOrloServerManager> m_link;
    ProtocolSink m_sink;
    ProtocolBookmark m_bookmark;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopRequest{false};
    mutable std::mutex m_queueMutex;
    std::deque<PlateEvent> m_queue;
    std::mutex m_controlMutex;
    std::thread m_thread;
};

// The plate text cut to at most `bytes` bytes of the local 8-bit encoding
// without cutting a character in two.
std::string CutToWholeCharacters(const std::string& local, int bytes);

} // namespace avto
