#pragma once

#include <vector>

struct TOrloFrame;

// What the frame fetching worker reads pictures from: the link's frame path
// behind the link lock. Camera numbers are 1-based; results as the server
// link reports them (0 for success).
class IFrameSource
{
public:
    virtual ~IFrameSource() = default;

    virtual int GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                              int mode) = 0;
    virtual int ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                 TOrloFrame* frame, int mode) = 0;
    // The next live request for the camera asks for a full picture.
    virtual void ResetCameraFrameCache(int camera, bool keepData) = 0;
};
