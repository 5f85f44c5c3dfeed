#pragma once

#include "platform/CriticalSection.h"

namespace link_lock {

// How often an operation tries the link lock, 1 ms apart, before it gives
// up: operations called from the GUI give up after about 175 ms, the frame
// reads after 20 ms, the frame-cache resets after 50 ms.
constexpr int kGuiTries = 175;
constexpr int kFrameTries = 20;
constexpr int kCacheTries = 50;

} // namespace link_lock

// Holds a lock taken with a limited number of tries, 1 ms apart; tells
// whether it got it. The GUI never waits on a slow server: an operation that
// cannot take the link lock in time gives up instead.
//
//     TriedLock lock(m_lock, link_lock::kGuiTries);
//     if (!lock)
//         return link_result::kFailed;
class TriedLock
{
public:
    TriedLock(platform::CriticalSection& lock, int tries);
    ~TriedLock();
    TriedLock(const TriedLock&) = delete;
    TriedLock& operator=(const TriedLock&) = delete;

    explicit operator bool() const { return m_owned; }

private:
    platform::CriticalSection& m_lock;
    bool m_owned = false;
};

// The call's result, made with the lock held, or `notTaken` when the lock
// cannot be taken in that many tries.
//
//     return CallLocked(m_lock, link_lock::kGuiTries, link_result::kFailed, [&] { return Query(); });
template <typename Call> int CallLocked(platform::CriticalSection& lock, int tries, int notTaken, Call call)
{
    TriedLock held(lock, tries);
    if (!held)
        return notTaken;
    return call();
}

// Lets go of a lock its thread holds (once) for as long as it lives, and
// takes it again at its end, waiting as long as it takes. Used around a
// library call that waits on one server, so that the link's work for the
// other servers (their live pictures above all) goes on meanwhile; what the
// caller read under the lock must be checked again afterwards. A null lock
// is not touched.
class ReleasedLock
{
public:
    explicit ReleasedLock(platform::CriticalSection* lock);
    ~ReleasedLock();
    ReleasedLock(const ReleasedLock&) = delete;
    ReleasedLock& operator=(const ReleasedLock&) = delete;

private:
    platform::CriticalSection* m_lock;
};
