// Opening, watching, repairing and closing connections, logging in, the alarm
// table and the operator's answer.

#include "clientlib/Library.h"
#include "clientlib/OrloApi.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace clientlib {

using namespace detail;
using orlo_protocol::Header;

namespace {

// Reads the G alarm records of a watchdog reply into the table from entry
// target on; records that would lie outside the table are read and dropped.
// The records are read first and put into the table after, so that the
// table's lock is never held across a read.
bool ReadAlarmRecords(TServerDM& c, const Header& reply)
{
    constexpr std::int64_t kRecord = sizeof(TCamAlarmData);
    const std::int64_t count = reply.g;
    const std::int64_t first = reply.target;
    const std::int64_t before = std::clamp<std::int64_t>(-first, 0, count);
    const std::int64_t start = std::max<std::int64_t>(first, 0);
    const std::int64_t inside =
        std::clamp<std::int64_t>(std::min<std::int64_t>(first + count, kAlarmEntries) - start, 0, count - before);
    const std::int64_t after = count - before - inside;
    if ((before + after) * kRecord > kMaxDiscard) {
        c.Close();
        c.SetState(kStateFailed);
        return false;
    }
    if (!ReadBlock(c, nullptr, before * kRecord, 0))
        return false;
    if (inside > 0) {
        std::vector<TCamAlarmData> records(static_cast<std::size_t>(inside));
        if (!c.ReadExact(records.data(), static_cast<int>(inside * kRecord)))
            return false;
        Library& lib = Lib();
        std::lock_guard<std::mutex> lock(lib.alarmsMutex);
        std::copy(records.begin(), records.end(), lib.alarms + start);
    }
    return ReadBlock(c, nullptr, after * kRecord, 0);
}

// The next connection's handle, its connection object made when it has
// none yet; -1 when every handle is taken. The caller holds the handing-out
// lock. The count is tested and raised under one lock, so two callers cannot
// both take the last handle.
int TakeNextHandle(Library& lib)
{
    std::lock_guard<std::mutex> places(lib.connectionsMutex);
    if (lib.count >= kMaxConnections)
        return -1;
    const int handle = lib.count + 1;
    if (!lib.connections[handle])
        lib.connections[handle] = std::make_shared<TServerDM>();
    lib.count = handle;
    return handle;
}

} // namespace

int OrloClient_OpenServer(char* name, char* address, int port, int bandwidth, int options)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> handout(lib.handoutMutex);
    const int handle = TakeNextHandle(lib);
    if (handle < 0)
        return -1;
    HeldConnection held = Held(handle);
    TServerDM& c = *held;
    c.name = name ? name : "";
    c.address = address ? address : "";
    c.port = port;
    c.bandwidth = bandwidth;
    c.options = options;
    c.opened = Now();
    c.received = 0;
    c.eventCounter = 0;
    c.session = 0;
    c.SetState(kStateNotConnected);
    c.Connect();
    return handle;
}

int AdoptConnectedSocket(int fd)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> handout(lib.handoutMutex);
    const int handle = TakeNextHandle(lib);
    if (handle < 0)
        return -1;
    HeldConnection held = Held(handle);
    TServerDM& c = *held;
    c.name.clear();
    c.address.clear();
    c.port = 0;
    c.opened = Now();
    {
        std::lock_guard<std::mutex> data(c.dataMutex);
        c.serverData = TServerData{};
    }
    c.Adopt(fd);
    return handle;
}

int OrloClient_CloseAll()
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> handout(lib.handoutMutex);
    int count = 0;
    {
        std::lock_guard<std::mutex> places(lib.connectionsMutex);
        count = lib.count;
    }
    // From the last handle down, each waiting only for its own exchange; a
    // handle is taken back before its connection's lock is let go, so that
    // nobody waiting for it reopens it.
    for (int handle = count; handle >= 1; --handle) {
        HeldConnection held = Held(handle);
        if (!held)
            continue;
        held->Close();
        std::lock_guard<std::mutex> places(lib.connectionsMutex);
        lib.count = handle - 1;
    }
    std::lock_guard<std::mutex> places(lib.connectionsMutex);
    lib.count = 0;
    return 0;
}

int OrloClient_RepairConnection(int handle)
{
    HeldConnection c = Held(handle);
    // A handle taken back while its lock was waited for is left closed.
    if (c && Connection(handle).get() != &*c)
        c.Release();
    if (c && c->State() != kStateConnected && !c->IsConnecting()) {
        c->Close();
        c->Connect();
    }
    return 1;
}

int OrloClient_State(TSocketState* out, int handle)
{
    // The state alone: read without waiting for an exchange in progress.
    const std::shared_ptr<TServerDM> c = Connection(handle);
    if (out)
        *out = c ? c->State() : kStateNotConnected;
    return handle;
}

int OrloClient_Data(TServerData* out, char* password, int handle)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    Header& request = BeginRequest(orlo_protocol::kCmdData);
    request.time = Now();
    request.a = 0;
    if (password)
        std::memcpy(request.text, password, sizeof request.text);
    Header reply;
    if (!SendRequest(*c) || !ReadReplyHeader(*c, reply))
        return -1;
    // `out` is written only once a whole answer to the login has come: the
    // caller can tell a server that answered (with or without its data)
    // from one whose reply was missing, broken or not an answer to the login,
    // whatever the answer code says.
    if (!ReplyMatches(reply, orlo_protocol::kCmdData)) {
        RejectReply(*c, reply);
        return -1;
    }
    if (reply.a > 0) {
        // At most one TServerData is kept; a longer payload is read and dropped.
        TServerData data = c->serverData;
        if (!ReadBlock(*c, &data, reply.a, sizeof(TServerData)))
            return -1;
        {
            std::lock_guard<std::mutex> guard(c->dataMutex);
            c->serverData = data;
        }
        if (out)
            *out = data;
    } else if (out) {
        out->cameraCount = 0;
    }
    return reply.b;
}

int OrloClient_WD(int* counter)
{
    if (counter)
        *counter = 0;
    int result = 0;
    // Each server's lock in turn, in handle order.
    for (const std::shared_ptr<TServerDM>& connection : Connections()) {
        HeldConnection c = Connected(connection);
        if (!c)
            continue;
        BeginRequest(orlo_protocol::kCmdWatchdog);
        Header reply;
        if (!SendRequest(*c) || !ReadReplyHeader(*c, reply)) {
            --result;
            continue;
        }
        if (!ReplyMatches(reply, orlo_protocol::kCmdWatchdog)) {
            RejectReply(*c, reply);
        } else if (reply.g > 0 && !ReadAlarmRecords(*c, reply)) {
            --result;
            continue;
        }
        if (counter)
            *counter += c->eventCounter;
        c->eventCounter = 0;
    }
    return result;
}

int OrloClient_GetAlarmInfo(int camera, TCamAlarmData* out)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.alarmsMutex);
    if (out && camera >= 0 && camera < kAlarmEntries)
        *out = lib.alarms[camera];
    return 1;
}

int OrloClient_GetDMCamStatus(int camera)
{
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.alarmsMutex);
    if (camera < 0 || camera >= kAlarmEntries)
        return 0;
    return lib.alarms[camera].detectorOn != 0 ? 1 : 0;
}

int OrloClient_OperatorAns(char* text, bool flag, int value)
{
    int result = 0;
    for (const std::shared_ptr<TServerDM>& connection : Connections()) {
        HeldConnection c = Connected(connection);
        if (!c)
            continue;
        Header& request = BeginRequest(orlo_protocol::kCmdOperatorAns);
        if (text)
            std::memcpy(request.text, text, sizeof request.text);
        request.a = flag ? 1 : 0;
        request.b = value;
        Header reply;
        if (SendRequest(*c) && ReadReplyHeader(*c, reply))
            result = 1;
    }
    return result;
}

} // namespace clientlib
