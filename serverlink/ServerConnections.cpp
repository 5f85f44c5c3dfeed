/*
 * Opens connections to the servers in the table, logs in on them and keeps their states, statuses
 * and alarms up to date. ConnectServers opens them and waits a short while; PollStates then
 * follows what was opened, logs in where that is due and repairs what stays down; RefreshStatuses
 * reads camera data for servers whose login has been done. The rounds let the link lock go around
 * logins and status reads, after which the table's epoch tells whether their positions still hold.
 * Stop ends exchanges in progress.
 */
#include "ServerConnections.h"

#include "platform/ManualResetEvent.h"
#include "serverlink/FramePath.h"
#include "serverlink/LinkLock.h"
#include "serverlink/LoginOutcome.h"
#include "serverlink/OrloModule.h"
#include "serverlink/ServerTable.h"
#include "serverlink/WireText.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

bool IsDottedIPv4(const std::string& host)
{
    in_addr address;
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// The polls are shared, so the servers together get about 15 x 10 ms = 150 ms; once these are used
// up, a later server still gets one poll.
constexpr int kConnectPolls = 15;
constexpr int kConnectPollMs = 10;
constexpr int kNameBufferSize = 128;

// Keeps the state a poll read, and whether an "unreachable" state came from
// a connection that was up (an exchange timed out) rather than from a
// connect attempt.
void NoteState(LinkedServer& s, int state)
{
    // Needs the state from before this poll, so s.state is set last. Connected then unreachable
    // sets stalled, further unreachable polls keep it, and connecting then unreachable leaves it
    // false.
    if (state == kStateUnreachable)
        s.stalled = s.state == kStateConnected || (s.state == kStateUnreachable && s.stalled);
    else
        s.stalled = false;
    s.state = state;
}

} // namespace

ServerConnections::ServerConnections(ServerTable& servers, FramePath& frames, IOrloModule& module,
                                     platform::ManualResetEvent& stop, platform::CriticalSection* linkLock)
    : m_servers(servers), m_frames(frames), m_module(module), m_stop(stop), m_linkLock(linkLock)
{
}

bool ServerConnections::Connected() const
{
    return m_connected.load() != 0 && !m_stopped.load() && m_module.IsLoaded();
}

void ServerConnections::ConnectServers()
{
    if (m_stopped.load())
        return;
    for (LinkedServer& s : m_servers.Servers())
        if (s.handle < 1 && s.state == kStateNotConnected)
            s.state = kStateConnecting;
    if (m_module.IsLoaded()) {
        for (LinkedServer& s : m_servers.Servers()) {
            if (s.handle >= 1)
                continue;
            // OpenServer takes writable char pointers, so it is handed local copies. A dotted
            // address goes in the address argument and a host name in the name argument, with an
            // empty string in the other.
            std::string host = s.host;
            std::string empty;
            const int handle = IsDottedIPv4(host)
                                   ? m_module.OpenServer(empty.data(), host.data(), s.port, s.bandwidth, s.options)
                                   : m_module.OpenServer(host.data(), empty.data(), s.port, s.bandwidth, s.options);
            if (handle > 0) {
                s.login = NormalizePassword(s.password);
                s.handle = handle;
            }
        }
        // One budget of polls, 10 ms apart, shared by all servers.
        int polls = 0;
        for (LinkedServer& s : m_servers.Servers()) {
            if (s.handle <= 0)
                continue;
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kConnectPollMs));
                TSocketState state = kStateConnecting;
                m_module.State(&state, s.handle);
                if (state != kStateConnected)
                    NoteState(s, state);
                if (state == kStateNotConnected || state == kStateConnecting) {
                    if (++polls < kConnectPolls)
                        continue;
                    break;
                }
                if (state == kStateConnected) {
                    OnServerConnected(s);
                    NoteState(s, kStateConnected);
                }
                ++polls;
                break;
            }
        }
    }
    // Done whatever the servers answered, and also without a loaded library: it marks the link as
    // on, and PollStates takes care of opened servers that come up later.
    SetConnected(true);
}

void ServerConnections::CloseAll()
{
    if (m_module.IsLoaded() && !m_servers.Empty())
        m_module.CloseAll();
}

void ServerConnections::DisconnectServers()
{
    CloseAll();
    m_servers.ForgetConnections();
    m_frames.ClearAllAvcFlags();
}

void ServerConnections::RemoveAllServers()
{
    CloseAll();
    m_servers.Clear();
}

void ServerConnections::OnServerConnected(LinkedServer& s)
{
    if (!m_module.IsLoaded())
        return;
    LogIn(s);
    const CameraSpan span = ServerTable::SpanOf(s.serverData);
    m_frames.ClearAvcFlags(span.first, span.count);
}

// Given a link lock, logs in with it let go, working on a copy of the entry. False means that the
// server list changed meanwhile, and the caller has to end its round, since its positions may now
// name other servers.
bool ServerConnections::ConnectedInRound(std::size_t position)
{
    std::vector<LinkedServer>& servers = m_servers.Servers();
    if (!m_linkLock) {
        OnServerConnected(servers[position]);
        return true;
    }
    if (!m_module.IsLoaded())
        return true;
    const unsigned epoch = m_servers.Epoch();
    LinkedServer copy = servers[position];
    {
        ReleasedLock released(m_linkLock);
        LogIn(copy);
    }
    if (m_servers.Epoch() != epoch)
        return false;
    // Looked up again by position, as the vector may have grown and moved its entries while the
    // lock was free.
    LinkedServer& s = servers[position];
    // A password given meanwhile is logged in with by the next round.
    if (s.handle != copy.handle || s.password != copy.password)
        return true;
    s = std::move(copy);
    const CameraSpan span = ServerTable::SpanOf(s.serverData);
    m_frames.ClearAvcFlags(span.first, span.count);
    return true;
}

void ServerConnections::LogIn(LinkedServer& s)
{
    TServerData data;
    MarkLoginData(data);
    std::string login = s.login;
    // The login is handed over as 8 characters: "abc" gets five spaces, and a longer one is cut.
    login.resize(8, ' ');
    s.loginResult = m_module.Data(&data, login.data(), s.handle);
    s.loginOutcome = ClassifyLogin(s.loginResult, data);
    s.serverData = LoginBroughtData(data) ? data : TServerData{};
    // Set even when the login was refused or unanswered, so that PollStates goes to its paced
    // retry instead of logging in at each poll.
    s.dataValid = true;
    s.loginUnanswered = s.loginOutcome == LoginOutcome::NoAnswer;
    switch (s.loginOutcome) {
    case LoginOutcome::Refused: s.loginRefused = true; break;
    case LoginOutcome::Accepted:
    case LoginOutcome::NoCameras: s.loginRefused = false; break;
    case LoginOutcome::NoAnswer: break; // says nothing of the password
    }

    const CameraSpan span = ServerTable::SpanOf(s.serverData);
    s.cameraNames.clear();
    for (int i = 0; i < span.count; ++i) {
        char buffer[kNameBufferSize] = {};
        int length = sizeof buffer;
        const int result = m_module.ReadCamName(s.handle, span.first + i, buffer, &length);
        if (result < 1 || length < 1) {
            // A blank keeps the list in step with the cameras: entry i belongs to camera
            // span.first + i.
            s.cameraNames.emplace_back(" ");
            continue;
        }
        // The length comes back from the library, so it is held to the 128 bytes of the buffer;
        // the name then ends at the first zero byte, if there is one.
        length = std::min<int>(length, sizeof buffer);
        const std::size_t end = std::find(buffer, buffer + length, '\0') - buffer;
        s.cameraNames.push_back(WireToLocal(std::string(buffer, end)));
    }
}

void ServerConnections::Watchdog()
{
    int counter = 0;
    m_module.WD(&counter);
}

void ServerConnections::RefreshStatuses()
{
    if (!m_module.IsLoaded())
        return;
    std::vector<LinkedServer>& servers = m_servers.Servers();
    const unsigned epoch = m_servers.Epoch();
    // By position: the list may grow while the lock is let go.
    for (std::size_t position = 0; position < servers.size(); ++position) {
        if (!servers[position].dataValid)
            continue;
        const int handle = servers[position].handle;
        // Room for every camera a server can have; the first 128 are kept.
        TCamStatusData statuses[orlo_limits::kCamerasPerServer] = {};
        int result = 0;
        {
            ReleasedLock released(m_linkLock);
            result = m_module.GetCamsStatus(handle, statuses);
        }
        if (m_servers.Epoch() != epoch)
            return;
        LinkedServer& s = servers[position];
        if (s.handle != handle || !s.dataValid)
            continue;
        if (result > 0)
            std::copy(statuses, statuses + LinkedServer::kStatusRecords, s.statuses);
        int n = s.serverData.cameraCount;
        const int f = s.serverData.firstCamera;
        if (n < 0 || f < 0 || n > LinkedServer::kStatusRecords || f >= LinkedServer::kStatusRecords)
            n = 0;
        for (int i = 0; i < n; ++i) {
            TCamAlarmData alarm{};
            // Alarms are asked for by camera number and stored by offset: with firstCamera 16, i =
            // 2 reads camera 18 into alarms[2].
            if (m_module.GetAlarmInfo(f + i, &alarm) > 0)
                s.alarms[i] = alarm;
            if (m_stop.IsSet())
                return;
        }
    }
}

// failures needs a slot for every position the loop can reach, including servers added while a
// login lets the lock go.
void ServerConnections::PollStates(int* failures)
{
    std::vector<LinkedServer>& servers = m_servers.Servers();
    for (std::size_t i = 0; i < servers.size(); ++i) {
        LinkedServer& s = servers[i];
        if (s.handle == 0)
            continue;
        TSocketState state = kStateNotConnected;
        m_module.State(&state, s.handle);
        NoteState(s, state);
        if (state == kStateConnected && !s.dataValid) {
            failures[i] = 0;
            if (!ConnectedInRound(i))
                return;
        } else if (state == kStateConnected && (s.loginRefused || s.loginUnanswered)) {
            // A refused password is tried again at the pace of repairs, so
            // that a password changed on the server is taken up; so is a
            // login that got no usable answer.
            const int before = failures[i]++;
            // If kBadPollsBeforeRepair were 3, the counts 0, 1, 2 would make the third poll log in
            // again; the restart at -3 then puts the next try six polls later. The repair below is
            // paced the same way.
            if (before >= kBadPollsBeforeRepair - 1) {
                failures[i] = -kBadPollsBeforeRepair;
                if (!ConnectedInRound(i))
                    return;
            }
        } else if (state == kStateConnected) {
            failures[i] = 0;
        } else {
            // Makes the next connected poll log in again.
            s.dataValid = false;
            // An opened connection that reads "not connected" was closed
            // under the link (or its connect attempt was given up): it
            // counts as a bad poll like any failure, so the repair reaches it.
            const int before = failures[i]++;
            if (before >= kBadPollsBeforeRepair - 1) {
                m_module.RepairConnection(s.handle);
                s.loginUnanswered = false; // a new connection
                failures[i] = -kBadPollsBeforeRepair;
            }
        }
        if (m_stop.IsSet())
            break;
    }
}

void ServerConnections::Stop()
{
    // Set before the exchanges are ended, so that Connected is already false and ConnectServers
    // refuses to start when the interrupted thread goes on. No link lock is taken, as its holder
    // may be the one waiting in the library.
    m_stopped.store(true);
    m_connected.store(0);
    if (m_module.IsLoaded())
        m_module.InterruptExchanges();
}
