/*
 * Stands between callers and the frame path, which is reached only with the link lock held. Calls
 * that answer with a result code turn away a missing library, and an empty camera list where they
 * take one, before they try the lock; they then run the FramePath method of the same purpose
 * through CallLocked, which gives kBusy when the tries run out. The other calls use TriedLock
 * directly and leave out their work when it fails.
 */
#include "LinkFrames.h"

#include "serverlink/FramePath.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/LinkLock.h"

LinkFrames::LinkFrames(FramePath& frames, platform::CriticalSection& lock, bool libraryLoaded)
    : m_frames(frames), m_lock(lock), m_libraryLoaded(libraryLoaded)
{
}

int LinkFrames::GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                              int mode)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    // Zeroed ahead of the later checks, so a caller that gets kBadArgument or kBusy reads 0
    // frames; kLibraryNotLoaded leaves the count as it was.
    if (frameCount)
        *frameCount = 0;
    if (cameras.empty())
        return link_result::kBadArgument;
    return CallLocked(m_lock, link_lock::kFrameTries, link_result::kBusy,
                      [&] { return m_frames.GetLiveFrames(frameCount, cameras, frames, mode); });
}

int LinkFrames::GetDisplayFrames(int* frameCount, const std::vector<ShownCamera>& cameras,
                                 std::vector<TOrloFrame>& frames)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    if (frameCount)
        *frameCount = 0;
    if (cameras.empty())
        return link_result::kBadArgument;
    return CallLocked(m_lock, link_lock::kFrameTries, link_result::kBusy,
                      [&] { return m_frames.GetDisplayFrames(frameCount, cameras, frames); });
}

int LinkFrames::GetLatestLivePicture(int camera, TOrloFrame& frame)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    // Asked for once by the user (a snapshot), not every frame: it waits as
    // long as the GUI's other calls.
    return CallLocked(m_lock, link_lock::kGuiTries, link_result::kBusy,
                      [&] { return m_frames.GetLatestLivePicture(camera, frame); });
}

bool LinkFrames::DisplayDecodeCounts(frame_decoding::DisplayPicture::DecodeCounts& counts)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    // When the tries run out, counts keeps what the caller had in it.
    if (lock)
        counts = m_frames.DisplayDecodeCounts();
    return static_cast<bool>(lock);
}

int LinkFrames::ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                 TOrloFrame* frame, int mode)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    if (cameras.empty())
        return link_result::kBadArgument;
    return CallLocked(m_lock, link_lock::kFrameTries, link_result::kBusy, [&] {
        return m_frames.ReadArchiveFrame(channel, gotFrame, cameras, forward, step, frame, mode);
    });
}

void LinkFrames::ResetCameraFrameCache(int camera, bool keepData)
{
    // Without the lock the cache stays as it was, and the caller is not told.
    TriedLock lock(m_lock, link_lock::kCacheTries);
    if (lock)
        m_frames.ResetCameraFrameCache(camera, keepData);
}

bool LinkFrames::CameraServers(const std::vector<int>& cameras, std::vector<int>& servers)
{
    TriedLock lock(m_lock, link_lock::kFrameTries);
    // Left before the clear, so the caller keeps its earlier list on failure.
    if (!lock)
        return false;
    servers.clear();
    // Entry i belongs to cameras[i], with repeated cameras repeated too. The list is 1-based and
    // the frame path 0-based: camera 5 asks for index 4.
    for (int camera : cameras)
        servers.push_back(m_frames.CameraServer(camera - 1));
    return true;
}

void LinkFrames::ClearFrameCache(bool keepEntries)
{
    TriedLock lock(m_lock, link_lock::kCacheTries);
    if (lock)
        m_frames.ClearFrameCache(keepEntries);
}
