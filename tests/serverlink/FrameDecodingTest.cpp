#include "serverlink/FrameDecoding.h"
#include "decoding/ColorConversion.h"

#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace frame_decoding;
using jpeg_test::OverlayBytes;

namespace {

JpegSource Source(const std::vector<std::uint8_t>& jpeg, const std::vector<std::uint8_t>* overlay = nullptr)
{
    JpegSource s;
    s.picture = jpeg.data();
    s.pictureLength = static_cast<int>(jpeg.size());
    if (overlay) {
        s.overlay = overlay->data();
        s.overlayLength = static_cast<int>(overlay->size());
    }
    return s;
}

// Largest difference between two pictures at the centres of their 16x16 tiles.
int TileCentreDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int width, int height)
{
    int worst = 0;
    for (int y = 8; y < height; y += 16)
        for (int x = 8; x < width - 8; x += 16)
            for (int c = 0; c < 3; ++c) {
                const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3 + c;
                worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
            }
    return worst;
}

} // namespace

struct SubsamplingCase
{
    int subsampling;
    bool packed;
};

class DecodeModes : public ::testing::TestWithParam<SubsamplingCase>
{
};

TEST_P(DecodeModes, FormatsSizesAndColoursMatchTurboJpeg)
{
    const int w = 96, h = 64;
    const auto rgb = jpeg_test::TilesRgb(w, h);
    const auto jpeg = jpeg_test::Encode(rgb, w, h, GetParam().subsampling);
    const auto reference = jpeg_test::DecodeBgr(jpeg, w, h);
    JpegDecoder decoder;
    const bool packed = GetParam().packed;

    struct ModeCase
    {
        int mode;
        int format;
        std::size_t bytes;
    };
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    for (const ModeCase m : {ModeCase{0, 0, jpeg.size()}, ModeCase{1, 1, jpeg.size()},
                             ModeCase{2, packed ? 5 : 4, pixels * (packed ? 2 : 1)}, ModeCase{3, 3, pixels * 3},
                             ModeCase{4, 4, pixels}, ModeCase{7, 1, jpeg.size()}}) {
        TOrloFrame frame;
        CachedPicture cache;
        ASSERT_TRUE(DecodeJpegFrame(m.mode, decoder, Source(jpeg), frame, &cache)) << m.mode;
        EXPECT_EQ(frame.format, m.format) << m.mode;
        EXPECT_EQ(frame.data.size(), m.bytes) << m.mode;
        if (m.mode != 0) {
            EXPECT_EQ(frame.width, w) << m.mode;
            EXPECT_EQ(frame.height, h) << m.mode;
        }
        if (m.mode == 3) {
            // Our conversion stays within a few steps of TurboJPEG's own.
            EXPECT_LE(TileCentreDifference(frame.data, reference, w, h), packed ? 6 : 2);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Subsamplings, DecodeModes,
                         ::testing::Values(SubsamplingCase{TJSAMP_420, true}, SubsamplingCase{TJSAMP_422, true},
                                           SubsamplingCase{TJSAMP_444, true}, SubsamplingCase{TJSAMP_GRAY, false}),
                         [](const ::testing::TestParamInfo<SubsamplingCase>& info) {
                             switch (info.param.subsampling) {
                             case TJSAMP_420: return std::string("Yuv420");
                             case TJSAMP_422: return std::string("Yuv422");
                             case TJSAMP_444: return std::string("Yuv444");
                             default: return std::string("Grey");
                             }
                         });

// The packed picture is TurboJPEG's own planes, byte for byte: Y0 U Y1 V
// with each chroma sample shared by its two pixels (and, for 4:2:0, its two
// rows); odd widths end with a lone Y and U.
TEST(JpegDecode, PackedPictureIsTheDecodersPlanesInterleaved)
{
    for (int subsampling : {TJSAMP_420, TJSAMP_422, TJSAMP_444})
        for (int width : {16, 45, 64, 70, 703}) {
            const int height = 37;
            const auto jpeg = jpeg_test::Encode(jpeg_test::TilesRgb(width, height), width, height, subsampling);
            tjhandle h = tjInitDecompress();
            std::vector<std::vector<unsigned char>> planes(3);
            unsigned char* pointers[3];
            int strides[3];
            for (int c = 0; c < 3; ++c) {
                strides[c] = tjPlaneWidth(c, width, subsampling);
                planes[c].resize(static_cast<std::size_t>(strides[c]) * tjPlaneHeight(c, height, subsampling));
                pointers[c] = planes[c].data();
            }
            ASSERT_EQ(
                tjDecompressToYUVPlanes(h, jpeg.data(), jpeg.size(), pointers, width, strides, height, TJFLAG_FASTDCT),
                0);
            tjDestroy(h);
            const int sx = subsampling == TJSAMP_444 ? 0 : 1;
            const int sy = subsampling == TJSAMP_420 ? 1 : 0;

            JpegDecoder decoder;
            ASSERT_TRUE(decoder.ReadHeader(jpeg.data(), static_cast<int>(jpeg.size())));
            std::vector<std::uint8_t> packed;
            ASSERT_TRUE(decoder.Decode(jpeg.data(), static_cast<int>(jpeg.size()), packed));
            ASSERT_EQ(packed.size(), static_cast<std::size_t>(width) * height * 2);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 2;
                    const int pairStart = x - x % 2;
                    const std::size_t c =
                        static_cast<std::size_t>(y >> sy) * strides[1] + static_cast<std::size_t>(pairStart >> sx);
                    ASSERT_EQ(packed[at], planes[0][static_cast<std::size_t>(y) * strides[0] + x])
                        << subsampling << " " << width << " at " << x << "," << y;
                    ASSERT_EQ(packed[at + 1], x % 2 == 0 ? planes[1][c] : planes[2][c])
                        << subsampling << " " << width << " at " << x << "," << y;
                }
        }
}

TEST(BlockOverlay, PatchesExactlyItsBlocksAndLeavesTheCacheAsTheBase)
{
    const int w = 64, h = 32;
    const auto base = jpeg_test::Encode(std::vector<std::uint8_t>(w * h * 3, 20), w, h, TJSAMP_GRAY);
    // A patch of two blocks side by side: 16x8, bright.
    const auto patch = jpeg_test::Encode(std::vector<std::uint8_t>(16 * 8 * 3, 230), 16, 8, TJSAMP_GRAY);
    // Blocks 3 and 10 of the frame (8 blocks per row).
    std::vector<std::uint8_t> bitmap(4, 0);
    bitmap[0] = 1 << 3;
    bitmap[1] = 1 << 2;
    const auto overlay = OverlayBytes(4, 2, 1, w, h, bitmap, patch);

    JpegDecoder decoder;
    CachedPicture cache;
    TOrloFrame frame;
    ASSERT_TRUE(DecodeJpegFrame(2, decoder, Source(base, &overlay), frame, &cache));
    ASSERT_EQ(frame.format, 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int block = (y / 8) * 8 + x / 8;
            const bool patched = block == 3 || block == 10;
            const int v = frame.data[static_cast<std::size_t>(y) * w + x];
            EXPECT_EQ(v > 128, patched) << x << "," << y;
        }
    // The cached base is unchanged.
    for (std::uint8_t v : cache.data)
        ASSERT_LT(v, 60);

    // Mode 7 decodes when an overlay follows, passes the JPEG on otherwise.
    TOrloFrame withOverlay, without;
    ASSERT_TRUE(DecodeJpegFrame(7, decoder, Source(base, &overlay), withOverlay, &cache));
    EXPECT_EQ(withOverlay.format, 4);
    ASSERT_TRUE(DecodeJpegFrame(7, decoder, Source(base), without, &cache));
    EXPECT_EQ(without.format, 1);
}

// A frame of changed blocks in 24-bit pixels is the patched packed picture
// converted, byte for byte: colour and grey, a width that is not a multiple
// of four, and a grey patch on a colour picture.
TEST(BlockOverlay, TwentyFourBitFramesAreThePatchedPictureConverted)
{
    struct Case
    {
        int width, subsampling, patchSubsampling;
    };
    for (const Case c : {Case{64, TJSAMP_420, TJSAMP_420}, Case{70, TJSAMP_422, TJSAMP_444},
                         Case{64, TJSAMP_GRAY, TJSAMP_GRAY}, Case{72, TJSAMP_420, TJSAMP_GRAY}}) {
        const int w = c.width, h = 32;
        const auto base = jpeg_test::Encode(jpeg_test::TilesRgb(w, h), w, h, c.subsampling);
        std::vector<std::uint8_t> patchRgb(24 * 16 * 3);
        for (std::size_t k = 0; k < patchRgb.size(); ++k)
            patchRgb[k] = static_cast<std::uint8_t>(k * 53 % 256);
        const auto patch = jpeg_test::Encode(patchRgb, 24, 16, c.patchSubsampling);
        // Six blocks: 3 x 2 of the patch over frame blocks 1, 2, 5, 9, 12, 14.
        std::vector<std::uint8_t> bitmap(4, 0);
        bitmap[0] = (1 << 1) | (1 << 2) | (1 << 5);
        bitmap[1] = (1 << 1) | (1 << 4) | (1 << 6);
        const auto overlay = OverlayBytes(4, 3, 2, w, h, bitmap, patch);

        JpegDecoder decoder;
        CachedPicture packedCache, bgrCache;
        TOrloFrame packed, bgr;
        ASSERT_TRUE(DecodeJpegFrame(kFrameModeDecoded, decoder, Source(base, &overlay), packed, &packedCache));
        ASSERT_TRUE(DecodeJpegFrame(kFrameModeBgr, decoder, Source(base, &overlay), bgr, &bgrCache));
        // The overlay changed the picture.
        ASSERT_NE(packed.data, packedCache.data) << w;
        std::vector<std::uint8_t> expected(static_cast<std::size_t>(w) * h * 3, 0);
        if (packed.format == TOrloFrame::kYuy2)
            processing::Yuy2ToBgr(h, w, packed.data.data(), expected.data());
        else
            processing::GrayToBgr(w, expected.data(), packed.data.data(), h);
        EXPECT_EQ(bgr.format, TOrloFrame::kBgr24);
        EXPECT_EQ(bgr.data, expected) << "width " << w << ", subsampling " << c.subsampling;
        // The cache keeps the base.
        EXPECT_EQ(bgrCache.data, packedCache.data);
    }
}

TEST(BlockOverlay, OverlaysThatDoNotFitAreIgnoredOrCut)
{
    const int w = 32, h = 16;
    const auto base = jpeg_test::Encode(std::vector<std::uint8_t>(w * h * 3, 20), w, h, TJSAMP_GRAY);
    const auto patch = jpeg_test::Encode(std::vector<std::uint8_t>(8 * 8 * 3, 230), 8, 8, TJSAMP_GRAY);
    JpegDecoder decoder;
    auto brightBlocks = [&](const std::vector<std::uint8_t>& overlay) {
        CachedPicture cache;
        TOrloFrame frame;
        EXPECT_TRUE(DecodeJpegFrame(2, decoder, Source(base, &overlay), frame, &cache));
        int bright = 0;
        for (int block = 0; block < 8; ++block)
            bright += frame.data[static_cast<std::size_t>(block / 4) * 8 * w + (block % 4) * 8] > 128;
        return bright;
    };
    const std::vector<std::uint8_t> all = {0xFF};
    // A frame size other than the cached picture's: ignored.
    EXPECT_EQ(brightBlocks(OverlayBytes(1, 1, 1, 64, 16, all, patch)), 0);
    // More set bits than patch blocks: copying stops after the last patch block.
    EXPECT_EQ(brightBlocks(OverlayBytes(1, 1, 1, w, h, all, patch)), 1);
    // Patch columns and rows announcing more blocks than the patch picture has.
    EXPECT_EQ(brightBlocks(OverlayBytes(1, 4, 4, w, h, all, patch)), 1);
    // Bits for blocks beyond the frame and a bitmap length beyond the overlay.
    EXPECT_EQ(brightBlocks(OverlayBytes(1, 1, 1, w, h, {0x00}, patch)), 0);
    std::vector<std::uint8_t> longBitmap = OverlayBytes(1, 1, 1, w, h, {0x01}, patch);
    std::memcpy(longBitmap.data() + 2, "\xff\xff\xff\x7f", 4);
    EXPECT_EQ(brightBlocks(longBitmap), 0);
    // Bad magic or too short.
    std::vector<std::uint8_t> badMagic = OverlayBytes(1, 1, 1, w, h, {0x01}, patch);
    badMagic[1] = 0;
    EXPECT_EQ(brightBlocks(badMagic), 0);
    EXPECT_EQ(brightBlocks({0xF3, 0xC9, 1}), 0);
}

TEST(BlockOverlay, DirectApplyNeverLeavesItsBuffers)
{
    // 16x16 luminance frame, 8x8 patch; bitmap claims every block.
    std::vector<std::uint8_t> frame(16 * 16, 0);
    Patch patch;
    patch.data.assign(8 * 8, 9);
    patch.width = 8;
    patch.height = 8;
    const std::uint8_t bitmap[] = {0xFF, 0xFF};
    OverlayHeader overlay;
    overlay.bitmap = bitmap;
    overlay.bitmapLength = 2;
    overlay.patchColumns = 100;
    overlay.patchRows = 100;
    ApplyBlockOverlay(frame, 16, 16, false, overlay, patch);
    EXPECT_EQ(frame[0], 9);
    EXPECT_EQ(frame[8], 0); // the second patch block lies outside the patch picture
    // A frame buffer smaller than its size says: nothing is written.
    std::vector<std::uint8_t> small(10, 0);
    ApplyBlockOverlay(small, 16, 16, false, overlay, patch);
    EXPECT_EQ(small[0], 0);
}

TEST(JpegHeader, BadAndHugePicturesFail)
{
    JpegDecoder decoder;
    const std::vector<std::uint8_t> garbage = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    TOrloFrame frame;
    CachedPicture cache;
    EXPECT_FALSE(DecodeJpegFrame(3, decoder, Source(garbage), frame, &cache));
    EXPECT_FALSE(DecodeJpegFrame(1, decoder, Source(garbage), frame, &cache));
    // A header announcing 60000 x 60000 pixels.
    auto jpeg = jpeg_test::Encode(std::vector<std::uint8_t>(16 * 16 * 3, 50), 16, 16, TJSAMP_420);
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) { // start of frame: height, width follow
            jpeg[i + 5] = 0xEA, jpeg[i + 6] = 0x60, jpeg[i + 7] = 0xEA, jpeg[i + 8] = 0x60;
            break;
        }
    EXPECT_FALSE(decoder.ReadHeader(jpeg.data(), static_cast<int>(jpeg.size())));
    EXPECT_FALSE(DecodeJpegFrame(2, decoder, Source(jpeg), frame, &cache));
}

// One decoder serves many cameras in turn: a corrupt picture of one must not
// stop the good pictures after it, of that camera or any other.
TEST(JpegHeader, APictureAfterACorruptOneIsDecoded)
{
    JpegDecoder decoder;
    const auto good = jpeg_test::Encode(jpeg_test::TilesRgb(64, 48), 64, 48, TJSAMP_420);
    auto badMarker = good;
    badMarker[3] ^= 0x10; // APP0 (E0) becomes F0, a marker no decoder knows
    auto truncated = good;
    truncated.resize(good.size() / 2);
    for (const auto* bad : {&badMarker, &truncated}) {
        TOrloFrame frame;
        CachedPicture cache;
        DecodeJpegFrame(3, decoder, Source(*bad), frame, &cache);
        ASSERT_TRUE(decoder.ReadHeader(good.data(), static_cast<int>(good.size())));
        EXPECT_EQ(decoder.Width(), 64);
        ASSERT_TRUE(DecodeJpegFrame(3, decoder, Source(good), frame, &cache));
        EXPECT_EQ(frame.width, 64);
        EXPECT_EQ(frame.height, 48);
    }
}

TEST(JpegHeader, PicturesOfTwelveMegapixelsAndMoreAreDecoded)
{
    const int w = 4608, h = 2592; // beyond 4096 pixels wide
    const auto jpeg = jpeg_test::Encode(jpeg_test::TilesRgb(w, h), w, h, TJSAMP_420, 60);
    JpegDecoder decoder;
    TOrloFrame frame;
    CachedPicture cache;
    ASSERT_TRUE(DecodeJpegFrame(kFrameModeBgr, decoder, Source(jpeg), frame, &cache));
    EXPECT_EQ(frame.width, w);
    EXPECT_EQ(frame.height, h);
    EXPECT_EQ(frame.data.size(), std::size_t(w) * h * 3);
}

TEST(LiveReplyWalk, StopsAtBlocksPastTheBuffer)
{
    TRealCamReqFromServer records[3] = {};
    records[0].pictureLength = 10;
    records[0].overlayLength = -5; // counts as 0
    records[1].leading1Length = 2;
    records[1].pictureLength = 6;
    records[2].pictureLength = 100; // past the end
    std::vector<std::uint8_t> buffer(20);
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(i);
    std::vector<int> starts;
    const int visited = WalkLiveReply(records, 3, buffer.data(), static_cast<std::int64_t>(buffer.size()),
                                      [&](const LiveRecordView& v) {
                                          starts.push_back(v.picture[0]);
                                          return true;
                                      });
    EXPECT_EQ(visited, 2);
    EXPECT_EQ(starts, (std::vector<int>{0, 12}));
}

TEST(ColourConversion, Yuy2AndGrey)
{
    // Width 6: only pixels 0..3 of each row are written.
    const std::uint8_t yuy2[12] = {76, 85, 149, 255, 29, 255, 225, 107, 50, 128, 60, 128};
    std::uint8_t bgr[18];
    std::memset(bgr, 0xAB, sizeof bgr);
    processing::Yuy2ToBgr(1, 6, yuy2, bgr);
    // Pixel 0: Y 76 with U 85, V 255 is about red.
    EXPECT_LT(bgr[0], 20);
    EXPECT_GT(bgr[2], 220);
    EXPECT_EQ(bgr[12], 0xAB);
    EXPECT_EQ(bgr[17], 0xAB);

    // Every pixel follows the conversion formula exactly.
    std::vector<std::uint8_t> row(256 * 2);
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<std::uint8_t>((i * 97 + 13) % 256);
    std::vector<std::uint8_t> converted(256 * 3);
    processing::Yuy2ToBgr(1, 256, row.data(), converted.data());
    auto clamp = [](int v) { return std::min(255, std::max(0, v)); };
    for (int x = 0; x < 256; ++x) {
        const int y = row[2 * x];
        const int u = row[(x / 2) * 4 + 1] - 128;
        const int v = row[(x / 2) * 4 + 3] - 128;
        ASSERT_EQ(converted[3 * x], clamp(y + int(u * 1.772)));
        ASSERT_EQ(converted[3 * x + 1], clamp(y - int(v * 0.71414) - int(u * 0.34414)));
        ASSERT_EQ(converted[3 * x + 2], clamp(y + int(v * 1.402)));
    }

    const std::uint8_t grey[2] = {7, 200};
    std::uint8_t out[6];
    processing::GrayToBgr(2, out, grey, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 6), (std::vector<std::uint8_t>{7, 7, 7, 200, 200, 200}));
}
