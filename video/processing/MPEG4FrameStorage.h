#pragma once

#include "video/processing/TOrloFrame.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace processing {

// One server block of an AVC stream: frame times and the elementary-stream
// payload.
struct Sequence
{
    int kind = 0; // 1: start code 00 00 01; 2: start code 00 00 00 01
    std::vector<double> frameTimes;
    std::vector<std::uint8_t> payloadCopy;
    const std::uint8_t* payload = nullptr;
    std::uint32_t payloadLength = 0;
    int nextFrame = 0;
    int taken = 0;
};

// Parses a server block; null when the block is not acceptable. With copy
// false the payload stays in the caller's buffer.
std::shared_ptr<Sequence> ParseBlock(const std::uint8_t* data, int length, bool copy);

// Decoded pictures of the AVC streams the servers send. Decoding is done by
// the decoder library "OrloAVCDec2.dll"; this build binds none, so the
// storage behaves as without its library: live blocks are refused and no
// picture comes out, while archive blocks are still parsed and kept.
class MPEG4FrameStorage
{
public:
    MPEG4FrameStorage();
    ~MPEG4FrameStorage();
    MPEG4FrameStorage(const MPEG4FrameStorage&) = delete;
    MPEG4FrameStorage& operator=(const MPEG4FrameStorage&) = delete;

    bool IsDecoderAvailable() const { return false; }

    bool AddData(int key, const std::uint8_t* data, int length);
    bool NeedsData(int key);
    bool GetFrame(int key, TOrloFrame& out);
    void ClearStreams();

    bool DecodeArchive(int key, const std::uint8_t* data, int length);
    bool GetArchiveFrame(int key, TOrloFrame& out);
    void ClearArchive();

private:
    struct ArchiveEntry
    {
        int key = 0;
        double lastUse = 0;
        std::shared_ptr<Sequence> sequence;
    };

    std::vector<ArchiveEntry> m_archive;
    double m_lastPurge = 0;
};

} // namespace processing
