#pragma once

#include <mutex>

namespace platform {

// A lock the owning thread may take again (as a Windows critical section),
// with a try that never waits. Usable with std::lock_guard.
class CriticalSection
{
public:
    void lock() { m_mutex.lock(); }
    bool try_lock() { return m_mutex.try_lock(); }
    void unlock() { m_mutex.unlock(); }

private:
    std::recursive_mutex m_mutex;
};

} // namespace platform
