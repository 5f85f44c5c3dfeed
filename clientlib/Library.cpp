/*
 * Keeps the table of server connections and carries out the steps of one request and its reply. A
 * caller finds a connection by handle or camera and holds its exchange lock through
 * HeldConnection. BeginRequest, AppendPayload and SendRequest then fill and send a buffer owned by
 * the calling thread, so all three must run on the same thread. After ReadReplyHeader, the payload
 * is taken or dropped through ReadBlock, which leaves the stream at the next reply header.
 */
#include "Library.h"

#include "utils/OleTime.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace clientlib::detail {

Library::~Library()
{
    for (auto& connection : connections)
        if (connection)
            connection->Close();
}

Library& Lib()
{
    static Library library;
    return library;
}

namespace {
std::atomic<double> g_fixedNow{0};
}

double Now()
{
    // Zero stands for no fixed time, so SetClockForTests(0) brings the real clock back.
    const double fixed = g_fixedNow.load();
    return fixed != 0 ? fixed : utils::OleNow();
}

std::shared_ptr<TServerDM> Connection(int handle)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.connectionsMutex);
    // Handles start at 1: with a count of 2, handles 1 and 2 pass while 0 and 3 give null.
    if (handle < 1 || handle > lib.count)
        return nullptr;
    // The copied pointer keeps the object alive after the table lock is released.
    return lib.connections[handle];
}

std::vector<std::shared_ptr<TServerDM>> Connections()
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.connectionsMutex);
    std::vector<std::shared_ptr<TServerDM>> out;
    for (int handle = 1; handle <= lib.count; ++handle)
        if (lib.connections[handle])
            out.push_back(lib.connections[handle]);
    return out;
}

// m_connection is declared before m_lock, so it is set first and the mutex is reached through it.
// Destruction runs in reverse, which unlocks the mutex before the object containing it can go.
HeldConnection::HeldConnection(std::shared_ptr<TServerDM> connection)
    : m_connection(std::move(connection)),
      m_lock(m_connection ? std::unique_lock<std::mutex>(m_connection->exchangeMutex) : std::unique_lock<std::mutex>())
{
}

void HeldConnection::Release()
{
    // Unlocking comes first because the mutex lies inside the connection, and the reset may drop
    // the last reference to it.
    if (m_lock.owns_lock())
        m_lock.unlock();
    m_connection.reset();
}

HeldConnection Held(int handle)
{
    return HeldConnection(Connection(handle));
}

HeldConnection Connected(std::shared_ptr<TServerDM> connection)
{
    // Not worth waiting for when it is not connected now; checked again once
    // held, as the exchange under way may have failed.
    if (!connection || connection->State() != kStateConnected)
        return HeldConnection();
    HeldConnection held(std::move(connection));
    if (held->State() != kStateConnected)
        held.Release();
    return held;
}

HeldConnection Connected(int handle)
{
    return Connected(Connection(handle));
}

HeldConnection ConnectedForCamera(int camera)
{
    // The loop walks a copy of the list, so the table lock is not held while Connected waits for
    // an exchange to finish.
    for (const std::shared_ptr<TServerDM>& connection : Connections()) {
        if (connection->State() != kStateConnected)
            continue;
        {
            // This lock ends with the inner block, before the exchange lock is waited for, as the
            // lock order demands.
            std::lock_guard<std::mutex> data(connection->dataMutex);
            if (connection->serverData.firstCamera > camera || camera > connection->serverData.lastCamera)
                continue;
        }
        // A connection that fails while it is waited for gives an empty result, and the search
        // goes on with the next one.
        if (HeldConnection held = Connected(connection))
            return held;
    }
    return HeldConnection();
}

namespace {

// A request under construction: the header and the bytes to send. One per
// thread: a request is built and sent by one thread within one function.
struct RequestBuffer
{
    orlo_protocol::Header header;
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;
    std::size_t used = 0;
};

RequestBuffer& Request()
{
    thread_local RequestBuffer request;
    return request;
}

} // namespace

orlo_protocol::Header& BeginRequest(std::uint16_t command)
{
    RequestBuffer& r = Request();
    r.header = orlo_protocol::Header();
    r.header.magic = orlo_protocol::kMagic;
    r.header.command = command;
    r.header.session = 0;
    // Only the marks go back to zero. The bytes vector keeps its size for reuse, so the length to
    // send must come from used, not from bytes.size().
    r.position = 0;
    r.used = 0;
    return r.header;
}

void AppendPayload(const void* data, std::size_t size)
{
    RequestBuffer& r = Request();
    if (r.used == 0) {
        // The header goes first; its length field is completed on sending.
        r.used = orlo_protocol::kHeaderSize;
        r.position = r.used;
        if (r.bytes.size() < r.used)
            r.bytes.resize(r.used);
    }
    if (size == 0)
        return;
    // After an 80-byte header, a 24-byte block fills bytes 80 to 103 and the next block starts at
    // 104.
    const std::size_t needed = r.position + size;
    if (r.bytes.size() < needed)
        r.bytes.resize(needed);
    std::memcpy(r.bytes.data() + r.position, data, size);
    r.position = needed;
    r.used = needed;
}

bool SendRequest(TServerDM& connection)
{
    RequestBuffer& r = Request();
    connection.BeginExchange();
    AppendPayload(nullptr, 0); // makes sure the header has its place
    // The length counts header and payload together, and must be set before Encode writes the
    // header into the bytes.
    r.header.length = static_cast<std::uint32_t>(r.used);
    orlo_protocol::Encode(r.header, r.bytes.data());
    if (!connection.IsOpen() || r.used == 0)
        return false;
    return connection.Send(r.bytes.data(), r.used);
}

bool ReadReplyHeader(TServerDM& connection, orlo_protocol::Header& reply)
{
    std::uint8_t bytes[orlo_protocol::kHeaderSize];
    if (!connection.ReadExact(bytes, orlo_protocol::kHeaderSize))
        return false;
    reply = orlo_protocol::Decode(bytes);
    return true;
}

bool ReplyMatches(const orlo_protocol::Header& reply, std::uint16_t command)
{
    return reply.magic == orlo_protocol::kMagic && reply.command == command;
}

void RejectReply(TServerDM& connection, const orlo_protocol::Header& reply)
{
    if (reply.magic == orlo_protocol::kMagic) {
        const std::int64_t payload = static_cast<std::int64_t>(reply.length) - orlo_protocol::kHeaderSize;
        // With a capacity of 0 the whole payload is excess: a length of 180 under an 80-byte
        // header drops 100 bytes.
        ReadBlock(connection, nullptr, payload, 0);
        return;
    }
    connection.Close();
    connection.SetState(kStateFailed);
}

bool ReadBlock(TServerDM& connection, void* buffer, std::int64_t announced, std::int64_t capacity)
{
    if (announced <= 0)
        return true;
    // For 1000 bytes announced and a capacity of 600, 600 are kept and 400 dropped. A negative
    // capacity counts as 0, and then buffer is not touched and may be null.
    const std::int64_t wanted = std::min(announced, std::max<std::int64_t>(capacity, 0));
    const std::int64_t excess = announced - wanted;
    if (excess > kMaxDiscard) {
        // Checked before anything is read: such a reply is not followed.
        connection.Close();
        connection.SetState(kStateFailed);
        return false;
    }
    if (wanted > 0 && !connection.ReadExact(buffer, static_cast<int>(wanted)))
        return false;
    return excess <= 0 || connection.Discard(excess);
}

bool Exchange(TServerDM& connection, std::initializer_list<Block> payload, orlo_protocol::Header& reply)
{
    for (const Block& block : payload)
        if (block.data && block.size > 0)
            AppendPayload(block.data, static_cast<std::size_t>(block.size));
    return SendRequest(connection) && ReadReplyHeader(connection, reply);
}

bool ConsumeRest(TServerDM& connection, const orlo_protocol::Header& reply, std::int64_t taken)
{
    if (reply.magic != orlo_protocol::kMagic) {
        connection.Close();
        connection.SetState(kStateFailed);
        return false;
    }
    // A length of 200 with 50 payload bytes taken leaves 70 after the 80-byte header. A rest of
    // zero or less reads nothing and succeeds.
    const std::int64_t rest = std::int64_t(reply.length) - orlo_protocol::kHeaderSize - taken;
    return ReadBlock(connection, nullptr, rest, 0);
}

bool ReadText(TServerDM& connection, char* text, std::int64_t announced, std::int64_t capacity, std::int64_t* kept)
{
    // One byte is set aside for the terminator: with a capacity of 16 and 20 bytes announced, 15
    // are kept, text[15] becomes zero and 5 are dropped. A null text drops everything.
    const std::int64_t room = text ? std::max<std::int64_t>(capacity - 1, 0) : 0;
    const std::int64_t wanted = std::clamp<std::int64_t>(announced, 0, room);
    if (!ReadBlock(connection, text, announced, room))
        return false;
    if (text && capacity > 0)
        text[wanted] = '\0';
    if (kept)
        *kept = wanted;
    return true;
}

} // namespace clientlib::detail

namespace clientlib {

void SetClockForTests(double oleTime)
{
    detail::g_fixedNow.store(oleTime);
}

void InterruptExchanges()
{
    detail::Library& lib = detail::Lib();
    std::vector<std::shared_ptr<TServerDM>> connections;
    {
        // Every object made so far, handed out or not.
        std::lock_guard<std::mutex> lock(lib.connectionsMutex);
        for (const auto& connection : lib.connections)
            if (connection)
                connections.push_back(connection);
    }
    // The exchange locks are not taken here, since waiting for them would mean waiting for the
    // very exchanges to be interrupted.
    for (const auto& connection : connections)
        connection->Interrupt();
}

} // namespace clientlib
