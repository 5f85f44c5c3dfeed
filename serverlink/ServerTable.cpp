/*
 * Keeps the link's servers in a list and answers camera questions from what each one told at
 * login. Camera lookups go through SpanOf, which turns a server's own figures into a range that
 * fits the link's tables, and skip entries whose dataValid is false. Positions inside a span index
 * the entry's present flags, status records and names. Nothing here locks or waits, so callers
 * hold the link lock, and the epoch tells them when handles and positions they kept are stale.
 */
#include "ServerTable.h"

#include "platform/AsciiCase.h"
#include "serverlink/WireText.h"

#include <algorithm>
#include <cstdint>

namespace {

// The sizes are compared first, so hosts of different length cost no lowered copies.
bool SameHost(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && platform::LowerAscii(a) == platform::LowerAscii(b);
}

} // namespace

// Trusts none of the server's figures: the count is the smallest of what it claims, the per-server
// limit, the room left in the tables and the length of its first-to-last range. With firstCamera
// 2040, lastCamera 2055 and cameraCount 16, the 2048 indices leave room for 8, so the count is at
// most 8.
CameraSpan ServerTable::SpanOf(const TServerData& data)
{
    constexpr int kIndices = orlo_limits::kCameraIndices;
    CameraSpan span;
    if (data.cameraCount <= 0 || data.firstCamera < 0 || data.firstCamera >= kIndices ||
        data.lastCamera < data.firstCamera)
        return span;
    // 64 bits, because lastCamera - firstCamera + 1 could overflow an int when lastCamera is very
    // large.
    std::int64_t count = data.cameraCount;
    count = std::min<std::int64_t>(count, orlo_limits::kCamerasPerServer);
    count = std::min<std::int64_t>(count, kIndices - data.firstCamera);
    count = std::min<std::int64_t>(count, std::int64_t(data.lastCamera) - data.firstCamera + 1);
    span.first = data.firstCamera;
    span.count = static_cast<int>(count);
    return span;
}

int ServerTable::Add(const std::string& host, int bandwidth, int port, int options, const std::string& password,
                     int* serverCount, bool allowDuplicate)
{
    if (!allowDuplicate)
        for (const LinkedServer& s : m_servers)
            if (s.port == port && SameHost(s.host, host))
                return link_result::kAlreadyListed;
    if (static_cast<int>(m_servers.size()) >= kMaxServers)
        return link_result::kFailed;
    // The entry starts with handle 0 and dataValid false, so camera lookups pass over it until a
    // login fills it.
    LinkedServer server;
    server.host = host;
    server.password = password;
    server.bandwidth = bandwidth <= 0 ? orlo_limits::kDefaultBandwidth : bandwidth;
    server.port = port <= 0 ? orlo_limits::kDefaultPort : port;
    server.options = options;
    m_servers.push_back(std::move(server));
    if (serverCount)
        *serverCount = static_cast<int>(m_servers.size());
    return link_result::kOk;
}

// A new epoch lets a caller that let go of the lock notice that its position in the list is gone.
void ServerTable::Clear()
{
    m_servers.clear();
    ++m_epoch;
}

// loginRefused is left alone, so a refused password stays known through a reconnection. The host,
// password and port stay too, ready for opening again.
void ServerTable::ForgetConnections()
{
    ++m_epoch;
    for (LinkedServer& s : m_servers) {
        s.handle = 0;
        s.dataValid = false;
        s.loginUnanswered = false;
        s.state = kStateNotConnected;
    }
}

// The pointer leads into the vector: adding a server or clearing the list makes it invalid.
LinkedServer* ServerTable::Find(const std::string& host, int port)
{
    for (LinkedServer& s : m_servers)
        if (s.port == port && SameHost(s.host, host))
            return &s;
    return nullptr;
}

bool ServerTable::SetPassword(const std::string& host, int port, const std::string& password)
{
    LinkedServer* s = Find(host, port);
    if (!s)
        return false;
    // An unchanged password must not clear dataValid below, which would bring on another login
    // with the password already refused.
    if (s->password == password)
        return true;
    s->password = password;
    // The wire form is renewed here just for a server that is open.
    if (s->handle > 0)
        s->login = NormalizePassword(password);
    // Clearing dataValid is what asks for a new login; until that succeeds, the camera lookups
    // skip this server.
    if (s->loginRefused)
        s->dataValid = false;
    return true;
}

int ServerTable::FindCameraServer(int index, bool* present) const
{
    if (present)
        *present = false;
    const LinkedServer* s = ServerOf(index);
    if (!s)
        return 0;
    // The present flags count from the server's own first camera, so a global index of 20 in a
    // span starting at 16 reads flag 4.
    if (present)
        *present = s->serverData.present[index - SpanOf(s->serverData).first] != 0;
    return s->handle;
}

const LinkedServer* ServerTable::ServerOf(int index) const
{
    if (index < 0 || index >= orlo_limits::kCameraIndices)
        return nullptr;
    // When the spans of two servers overlap, the one listed first wins.
    for (const LinkedServer& s : m_servers)
        if (s.dataValid && SpanOf(s.serverData).Contains(index))
            return &s;
    return nullptr;
}

void ServerTable::States(std::vector<ServerStateInfo>& out) const
{
    out.clear();
    for (const LinkedServer& s : m_servers) {
        ServerStateInfo info;
        info.handle = s.handle;
        info.host = s.host;
        info.password = s.password;
        info.port = s.port;
        info.state = s.state;
        info.loginRefused = s.loginRefused;
        info.loginUnanswered = s.loginUnanswered;
        // The stalled flag can outlive the state it describes, so it is reported only while the
        // server is still unreachable.
        info.stalled = s.stalled && s.state == kStateUnreachable;
        const CameraSpan span = SpanOf(s.serverData);
        // Without a live connection and a usable span the camera fields keep their defaults. A
        // span with first 16 and count 16 is reported as cameras 17 to 32.
        if (s.dataValid && s.state == kStateConnected && span.count > 0) {
            info.firstCamera = span.first + 1;
            info.lastCamera = span.first + span.count;
            info.cameraCount = span.count;
        }
        out.push_back(info);
    }
}

void ServerTable::CameraRanges(std::vector<ServerCameraRange>& out) const
{
    out.clear();
    for (const LinkedServer& s : m_servers) {
        if (!s.dataValid)
            continue;
        const CameraSpan span = SpanOf(s.serverData);
        // Unlike States, this does not look at the connection state. Valid data with an empty span
        // still gives an entry, with first 1, last 0 and count 0.
        out.push_back({s.handle, span.first + 1, span.first + span.count, span.count});
    }
}

bool ServerTable::IsCameraAvailable(int camera) const
{
    bool present = false;
    // Camera numbers below 1 or past the tables find no server, which gives handle 0 and so false.
    return FindCameraServer(camera - 1, &present) > 0 && present;
}

// The position i counts from the server's first camera and must lie inside its span, since it is
// not checked here.
void ServerTable::FillStatus(const LinkedServer& s, int i, CameraStatusInfo& out)
{
    const CameraSpan span = SpanOf(s.serverData);
    out = CameraStatusInfo();
    out.camera = span.first + i + 1;
    out.handle = s.handle;
    out.present = s.serverData.present[i] != 0 ? 1 : 0;
    // Statuses and alarms exist for the first kStatusRecords cameras of a server; those beyond
    // keep default values and count as working, as no record says otherwise.
    if (i < LinkedServer::kStatusRecords) {
        out.status = s.statuses[i];
        const TCamAlarmData& a = s.alarms[i];
        out.detectorOn = a.detectorOn;
        out.alarmWord2 = a.word2;
        out.alarmWord4 = a.word4;
        out.alarmInt16 = a.int16;
        out.alarmReal8 = a.real8;
        out.alarmReal24 = a.real24;
        out.marked = a.word32 != 0 ? 1 : 0;
        out.working = a.word34 == 0 ? 1 : 0;
    } else {
        out.working = 1;
    }
}

bool ServerTable::CameraStatus(int camera, CameraStatusInfo& out) const
{
    const LinkedServer* s = ServerOf(camera - 1);
    if (!s)
        return false;
    FillStatus(*s, camera - 1 - SpanOf(s->serverData).first, out);
    return true;
}

// Goes server by server, so a camera in two overlapping spans appears twice, while CameraStatus
// gives the first server's answer alone.
void ServerTable::CameraStatuses(std::vector<CameraStatusInfo>& out) const
{
    out.clear();
    for (const LinkedServer& s : m_servers) {
        if (!s.dataValid)
            continue;
        const CameraSpan span = SpanOf(s.serverData);
        for (int i = 0; i < span.count; ++i) {
            CameraStatusInfo info;
            FillStatus(s, i, info);
            out.push_back(info);
        }
    }
}

int ServerTable::CameraName(int camera, std::string& name) const
{
    name.clear();
    const int index = camera - 1;
    if (index < 0 || index >= orlo_limits::kCameraIndices)
        return link_result::kBadArgument;
    for (const LinkedServer& s : m_servers) {
        if (!s.dataValid)
            continue;
        const CameraSpan span = SpanOf(s.serverData);
        if (!span.Contains(index))
            continue;
        const std::size_t i = static_cast<std::size_t>(index - span.first);
        // A server whose name list is too short for this camera does not end the search; a later
        // server with an overlapping span may still know the name.
        if (i < s.cameraNames.size()) {
            name = s.cameraNames[i];
            return link_result::kOk;
        }
    }
    return link_result::kFailed;
}

void ServerTable::CameraNames(std::vector<CameraNameInfo>& out) const
{
    out.clear();
    for (const LinkedServer& s : m_servers) {
        const CameraSpan span = SpanOf(s.serverData);
        // Names are matched to cameras by position, so a list whose length differs from the span
        // is left out whole.
        if (!s.dataValid || span.count != static_cast<int>(s.cameraNames.size()))
            continue;
        for (int i = 0; i < span.count; ++i)
            out.push_back({span.first + i + 1, s.cameraNames[static_cast<std::size_t>(i)]});
    }
}
