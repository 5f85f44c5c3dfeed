/*
 * Turns the coded bytes of one recorded picture into a decoded frame. Decode makes sure a decoder
 * of the picture's kind is open, sends it the bytes as one packet and takes out what it gives. The
 * decoder lives on between calls because stream pictures build on earlier ones, so the pictures of
 * a stream must come in order.
 */
#include "clipexport/PictureDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <climits>
#include <cstring>

namespace clipexport {

namespace {

AVCodecID CodecOf(VideoKind kind)
{
    switch (kind) {
    case VideoKind::Jpeg: return AV_CODEC_ID_MJPEG;
    case VideoKind::H264: return AV_CODEC_ID_H264;
    case VideoKind::Mpeg4: return AV_CODEC_ID_MPEG4;
    }
    return AV_CODEC_ID_NONE;
}

} // namespace

PictureDecoder::PictureDecoder() : m_packet(av_packet_alloc()), m_frame(av_frame_alloc()), m_received(av_frame_alloc())
{
    QuietAvLog();
}

PictureDecoder::~PictureDecoder() = default;

bool PictureDecoder::OpenFor(VideoKind kind)
{
    if (m_context && m_kind == kind)
        return true;
    // The old decoder goes first, so after a failed open there is no context and the next call
    // tries again.
    m_context.reset();
    const AVCodec* codec = avcodec_find_decoder(CodecOf(kind));
    if (!codec)
        return false;
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        return false;
    // Slices in parallel, never frames: a frame thread would hold pictures
    // back.
    context->thread_count = 0;
    context->thread_type = FF_THREAD_SLICE;
    context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return false;
    m_context = std::move(context);
    m_kind = kind;
    return true;
}

const AVFrame* PictureDecoder::Decode(const RecordedPicture& picture)
{
    // The size limit keeps the cast to int below in range, with room for the padding.
    if (!m_packet || !m_frame || !m_received || picture.bytes.empty() || picture.bytes.size() > INT_MAX / 2 ||
        !OpenFor(picture.kind))
        return nullptr;
    // av_new_packet pads the buffer as the decoders need.
    if (av_new_packet(m_packet.get(), static_cast<int>(picture.bytes.size())) < 0)
        return nullptr;
    std::memcpy(m_packet->data, picture.bytes.data(), picture.bytes.size());
    if (picture.key)
        m_packet->flags |= AV_PKT_FLAG_KEY;
    const int sent = avcodec_send_packet(m_context.get(), m_packet.get());
    av_packet_unref(m_packet.get());
    if (sent < 0)
        return nullptr;
    bool decoded = false;
    // Receiving clears the frame it is given even when nothing comes, so a second frame takes each
    // result and m_frame keeps the last good one.
    while (avcodec_receive_frame(m_context.get(), m_received.get()) == 0) {
        av_frame_unref(m_frame.get());
        av_frame_move_ref(m_frame.get(), m_received.get());
        decoded = true;
    }
    if (!decoded || m_frame->width <= 0 || m_frame->height <= 0)
        return nullptr;
    return m_frame.get();
}

} // namespace clipexport
