#pragma once

#include "sim/TestPicture.h"
#include "sim/VideoEncoder.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sim {

// How a camera's live video looks.
struct StreamConfig
{
    int width = 704;
    int height = 576;
    int subsampling = 420; // 420, 422, 444 or 0 for greyscale
    int fps = 25;
    int quality = 80;
    VideoCodec codec = VideoCodec::Jpeg;
    // Recorded pictures carry their recording time written across them.
    // Without it they loop like the live ones and each distinct picture or
    // block is encoded once, so the server serves its archive about as fast
    // as one that reads it from disk (for measuring clients).
    bool stampArchive = true;
};

using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

// The live pictures of a server's cameras. Full pictures come from a loop of
// pre-encoded frames of the moving test picture; the clock is a block
// overlay (the changed 8x8 blocks and a small JPEG of them), made once per
// second.
class LiveStreams
{
public:
    static constexpr int kLoopFrames = 50;

    LiveStreams();
    ~LiveStreams();

    void SetConfig(int cameraIndex, const StreamConfig& config);
    StreamConfig Config(int cameraIndex) const;

    // The newest frame of a camera: its number (growing from 1) and its time
    // (OLE date, UTC).
    struct Current
    {
        int frameNumber = 0;
        double time = 0;
    };
    Current Now(int cameraIndex) const;

    Bytes FullPicture(int cameraIndex, int cameraNumber, int frameNumber);

    // Compressed cameras send their frames in blocks of this many (a divisor
    // of the picture loop, about half a second).
    int BlockFrames(int cameraIndex) const;
    // The newest complete block of a compressed camera whose newest frame is
    // frameNumber: null before the first block is complete. lastFrameNumber
    // and lastTime get the block's last frame.
    Bytes LiveBlock(int cameraIndex, int cameraNumber, int frameNumber, int* lastFrameNumber, double* lastTime);

    // A recorded picture of a camera: the test picture of that frame with its
    // recorded time written across the top (unless the camera's stampArchive
    // is off).
    Bytes ArchivePicture(int cameraIndex, int cameraNumber, long long frameIndex, double time);
    // Recorded frames of a compressed camera (frame numbers and times) as one
    // block.
    Bytes ArchiveBlock(int cameraIndex, int cameraNumber, const std::vector<std::pair<long long, double>>& frames);

    // PTZ: the scene slides through the camera's picture at this many pixels
    // a second right and down (negative: left and up) until told otherwise;
    // (0, 0) stops it.
    void SetPanVelocity(int cameraIndex, double pixelsPerSecondX, double pixelsPerSecondY);
    // How far the scene has slid so far, in pixels.
    std::pair<int, int> PanOffset(int cameraIndex);
    Bytes ClockOverlay(int cameraIndex, double time);

private:
    struct Camera;
    Camera& CameraAt(int cameraIndex);
    void AdvancePan(Camera& camera);
    // Drops the pictures made for an earlier pan of the camera.
    std::pair<int, int> FollowPan(Camera& camera);
    RgbImage ArchiveImage(const StreamConfig& config, int cameraNumber, long long frameIndex, double time);
    Bytes Encode(const std::uint8_t* rgb, int width, int height, int subsampling, int quality);

    mutable std::mutex m_mutex;
    std::map<int, std::unique_ptr<Camera>> m_cameras;
    std::chrono::steady_clock::time_point m_start;
    double m_startOle;
    void* m_encoder; // TurboJPEG compressor
};

// The bytes of a block overlay (see the client's decoder): F3 C9, bitmap
// length, patch columns and rows, frame width and height, the bitmap and the
// patch JPEG.
std::vector<std::uint8_t> BuildBlockOverlay(int frameWidth, int frameHeight, int blockX, int blockY, int blocksWide,
                                            int blocksHigh, const std::vector<std::uint8_t>& patchJpeg);

} // namespace sim
