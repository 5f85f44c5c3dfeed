/*
 * Two scope guards for the link lock: TriedLock holds it if a try succeeds, ReleasedLock gives it
 * up while it lives.
 */
#include "LinkLock.h"

#include <chrono>
#include <thread>

TriedLock::TriedLock(platform::CriticalSection& lock, int tries) : m_lock(lock)
{
    for (int i = 0; i < tries; ++i) {
        if (m_lock.try_lock()) {
            m_owned = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TriedLock::~TriedLock()
{
    // Unlocks only what the constructor really took.
    if (m_owned)
        m_lock.unlock();
}

ReleasedLock::ReleasedLock(platform::CriticalSection* lock) : m_lock(lock)
{
    if (m_lock)
        m_lock->unlock();
}

ReleasedLock::~ReleasedLock()
{
    if (m_lock)
        m_lock->lock();
}
