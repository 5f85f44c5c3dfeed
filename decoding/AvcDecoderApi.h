#pragma once

// The decoder library's six functions, as the AVC pipeline calls them and the
// library built with the program exports them.

#include <cstdint>

namespace avc_decoder_api {

using Handle = void*;

using GetDecoderFn = Handle (*)(int kind);
using ReleaseDecoderFn = void (*)(Handle decoder);
using SetParamsFn = int (*)(Handle decoder, int value);
// Feeds a whole block payload; the three trailing arguments are always 1.
using SetBytesFn = int (*)(Handle decoder, const std::uint8_t* data, int length, int, int, int);
// 0 when a decoded picture is ready; format 1: one byte of luminance per
// pixel, anything else: packed YUV 4:2:2, Y0 U Y1 V.
using GetFrameInfoFn = int (*)(Handle decoder, int* width, int* height, int* format);
// 0 when the ready picture was copied into the buffer.
using GetFrameFn = int (*)(Handle decoder, std::uint8_t* buffer, int length);

// Kind codes of GetDecoder.
constexpr int kKindH264 = 100;  // start code 00 00 00 01
constexpr int kKindMpeg4 = 400; // start code 00 00 01

// Picture formats of GetFrameInfo.
constexpr int kFormatLuminance = 1;
constexpr int kFormatYuy2 = 2;

// What a call through a missing handle returns.
constexpr int kNoHandle = -998;

constexpr const char* kLibraryName = "OrloAVCDec2.dll";

} // namespace avc_decoder_api
