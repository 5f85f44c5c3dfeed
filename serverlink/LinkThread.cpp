#include "LinkThread.h"

#include "platform/CriticalSection.h"
#include "serverlink/FramePath.h"
#include "serverlink/ServerConnections.h"
#include "utils/OleTime.h"

#include <mutex>

LinkThread::LinkThread(ServerConnections& connections, FramePath& frames, platform::CriticalSection& lock,
                       platform::ManualResetEvent& stop, int endWaitMs)
    : m_connections(connections), m_frames(frames), m_lock(lock), m_stop(stop), m_endWaitMs(endWaitMs),
      m_thread([this] { Run(); })
{
}

LinkThread::~LinkThread()
{
    m_stop.Set();
    // A status round may be waiting on a server that stopped answering;
    // after the wait its exchanges are ended, so that the thread returns
    // soon. It is joined either way: it uses the link's parts until it ends.
    if (!m_ended.Wait(m_endWaitMs))
        m_connections.Stop();
    if (m_thread.joinable())
        m_thread.join();
}

void LinkThread::Run()
{
    while (!m_stop.Wait(kTickMs)) {
        if (!m_connections.Connected())
            continue;
        m_frames.DropIdleLiveDecoders(utils::OleNow());
        if (++m_ticks % 2 == 0)
            continue;
        StatusRound();
    }
    m_ended.Set();
}

void LinkThread::StatusRound()
{
    // The library serialises the watchdog itself; the link lock is taken
    // twice, so that queries from the GUI get their turn in between, and
    // both steps let go of it while they wait on a server.
    m_connections.Watchdog();
    {
        std::lock_guard<platform::CriticalSection> lock(m_lock);
        m_connections.RefreshStatuses();
    }
    if (m_stop.IsSet())
        return;
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_connections.PollStates(m_failures);
}
