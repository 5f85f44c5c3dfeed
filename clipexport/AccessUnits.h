#pragma once

#include "clipexport/RecordedPicture.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace clipexport {

// One coded picture inside an elementary stream: where its bytes start and
// how many there are, and whether it decodes alone.
struct AccessUnit
{
    std::size_t offset = 0;
    std::size_t length = 0;
    bool key = false;
};

// Splits an H.264 (Annex B) or MPEG-4 Part 2 elementary stream into its
// coded pictures by walking the start codes. Every byte belongs to exactly
// one picture, in order: the stream headers (SPS/PPS/SEI, or VOS/VO/VOL/GOV
// and user data) go with the picture that follows them, so the pictures put
// together again are the stream. Empty when the stream does not begin with a
// start code or holds no picture.
std::vector<AccessUnit> SplitAccessUnits(VideoKind kind, const std::uint8_t* stream, std::size_t length);

} // namespace clipexport
