#pragma once

#include "sim/TestPicture.h"

#include <cstdint>
#include <vector>

namespace sim {

// How a camera sends its pictures.
enum class VideoCodec
{
    Jpeg,  // one JPEG picture per frame
    H264,  // blocks of H.264 (start code 00 00 00 01)
    Mpeg4, // blocks of MPEG-4 Part 2 (start code 00 00 01)
};

// Encodes pictures into the payload of one server block: an elementary
// stream that starts with its stream headers and a key picture, so that a
// block decodes without the ones before it, and that gives exactly one
// picture per input in order. Greyscale pictures are sent as luminance only
// where the codec can. Empty on failure.
std::vector<std::uint8_t> EncodeBlockPayload(VideoCodec codec, const std::vector<RgbImage>& pictures, bool grey,
                                             int fps);

// A server block: width, height, payload length, first frame time, frame
// count, codec (1 MPEG-4 Part 2, 2 H.264), the frame times and the payload.
std::vector<std::uint8_t> BuildVideoBlock(VideoCodec codec, int width, int height, const std::vector<double>& times,
                                          const std::vector<std::uint8_t>& payload);

// What the server sends for a recorded frame whose picture came in the block
// sent before: a block header with no frames (the client takes the block's
// next picture).
std::vector<std::uint8_t> ContinuationMarker(VideoCodec codec, int width, int height, double time);

} // namespace sim
