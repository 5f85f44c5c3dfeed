// The server link's picture operations, done by its frame path under the
// link lock, and the subscriptions it forwards to the frame worker.

#include "OrloLinker.h"

#include "serverlink/FramePath.h"
#include "serverlink/LinkLock.h"
#include "serverlink/OrloDllFrameSync.h"

// The count is set to 0 once the library is known to be loaded, so an empty camera list or a busy
// lock leaves 0 there, while kLibraryNotLoaded leaves it as it was. The frame path does the
// reading, and its result is returned unchanged.
int OrloLinker::GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                              int mode)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    if (frameCount)
        *frameCount = 0;
    if (cameras.empty())
        return link_result::kBadArgument;
    // The checks above need no lock, so a call they turn down returns without waiting. The lock is
    // held until the return, which covers the whole frame path call.
    TriedLock lock(m_lock, link_lock::kFrameTries);
    if (!lock)
        return link_result::kBusy;
    return m_frames->GetLiveFrames(frameCount, cameras, frames, mode);
}

// Works like GetLiveFrames, except that an early return leaves gotFrame and frame as they were, so
// the caller has to look at the result before them.
int OrloLinker::ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                 TOrloFrame* frame, int mode)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    if (cameras.empty())
        return link_result::kBadArgument;
    TriedLock lock(m_lock, link_lock::kFrameTries);
    if (!lock)
        return link_result::kBusy;
    return m_frames->ReadArchiveFrame(channel, gotFrame, cameras, forward, step, frame, mode);
}

// Returns nothing, so a caller cannot tell a reset from one skipped because the lock was not had
// within kCacheTries.
void OrloLinker::ResetCameraFrameCache(int camera, bool keepData)
{
    TriedLock lock(m_lock, link_lock::kCacheTries);
    if (lock)
        m_frames->ResetCameraFrameCache(camera, keepData);
}

void OrloLinker::ClearFrameCache(bool keepEntries)
{
    TriedLock lock(m_lock, link_lock::kCacheTries);
    if (lock)
        m_frames->ClearFrameCache(keepEntries);
}

// From here on the calls go straight to the frame worker: no link lock is taken, m_libraryLoaded
// is not looked at, and the worker's own result is returned. m_worker has to exist by then.
int OrloLinker::SetCameraFrameRate(int camera, int fps)
{
    return m_worker->SetCameraFrameRate(camera, fps);
}
int OrloLinker::SubscribeLive(int camera, unsigned char* buffer, int capacity, int fps, FrameCallback callback,
                              void* context)
{
    return m_worker->SubscribeLive(camera, buffer, capacity, fps, callback, context);
}
int OrloLinker::UnsubscribeLive(int camera, FrameCallback callback, void* context)
{
    return m_worker->UnsubscribeLive(camera, callback, context);
}
int OrloLinker::SetLivePaused(bool paused)
{
    return m_worker->SetLivePaused(paused);
}
int OrloLinker::SetArchiveDirection(bool forward)
{
    return m_worker->SetArchiveDirection(forward);
}
int OrloLinker::GetArchiveDirection(int* forward)
{
    return m_worker->GetArchiveDirection(forward);
}
int OrloLinker::SubscribeArchive(int camera, unsigned char* buffer, int capacity, FrameCallback callback, void* context)
{
    return m_worker->SubscribeArchive(camera, buffer, capacity, callback, context);
}
int OrloLinker::UnsubscribeArchive(int camera, FrameCallback callback, void* context)
{
    return m_worker->UnsubscribeArchive(camera, callback, context);
}
int OrloLinker::PauseArchive(bool pause)
{
    return m_worker->PauseArchive(pause);
}
int OrloLinker::SetArchiveMode(int mode)
{
    return m_worker->SetArchiveMode(mode);
}
int OrloLinker::GetArchiveMode(int* mode)
{
    return m_worker->GetArchiveMode(mode);
}
