/*
 * Cuts a server block into its frame times and the payload behind them, checking the counts and
 * lengths read from the block against the buffer size before the bytes they describe are touched.
 */
#include "Sequence.h"

#include <cstring>

namespace processing {

namespace {

// Copies the bytes because p need not be aligned for a 32-bit read; the value is taken in the
// machine's own byte order.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

std::shared_ptr<Sequence> ParseBlock(const std::uint8_t* data, int length, bool copy)
{
    using namespace block_layout;
    if (!data || length < kFrameTimesOffset)
        return nullptr;
    const std::uint32_t payloadLength = ReadU32(data + kPayloadLengthOffset);
    const std::uint32_t frames = ReadU32(data + kFrameCountOffset);
    // Summed in 64 bits so that a huge frame count cannot wrap: 2 frames give 28 + 16 = 44, where
    // the payload starts.
    const std::uint64_t timesEnd = kFrameTimesOffset + std::uint64_t(frames) * 8;
    if (timesEnd > static_cast<std::uint64_t>(length) || payloadLength < 4 || frames == 0)
        return nullptr;
    // The payload must lie within the buffer.
    if (timesEnd + payloadLength > static_cast<std::uint64_t>(length))
        return nullptr;
    const std::uint8_t* payload = data + timesEnd;
    int kind = 0;
    if (payload[0] == 0 && payload[1] == 0 && payload[2] == 0 && payload[3] == 1)
        kind = 2;
    else if (payload[0] == 0 && payload[1] == 0 && payload[2] == 1)
        kind = 1;
    else
        return nullptr;
    auto sequence = std::make_shared<Sequence>();
    sequence->kind = kind;
    sequence->frameTimes.resize(frames);
    std::memcpy(sequence->frameTimes.data(), data + kFrameTimesOffset, std::size_t(frames) * sizeof(double));
    sequence->payloadLength = payloadLength;
    if (copy) {
        sequence->payloadCopy.assign(payload, payload + payloadLength);
        // Points into this object's own vector, so a copied Sequence would still point at the
        // first one's bytes.
        sequence->payload = sequence->payloadCopy.data();
    } else {
        sequence->payload = payload;
    }
    return sequence;
}

} // namespace processing
