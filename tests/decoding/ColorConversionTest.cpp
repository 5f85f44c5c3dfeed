/*
 * Checks the conversion of packed YUY2 pictures to three-byte BGR against a reference routine, and
 * the widening of three-byte pixels to four bytes. The YUY2 tests feed one source to both routines
 * and compare the outputs byte for byte, first over all chroma pairs and then over small widths.
 * Where part of an output has to stay unwritten, the buffer is filled with 0xAB beforehand, so a
 * stray write shows as a changed byte.
 */
#include "decoding/ColorConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every chroma pair (u, v) with sixteen luminance pairs each, spread over
// the whole range so that both ends of the clamp are reached.
std::vector<std::uint8_t> EveryChromaPair(int width, int rows)
{
    // Two bytes per pixel. The loops below write 65536 * 16 groups of four bytes, 4194304 in all,
    // so width * rows must come to at least 2097152 pixels.
    std::vector<std::uint8_t> yuy2(static_cast<std::size_t>(width) * rows * 2);
    std::size_t pair = 0;
    for (int u = 0; u < 256; ++u)
        for (int v = 0; v < 256; ++v)
            for (int k = 0; k < 16; ++k, ++pair) {
                std::uint8_t* p = &yuy2[pair * 4];
                // The sum wraps modulo 256. For u = v = 0 the sixteen values run 0, 17, ... 255,
                // and the second luminance mirrors them from 255 down to 0.
                p[0] = static_cast<std::uint8_t>(u * 7 + v * 13 + k * 17);
                p[1] = static_cast<std::uint8_t>(u);
                p[2] = static_cast<std::uint8_t>(255 - p[0]);
                p[3] = static_cast<std::uint8_t>(v);
            }
    return yuy2;
}

} // namespace

TEST(ColourConversion, VectorisedYuy2ToBgrEqualsTheReferenceForEveryChromaPair)
{
    // A group of four bytes covers two pixels, hence the factor 2: 2097152 pixels make 2048 rows
    // of 1024.
    const int width = 1024, rows = 65536 * 16 * 2 / width;
    const std::vector<std::uint8_t> yuy2 = EveryChromaPair(width, rows);
    std::vector<std::uint8_t> fast(static_cast<std::size_t>(width) * rows * 3);
    std::vector<std::uint8_t> reference(fast.size());
    processing::Yuy2ToBgr(rows, width, yuy2.data(), fast.data());
    processing::Yuy2ToBgrReference(rows, width, yuy2.data(), reference.data());
    for (std::size_t i = 0; i < fast.size(); ++i)
        ASSERT_EQ(fast[i], reference[i]) << "byte " << i << " (pixel " << i / 3 << ")";
}

TEST(ColourConversion, RowsOfEveryWidthAreConvertedUpToTheirLastGroupOfFour)
{
    // Widths below four have no whole group, so nothing of them is converted; the others go
    // through all remainders modulo four.
    for (int width = 1; width <= 100; ++width) {
        const int rows = 3;
        std::vector<std::uint8_t> yuy2(static_cast<std::size_t>(width) * rows * 2);
        for (std::size_t i = 0; i < yuy2.size(); ++i)
            yuy2[i] = static_cast<std::uint8_t>((i * 151 + width) % 256);
        // Both buffers get the same fill and 64 spare bytes, so the comparison of whole vectors
        // also covers what neither routine should write.
        std::vector<std::uint8_t> fast(static_cast<std::size_t>(width) * rows * 3 + 64, 0xAB);
        std::vector<std::uint8_t> reference(fast.size(), 0xAB);
        processing::Yuy2ToBgr(rows, width, yuy2.data(), fast.data());
        processing::Yuy2ToBgrReference(rows, width, yuy2.data(), reference.data());
        ASSERT_EQ(fast, reference) << "width " << width;
        // The pixels after the last whole group of four, and the bytes after
        // the picture, are left alone.
        const int converted = width / 4 * 4;
        // For width 7, converted is 4 and pixels 4 to 6 of each row must still hold the fill.
        for (int row = 0; row < rows; ++row)
            for (int x = converted; x < width; ++x)
                ASSERT_EQ(fast[(static_cast<std::size_t>(row) * width + x) * 3], 0xAB) << "width " << width;
        ASSERT_EQ(fast.back(), 0xAB);
    }
}

TEST(ColourConversion, ThreeBytePixelsWidenToFourWithAnOpaqueFourthByte)
{
    for (int width : {1, 5, 15, 16, 17, 33, 704}) {
        // Strides wider than the rows catch code that takes rows as contiguous: for width 5 the
        // source steps 20 bytes for 15 used, the target 28 for 20.
        const int rows = 3, sourceStride = width * 3 + 5, targetStride = width * 4 + 8;
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(sourceStride) * rows);
        for (std::size_t i = 0; i < bgr.size(); ++i)
            bgr[i] = static_cast<std::uint8_t>(i * 31 + 7);
        std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(targetStride) * rows, 0xAB);
        processing::BgrToBgrx(rows, width, bgr.data(), sourceStride, bgrx.data(), targetStride);
        for (int row = 0; row < rows; ++row) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(bgrx[static_cast<std::size_t>(row) * targetStride + 4 * x + c],
                              c == 3 ? 0xFF : bgr[static_cast<std::size_t>(row) * sourceStride + 3 * x + c])
                        << "width " << width << " row " << row << " pixel " << x;
            // The padding after each row is left alone.
            for (int pad = width * 4; pad < targetStride; ++pad)
                ASSERT_EQ(bgrx[static_cast<std::size_t>(row) * targetStride + pad], 0xAB);
        }
    }
}
