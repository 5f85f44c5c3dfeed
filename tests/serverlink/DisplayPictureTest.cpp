#include "serverlink/DisplayPicture.h"
#include "serverlink/FrameDecoding.h"
#include "sim/LiveStreams.h"
#include "sim/TestPicture.h"

#include "support/TestPictures.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <ostream>
#include <string>

using namespace frame_decoding;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::string Text(const DecodeScale& scale)
{
    return std::to_string(scale.num) + "/" + std::to_string(scale.denom);
}

// The camera picture of the simulated server, with every 8x8 block shaded
// apart from its neighbours and a gradient across it, so that a block moved
// by one place or turned shows.
sim::RgbImage ShadedPicture(int width, int height)
{
    sim::RgbImage image = sim::DrawTestPicture(width, height, 6, 25);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int shade = (x / 8 * 5 + y / 8 * 11) % 23 * 4 + x % 8 * 3 + y % 8 * 2;
            std::uint8_t* p = image.At(x, y);
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<std::uint8_t>(p[c] / 2 + shade);
        }
    return image;
}

void CopyBlock(const sim::RgbImage& from, int fromX, int fromY, sim::RgbImage& to, int toX, int toY)
{
    for (int r = 0; r < 8; ++r)
        std::copy_n(from.pixels.begin() + ((static_cast<std::ptrdiff_t>(fromY) * 8 + r) * from.width + fromX * 8) * 3,
                    8 * 3, to.At(toX * 8, toY * 8 + r));
}

Bytes Encode(const sim::RgbImage& image, int subsampling)
{
    return jpeg_test::Encode(image.pixels, image.width, image.height, subsampling);
}

// The bitmap of an overlay changing these frame blocks.
Bytes Bitmap(int width, int height, const std::vector<int>& blocks)
{
    Bytes bitmap(static_cast<std::size_t>((width / 8) * (height / 8) + 7) / 8, 0);
    for (const int k : blocks)
        bitmap[static_cast<std::size_t>(k / 8)] |= static_cast<std::uint8_t>(1u << (k % 8));
    return bitmap;
}

int LargestDifference(const DisplayPicture& a, const DisplayPicture& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return 256;
    const std::size_t size = static_cast<std::size_t>(a.BytesPerLine()) * a.Height();
    int largest = 0;
    for (std::size_t i = 0; i < size; ++i)
        largest = std::max(largest, std::abs(int(a.Bits()[i]) - int(b.Bits()[i])));
    return largest;
}

Bytes PictureBytes(const DisplayPicture& picture)
{
    return Bytes(picture.Bits(), picture.Bits() + static_cast<std::size_t>(picture.BytesPerLine()) * picture.Height());
}

} // namespace

// A changed-block frame: blocks of a second picture over the first, put in
// a patch picture the way servers do.
struct ChangedBlocksCase
{
    const char* name;
    int width, height, subsampling;
    // Either a rectangle of blocks, sent as the simulated server sends its
    // clock (the patch is the rectangle's pixels), or single blocks in
    // bitmap order laid out in a patch of `columns` blocks a row.
    int blockX, blockY, blocksWide, blocksHigh;
    std::vector<int> blocks;
    int columns;
};

void PrintTo(const ChangedBlocksCase& c, std::ostream* out)
{
    *out << c.name;
}

class ChangedBlocks : public ::testing::TestWithParam<ChangedBlocksCase>
{
};

// At every scale the frame is the scaled decode of the picture that has
// these blocks in the first place. A JPEG codes each MCU on its own, and the
// picture is decoded with fast upsampling (each chroma sample repeated, never
// blended across blocks), so a block decoded in the patch equals the block
// decoded in the whole picture when the patch holds the MCUs the picture
// holds: single 8x8 blocks of 4:4:4 and grey pictures, rectangles on 16x16
// MCU lines for 4:2:0 (16x8 for 4:2:2). The difference measured is 0; the
// bound of 2 allows the decoder's rounding. (With smooth upsampling the
// chroma at a patched rectangle's edges is blended with the neighbours it
// had in the patch: measured up to 76 for 4:2:0 at full size and up to 40
// for 4:2:2 from 1/4 up.)
TEST_P(ChangedBlocks, FrameIsTheScaledDecodeOfThePatchedPicture)
{
    const ChangedBlocksCase& c = GetParam();
    std::vector<int> blocks = c.blocks;
    int columns = c.columns;
    const int perRow = c.width / 8;
    if (c.blocksWide > 0) {
        blocks.clear();
        for (int y = c.blockY; y < c.blockY + c.blocksHigh; ++y)
            for (int x = c.blockX; x < c.blockX + c.blocksWide; ++x)
                blocks.push_back(y * perRow + x);
        columns = c.blocksWide;
    }
    const int rows = (static_cast<int>(blocks.size()) + columns - 1) / columns;

    const sim::RgbImage first = sim::DrawTestPicture(c.width, c.height, 2, 0);
    const sim::RgbImage second = ShadedPicture(c.width, c.height);
    sim::RgbImage patched = first;
    sim::RgbImage patch(columns * 8, rows * 8);
    patch.Fill(0, 0, patch.width, patch.height, 0x808080);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const int k = blocks[i];
        CopyBlock(second, k % perRow, k / perRow, patched, k % perRow, k / perRow);
        CopyBlock(second, k % perRow, k / perRow, patch, static_cast<int>(i) % columns, static_cast<int>(i) / columns);
    }
    const Bytes firstJpeg = Encode(first, c.subsampling);
    const Bytes patchedJpeg = Encode(patched, c.subsampling);
    const Bytes patchJpeg = Encode(patch, c.subsampling);
    const Bytes overlay =
        c.blocksWide > 0
            ? sim::BuildBlockOverlay(c.width, c.height, c.blockX, c.blockY, c.blocksWide, c.blocksHigh, patchJpeg)
            : jpeg_test::OverlayBytes(static_cast<int>(Bitmap(c.width, c.height, blocks).size()), columns, rows,
                                      c.width, c.height, Bitmap(c.width, c.height, blocks), patchJpeg);
    // An earlier frame changed other blocks (and some of these): this frame
    // has the first picture's blocks there again.
    const std::vector<int> earlierBlocks = {0, 1, blocks.front(), perRow + 3, perRow * (c.height / 8) - 1};
    const Bytes earlier = jpeg_test::OverlayBytes(static_cast<int>(Bitmap(c.width, c.height, earlierBlocks).size()), 8,
                                                  1, c.width, c.height, Bitmap(c.width, c.height, earlierBlocks),
                                                  jpeg_test::Encode(Bytes(64 * 8 * 3, 250), 64, 8, TJSAMP_GRAY));

    DisplayDecoder decoder;
    for (const DecodeScale& scale : DecodeScales()) {
        SCOPED_TRACE("scale " + Text(scale));
        DisplayPicture frame, unchanged, expected;
        ASSERT_TRUE(frame.Decode(decoder, firstJpeg.data(), static_cast<int>(firstJpeg.size()), scale));
        ASSERT_TRUE(unchanged.Decode(decoder, firstJpeg.data(), static_cast<int>(firstJpeg.size()), scale));
        ASSERT_TRUE(expected.Decode(decoder, patchedJpeg.data(), static_cast<int>(patchedJpeg.size()), scale));
        ASSERT_TRUE(frame.ApplyOverlay(decoder, earlier.data(), static_cast<int>(earlier.size())));
        ASSERT_TRUE(frame.ApplyOverlay(decoder, overlay.data(), static_cast<int>(overlay.size())));
        EXPECT_LE(LargestDifference(frame, expected), 2);
        // The blocks did change the picture.
        EXPECT_GT(LargestDifference(frame, unchanged), 40);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ChangedBlocks,
    ::testing::Values(
        ChangedBlocksCase{"Yuv444SingleBlocks", 176, 144, TJSAMP_444, 0, 0, 0, 0, {2, 3, 21, 40, 63, 64, 200, 395}, 3},
        ChangedBlocksCase{"GreyUnevenSize", 180, 140, TJSAMP_GRAY, 0, 0, 0, 0, {0, 22, 23, 44, 101, 373}, 4},
        ChangedBlocksCase{"Yuv420Rectangle", 176, 144, TJSAMP_420, 4, 10, 12, 6, {}, 0},
        ChangedBlocksCase{"Yuv422Rectangle", 176, 144, TJSAMP_422, 6, 3, 4, 5, {}, 0}),
    [](const ::testing::TestParamInfo<ChangedBlocksCase>& info) { return std::string(info.param.name); });

// The clock overlay of the simulated server on its live picture (704 x 576,
// 4:2:0). The clock band starts at block column 1, so the patch's 16x16
// MCUs pair other blocks than the picture's do. Blocks whose MCU in the
// picture lies wholly inside or wholly outside the band are the scaled
// decode of the picture with the clock drawn in (within 2; measured: 0).
// The MCUs across the band's edges are not: drawn in, a clock block shares
// its chroma with a block of the scene, while the frame has the clock's own
// chroma on one side and the scene's on the other. That is the patch's
// doing, at full size as well (measured on this picture: 30 at full size;
// 7, 16, 23, 30, 34, 37, 39 at 1/8 .. 7/8, where the decoder scales chroma
// smoothly across each MCU); those pixels are held to that measure, and
// outside the band the frame is the picture's own decode.
TEST(ChangedBlocksFromTheSimulator, ClockOverlayIsTheScaledPatchedPictureAwayFromItsEdges)
{
    constexpr int kEdgeBound = 40;
    const sim::StreamConfig config;
    sim::LiveStreams streams;
    const sim::Bytes picture = streams.FullPicture(0, 1, 7);
    const sim::Bytes overlay = streams.ClockOverlay(0, 46000.5); // noon
    ASSERT_TRUE(picture && overlay);

    const sim::ClockBand band = sim::ClockBandOf(config.width, config.height);
    sim::RgbImage drawn = sim::DrawTestPicture(config.width, config.height, 1, 7);
    const sim::RgbImage clock = sim::DrawClock(band, "12:00:00");
    for (int y = 0; y < band.blocksHigh; ++y)
        for (int x = 0; x < band.blocksWide; ++x)
            CopyBlock(clock, x, y, drawn, band.blockX + x, band.blockY + y);
    const Bytes drawnJpeg =
        jpeg_test::Encode(drawn.pixels, drawn.width, drawn.height, TJSAMP_420, config.quality, TJFLAG_FASTDCT);

    const auto inBand = [&](int blockX, int blockY) {
        return blockX >= band.blockX && blockX < band.blockX + band.blocksWide && blockY >= band.blockY &&
               blockY < band.blockY + band.blocksHigh;
    };
    const auto acrossEdge = [&](int blockX, int blockY) {
        const int mx = blockX / 2 * 2, my = blockY / 2 * 2;
        const bool first = inBand(mx, my);
        return inBand(mx + 1, my) != first || inBand(mx, my + 1) != first || inBand(mx + 1, my + 1) != first;
    };
    DisplayDecoder decoder;
    for (const DecodeScale& scale : DecodeScales()) {
        SCOPED_TRACE("scale " + Text(scale));
        DisplayPicture frame, unchanged, expected;
        ASSERT_TRUE(frame.Decode(decoder, picture->data(), static_cast<int>(picture->size()), scale));
        ASSERT_TRUE(frame.ApplyOverlay(decoder, overlay->data(), static_cast<int>(overlay->size())));
        ASSERT_TRUE(unchanged.Decode(decoder, picture->data(), static_cast<int>(picture->size()), scale));
        ASSERT_TRUE(expected.Decode(decoder, drawnJpeg.data(), static_cast<int>(drawnJpeg.size()), scale));
        ASSERT_EQ(frame.Width(), expected.Width());
        const int side = scale.BlockSide();
        int away = 0, edge = 0, outside = 0;
        for (int y = 0; y < frame.Height(); ++y)
            for (int x = 0; x < frame.Width(); ++x)
                for (int c = 0; c < 3; ++c) {
                    const std::size_t at = (static_cast<std::size_t>(y) * frame.Width() + x) * 4 + c;
                    const int d = std::abs(int(frame.Bits()[at]) - int(expected.Bits()[at]));
                    int& largest = acrossEdge(x / side, y / side) ? edge : away;
                    largest = std::max(largest, d);
                    if (!inBand(x / side, y / side))
                        outside = std::max(outside, std::abs(int(frame.Bits()[at]) - int(unchanged.Bits()[at])));
                }
        EXPECT_LE(away, 2);
        EXPECT_LE(edge, kEdgeBound);
        EXPECT_EQ(outside, 0);
    }
}

// Straight from the JPEG to 32-bit pixels at each scale, as TurboJPEG
// decodes to 24-bit ones: the sides rounded up, rows of 4 bytes a pixel
// (blue, green, red, 0xFF), for every subsampling and sides that are not
// whole blocks.
TEST(DisplayPicture, DecodesAtEachScaleAsTurboJpegDoes)
{
    const int w = 181, h = 99;
    const sim::RgbImage image = ShadedPicture(w, h);
    DisplayDecoder decoder;
    tjhandle reference = tjInitDecompress();
    for (const int subsampling : {TJSAMP_420, TJSAMP_422, TJSAMP_444, TJSAMP_GRAY}) {
        const Bytes jpeg = Encode(image, subsampling);
        DisplayPicture picture;
        // One picture after the other at changing scales.
        for (const DecodeScale& scale : DecodeScales()) {
            SCOPED_TRACE("subsampling " + std::to_string(subsampling) + ", scale " + Text(scale));
            ASSERT_TRUE(picture.Decode(decoder, jpeg.data(), static_cast<int>(jpeg.size()), scale));
            const tjscalingfactor factor{scale.num, scale.denom};
            const int sw = TJSCALED(w, factor), sh = TJSCALED(h, factor);
            ASSERT_EQ(picture.Width(), sw);
            ASSERT_EQ(picture.Height(), sh);
            ASSERT_EQ(picture.BytesPerLine(), sw * 4);
            EXPECT_EQ(picture.FullWidth(), w);
            EXPECT_EQ(picture.FullHeight(), h);
            EXPECT_EQ(picture.Scale(), scale);
            Bytes bgr(static_cast<std::size_t>(sw) * sh * 3);
            ASSERT_EQ(tjDecompress2(reference, jpeg.data(), jpeg.size(), bgr.data(), sw, sw * 3, sh, TJPF_BGR,
                                    TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE),
                      0);
            Bytes bgrx(static_cast<std::size_t>(sw) * sh * 4, 0xFF);
            for (std::size_t p = 0; p < static_cast<std::size_t>(sw) * sh; ++p)
                std::copy_n(bgr.begin() + static_cast<std::ptrdiff_t>(p * 3), 3,
                            bgrx.begin() + static_cast<std::ptrdiff_t>(p * 4));
            EXPECT_EQ(PictureBytes(picture), bgrx);
        }
    }
    tjDestroy(reference);
}

// What cannot be decoded leaves the picture as it was: the last full
// picture, or the last changed-block frame; and the decoder decodes the next
// good picture (TurboJPEG 2.1 leaves a handle whose header read failed
// unable to read another header). Every picture and overlay handed over is
// counted, so that callers can show that none was.
TEST(DisplayPicture, KeepsTheLastGoodPictureAndCountsWhatItWasGiven)
{
    const int w = 64, h = 48;
    const Bytes jpeg = Encode(ShadedPicture(w, h), TJSAMP_420);
    DisplayDecoder decoder;
    DisplayPicture picture;
    EXPECT_TRUE(picture.IsNull());
    const Bytes patch = jpeg_test::Encode(Bytes(8 * 8 * 3, 250), 8, 8, TJSAMP_GRAY);
    const Bytes overlay = jpeg_test::OverlayBytes(1, 1, 1, w, h, {0x02}, patch);
    EXPECT_FALSE(picture.ApplyOverlay(decoder, overlay.data(), static_cast<int>(overlay.size())));
    EXPECT_TRUE(picture.IsNull());

    const DecodeScale half{1, 2};
    ASSERT_TRUE(picture.Decode(decoder, jpeg.data(), static_cast<int>(jpeg.size()), half));
    ASSERT_TRUE(picture.ApplyOverlay(decoder, overlay.data(), static_cast<int>(overlay.size())));
    const Bytes good = PictureBytes(picture);

    Bytes huge = jpeg;
    for (std::size_t i = 0; i + 8 < huge.size(); ++i)
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) { // start of frame: height, width follow
            huge[i + 5] = 0xEA, huge[i + 6] = 0x60, huge[i + 7] = 0xEA, huge[i + 8] = 0x60;
            break;
        }
    const Bytes truncated(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() * 2 / 3));
    const Bytes garbage = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    Bytes badMarker = jpeg;
    badMarker[3] ^= 0x10; // APP0 (E0) becomes F0
    struct Bad
    {
        const char* what;
        Bytes jpeg;
        DecodeScale scale;
    };
    const Bad pictures[] = {{"a marker the decoder does not know", badMarker, half},
                            {"garbage", garbage, half},
                            {"cut short", truncated, half},
                            {"60000 x 60000 pixels", huge, half},
                            {"no bytes", {}, half},
                            {"a scale the decoder does not offer", jpeg, DecodeScale{3, 5}},
                            {"a scale above 1", jpeg, DecodeScale{2, 1}}};
    for (const Bad& bad : pictures) {
        EXPECT_FALSE(picture.Decode(decoder, bad.jpeg.data(), static_cast<int>(bad.jpeg.size()), bad.scale))
            << bad.what;
        EXPECT_EQ(PictureBytes(picture), good) << bad.what;
        EXPECT_EQ(picture.Scale(), half) << bad.what;
    }
    Bytes patchBadMarker = patch;
    patchBadMarker[3] ^= 0x10;
    for (const Bytes& badPatch : {Bytes(patch.begin(), patch.end() - 40), patchBadMarker}) {
        const Bytes badOverlay = jpeg_test::OverlayBytes(1, 1, 1, w, h, {0x01}, badPatch);
        EXPECT_FALSE(picture.ApplyOverlay(decoder, badOverlay.data(), static_cast<int>(badOverlay.size())));
        EXPECT_EQ(PictureBytes(picture), good);
    }

    EXPECT_TRUE(picture.ApplyOverlay(decoder, overlay.data(), static_cast<int>(overlay.size())));
    EXPECT_TRUE(picture.Decode(decoder, jpeg.data(), static_cast<int>(jpeg.size()), half));
    EXPECT_EQ(picture.Counts().pictures, 2u + std::size(pictures));
    EXPECT_EQ(picture.Counts().overlays, 5u);
}

// Overlays that do not fit the picture: a dark picture of 4 x 2 whole
// blocks and a part row and column (36 x 23), with bright patches, at a
// scale whose blocks are 3 pixels (the picture 14 x 9). Refused, or cut
// where the bitmap leaves the frame's whole blocks or the patch's blocks, as
// at full size; every pixel is checked, so that a block written to the part
// row shows.
TEST(DisplayPicture, OverlaysThatDoNotFitAreRefusedOrCut)
{
    const int w = 36, h = 23;
    const Bytes base = jpeg_test::Encode(Bytes(w * h * 3, 20), w, h, TJSAMP_GRAY);
    const Bytes one = jpeg_test::Encode(Bytes(8 * 8 * 3, 230), 8, 8, TJSAMP_GRAY);
    const Bytes wide = jpeg_test::Encode(Bytes(16 * 8 * 3, 230), 16, 8, TJSAMP_GRAY);
    const Bytes tall = jpeg_test::Encode(Bytes(8 * 16 * 3, 230), 8, 16, TJSAMP_GRAY);
    // One whole block and a part one, which at this scale is as wide as a
    // whole one.
    const Bytes oneAndPart = jpeg_test::Encode(Bytes(15 * 8 * 3, 230), 15, 8, TJSAMP_GRAY);
    Bytes longBitmap = jpeg_test::OverlayBytes(1, 1, 1, w, h, {0x01}, one);
    std::copy_n("\xff\xff\xff\x7f", 4, longBitmap.begin() + 2);
    Bytes badMagic = jpeg_test::OverlayBytes(1, 1, 1, w, h, {0x01}, one);
    badMagic[1] = 0;
    Bytes corruptPatch = jpeg_test::OverlayBytes(1, 1, 1, w, h, {0x01}, one);
    corruptPatch.resize(corruptPatch.size() - 30);
    struct Case
    {
        const char* what;
        Bytes overlay;
        bool applied;
        std::vector<int> brightBlocks;
    };
    const Case cases[] = {
        {"patch blocks in bitmap order", jpeg_test::OverlayBytes(1, 1, 2, w, h, {0x24}, tall), true, {2, 5}},
        // The patch picture holds a second block the header does not count.
        {"more set bits than patch blocks", jpeg_test::OverlayBytes(1, 1, 1, w, h, {0xFF}, tall), true, {0}},
        {"more patch blocks announced than the patch holds",
         jpeg_test::OverlayBytes(1, 4, 4, w, h, {0xFA}, oneAndPart),
         true,
         {1}},
        // Block 8 would be the part row.
        {"a bit beyond the frame", jpeg_test::OverlayBytes(2, 2, 1, w, h, {0x40, 0x01}, wide), true, {6}},
        {"no bits set", jpeg_test::OverlayBytes(1, 1, 1, w, h, {0x00}, one), true, {}},
        {"another frame size", jpeg_test::OverlayBytes(1, 1, 1, 64, 16, {0x01}, one), false, {}},
        {"a bitmap longer than the overlay", longBitmap, false, {}},
        {"bad magic", badMagic, false, {}},
        {"too short", {0xF3, 0xC9, 1}, false, {}},
        {"a corrupt patch", corruptPatch, false, {}},
    };
    DisplayDecoder decoder;
    const DecodeScale scale{3, 8};
    for (const Case& c : cases) {
        DisplayPicture picture;
        ASSERT_TRUE(picture.Decode(decoder, base.data(), static_cast<int>(base.size()), scale));
        ASSERT_EQ(picture.Width(), 14);
        ASSERT_EQ(picture.Height(), 9);
        EXPECT_EQ(picture.ApplyOverlay(decoder, c.overlay.data(), static_cast<int>(c.overlay.size())), c.applied)
            << c.what;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x) {
                const int block = y < 6 && x < 12 ? y / 3 * 4 + x / 3 : -1;
                const bool changed =
                    std::find(c.brightBlocks.begin(), c.brightBlocks.end(), block) != c.brightBlocks.end();
                EXPECT_EQ(picture.Bits()[(y * picture.Width() + x) * 4] > 128, changed)
                    << c.what << ": pixel " << x << "," << y;
            }
    }
}
