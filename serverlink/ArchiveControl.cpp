/*
 * Runs the archive commands of the library one at a time under the link lock. Each method hands
 * its work as a lambda to Locked, which checks the arguments and the library before it tries the
 * lock. Inside, the library's counts are turned into link results, and a successful seek is also
 * passed on to the frame path.
 */
#include "ArchiveControl.h"

#include "serverlink/FramePath.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/LinkLock.h"
#include "serverlink/OrloModule.h"

ArchiveControl::ArchiveControl(IOrloModule& module, bool libraryLoaded, FramePath& frames,
                               platform::CriticalSection& lock)
    : m_module(module), m_libraryLoaded(libraryLoaded), m_frames(frames), m_lock(lock)
{
}

template <typename Call> int ArchiveControl::Locked(int channel, Call call)
{
    // Checked before the library, so channel 4 gives the bad-argument result even when no library
    // is loaded.
    if (channel >= kChannels)
        return link_result::kBadArgument;
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    return CallLocked(m_lock, link_lock::kGuiTries, link_result::kFailed, call);
}

int ArchiveControl::Open(int channel, bool open)
{
    return Locked(channel, [&] {
        if (!open)
            return m_module.Arch_Close(channel) >= 1 ? link_result::kOk : link_result::kFailed;
        m_module.Arch_Close(channel);
        if (m_module.Arch_Open(channel) < 1)
            return link_result::kFailed;
        double begin = 0, end = 0;
        // The negated comparison also refuses NaN bounds, besides an empty range where begin
        // equals end.
        if (m_module.Arch_GetInfo(channel, &begin, &end) < 1 || !(begin < end))
            return link_result::kFailed;
        return link_result::kOk;
    });
}

int ArchiveControl::Seek(int channel, double time, bool forward)
{
    return Locked(channel, [&] {
        if (m_module.Arch_FindData(channel, time, forward) <= 0)
            return link_result::kFailed;
        m_frames.ArchiveSought(time);
        return link_result::kOk;
    });
}

int ArchiveControl::Range(int channel, double* begin, double* end)
{
    return Locked(channel, [&] {
        double b = 0, e = 0;
        if (m_module.Arch_GetInfo(channel, &b, &e) <= 0)
            return link_result::kFailed;
        // Either pointer may be null, and on failure the caller's values stay untouched.
        if (begin)
            *begin = b;
        if (end)
            *end = e;
        return link_result::kOk;
    });
}

int ArchiveControl::Position(int channel, double* time)
{
    return Locked(channel, [&] {
        const double current = m_module.Arch_GetCurrent(channel);
        if (time)
            *time = current;
        return link_result::kOk;
    });
}
