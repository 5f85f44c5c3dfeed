#pragma once

// Shared state and steps of the built-in client library (internal).

#include "clientlib/TServerDM.h"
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

// The library's shared state and its locks. Exchanges with one server wait
// only for that server: each connection has a lock of its own, held for the
// whole of an exchange with it, and everything shared between connections is
// guarded on its own, never across an exchange.
//
// Lock order (outer first; a thread takes them only in this order):
//  1. handoutMutex: the functions that hand out and take back handles;
//  2. archiveMutex: the archive functions (the reading pass across servers);
//  3. one connection's lock (TServerDM::exchangeMutex), never two at once:
//     functions that span servers take each server's lock in turn;
//  4. short locks that guard data and are never held across an exchange or
//     while another is taken: connectionsMutex, alarmsMutex, a connection's
//     dataMutex and its socket lock.
struct Library
{
    // Serialises OpenServer, CloseAll and socket adoption, so that a handle
    // counted out is set up (or taken back) before the next one.
    std::mutex handoutMutex;
    // Serialises the archive functions: the next times and has-data flags
    // of every connection, and the channels' pass, change only under it.
    std::mutex archiveMutex;
    // Guards the connection objects' places and the count of handles.
    std::mutex connectionsMutex;
    std::shared_ptr<TServerDM> connections[kMaxConnections + 1]; // by handle; 0 unused
    int count = 0;
    // Guards the alarm table.
    std::mutex alarmsMutex;
    TCamAlarmData alarms[kAlarmEntries] = {};
    // The current time of each archive channel, read without any lock.
    std::atomic<double> archiveCurrent[kArchiveChannels] = {};

    ~Library();
};

Library& Lib();

// A connection held for exchanges: its lock is held for as long as this
// object lives. Empty when there is no such connection (or, as the functions
// giving it say, when it is not connected once its lock is held).
class HeldConnection
{
public:
    HeldConnection() = default;
    // Waits for the connection's lock.
    explicit HeldConnection(std::shared_ptr<TServerDM> connection);

    explicit operator bool() const { return m_connection != nullptr; }
    TServerDM& operator*() const { return *m_connection; }
    TServerDM* operator->() const { return m_connection.get(); }
    void Release();

private:
    std::shared_ptr<TServerDM> m_connection;
    std::unique_lock<std::mutex> m_lock;
};

// The current time as an OLE date (UTC).
double Now();

// The connection of a handle handed out, or null; no connection lock taken.
std::shared_ptr<TServerDM> Connection(int handle);
// The connections of the handles handed out, in handle order.
std::vector<std::shared_ptr<TServerDM>> Connections();
// The connection of a handle, held; empty for an unknown handle.
HeldConnection Held(int handle);
// The connection of a handle, held, only when it is connected (state 3)
// once its lock is held: an exchange that failed meanwhile leaves it
// unconnected, and no further exchange is tried.
HeldConnection Connected(int handle);
// The same for an already found connection.
HeldConnection Connected(std::shared_ptr<TServerDM> connection);
// The first connected connection, in handle order, whose camera range holds
// the camera, held. Only that connection's lock is waited for.
HeldConnection ConnectedForCamera(int camera);

// Requests are built in a buffer of the calling thread's own (header and
// payload), so that exchanges with different servers go on side by side.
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
