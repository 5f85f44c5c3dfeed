/*
 * Checks server blocks of AVC video and keeps the parsed archive blocks, one per key.
 * DecodeArchive first drops old entries when a purge is due, then parses the block and replaces or
 * adds the entry for its key. The live-stream and picture calls just report failure or no need for
 * data. The class takes no lock of its own.
 */
#include "MPEG4FrameStorage.h"

#include "utils/OleTime.h"

#include <algorithm>
#include <cstring>

namespace processing {

namespace {

// OLE times count in days, so this is 1440 / 720 minutes.
constexpr double kPurgeInterval = 1.0 / 720; // two minutes

// Copies the bytes because a field in the buffer may not be aligned for a direct 32-bit read; the
// value is taken in the machine's byte order.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

std::shared_ptr<Sequence> ParseBlock(const std::uint8_t* data, int length, bool copy)
{
    if (!data || length < 28)
        return nullptr;
    const std::uint32_t payloadLength = ReadU32(data + 8);
    const std::uint32_t frames = ReadU32(data + 20);
    // 64-bit arithmetic keeps a huge frame count from wrapping to a small offset. Two frames give
    // 28 + 16 = 44, so a payload of 100 bytes needs a block of at least 144.
    const std::uint64_t timesEnd = 28 + std::uint64_t(frames) * 8;
    if (timesEnd > static_cast<std::uint64_t>(length) || payloadLength < 4 || frames == 0)
        return nullptr;
    // The payload must lie within the buffer.
    if (timesEnd + payloadLength > static_cast<std::uint64_t>(length))
        return nullptr;
    const std::uint8_t* payload = data + timesEnd;
    int kind = 0;
    // At least four payload bytes are known to exist by now, so the longer start code can be
    // tested.
    if (payload[0] == 0 && payload[1] == 0 && payload[2] == 0 && payload[3] == 1)
        kind = 2;
    else if (payload[0] == 0 && payload[1] == 0 && payload[2] == 1)
        kind = 1;
    else
        return nullptr;
    auto sequence = std::make_shared<Sequence>();
    sequence->kind = kind;
    sequence->frameTimes.resize(frames);
    std::memcpy(sequence->frameTimes.data(), data + 28, frames * sizeof(double));
    sequence->payloadLength = payloadLength;
    if (copy) {
        sequence->payloadCopy.assign(payload, payload + payloadLength);
        // The pointer refers to this object's own vector, so a plain copy of a Sequence would
        // still point into the first one.
        sequence->payload = sequence->payloadCopy.data();
    } else {
        // Valid only as long as the caller's buffer is.
        sequence->payload = payload;
    }
    return sequence;
}

MPEG4FrameStorage::MPEG4FrameStorage() = default;
MPEG4FrameStorage::~MPEG4FrameStorage() = default;

bool MPEG4FrameStorage::AddData(int, const std::uint8_t*, int)
{
    return false; // no decoder: no live stream is created
}

bool MPEG4FrameStorage::NeedsData(int)
{
    return false;
}

bool MPEG4FrameStorage::GetFrame(int, TOrloFrame&)
{
    return false;
}

void MPEG4FrameStorage::ClearStreams() {}

bool MPEG4FrameStorage::DecodeArchive(int key, const std::uint8_t* data, int length)
{
    const double now = utils::OleNow();
    // Zero means no purge has been timed yet; the first call only starts the interval.
    if (m_lastPurge == 0)
        m_lastPurge = now;
    if (now - m_lastPurge > kPurgeInterval) {
        const double fresh = utils::OleNow();
        m_archive.erase(std::remove_if(m_archive.begin(), m_archive.end(),
                                       [fresh](const ArchiveEntry& e) { return fresh - e.lastUse > kPurgeInterval; }),
                        m_archive.end());
        m_lastPurge = now;
    }
    auto sequence = ParseBlock(data, length, false);
    if (!sequence)
        return false;
    for (ArchiveEntry& entry : m_archive)
        if (entry.key == key) {
            // Whoever still holds the former sequence keeps it alive through its shared pointer.
            entry.sequence = sequence;
            return true;
        }
    m_archive.push_back({key, 0, sequence});
    return true;
}

bool MPEG4FrameStorage::GetArchiveFrame(int, TOrloFrame&)
{
    return false; // no decoder handle exists without the library
}

void MPEG4FrameStorage::ClearArchive()
{
    m_archive.clear();
}

} // namespace processing
