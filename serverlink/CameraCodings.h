#pragma once

#include "wire/OrloLimits.h"

#include <atomic>
#include <cstdint>

// How each camera's pictures come coded, as the last live or archive
// picture of it showed: JPEG, or compressed video (H.264, MPEG-4 Part 2).
// Noted by the link's frame path, read from any thread.
enum class VideoCoding : std::uint8_t
{
    Unknown, // no picture of the camera seen yet
    Jpeg,
    Compressed,
};

class CameraCodings
{
public:
    // A picture of the camera index (0-based) came with that coding.
    void Note(int index, VideoCoding coding);
    VideoCoding Of(int index) const;

private:
    std::atomic<VideoCoding> m_codings[orlo_limits::kCameraIndices] = {};
};
