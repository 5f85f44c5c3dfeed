#pragma once

#include "serverlink/DisplayPicture.h"
#include "serverlink/IFrameSource.h"

class FramePath;

namespace platform {
class CriticalSection;
}

// The link's frame path as its callers use it: behind the link lock, which
// a frame read tries for about 20 ms (and then answers "busy") and a cache
// reset for about 50 ms. Neither the frame path nor the status round holds
// the lock while it waits on a server, so a slow server holds up only the
// calls that ask it for something.
class LinkFrames : public IFrameSource
{
public:
    LinkFrames(FramePath& frames, platform::CriticalSection& lock, bool libraryLoaded);

    int GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                      int mode) override;
    int GetDisplayFrames(int* frameCount, const std::vector<ShownCamera>& cameras,
                         std::vector<TOrloFrame>& frames) override;
    // See IOrloServerManager::GetLatestLivePicture (camera 1-based).
    int GetLatestLivePicture(int camera, TOrloFrame& frame);
    // False when the lock cannot be taken.
    bool DisplayDecodeCounts(frame_decoding::DisplayPicture::DecodeCounts& counts);
    int ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                         TOrloFrame* frame, int mode) override;
    void ResetCameraFrameCache(int camera, bool keepData) override;
    // The connection handle of each camera's server.
    bool CameraServers(const std::vector<int>& cameras, std::vector<int>& servers) override;
    void ClearFrameCache(bool keepEntries);

private:
    FramePath& m_frames;
    platform::CriticalSection& m_lock;
    const bool m_libraryLoaded;
};
