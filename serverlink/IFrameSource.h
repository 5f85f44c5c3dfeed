#pragma once

#include "serverlink/DisplayScale.h"

#include <vector>

struct TOrloFrame;

// A camera (1-based) of a display call and the largest size its consumers
// show it at (0 x 0: none shows it now).
struct ShownCamera
{
    int camera = 0;
    frame_decoding::ShownSize shown;
};

// What the frame fetching worker reads pictures from: the link's frame path
// behind the link lock. Camera numbers are 1-based; results as the server
// link reports them (0 for success).
class IFrameSource
{
public:
    virtual ~IFrameSource() = default;

    virtual int GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                              int mode) = 0;
    // The live pictures of the cameras as their consumers show them: 32-bit
    // pixels (format TOrloFrame::kBgrx32) decoded at the smallest scale that
    // covers each camera's shown size; a camera shown at 0 x 0 is asked for
    // but gives no frame. A camera shown again (or larger) gives its latest
    // picture even when the server sends nothing new.
    virtual int GetDisplayFrames(int* frameCount, const std::vector<ShownCamera>& cameras,
                                 std::vector<TOrloFrame>& frames) = 0;
    virtual int ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                 TOrloFrame* frame, int mode) = 0;
    // The next live request for the camera asks for a full picture.
    virtual void ResetCameraFrameCache(int camera, bool keepData) = 0;
    // The server of each camera, as a number the cameras of one server
    // share (0: none), so that the cameras of different servers can be
    // fetched side by side. false when it cannot be told now. A source
    // that does not tell puts every camera with the first.
    virtual bool CameraServers(const std::vector<int>& cameras, std::vector<int>& servers)
    {
        servers.assign(cameras.size(), 0);
        return true;
    }
};
