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
    const double fixed = g_fixedNow.load();
    return fixed != 0 ? fixed : utils::OleNow();
}

TServerDM* Connection(int handle)
{
    Library& lib = Lib();
    if (handle < 1 || handle > lib.count)
        return nullptr;
    return lib.connections[handle].get();
}

TServerDM* Connected(int handle)
{
    TServerDM* connection = Connection(handle);
    return connection && connection->State() == kStateConnected ? connection : nullptr;
}

TServerDM* ConnectedForCamera(int camera)
{
    Library& lib = Lib();
    for (int handle = 1; handle <= lib.count; ++handle) {
        TServerDM* connection = Connected(handle);
        if (connection && connection->serverData.firstCamera <= camera && camera <= connection->serverData.lastCamera)
            return connection;
    }
    return nullptr;
}

orlo_protocol::Header& BeginRequest(std::uint16_t command)
{
    Library& lib = Lib();
    lib.header = orlo_protocol::Header();
    lib.header.magic = orlo_protocol::kMagic;
    lib.header.command = command;
    lib.header.session = 0;
    lib.sendPosition = 0;
    lib.sendUsed = 0;
    return lib.header;
}

void AppendPayload(const void* data, std::size_t size)
{
    Library& lib = Lib();
    if (lib.sendUsed == 0) {
        // The header goes first; its length field is completed on sending.
        lib.sendUsed = orlo_protocol::kHeaderSize;
        lib.sendPosition = lib.sendUsed;
        if (lib.sendBuffer.size() < lib.sendUsed)
            lib.sendBuffer.resize(lib.sendUsed);
    }
    if (size == 0)
        return;
    const std::size_t needed = lib.sendPosition + size;
    if (lib.sendBuffer.size() < needed)
        lib.sendBuffer.resize(needed);
    std::memcpy(lib.sendBuffer.data() + lib.sendPosition, data, size);
    lib.sendPosition = needed;
    lib.sendUsed = needed;
}

bool SendRequest(TServerDM& connection)
{
    Library& lib = Lib();
    connection.BeginExchange();
    AppendPayload(nullptr, 0); // makes sure the header has its place
    lib.header.length = static_cast<std::uint32_t>(lib.sendUsed);
    orlo_protocol::Encode(lib.header, lib.sendBuffer.data());
    if (!connection.IsOpen() || lib.sendUsed == 0)
        return false;
    return connection.Send(lib.sendBuffer.data(), lib.sendUsed);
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
    const std::int64_t rest = std::int64_t(reply.length) - orlo_protocol::kHeaderSize - taken;
    return ReadBlock(connection, nullptr, rest, 0);
}

bool ReadText(TServerDM& connection, char* text, std::int64_t announced, std::int64_t capacity, std::int64_t* kept)
{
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
        std::lock_guard<std::mutex> lock(lib.connectionsMutex);
        for (const auto& connection : lib.connections)
            if (connection)
                connections.push_back(connection);
    }
    for (const auto& connection : connections)
        connection->Interrupt();
}

} // namespace clientlib
