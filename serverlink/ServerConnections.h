#pragma once

#include <atomic>
#include <cstddef>

class FramePath;
class IOrloModule;
class ServerTable;
struct LinkedServer;

namespace platform {
class CriticalSection;
class ManualResetEvent;
} // namespace platform

// Opens, logs in to, watches and repairs the connections of the link's
// servers, and keeps their camera statuses fresh. Every call except
// Stop is made with the link lock held; the calls wait on the network.
// Given the link lock, the status round (RefreshStatuses, PollStates) lets
// go of it while it waits on a server, so that a server that does not
// answer holds up nothing but its own upkeep.
class ServerConnections
{
public:
    // A server is repaired after this many bad polls in a row, then after
    // twice as many.
    static constexpr int kBadPollsBeforeRepair = 15;

    ServerConnections(ServerTable& servers, FramePath& frames, IOrloModule& module, platform::ManualResetEvent& stop,
                      platform::CriticalSection* linkLock = nullptr);

    // Opens every server not opened yet and gives them together 15 polls,
    // 10 ms apart, to come up; the ones that do are logged in at once, the
    // others by the link thread later. Sets the connected flag.
    void ConnectServers();
    // Closes every connection; the servers stay listed.
    void DisconnectServers();
    // Closes every connection and empties the list.
    void RemoveAllServers();

    // Background work is done only while the servers are meant to be
    // connected.
    bool Connected() const;
    void SetConnected(bool connected) { m_connected.store(connected ? 1 : 0); }

    // One status round: the alarm table refresh (watchdog), the cameras'
    // statuses and alarms, then the connection states with repairs.
    void Watchdog();
    void RefreshStatuses();
    void PollStates(int* failures);

    // Ends every exchange in progress at once (sockets shut down), so that a
    // thread waiting on a slow server returns, and opens no server from then
    // on; called without the lock.
    void Stop();

private:
    void OnServerConnected(LinkedServer& server);
    // The login's exchanges and what they tell, kept in the entry.
    void LogIn(LinkedServer& server);
    // OnServerConnected for the entry at that position in a status round:
    // with the link lock given, the exchanges run without it, on a copy of
    // the entry put back afterwards. false when the list changed meanwhile
    // (the round then ends).
    bool ConnectedInRound(std::size_t position);
    void CloseAll();

    ServerTable& m_servers;
    FramePath& m_frames;
    IOrloModule& m_module;
    platform::ManualResetEvent& m_stop;
    platform::CriticalSection* const m_linkLock;
    std::atomic<int> m_connected{0};
    std::atomic<bool> m_stopped{false};
};
