#pragma once

#include <cstdint>

namespace processing {

// Packed YUV 4:2:2 (Y0 U Y1 V) to 3-byte blue-green-red pixels, rows of
// width x 2 source bytes and width x 3 target bytes. Pixels are converted in
// groups of four; the last width mod 4 pixels of a row are not written.
// Vectorised where the processor allows, with the same result byte for byte
// as Yuy2ToBgrReference.
void Yuy2ToBgr(int rows, int width, const std::uint8_t* source, std::uint8_t* target);

// The same conversion a pixel pair at a time, with tables: the reference the
// vectorised form is held to.
void Yuy2ToBgrReference(int rows, int width, const std::uint8_t* source, std::uint8_t* target);

// 3-byte blue-green-red pixels to 4-byte blue-green-red-255 ones: the memory
// of a 32-bit RGB picture (QImage::Format_RGB32) on little-endian machines.
// Rows are sourceStride and targetStride bytes apart.
void BgrToBgrx(int rows, int width, const std::uint8_t* source, int sourceStride, std::uint8_t* target,
               int targetStride);

// One-byte luminance to grey 3-byte pixels.
void GrayToBgr(int width, std::uint8_t* target, const std::uint8_t* source, int rows);

} // namespace processing
