#pragma once

#include "platform/ManualResetEvent.h"
#include "serverlink/ServerTable.h"

#include <thread>

class FramePath;
class ServerConnections;

namespace platform {
class CriticalSection;
} // namespace platform

// The link's own thread: every 500 ms it drops idle live decoders, and every
// second tick it refreshes the alarm table and the statuses and polls the
// connections, repairing a server after repeated bad polls. It works only
// while the servers are meant to be connected, and ends when the stop event
// is set.
class LinkThread
{
public:
    static constexpr int kTickMs = 500;

    LinkThread(ServerConnections& connections, FramePath& frames, platform::CriticalSection& lock,
               platform::ManualResetEvent& stop, int endWaitMs);
    // Sets the stop event and waits up to endWaitMs for the thread to end;
    // a thread still waiting on a server then has every exchange in progress
    // ended (which also keeps the connections from opening again). Joins the
    // thread in any case.
    ~LinkThread();
    LinkThread(const LinkThread&) = delete;
    LinkThread& operator=(const LinkThread&) = delete;

private:
    void Run();
    void StatusRound();

    ServerConnections& m_connections;
    FramePath& m_frames;
    platform::CriticalSection& m_lock;
    platform::ManualResetEvent& m_stop;
    const int m_endWaitMs;
    platform::ManualResetEvent m_ended; // set by the thread as it returns
    int m_failures[ServerTable::kMaxServers] = {};
    unsigned m_ticks = 0;
    std::thread m_thread;
};
