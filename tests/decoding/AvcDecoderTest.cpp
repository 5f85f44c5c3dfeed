// The decoder library built with the program, over libavcodec: streams made
// with the ffmpeg tool (tests/data/avc/README) decoded block by block.

#include "standins/avcdec/AvcDecoder.h"
#include "decoding/ColorConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using avcdec::AvcDecoder;

namespace {

std::vector<std::uint8_t> ReadData(const char* name)
{
    std::ifstream in(std::string(LOKTARA_TEST_DATA) + "/avc/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Splits a stream before every occurrence of the marker (a start code and
// the first byte of what it starts); the first piece keeps what comes before
// the first marker, so stream headers travel with the first picture.
std::vector<std::vector<std::uint8_t>> SplitBefore(const std::vector<std::uint8_t>& stream,
                                                   const std::vector<std::uint8_t>& marker)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i + marker.size() <= stream.size(); ++i)
        if (std::equal(marker.begin(), marker.end(), stream.begin() + static_cast<std::ptrdiff_t>(i)))
            starts.push_back(i);
    std::vector<std::vector<std::uint8_t>> pieces;
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const std::size_t from = k == 0 ? 0 : starts[k];
        const std::size_t to = k + 1 < starts.size() ? starts[k + 1] : stream.size();
        pieces.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(from),
                            stream.begin() + static_cast<std::ptrdiff_t>(to));
    }
    return pieces;
}

// Joins pieces into blocks of `per` pieces each.
std::vector<std::vector<std::uint8_t>> Blocks(const std::vector<std::vector<std::uint8_t>>& pieces, std::size_t per)
{
    std::vector<std::vector<std::uint8_t>> blocks;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i % per == 0)
            blocks.emplace_back();
        blocks.back().insert(blocks.back().end(), pieces[i].begin(), pieces[i].end());
    }
    return blocks;
}

struct Bgr
{
    int b, g, r;
};

// The colour of a picture's middle pixel.
Bgr MiddleColour(const std::vector<std::uint8_t>& yuy2, int width, int height)
{
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    processing::Yuy2ToBgr(height, width, yuy2.data(), bgr.data());
    const std::size_t at = (static_cast<std::size_t>(height / 2) * width + width / 2) * 3;
    return {bgr[at], bgr[at + 1], bgr[at + 2]};
}

// Decodes the colour stream (three pictures red, three green, three blue;
// one key picture at the start) fed in blocks of three pictures: the later
// blocks decode only because the handle keeps its state.
void DecodesTheColourStream(int kind, const char* file, const std::vector<std::uint8_t>& pictureMarker)
{
    const auto blocks = Blocks(SplitBefore(ReadData(file), pictureMarker), 3);
    ASSERT_EQ(blocks.size(), 3u);
    auto decoder = AvcDecoder::Create(kind);
    ASSERT_TRUE(decoder);
    const Bgr expected[] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        ASSERT_EQ(decoder->SetBytes(blocks[b].data(), static_cast<int>(blocks[b].size())), 0);
        for (int i = 0; i < 3; ++i) {
            int width = 0, height = 0, format = 0;
            ASSERT_EQ(decoder->GetFrameInfo(&width, &height, &format), 0) << "block " << b << " picture " << i;
            EXPECT_EQ(width, 64);
            EXPECT_EQ(height, 48);
            EXPECT_EQ(format, 2);
            std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 2);
            EXPECT_NE(decoder->GetFrame(picture.data(), static_cast<int>(picture.size()) - 1), 0); // too short
            ASSERT_EQ(decoder->GetFrame(picture.data(), static_cast<int>(picture.size())), 0);
            const Bgr colour = MiddleColour(picture, width, height);
            EXPECT_NEAR(colour.b, expected[b].b, 30) << "block " << b;
            EXPECT_NEAR(colour.g, expected[b].g, 30) << "block " << b;
            EXPECT_NEAR(colour.r, expected[b].r, 30) << "block " << b;
        }
        int width = 0, height = 0, format = 0;
        EXPECT_NE(decoder->GetFrameInfo(&width, &height, &format), 0);
    }
}

} // namespace

TEST(AvcDecoder, DecodesH264BlockByBlock)
{
    DecodesTheColourStream(100, "colours.h264", {0, 0, 0, 1, 9}); // access unit delimiters
}

TEST(AvcDecoder, DecodesMpeg4Part2BlockByBlock)
{
    DecodesTheColourStream(400, "colours.m4v", {0, 0, 1, 0xB6}); // picture start codes
}

TEST(AvcDecoder, DecodesH264With422ChromaBlockByBlock)
{
    DecodesTheColourStream(100, "colours-422.h264", {0, 0, 0, 1, 9});
}

// A full-range stream (luminance 32 of 0..255) is handed out in the video
// range like any other: 16 + 32 * 219 / 255 = 43.5.
TEST(AvcDecoder, FullRangeStreamIsHandedOutInTheVideoRange)
{
    const std::vector<std::uint8_t> stream = ReadData("dark-full-range.h264");
    auto decoder = AvcDecoder::Create(100);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->SetBytes(stream.data(), static_cast<int>(stream.size())), 0);
    int pictures = 0, width = 0, height = 0, format = 0;
    while (decoder->GetFrameInfo(&width, &height, &format) == 0) {
        ASSERT_EQ(format, 2);
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * 2);
        ASSERT_EQ(decoder->GetFrame(picture.data(), static_cast<int>(picture.size())), 0);
        const std::size_t middle = (static_cast<std::size_t>(height / 2) * width + width / 2) * 2;
        EXPECT_NEAR(picture[middle], 44, 2);      // luminance
        EXPECT_NEAR(picture[middle + 1], 128, 2); // no colour
        ++pictures;
    }
    EXPECT_EQ(pictures, 3);
}

TEST(AvcDecoder, GreyStreamGivesLuminance)
{
    const std::vector<std::uint8_t> stream = ReadData("grey.h264");
    auto decoder = AvcDecoder::Create(100);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->SetBytes(stream.data(), static_cast<int>(stream.size())), 0);
    int pictures = 0, width = 0, height = 0, format = 0;
    while (decoder->GetFrameInfo(&width, &height, &format) == 0) {
        EXPECT_EQ(format, 1);
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height);
        ASSERT_EQ(decoder->GetFrame(picture.data(), static_cast<int>(picture.size())), 0);
        EXPECT_NEAR(picture[picture.size() / 2], 126, 4); // "gray" (128) in the video range
        ++pictures;
    }
    EXPECT_EQ(pictures, 6);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
}

TEST(AvcDecoder, UnknownKindsAndDamagedPayloads)
{
    EXPECT_FALSE(AvcDecoder::Create(0));
    EXPECT_FALSE(AvcDecoder::Create(2));
    auto decoder = AvcDecoder::Create(100);
    ASSERT_TRUE(decoder);
    EXPECT_NE(decoder->SetBytes(nullptr, 10), 0);
    std::vector<std::uint8_t> noise(4000);
    std::srand(7);
    for (auto& byte : noise)
        byte = static_cast<std::uint8_t>(std::rand());
    noise[0] = noise[1] = noise[2] = 0;
    noise[3] = 1;
    EXPECT_EQ(decoder->SetBytes(noise.data(), static_cast<int>(noise.size())), 0);
    int width = 0, height = 0, format = 0;
    while (decoder->GetFrameInfo(&width, &height, &format) == 0) {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(width) * height * (format == 1 ? 1 : 2));
        ASSERT_EQ(decoder->GetFrame(picture.data(), static_cast<int>(picture.size())), 0);
    }
    // A good stream still decodes on the same handle afterwards.
    const std::vector<std::uint8_t> stream = ReadData("grey.h264");
    ASSERT_EQ(decoder->SetBytes(stream.data(), static_cast<int>(stream.size())), 0);
    EXPECT_EQ(decoder->GetFrameInfo(&width, &height, &format), 0);
}

TEST(AvcDecoder, PicturesNeverOverrunTheirBuffer)
{
    // A server block whose damaged headers give pictures two pixels wide.
    const std::vector<std::uint8_t> block = ReadData("narrow-picture.block");
    ASSERT_GE(block.size(), 28u);
    std::uint32_t payloadLength = 0, frames = 0;
    std::memcpy(&payloadLength, block.data() + 8, 4);
    std::memcpy(&frames, block.data() + 20, 4);
    const std::size_t payload = 28 + std::size_t(frames) * 8;
    ASSERT_LE(payload + payloadLength, block.size());
    auto decoder = AvcDecoder::Create(400);
    ASSERT_TRUE(decoder);
    ASSERT_EQ(decoder->SetBytes(block.data() + payload, static_cast<int>(payloadLength)), 0);
    int pictures = 0, width = 0, height = 0, format = 0;
    while (decoder->GetFrameInfo(&width, &height, &format) == 0) {
        const std::size_t length = std::size_t(width) * height * (format == 1 ? 1 : 2);
        std::vector<std::uint8_t> buffer(length + 64, 0xA5);
        ASSERT_EQ(decoder->GetFrame(buffer.data(), static_cast<int>(length)), 0);
        for (std::size_t i = length; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xA5) << width << "x" << height << ", byte " << i - length << " past the end";
        ++pictures;
    }
    EXPECT_GT(pictures, 0);
}
