#include "OrloLinker.h"

#include "serverlink/FrameState.h"
#include "serverlink/OrloDllFrameSync.h"
#include "serverlink/OrloModule.h"
#include "serverlink/WireText.h"

#include "utils/OleTime.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

bool IsDottedIPv4(const std::string& host)
{
    in_addr address;
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool SameHost(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

OrloLinker::OrloLinker(int moduleKind, const std::string& libraryDirectory)
    : m_frames(std::make_unique<FrameState>()), m_worker(std::make_unique<OrloDllFrameSync>())
{
    if (moduleKind == 2)
        m_module = std::make_unique<OrloDllCustomLibModule>();
    else
        m_module = std::make_unique<OrloDllModule>(libraryDirectory);
    m_module->Load();
    m_libraryLoaded = m_module->IsLoaded();
    if (m_libraryLoaded)
        m_worker->SetSource(m_module.get(), this);
    m_thread = std::thread([this] { LinkThread(); });
}

OrloLinker::~OrloLinker()
{
    m_worker.reset();
    m_stop.Set();
    if (m_thread.joinable())
        m_thread.join();
    m_connected.store(0);
    {
        std::lock_guard<platform::CriticalSection> lock(m_lock);
        if (m_libraryLoaded && !m_servers.empty())
            m_module->CloseAll();
        m_servers.clear();
    }
    m_module.reset();
}

bool OrloLinker::TryLock(int tries)
{
    for (int i = 0; i < tries; ++i) {
        if (m_lock.try_lock())
            return true;
        Sleep(1);
    }
    return false;
}

OrloLinker::CameraSpan OrloLinker::SpanOf(const TServerData& data)
{
    CameraSpan span;
    if (data.cameraCount <= 0 || data.firstCamera < 0 || data.firstCamera >= kCameraIndices ||
        data.lastCamera < data.firstCamera)
        return span;
    std::int64_t count = data.cameraCount;
    count = std::min<std::int64_t>(count, kPresenceBytes);
    count = std::min<std::int64_t>(count, kCameraIndices - data.firstCamera);
    count = std::min<std::int64_t>(count, std::int64_t(data.lastCamera) - data.firstCamera + 1);
    span.first = data.firstCamera;
    span.count = static_cast<int>(count);
    return span;
}

bool OrloLinker::IsLibraryLoaded()
{
    return m_libraryLoaded;
}

int OrloLinker::AddServer(const std::string& host, int bandwidth, int port, int options, const std::string& password,
                          int* serverCount, bool allowDuplicate)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    if (!allowDuplicate)
        for (const LinkedServer& s : m_servers)
            if (s.port == port && SameHost(s.host, host))
                return link_result::kAlreadyListed;
    if (static_cast<int>(m_servers.size()) >= kMaxServers)
        return link_result::kFailed;
    LinkedServer server;
    server.host = host;
    server.password = password;
    server.bandwidth = bandwidth <= 0 ? 524288 : bandwidth;
    server.port = port <= 0 ? 5001 : port;
    server.options = options;
    m_servers.push_back(std::move(server));
    if (serverCount)
        *serverCount = static_cast<int>(m_servers.size());
    return link_result::kOk;
}

int OrloLinker::RemoveAllServers()
{
    m_connected.store(0);
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    if (m_libraryLoaded && !m_servers.empty())
        m_module->CloseAll();
    m_servers.clear();
    return link_result::kOk;
}

int OrloLinker::DisconnectServers()
{
    m_connected.store(0);
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    if (m_libraryLoaded && !m_servers.empty())
        m_module->CloseAll();
    for (LinkedServer& s : m_servers) {
        s.handle = 0;
        s.dataValid = false;
        s.state = 0;
    }
    std::memset(m_avcFlags, 0, sizeof m_avcFlags);
    return link_result::kOk;
}

int OrloLinker::ConnectServers()
{
    {
        std::lock_guard<platform::CriticalSection> lock(m_lock);
        for (LinkedServer& s : m_servers)
            if (s.handle < 1 && s.state == 0)
                s.state = 1;
        if (m_libraryLoaded) {
            for (LinkedServer& s : m_servers) {
                if (s.handle >= 1)
                    continue;
                std::string host = s.host;
                std::string empty;
                const int handle =
                    IsDottedIPv4(host)
                        ? m_module->OpenServer(empty.data(), host.data(), s.port, s.bandwidth, s.options)
                        : m_module->OpenServer(host.data(), empty.data(), s.port, s.bandwidth, s.options);
                if (handle > 0) {
                    s.login = NormalizePassword(s.password);
                    s.handle = handle;
                }
            }
            // One budget of 15 polls, 10 ms apart, shared by all servers.
            int polls = 0;
            for (LinkedServer& s : m_servers) {
                if (s.handle <= 0)
                    continue;
                for (;;) {
                    Sleep(10);
                    TSocketState state = 1;
                    m_module->State(&state, s.handle);
                    if (state != 3)
                        s.state = state;
                    if (state == 0 || state == 1) {
                        if (++polls < 15)
                            continue;
                        break;
                    }
                    if (state == 3) {
                        OnServerConnected(s);
                        s.state = 3;
                    }
                    ++polls;
                    break;
                }
            }
        }
    }
    m_connected.store(1);
    return link_result::kOk;
}

void OrloLinker::OnServerConnected(LinkedServer& s)
{
    if (!m_libraryLoaded)
        return;
    TServerData data{};
    std::string login = s.login;
    login.resize(8, ' ');
    m_module->Data(&data, login.data(), s.handle);
    s.serverData = data;
    s.dataValid = true;

    const CameraSpan span = SpanOf(s.serverData);
    s.cameraNames.clear();
    for (int i = 0; i < span.count; ++i) {
        char buffer[128] = {};
        int length = sizeof buffer;
        const int result = m_module->ReadCamName(s.handle, span.first + i, buffer, &length);
        if (result < 1 || length < 1) {
            s.cameraNames.emplace_back(" ");
            continue;
        }
        length = std::min<int>(length, sizeof buffer);
        const std::size_t end = std::find(buffer, buffer + length, '\0') - buffer;
        s.cameraNames.push_back(WireToLocal(std::string(buffer, end)));
    }
    for (int i = 0; i < span.count; ++i)
        m_avcFlags[span.first + i] = 0;
}

int OrloLinker::FindCameraServer(int index, bool* present)
{
    if (present)
        *present = false;
    if (index < 0 || index >= kCameraIndices)
        return 0;
    for (const LinkedServer& s : m_servers) {
        if (!s.dataValid)
            continue;
        const CameraSpan span = SpanOf(s.serverData);
        if (!span.Contains(index))
            continue;
        if (present)
            *present = s.serverData.present[index - span.first] != 0;
        return s.handle;
    }
    return 0;
}

const OrloLinker::LinkedServer* OrloLinker::ServerOf(int index) const
{
    if (index < 0 || index >= kCameraIndices)
        return nullptr;
    for (const LinkedServer& s : m_servers)
        if (s.dataValid && SpanOf(s.serverData).Contains(index))
            return &s;
    return nullptr;
}

void OrloLinker::RefreshStatuses()
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    if (!m_libraryLoaded)
        return;
    for (LinkedServer& s : m_servers) {
        if (!s.dataValid)
            continue;
        // Room for every camera a server can have; the first 128 are kept.
        TCamStatusData statuses[kPresenceBytes] = {};
        if (m_module->GetCamsStatus(s.handle, statuses) > 0)
            std::memcpy(s.statuses, statuses, sizeof s.statuses);
        int n = s.serverData.cameraCount;
        const int f = s.serverData.firstCamera;
        if (n < 0 || f < 0 || n > kStatusRecords || f >= kStatusRecords)
            n = 0;
        for (int i = 0; i < n; ++i) {
            TCamAlarmData alarm{};
            if (m_module->GetAlarmInfo(f + i, &alarm) > 0)
                s.alarms[i] = alarm;
            if (m_stop.IsSet())
                return;
        }
    }
}

void OrloLinker::PollStates(int* failures)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    for (std::size_t i = 0; i < m_servers.size(); ++i) {
        LinkedServer& s = m_servers[i];
        if (s.handle == 0)
            continue;
        TSocketState state = 0;
        m_module->State(&state, s.handle);
        s.state = state;
        if (state == 3) {
            failures[i] = 0;
            if (!s.dataValid)
                OnServerConnected(s);
        } else {
            s.dataValid = false;
            if (state != 0) {
                const int before = failures[i]++;
                if (before >= 14) {
                    m_module->RepairConnection(s.handle);
                    failures[i] = -15;
                }
            }
        }
        if (m_stop.IsSet())
            break;
    }
}

void OrloLinker::LinkThread()
{
    int failures[kMaxServers] = {};
    unsigned ticks = 0;
    while (!m_stop.Wait(500)) {
        if (!m_module || !m_libraryLoaded || !m_connected.load())
            continue;
        // Live AVC decoders are dropped once nobody asks for live frames.
        if (utils::OleNow() - m_frames->lastLiveRequest.load() > 0.5 * utils::kOleMillisecond * 1000)
            m_frames->storage.ClearStreams();
        ++ticks;
        if (ticks % 2 == 0)
            continue;
        int counter = 0;
        m_module->WD(&counter);
        RefreshStatuses();
        if (m_stop.IsSet())
            break;
        PollStates(failures);
    }
}
