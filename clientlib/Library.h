#pragma once

// Shared state and steps of the built-in client library (internal).

#include "clientlib/TServerDM.h"
#include "platform/CriticalSection.h"
#include "wire/OrloLimits.h"
#include "wire/OrloRecords.h"
#include "wire/Protocol.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

namespace clientlib::detail {

constexpr int kMaxConnections = 63;
constexpr int kAlarmEntries = orlo_limits::kCameraIndices;
constexpr int kArchiveChannels = 4;
constexpr int kExtraStatusSize = 8192;
constexpr int kStatusScratchSize = orlo_limits::kStatusScratchSize;
// A server has at most this many cameras (its presence bytes).
constexpr int kMaxServerCameras = orlo_limits::kCamerasPerServer;
// Live requests carry at most this many records, and the caller's data buffer
// holds this many bytes per requested camera.
constexpr int kMaxLiveRecords = 128;
constexpr std::int64_t kLiveBytesPerCamera = orlo_limits::kBytesPerCamera;
// A reply may announce more than the caller's buffer holds; the excess is read
// and dropped up to this many bytes. Beyond it the connection is closed
// instead (state 2): nothing a server announces makes the library read or
// keep without bound.
constexpr std::int64_t kMaxDiscard = 64 * 1024 * 1024;

struct Library
{
    // Serialises every library function from start to end.
    platform::CriticalSection lock;
    // Guards the connection objects' places (taken under the lock when one
    // is made), so that an interrupt can reach them without the lock.
    std::mutex connectionsMutex;
    std::shared_ptr<TServerDM> connections[kMaxConnections + 1]; // by handle; 0 unused
    int count = 0;
    std::vector<std::uint8_t> sendBuffer;
    std::size_t sendPosition = 0;
    std::size_t sendUsed = 0;
    orlo_protocol::Header header;
    TCamAlarmData alarms[kAlarmEntries] = {};
    // The current time of each archive channel, read without the lock.
    std::atomic<double> archiveCurrent[kArchiveChannels] = {};
    std::uint8_t extraStatus[kExtraStatusSize] = {};

    ~Library();
};

Library& Lib();

// The current time as an OLE date (UTC).
double Now();

// The connection of a handle handed out, or null.
TServerDM* Connection(int handle);
// The same, only when it is connected (state 3).
TServerDM* Connected(int handle);
// The first connected connection whose camera range holds the camera.
TServerDM* ConnectedForCamera(int camera);

// Starts a request: a zero header with magic, command and session word.
orlo_protocol::Header& BeginRequest(std::uint16_t command);
void AppendPayload(const void* data, std::size_t size);
// Completes the send buffer (length field, header in front) and writes it.
bool SendRequest(TServerDM& connection);
// Reads the 80-byte reply header into the library's header.
bool ReadReplyHeader(TServerDM& connection, orlo_protocol::Header& reply);
bool ReplyMatches(const orlo_protocol::Header& reply, std::uint16_t command);
// Handles a reply that does not match its request: its payload is not used.
// With the right magic the reply is framed and its payload is read and
// dropped, so the next exchange starts in step; with a wrong magic the stream
// cannot be trusted and the connection is closed (state 2).
void RejectReply(TServerDM& connection, const orlo_protocol::Header& reply);
// Reads an announced block: up to capacity bytes into buffer, the rest read
// and dropped. Nothing is read for a block of length <= 0.
bool ReadBlock(TServerDM& connection, void* buffer, std::int64_t announced, std::int64_t capacity);

// A payload block of a request; a null or empty block adds nothing.
struct Block
{
    const void* data = nullptr;
    std::int64_t size = 0;
};
// Sends the request begun with BeginRequest (its fields set) followed by the
// blocks, and reads the reply header. False when either fails.
bool Exchange(TServerDM& connection, std::initializer_list<Block> payload, orlo_protocol::Header& reply);
// Reads and drops what the reply's length announces beyond the `taken`
// payload bytes already read, so that the next exchange starts in step; a
// reply with a wrong magic cannot be followed and closes the connection.
bool ConsumeRest(TServerDM& connection, const orlo_protocol::Header& reply, std::int64_t taken);
// Reads a text block into a buffer of `capacity` bytes (at most capacity - 1
// of them) and terminates it there; gives the characters kept.
bool ReadText(TServerDM& connection, char* text, std::int64_t announced, std::int64_t capacity, std::int64_t* kept);

} // namespace clientlib::detail
