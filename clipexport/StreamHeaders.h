#pragma once

#include "clipexport/RecordedPicture.h"

#include <cstdint>
#include <vector>

namespace clipexport {

// What the writer reads from a picture's bytes without decoding it.

// The stream headers a key picture carries in front of its picture, as a
// container's decoder configuration wants them: for H.264 the sequence and
// picture parameter sets (each with a four-byte start code), for MPEG-4
// Part 2 everything before the first group or picture header (the visual
// object and object layer headers). Empty when there are none (and for JPEG).
std::vector<std::uint8_t> StreamHeaders(VideoKind kind, const std::vector<std::uint8_t>& bytes);

// The NAL units of an H.264 access unit in Annex B form, each without its
// start code and without the zero bytes that lead into the next start code.
struct NalUnit
{
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};
std::vector<NalUnit> SplitNalUnits(const std::uint8_t* data, std::size_t size);

// The size a JPEG picture's header gives; false when the header does not
// read.
bool ReadJpegSize(const std::vector<std::uint8_t>& jpeg, int& width, int& height);

} // namespace clipexport
