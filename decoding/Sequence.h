#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace processing {

// Layout of a server block: the fields the pipeline reads.
namespace block_layout {
constexpr int kPayloadLengthOffset = 8;
constexpr int kFrameCountOffset = 20;
constexpr int kFrameTimesOffset = 28;
} // namespace block_layout

// One server block of an AVC stream: its frame times and the elementary-stream
// payload. The i-th frame time belongs to the i-th picture the decoder gives
// for this payload.
struct Sequence
{
    int kind = 0; // 1: start code 00 00 01; 2: start code 00 00 00 01
    std::vector<double> frameTimes;
    std::vector<std::uint8_t> payloadCopy;
    const std::uint8_t* payload = nullptr; // payloadCopy's bytes, or the caller's
    std::uint32_t payloadLength = 0;
    int nextFrame = 0; // pictures planned for retrieval
    int taken = 0;     // pictures obtained since the payload was last fed

    int FrameCount() const { return static_cast<int>(frameTimes.size()); }
    double FirstTime() const { return frameTimes.front(); }
};

// Parses a server block; null when the block is not acceptable: too short
// for its header or its frame times, no frames, a payload under 4 bytes or
// running past the buffer, or no start code at the payload's beginning. With
// copy false the payload stays in the caller's buffer.
std::shared_ptr<Sequence> ParseBlock(const std::uint8_t* data, int length, bool copy);

} // namespace processing
