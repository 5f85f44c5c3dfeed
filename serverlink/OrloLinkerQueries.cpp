// The server link's queries: server states, camera ranges, statuses, names
// and servers.

#include "OrloLinker.h"

#include <mutex>

namespace {

constexpr int kGuiTries = 175;

} // namespace

int OrloLinker::GetServerStates(std::vector<ServerStateInfo>& out)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    out.clear();
    for (const LinkedServer& s : m_servers) {
        ServerStateInfo info;
        info.handle = s.handle;
        info.host = s.host;
        info.password = s.password;
        info.port = s.port;
        info.state = s.state;
        const CameraSpan span = SpanOf(s.serverData);
        if (s.dataValid && s.state == 3 && span.count > 0) {
            info.firstCamera = span.first + 1;
            info.lastCamera = span.first + span.count;
            info.cameraCount = span.count;
        }
        out.push_back(info);
    }
    return link_result::kOk;
}

int OrloLinker::GetServerCameraRanges(std::vector<ServerCameraRange>& out)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    out.clear();
    for (const LinkedServer& s : m_servers) {
        if (!s.dataValid)
            continue;
        const CameraSpan span = SpanOf(s.serverData);
        out.push_back({s.handle, span.first + 1, span.first + span.count, span.count});
    }
    return link_result::kOk;
}

int OrloLinker::IsCameraAvailable(int camera, bool* available)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    bool present = false;
    const int handle = FindCameraServer(camera - 1, &present);
    if (available)
        *available = handle > 0 && present;
    return link_result::kOk;
}

void OrloLinker::FillStatus(const LinkedServer& s, int i, CameraStatusInfo& out) const
{
    const CameraSpan span = SpanOf(s.serverData);
    out = CameraStatusInfo();
    out.camera = span.first + i + 1;
    out.handle = s.handle;
    out.present = s.serverData.present[i] != 0 ? 1 : 0;
    if (i < kStatusRecords) {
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

int OrloLinker::GetCameraStatus(int camera, CameraStatusInfo* out)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    const LinkedServer* s = ServerOf(camera - 1);
    if (!s || !out)
        return link_result::kFailed;
    FillStatus(*s, camera - 1 - SpanOf(s->serverData).first, *out);
    return link_result::kOk;
}

int OrloLinker::GetCameraStatuses(std::vector<CameraStatusInfo>& out)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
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
    return link_result::kOk;
}

int OrloLinker::GetCameraName(int camera, std::string& name)
{
    name.clear();
    const int index = camera - 1;
    if (index < 0 || index >= kCameraIndices)
        return link_result::kBadArgument;
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    for (const LinkedServer& s : m_servers) {
        if (!s.dataValid)
            continue;
        const CameraSpan span = SpanOf(s.serverData);
        if (!span.Contains(index))
            continue;
        const std::size_t i = static_cast<std::size_t>(index - span.first);
        if (i < s.cameraNames.size()) {
            name = s.cameraNames[i];
            return link_result::kOk;
        }
    }
    return link_result::kFailed;
}

int OrloLinker::GetCameraNames(std::vector<CameraNameInfo>& out)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    out.clear();
    for (const LinkedServer& s : m_servers) {
        const CameraSpan span = SpanOf(s.serverData);
        if (!s.dataValid || span.count != static_cast<int>(s.cameraNames.size()))
            continue;
        for (int i = 0; i < span.count; ++i)
            out.push_back({span.first + i + 1, s.cameraNames[static_cast<std::size_t>(i)]});
    }
    return link_result::kOk;
}

int OrloLinker::GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    const LinkedServer* s = ServerOf(camera - 1);
    if (!s)
        return link_result::kFailed;
    host = s->host;
    password = s->password;
    if (port)
        *port = s->port;
    if (bandwidth)
        *bandwidth = s->bandwidth;
    return link_result::kOk;
}

int OrloLinker::GetCameraServerHandle(int camera, int* handle)
{
    if (!TryLock(kGuiTries))
        return link_result::kFailed;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    const int found = FindCameraServer(camera - 1, nullptr);
    if (found <= 0)
        return link_result::kFailed;
    if (handle)
        *handle = found;
    return link_result::kOk;
}
