#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace avcdec {

// One decoding stream over libavcodec: whole block payloads in, their
// pictures out one at a time as packed YUV 4:2:2 (Y0 U Y1 V) or, for
// greyscale streams, one byte of luminance per pixel. The decoding state
// (reference pictures) carries over from one payload to the next.
class AvcDecoder
{
public:
    // Kind codes: 100 H.264, 400 MPEG-4 Part 2. Null for any other kind or
    // when the decoder cannot be opened.
    // maxPixels bounds the pictures decoded (their width x height).
    static std::unique_ptr<AvcDecoder> Create(int kind, std::int64_t maxPixels = kMaxPixels);
    ~AvcDecoder();
    AvcDecoder(const AvcDecoder&) = delete;
    AvcDecoder& operator=(const AvcDecoder&) = delete;

    // Decodes a whole payload. Pictures of the payload before that have not
    // been taken are dropped. 0 on success, also when the payload held no
    // complete picture; -1 for a null or empty payload.
    int SetBytes(const std::uint8_t* data, int length);
    // 0 when a picture is ready; format 1 luminance, 2 packed 4:2:2.
    int GetFrameInfo(int* width, int* height, int* format) const;
    // Copies the ready picture into the buffer and moves on to the next;
    // non-zero when none is ready or the buffer is too short for it.
    int GetFrame(std::uint8_t* buffer, int length);

    // Most pictures kept from one payload, and the largest picture decoded.
    static constexpr int kMaxPictures = 256;
    static constexpr std::int64_t kMaxPixels = 50'000'000;

private:
    AvcDecoder() = default;
    void Decode(const AVPacket* packet);
    void Receive();
    bool IsLuminance(const AVFrame& frame) const;
    // Notes from the payload's H.264 sequence parameter sets whether the
    // stream carries luminance only (the decoder still hands such pictures
    // out with flat chroma planes).
    void ReadSequenceParameters(const std::uint8_t* data, int length);

    AVCodecContext* m_context = nullptr;
    AVPacket* m_packet = nullptr;
    SwsContext* m_scaler = nullptr;
    std::vector<std::uint8_t> m_input; // payload with the padding the parser needs
    std::vector<std::uint8_t> m_rows;  // converted rows, with room to spare
    std::deque<AVFrame*> m_pictures;
    int m_codecId = 0;
    std::int64_t m_maxPixels = kMaxPixels;
    bool m_monochrome = false;
};

} // namespace avcdec
