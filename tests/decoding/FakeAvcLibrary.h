#pragma once

// A decoder library for the AVC pipeline's tests. A block payload is a start
// code followed by two bytes: how many pictures it holds and the value of the
// first one's bytes (the next ones count up). Pictures are 4x2 packed 4:2:2.
// The payload is read only when its pictures are asked for.

#include "decoding/MPEG4SequenceDecoder.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace fake_avc {

struct Calls
{
    std::vector<int> obtainedKinds;     // GetDecoder's kinds, in order
    int released = 0;                   // ReleaseDecoder calls
    std::vector<std::uint8_t> fedFirst; // first picture value of each SetBytes
};

// Clears the calls counted so far.
void Reset();
Calls Snapshot();

processing::AvcDecoderBinding Binding();

// 00 00 00 01 (kind 2) or 00 00 01 (kind 1), then count and value.
std::vector<std::uint8_t> Payload(int kind, int count, std::uint8_t value);

// A server block with the frame times and payload.
std::vector<std::uint8_t> Block(const std::vector<double>& times, const std::vector<std::uint8_t>& payload);

constexpr int kWidth = 4;
constexpr int kHeight = 2;

} // namespace fake_avc
