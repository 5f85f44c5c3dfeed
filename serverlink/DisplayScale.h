#pragma once

// The size a camera's picture is decoded at for the windows that show it:
// TurboJPEG decodes a JPEG picture at n/8 of its size for little more than
// the pixels it writes, so a window showing a quarter of the pixels gets a
// picture decoded at half the size instead of a full one scaled down.

#include <optional>
#include <vector>

namespace frame_decoding {

// A scaling factor of the JPEG decoder, num / denom, at most 1.
struct DecodeScale
{
    int num = 1;
    int denom = 1;

    // A side of the picture at this scale, rounded up as the decoder does
    // (TJSCALED); 0 for a side of 0 or less.
    int Scaled(int side) const;
    // The side of an 8x8 block of the full picture at this scale: whole
    // pixels for every factor the decoder offers (1 at 1/8 ... 8 at 1).
    int BlockSide() const;
    bool IsFull() const;
};
bool operator==(const DecodeScale& a, const DecodeScale& b);
bool operator!=(const DecodeScale& a, const DecodeScale& b);

// The factors of at most 1 the decoder offers, smallest first (1/8, 1/4,
// 3/8, 1/2, 5/8, 3/4, 7/8, 1 with libjpeg-turbo).
const std::vector<DecodeScale>& DecodeScales();

// How large a window shows a picture, in the picture's own orientation.
struct ShownSize
{
    int width = 0;
    int height = 0;
};

// The shown size of a picture painted into an area of areaWidth x
// areaHeight (where the window paints the picture, not the whole window),
// turned by rotationDegrees (taken modulo 360; 90 and 270 exchange the
// sides, the windows turn by quarter turns only) and zoomed in by zoom: a
// zoomed window shows a part of the picture enlarged, so the whole picture
// would be zoom times the area. Zoom below 1 and NaN count as 1. Sides are
// rounded up and held to INT_MAX; an area side of 0 or less stays 0 (not
// shown). The result may exceed the picture: ChooseDecodeScale never goes
// beyond full size.
ShownSize ShownPictureSize(int areaWidth, int areaHeight, int rotationDegrees, double zoom);

// The smallest factor of DecodeScales() at which the picture is at least as
// large as shown in both directions; full size when no smaller one is. A
// shown side of 0 or less means the picture is not shown at all: then there
// is no scale (std::nullopt) and nothing is to be decoded.
std::optional<DecodeScale> ChooseDecodeScale(int pictureWidth, int pictureHeight, const ShownSize& shown);

} // namespace frame_decoding
