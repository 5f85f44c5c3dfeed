#pragma once

#include <cstdint>
#include <vector>

namespace clipexport {

// How a camera's recording is coded.
enum class VideoKind
{
    Jpeg,  // one JPEG picture per recorded frame
    H264,  // an H.264 elementary stream (Annex B start codes)
    Mpeg4, // an MPEG-4 Part 2 elementary stream
};

// One recorded picture as the server stored it: a whole JPEG, or one coded
// picture (access unit) of an H.264 or MPEG-4 Part 2 stream, with the
// stream's headers (SPS/PPS, VOL) in front of the key pictures that the
// server's blocks start with.
struct RecordedPicture
{
    double time = 0; // OLE date of the server's wall clock
    VideoKind kind = VideoKind::Jpeg;
    bool key = false; // decodable without the pictures before it (every JPEG is)
    int width = 0;    // as the JPEG header or the server's block says
    int height = 0;
    std::vector<std::uint8_t> bytes;
};

} // namespace clipexport
