/*
 * Decodes H.264 or MPEG-4 payloads with libavcodec and hands their pictures out in a form the
 * caller can use directly. SetBytes empties the picture queue, cuts the payload into packets with
 * a parser and passes each one through Decode and Receive, which fill m_pictures. GetFrameInfo
 * describes the front of that queue and GetFrame converts and removes it, so a caller asks for the
 * size, provides a buffer and takes the picture, repeating until -1 comes back. H.264 payloads are
 * also scanned for a monochrome flag, which decides between the two output formats.
 */
#include "AvcDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_from.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace avcdec {

namespace {

constexpr int kFormatLuminance = 1;
constexpr int kFormatYuy2 = 2;

// Reads Exp-Golomb codes and bits of a NAL unit's payload, skipping the
// emulation prevention bytes (00 00 03).
class BitReader
{
public:
    BitReader(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    bool Bit(unsigned* bit)
    {
        if (m_bit == 0) {
            if (m_at >= m_length)
                return false;
            // After two zero bytes a 3 is stuffing and not payload: 00 00 03 01 reads as 00 00 01.
            // The count restarts at zero, so in 00 00 03 00 00 03 both threes are dropped.
            if (m_zeros >= 2 && m_data[m_at] == 3) {
                m_zeros = 0;
                if (++m_at >= m_length)
                    return false;
            }
            m_zeros = m_data[m_at] == 0 ? m_zeros + 1 : 0;
        }
        *bit = (m_data[m_at] >> (7 - m_bit)) & 1;
        if (++m_bit == 8) {
            m_bit = 0;
            ++m_at;
        }
        return true;
    }
    bool Bits(int count, unsigned* value)
    {
        *value = 0;
        for (int i = 0; i < count; ++i) {
            unsigned bit = 0;
            if (!Bit(&bit))
                return false;
            *value = (*value << 1) | bit;
        }
        return true;
    }
    bool Golomb(unsigned* value)
    {
        // Counts the zeros before the first 1 bit, then reads as many bits again. For 00101 there
        // are two zeros and the rest is 01, so the value is 4 - 1 + 1 = 4. More than 31 zeros are
        // refused, which keeps the shift within 32 bits.
        int zeros = 0;
        unsigned bit = 0;
        while (Bit(&bit) && bit == 0)
            if (++zeros > 31)
                return false;
        // The loop also ends when the data runs out; bit is then still 0, and the code counts as
        // unreadable.
        if (bit != 1)
            return false;
        unsigned rest = 0;
        if (!Bits(zeros, &rest))
            return false;
        *value = (1u << zeros) - 1 + rest;
        return true;
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
    std::size_t m_at = 0;
    int m_bit = 0;
    int m_zeros = 0;
};

// Profiles whose sequence parameter sets carry chroma_format_idc.
bool HasChromaFormat(unsigned profile)
{
    switch (profile) {
    case 100:
    case 110:
    case 122:
    case 244:
    case 44:
    case 83:
    case 86:
    case 118:
    case 128:
    case 138:
    case 139:
    case 134:
    case 135: return true;
    default: return false;
    }
}

struct ParserDeleter
{
    void operator()(AVCodecParserContext* parser) const { av_parser_close(parser); }
};

} // namespace

std::unique_ptr<AvcDecoder> AvcDecoder::Create(int kind, std::int64_t maxPixels)
{
    AVCodecID id;
    if (kind == 100)
        id = AV_CODEC_ID_H264;
    else if (kind == 400)
        id = AV_CODEC_ID_MPEG4;
    else
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(id);
    if (!codec)
        return nullptr;
    // Damaged streams are dropped quietly instead of filling the terminal.
    static std::once_flag quiet;
    // The log level belongs to the whole process, so it is set once, even when several threads
    // create decoders together.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    std::unique_ptr<AvcDecoder> decoder(new AvcDecoder);
    decoder->m_codecId = id;
    decoder->m_context = avcodec_alloc_context3(codec);
    decoder->m_packet = av_packet_alloc();
    // Returning early destroys the half-built decoder; the free functions in its destructor accept
    // pointers that are still null.
    if (!decoder->m_context || !decoder->m_packet)
        return nullptr;
    // Streams decode in parallel on the caller's threads; one each here.
    decoder->m_context->thread_count = 1;
    // A caller can lower the limit but not raise it above kMaxPixels. libavcodec gets the same
    // limit, and Receive checks it again on each finished picture.
    decoder->m_maxPixels = std::min(maxPixels, kMaxPixels);
    decoder->m_context->max_pixels = decoder->m_maxPixels;
    if (avcodec_open2(decoder->m_context, codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

AvcDecoder::~AvcDecoder()
{
    for (AVFrame* frame : m_pictures)
        av_frame_free(&frame);
    sws_freeContext(m_scaler);
    av_packet_free(&m_packet);
    avcodec_free_context(&m_context);
}

int AvcDecoder::SetBytes(const std::uint8_t* data, int length)
{
    for (AVFrame* frame : m_pictures)
        av_frame_free(&frame);
    // av_frame_free clears only the loop's copy of each pointer, so the queue must be emptied
    // before anything reads it again. This comes before the argument check: a null payload drops
    // old pictures too.
    m_pictures.clear();
    if (!data || length <= 0)
        return -1;
    if (m_codecId == AV_CODEC_ID_H264)
        ReadSequenceParameters(data, length);
    m_input.resize(static_cast<std::size_t>(length) + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(m_input.data(), data, static_cast<std::size_t>(length));
    // libavcodec may read a little past the end of its input; the zeroed tail keeps those reads
    // inside the buffer and free of leftovers from an earlier, longer payload.
    std::memset(m_input.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);

    // A fresh parser per payload: a payload holds whole pictures, and the
    // last one is taken when the parser is flushed at its end.
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser(av_parser_init(m_codecId));
    if (!parser)
        return -1;
    const std::uint8_t* at = m_input.data();
    int left = length;
    bool flushed = false;
    // Once the payload is used up, left is 0 and one more pass calls the parser with null data.
    // That makes it release the last picture, whose end it could not know before.
    while (!flushed) {
        std::uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser.get(), m_context, &out, &outSize, left > 0 ? at : nullptr, left,
                                          AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        if (used < 0)
            break;
        if (used == 0 && outSize == 0 && left > 0)
            left = 0; // nothing more taken: flush what the parser holds
        if (left == 0)
            flushed = true;
        at += used;
        left -= used;
        if (outSize > 0) {
            // The packet only borrows the parser's bytes. They last long enough because Decode
            // returns before the parser is called again.
            m_packet->data = out;
            m_packet->size = outSize;
            Decode(m_packet);
        }
    }
    return 0;
}

void AvcDecoder::ReadSequenceParameters(const std::uint8_t* data, int length)
{
    // Looks for the start code 00 00 01 followed by a NAL unit of type 7. In 00 00 00 01 67 it
    // matches at i = 1, since 0x67 & 0x1F is 7. The bound leaves at least one byte after the NAL
    // header.
    for (int i = 0; i + 4 < length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || (data[i + 3] & 0x1F) != 7)
            continue;
        BitReader reader(data + i + 4, static_cast<std::size_t>(length - i - 4));
        // Profiles without the chroma field keep chroma at 1, which means 4:2:0 and so not
        // monochrome.
        unsigned profile = 0, constraints = 0, level = 0, id = 0, chroma = 1;
        if (!reader.Bits(8, &profile) || !reader.Bits(8, &constraints) || !reader.Bits(8, &level) ||
            !reader.Golomb(&id))
            continue;
        if (HasChromaFormat(profile) && !reader.Golomb(&chroma))
            continue;
        // The last readable set in the payload decides. A payload without one leaves the flag from
        // earlier payloads in force.
        m_monochrome = chroma == 0;
    }
}

void AvcDecoder::Decode(const AVPacket* packet)
{
    // EAGAIN means the decoder takes no more input until its finished pictures are collected.
    // Receive collects them, and the same packet is sent again so that it is not lost.
    if (avcodec_send_packet(m_context, packet) == AVERROR(EAGAIN)) {
        Receive();
        avcodec_send_packet(m_context, packet);
    }
    Receive();
}

void AvcDecoder::Receive()
{
    for (;;) {
        AVFrame* frame = av_frame_alloc();
        if (!frame)
            return;
        if (avcodec_receive_frame(m_context, frame) < 0) {
            av_frame_free(&frame);
            return;
        }
        // Unwanted pictures are freed but the loop goes on, so the decoder is still emptied. The
        // product is taken in 64 bits so that large sizes cannot overflow.
        if (frame->width <= 0 || frame->height <= 0 || m_pictures.size() >= kMaxPictures ||
            std::int64_t(frame->width) * frame->height > m_maxPixels) {
            av_frame_free(&frame);
            continue;
        }
        m_pictures.push_back(frame);
    }
}

bool AvcDecoder::IsLuminance(const AVFrame& frame) const
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame.format));
    // GetFrame copies luminance as single bytes from the first plane, so deeper samples, RGB and
    // palette pictures do not qualify.
    if (!desc || desc->comp[0].depth != 8 || (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)))
        return false;
    // A monochrome stream decodes to a planar picture whose first plane is
    // the luminance.
    return desc->nb_components == 1 || (m_monochrome && (desc->flags & AV_PIX_FMT_FLAG_PLANAR));
}

int AvcDecoder::GetFrameInfo(int* width, int* height, int* format) const
{
    if (m_pictures.empty())
        return -1;
    const AVFrame& frame = *m_pictures.front();
    *width = frame.width;
    *height = frame.height;
    *format = IsLuminance(frame) ? kFormatLuminance : kFormatYuy2;
    return 0;
}

int AvcDecoder::GetFrame(std::uint8_t* buffer, int length)
{
    if (m_pictures.empty() || !buffer)
        return -1;
    AVFrame* frame = m_pictures.front();
    const int width = frame->width;
    const int height = frame->height;
    const bool luminance = IsLuminance(*frame);
    // A 1920 x 1080 picture needs 2,073,600 bytes as luminance and 4,147,200 as packed 4:2:2.
    const std::int64_t needed = std::int64_t(width) * height * (luminance ? 1 : 2);
    // The picture stays queued, so the caller can try again with a larger buffer.
    if (length < needed)
        return -1;
    int result = 0;
    if (luminance) {
        // Copied row by row because linesize may be larger than the width, while the caller's rows
        // have no gaps.
        for (int y = 0; y < height; ++y)
            std::memcpy(buffer + std::size_t(y) * width, frame->data[0] + std::ptrdiff_t(y) * frame->linesize[0],
                        static_cast<std::size_t>(width));
    } else if ((frame->format == AV_PIX_FMT_YUV420P || frame->format == AV_PIX_FMT_YUV422P) && width % 2 == 0) {
        // What cameras send: packed straight into the caller's buffer (a
        // 4:2:0 chroma row serves the two picture rows it covers). Even
        // widths only: for an odd one the packer writes a whole last pair.
        const auto pack = frame->format == AV_PIX_FMT_YUV420P ? &libyuv::I420ToYUY2 : &libyuv::I422ToYUY2;
        result = pack(frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1], frame->data[2],
                      frame->linesize[2], buffer, width * 2, width, height) == 0
                     ? 0
                     : -1;
    } else {
        // Every other layout (full-range video, odd widths, other
        // subsamplings) goes through the general converter.
        m_scaler = sws_getCachedContext(m_scaler, width, height, static_cast<AVPixelFormat>(frame->format), width,
                                        height, AV_PIX_FMT_YUYV422, SWS_BILINEAR, nullptr, nullptr, nullptr);
        // sws_getCachedContext frees a context that no longer fits, so m_scaler has to take its
        // result even when that is null; the old pointer would otherwise be freed again later.
        if (!m_scaler) {
            result = -1;
        } else {
            // The converter may write past a row's end (it works in chunks of
            // pixels), so it writes into rows of our own with room to spare,
            // which are copied into the caller's buffer of exactly
            // width x 2 bytes a row.
            const int stride = ((width + 1) * 2 + 63) / 64 * 64 + 64;
            // For a width of 641 the stride is 1408 bytes while the picture row takes 1282. One
            // extra row gives room after the last one as well.
            m_rows.resize(std::size_t(stride) * (height + 1));
            std::uint8_t* planes[4] = {m_rows.data(), nullptr, nullptr, nullptr};
            int strides[4] = {stride, 0, 0, 0};
            sws_scale(m_scaler, frame->data, frame->linesize, 0, height, planes, strides);
            for (int y = 0; y < height; ++y)
                std::memcpy(buffer + std::size_t(y) * width * 2, m_rows.data() + std::size_t(y) * stride,
                            std::size_t(width) * 2);
        }
    }
    // Reached after a failed conversion too, so a picture that cannot be converted does not block
    // those behind it.
    av_frame_free(&frame);
    m_pictures.pop_front();
    return result;
}

} // namespace avcdec
