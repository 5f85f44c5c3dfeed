#pragma once

// The decoder library's six exported functions, for programs that link the
// library's code in instead of loading it (the fuzz target, the measurement
// program), and the pipeline's binding to them.

#include "decoding/MPEG4SequenceDecoder.h"

#include <cstdint>

extern "C" {
void* GetDecoder(int kind);
void ReleaseDecoder(void* handle);
int SetParams(void* handle, int value);
int SetBytes(void* handle, const std::uint8_t* data, int length, int, int, int);
int GetFrameInfo(void* handle, int* width, int* height, int* format);
int GetFrame(void* handle, std::uint8_t* buffer, int length);
}

inline processing::AvcDecoderBinding StandInBinding()
{
    processing::AvcDecoderBinding binding;
    binding.GetDecoder = &GetDecoder;
    binding.ReleaseDecoder = &ReleaseDecoder;
    binding.SetParams = &SetParams;
    binding.SetBytes = &SetBytes;
    binding.GetFrameInfo = &GetFrameInfo;
    binding.GetFrame = &GetFrame;
    return binding;
}
