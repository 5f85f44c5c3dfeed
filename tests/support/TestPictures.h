#pragma once

// JPEG pictures made for tests, and TurboJPEG's own decode as the reference.

#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace jpeg_test {

// A picture of solid 16x16 tiles, each tile's colour a function of its place.
inline std::vector<std::uint8_t> TilesRgb(int width, int height)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
            const int tx = x / 16, ty = y / 16;
            p[0] = static_cast<std::uint8_t>(40 + (tx * 37) % 180);
            p[1] = static_cast<std::uint8_t>(30 + (ty * 53) % 190);
            p[2] = static_cast<std::uint8_t>(60 + ((tx + ty) * 29) % 160);
        }
    return rgb;
}

inline std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& rgb, int width, int height, int subsampling,
                                        int quality = 95, int flags = 0)
{
    tjhandle h = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(h, rgb.data(), width, width * 3, height, TJPF_RGB, &jpeg, &size, subsampling, quality, flags);
    std::vector<std::uint8_t> out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(h);
    return out;
}

// TurboJPEG's decode to blue-green-red pixels.
inline std::vector<std::uint8_t> DecodeBgr(const std::vector<std::uint8_t>& jpeg, int width, int height)
{
    tjhandle h = tjInitDecompress();
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    tjDecompress2(h, jpeg.data(), static_cast<unsigned long>(jpeg.size()), bgr.data(), width, width * 3, height,
                  TJPF_BGR, 0);
    tjDestroy(h);
    return bgr;
}

// The bytes of a block overlay with every header field given as is, the
// inconsistent ones included: F3 C9, bitmap length, patch columns and rows,
// frame width and height (32-bit little-endian), the bitmap and the patch.
inline std::vector<std::uint8_t> OverlayBytes(int bitmapLength, int columns, int rows, int width, int height,
                                              const std::vector<std::uint8_t>& bitmap,
                                              const std::vector<std::uint8_t>& patch)
{
    std::vector<std::uint8_t> out = {0xF3, 0xC9};
    for (int v : {bitmapLength, columns, rows, width, height}) {
        std::uint8_t b[4];
        std::memcpy(b, &v, 4);
        out.insert(out.end(), b, b + 4);
    }
    out.insert(out.end(), bitmap.begin(), bitmap.end());
    out.insert(out.end(), patch.begin(), patch.end());
    return out;
}

} // namespace jpeg_test
