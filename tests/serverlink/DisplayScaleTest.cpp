/*
 * Checks how large a picture has to be decoded for a window, and how decoded video is brought to
 * that size. An area, turn and zoom go through ShownPictureSize to a ShownSize, from which
 * ChooseDecodeScale picks a JPEG scale, or none for a hidden window. A table worked out by hand
 * pins the corner cases, and a sweep holds the same choice against TurboJPEG's factors and
 * rounding. The video test feeds one synthetic picture through VideoScaledSize and
 * ScaleVideoToBgrx and compares the pixels with ConvertToBgr.
 */
#include "serverlink/DisplayScale.h"
#include "decoding/TOrloFrame.h"
#include "serverlink/FrameDecoding.h"
#include "serverlink/VideoScaling.h"

#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

using namespace frame_decoding;

namespace {

// A missing scale becomes a word of its own, so hidden windows compare like the others and a
// failure prints 5/8 against 1/2.
std::string Text(const std::optional<DecodeScale>& scale)
{
    return scale ? std::to_string(scale->num) + "/" + std::to_string(scale->denom) : std::string("none");
}

} // namespace

// A window's area, turn and zoom to the size it shows the picture at, and
// the scale that picture is decoded at.
TEST(DisplayScale, WindowsGetTheSmallestScaleThatFillsThem)
{
    const double nan = std::nan("");
    const std::optional<DecodeScale> none;
    struct Case
    {
        const char* what;
        // An odd number of quarter turns swaps the sides, whatever the sign or the full turns
        // added: 450 acts as 90, while 180 swaps nothing.
        int areaWidth, areaHeight, rotation;
        double zoom;
        // The size is given in the picture's own orientation, before the turn: an area of 288 x
        // 352 turned by 90 shows 352 x 288. Negative sides become 0, and a side too large for an
        // int stops at INT_MAX.
        int shownWidth, shownHeight;
        int pictureWidth, pictureHeight;
        std::optional<DecodeScale> scale;
    };
    // Both sides must be covered. 704 x 576 at 1/2 is exactly 352 x 288, so a window of 353 needs
    // 5/8, which gives 440 x 360. The zoom of 1.1 guards against rounding up blindly: 100 * 1.1 is
    // slightly above 110 in floating point, and a shown side of 111 would no longer fit the 110
    // pixels that 1/8 of 880 gives.
    const Case cases[] = {
        {"a quarter of the pixels", 352, 288, 0, 1, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"one pixel wider", 353, 288, 0, 1, 353, 288, 704, 576, DecodeScale{5, 8}},
        {"one pixel taller", 352, 289, 0, 1, 352, 289, 704, 576, DecodeScale{5, 8}},
        {"a sixteenth", 176, 144, 0, 1, 176, 144, 704, 576, DecodeScale{1, 4}},
        {"small", 88, 72, 0, 1, 88, 72, 704, 576, DecodeScale{1, 8}},
        {"one pixel", 1, 1, 0, 1, 1, 1, 704, 576, DecodeScale{1, 8}},
        {"odd sides round up", 352, 288, 0, 1, 352, 288, 703, 575, DecodeScale{1, 2}},
        {"full HD in a third", 640, 360, 0, 1, 640, 360, 1920, 1080, DecodeScale{3, 8}},
        {"a picture smaller than a block", 1, 1, 0, 1, 1, 1, 4, 4, DecodeScale{1, 8}},
        {"nearly full size", 610, 500, 0, 1, 610, 500, 704, 576, DecodeScale{7, 8}},
        {"full size", 704, 576, 0, 1, 704, 576, 704, 576, DecodeScale{1, 1}},
        {"larger than the picture", 1600, 1200, 0, 1, 1600, 1200, 704, 576, DecodeScale{1, 1}},
        {"a picture of unknown size", 100, 100, 0, 1, 100, 100, 0, 0, DecodeScale{1, 1}},
        {"turned a quarter", 288, 352, 90, 1, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"the same area unturned", 288, 352, 0, 1, 288, 352, 704, 576, DecodeScale{5, 8}},
        {"turned three quarters", 288, 352, 270, 1, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"turned back a quarter", 288, 352, -90, 1, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"turned one and a quarter", 288, 352, 450, 1, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"upside down", 288, 352, 180, 1, 288, 352, 704, 576, DecodeScale{5, 8}},
        {"zoomed in twice", 176, 144, 0, 2, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"zoomed in by a notch", 352, 288, 0, 1.25, 440, 360, 704, 576, DecodeScale{5, 8}},
        {"zoomed in a tenth", 100, 100, 0, 1.1, 110, 110, 880, 880, DecodeScale{1, 8}},
        {"zoomed in past full size", 352, 288, 0, 8, 2816, 2304, 704, 576, DecodeScale{1, 1}},
        {"zoomed and turned", 144, 176, 90, 2, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"zoom below 1 counts as 1", 352, 288, 0, 0.5, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"zoom NaN counts as 1", 352, 288, 0, nan, 352, 288, 704, 576, DecodeScale{1, 2}},
        {"an enormous zoom", 1000, 1000, 0, 1e12, INT_MAX, INT_MAX, 704, 576, DecodeScale{1, 1}},
        {"no width: hidden", 0, 288, 0, 1, 0, 288, 704, 576, none},
        {"no height: hidden", 352, 0, 0, 1, 352, 0, 704, 576, none},
        {"negative: hidden", -5, 288, 0, 1, 0, 288, 704, 576, none},
        {"hidden stays hidden zoomed", 0, 0, 90, 4, 0, 0, 704, 576, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShownSize shown = ShownPictureSize(c.areaWidth, c.areaHeight, c.rotation, c.zoom);
        EXPECT_EQ(shown.width, c.shownWidth);
        EXPECT_EQ(shown.height, c.shownHeight);
        EXPECT_EQ(Text(ChooseDecodeScale(c.pictureWidth, c.pictureHeight, shown)), Text(c.scale));
    }
}

// Against TurboJPEG's own list and TJSCALED, over many pictures and sizes:
// the scale chosen fills the window and the next smaller one would not.
TEST(DisplayScale, ChoiceIsTheSmallestOfferedFactorThatSuffices)
{
    // The list belongs to TurboJPEG and is not freed here. It also holds factors above 1, which
    // enlarge and are dropped below.
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    ASSERT_NE(factors, nullptr);
    std::vector<tjscalingfactor> offered;
    for (int i = 0; i < count; ++i)
        if (factors[i].num <= factors[i].denom)
            offered.push_back(factors[i]);
    // The decoder's list runs from the largest factor down.
    std::reverse(offered.begin(), offered.end());

    const std::vector<DecodeScale>& scales = DecodeScales();
    // Equal sizes are asserted first because the loop indexes both lists with one counter.
    ASSERT_EQ(scales.size(), offered.size());
    ASSERT_EQ(scales.size(), 8u); // 1/8 .. 8/8
    for (std::size_t i = 0; i < scales.size(); ++i) {
        EXPECT_EQ(scales[i].num, offered[i].num);
        EXPECT_EQ(scales[i].denom, offered[i].denom);
        // A scaled 8x8 block has a whole number of pixels a side, 3 at 3/8 and 6 at 3/4.
        // Multiplying across keeps an integer division from hiding a remainder.
        EXPECT_EQ(scales[i].BlockSide() * offered[i].denom, 8 * offered[i].num);
    }

    // The width step grows with the picture: 1 for 8 pixels, 20 for 704. The range runs past the
    // picture's width, so an 8-pixel picture is also shown 17 wide, where no scale suffices. The
    // height of half plus one just misses 1/2 on even sides: 289 for 576.
    for (const int pictureWidth : {8, 100, 703, 704, 1280, 1920, 4608})
        for (const int pictureHeight : {8, 99, 576, 720, 1080, 2592})
            for (int shownWidth = 1; shownWidth <= pictureWidth + 9; shownWidth += 1 + pictureWidth / 37)
                for (const int shownHeight : {1, pictureHeight / 3, pictureHeight / 2 + 1, pictureHeight}) {
                    const std::optional<DecodeScale> chosen =
                        ChooseDecodeScale(pictureWidth, pictureHeight, ShownSize{shownWidth, shownHeight});
                    ASSERT_TRUE(chosen);
                    // The place in the ascending list is needed to reach the next smaller factor.
                    std::size_t at = 0;
                    while (at < offered.size() &&
                           !(offered[at].num == chosen->num && offered[at].denom == chosen->denom))
                        ++at;
                    ASSERT_LT(at, offered.size()) << Text(chosen);
                    const auto fills = [&](const tjscalingfactor& f) {
                        // TJSCALED rounds up, so 703 pixels at 1/2 count as 352.
                        return TJSCALED(pictureWidth, f) >= shownWidth && TJSCALED(pictureHeight, f) >= shownHeight;
                    };
                    const std::string where = std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight) +
                                              " shown " + std::to_string(shownWidth) + "x" +
                                              std::to_string(shownHeight) + ": " + Text(chosen);
                    // Falling short is allowed at the last entry, 1/1, since nothing larger is
                    // offered.
                    EXPECT_TRUE(fills(offered[at]) || at + 1 == offered.size()) << where;
                    EXPECT_EQ(chosen->Scaled(pictureWidth), TJSCALED(pictureWidth, offered[at])) << where;
                    // Testing one neighbour is enough: scaled sides never grow as the factor
                    // falls, so if this one is too small, those below it are too. At 1/8 there is
                    // no neighbour.
                    if (at > 0) {
                        EXPECT_FALSE(fills(offered[at - 1])) << where;
                    }
                }
}

// Decoded video scaled from its planes comes out as the full-size 24-bit
// conversion of the same picture, at the scaled places: packed YUV and
// luminance, at full size and at half size (inside the 16-pixel tiles, away
// from the edges the box filter blends).
TEST(VideoScaling, ScaledPixelsMatchTheFullSizeConversion)
{
    const int w = 64, h = 48;
    const auto rgb = jpeg_test::TilesRgb(w, h);
    for (const bool packed : {true, false})
        for (const int divisor : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "packed " << packed << ", 1/" << divisor);
            // The picture as a decoder gives it: full-range YUV 4:2:2 or luminance.
            TOrloFrame picture;
            picture.width = w;
            picture.height = h;
            picture.packed = packed ? 1 : 0;
            for (int p = 0; p < w * h; ++p) {
                const double r = rgb[p * 3], g = rgb[p * 3 + 1], b = rgb[p * 3 + 2];
                // The luminance weights add up to 1 and the chroma weights to 0, so a grey of 100
                // gives Y 100 and U and V 128.
                const auto y = static_cast<std::uint8_t>(std::lround(0.299 * r + 0.587 * g + 0.114 * b));
                const auto u = static_cast<std::uint8_t>(std::lround(128 - 0.168736 * r - 0.331264 * g + 0.5 * b));
                const auto v = static_cast<std::uint8_t>(std::lround(128 + 0.5 * r - 0.418688 * g - 0.081312 * b));
                picture.data.push_back(y);
                // Two bytes a pixel, in the order Y0 U Y1 V. U comes from the even pixel and V
                // from the odd one without averaging; the even width keeps p % 2 in step with the
                // column.
                if (packed)
                    picture.data.push_back(p % 2 == 0 ? u : v);
            }
            // ConvertToBgr replaces the frame's data, so it works on a copy and the planes stay
            // for the scaler.
            TOrloFrame reference = picture;
            ConvertToBgr(reference);
            const ShownSize size = VideoScaledSize(w, h, ShownSize{w / divisor, h / divisor});
            ASSERT_EQ(size.width, w / divisor);
            ASSERT_EQ(size.height, h / divisor);
            std::vector<std::uint8_t> scaled;
            ASSERT_TRUE(ScaleVideoToBgrx(picture, size, scaled));
            ASSERT_EQ(scaled.size(), static_cast<std::size_t>(size.width) * size.height * 4);
            const int tile = 16 / divisor;
            int worst = 0;
            for (int y = 0; y < size.height; ++y)
                for (int x = 0; x < size.width; ++x) {
                    // The first and last pixel of a tile are skipped: at half size a tile is 8
                    // wide and 1 to 6 are compared.
                    if (x % tile == 0 || x % tile == tile - 1 || y % tile == 0 || y % tile == tile - 1)
                        continue;
                    // Maps a scaled pixel to its full-size place, 3 bytes a pixel: at half size
                    // (3, 2) is column 6 of row 4, byte (4 * 64 + 6) * 3 = 786. The scaled side
                    // has 4 bytes a pixel, and its fourth is not compared.
                    const std::size_t at = (static_cast<std::size_t>(y) * divisor * w + x * divisor) * 3;
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst,
                                         std::abs(int(scaled[(static_cast<std::size_t>(y) * size.width + x) * 4 + c]) -
                                                  int(reference.data[at + c])));
                }
            EXPECT_LE(worst, 2);
        }
    // A frame without picture data must be refused, even for a valid target size.
    TOrloFrame empty;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(ScaleVideoToBgrx(empty, ShownSize{1, 1}, out));
}
