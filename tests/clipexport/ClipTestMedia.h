#pragma once

// Pictures made for the clip writer's tests (JPEG by TurboJPEG, H.264 by
// libx264 without B-frames, MPEG-4 Part 2 by libavcodec, the stream headers
// in band in front of each key picture as the servers send them), and a
// clip read back with libavformat.

#include "clipexport/RecordedPicture.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace clip_test {

// `count` pictures of a moving pattern, a key picture every `keyDistance`
// (every JPEG is one); times are left at 0.
std::vector<clipexport::RecordedPicture> MakePictures(clipexport::VideoKind kind, int count, int width, int height,
                                                      int keyDistance = 5);

// `picture` with the stream headers `key` starts with in front of it: a
// stream picture that could be read without its key picture, but must not be.
std::vector<std::uint8_t> WithHeadersOf(const clipexport::RecordedPicture& key,
                                        const clipexport::RecordedPicture& picture);

// The NAL units of an Annex B access unit, without start codes and the zero
// bytes before the next one.
std::vector<std::vector<std::uint8_t>> AnnexBUnits(const std::vector<std::uint8_t>& bytes);
// The NAL units of a sample with four-byte big-endian lengths (MP4).
std::vector<std::vector<std::uint8_t>> LengthPrefixedUnits(const std::vector<std::uint8_t>& bytes);

struct ClipPacket
{
    std::int64_t ptsMs = 0;
    std::int64_t dtsMs = 0;
    bool key = false;
    std::vector<std::uint8_t> bytes;
};

struct ClipContents
{
    bool opened = false;
    std::string container; // the demuxer's name
    int codec = 0;         // AVCodecID
    int width = 0;
    int height = 0;
    std::int64_t durationMs = 0; // the container's
    std::vector<std::uint8_t> extradata;
    std::vector<ClipPacket> packets; // in file order
    int decodedFrames = 0;           // the packets decoded, decoder flushed
    int decodedWidth = 0;
    int decodedHeight = 0;
};
ClipContents ReadClip(const QString& path);

} // namespace clip_test
