#pragma once

// Decoded compressed video as the windows paint it: scaled down from its
// planes to the size they show, then converted to 32-bit pixels, so that the
// colour conversion only touches the pixels shown.

#include "serverlink/DisplayScale.h"

#include <cstdint>
#include <vector>

struct TOrloFrame;

namespace frame_decoding {

// The smallest size of the picture's proportions that is at least as large
// as shown in both directions, sides rounded up; the full size when that is
// not smaller. 0 x 0 when the picture is not shown (a side of 0 or less) or
// has no pixels.
ShownSize VideoScaledSize(int width, int height, const ShownSize& shown);

// Scales a decoded picture (packed YUV 4:2:2 when picture.packed, else
// luminance; full-range, as the decoders give it) to size with a box filter
// and converts it to 32-bit pixels (blue, green, red, 0xFF; see
// ScaledPixels) in out (resized to fit). False for a picture whose bytes do
// not match its size, or a size of 0 or larger than the picture.
bool ScaleVideoToBgrx(const TOrloFrame& picture, const ShownSize& size, std::vector<std::uint8_t>& out);

} // namespace frame_decoding
