/*
 * Encodes decoded pictures as H.264 and hands the packets to a caller's sink. Open fixes the
 * clip's size and must succeed before Encode; each Encode converts the picture into one shared YUV
 * frame, sends it and drains the packets that are ready. Flush comes last, since the encoder may
 * hold pictures back, and it ends the stream: later pictures are refused. Failures go through
 * Fail, which keeps the text for Error.
 */
#include "clipexport/X264Encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace clipexport {

namespace {

// The nominal rate libx264 plans its key picture distance and rate control
// by; the pictures keep their own times whatever it is.
const AVRational kNominalRate{25, 1};

} // namespace

X264Encoder::X264Encoder() : m_frame(av_frame_alloc()), m_packet(av_packet_alloc())
{
    QuietAvLog();
}

X264Encoder::~X264Encoder() = default;

bool X264Encoder::Open(int width, int height)
{
    // The unrounded size is kept so that Convert can recognise pictures that need cropping rather
    // than scaling.
    m_sourceWidth = width;
    m_sourceHeight = height;
    // yuv420p stores one colour sample per two columns and rows, so both sides are made even:
    // 641x481 becomes 640x480, and a side of 1 becomes 0 and is refused below.
    width &= ~1;
    height &= ~1;
    if (width <= 0 || height <= 0)
        return Fail(QStringLiteral("The picture of %1x%2 is too small to encode").arg(width).arg(height), 0);
    if (!m_frame || !m_packet)
        return Fail(QStringLiteral("Cannot start the H.264 encoder"), AVERROR(ENOMEM));
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec)
        return Fail(QStringLiteral("The H.264 encoder libx264 is not available"), AVERROR_ENCODER_NOT_FOUND);
    CodecContextPtr context(avcodec_alloc_context3(codec));
    m_parameters.reset(avcodec_parameters_alloc());
    if (!context || !m_parameters)
        return Fail(QStringLiteral("Cannot start the H.264 encoder"), AVERROR(ENOMEM));
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    context->color_range = AVCOL_RANGE_MPEG;
    // Timestamps count milliseconds: a pts of 1500 is 1.5 seconds into the clip.
    context->time_base = AVRational{1, 1000};
    context->framerate = kNominalRate;
    context->thread_count = 0;
    // No B-frames: across a pause in the recording a picture shown after it
    // would be decoded before it, and the file's decode times would run
    // seconds ahead of what is shown. Every picture is decoded when shown.
    context->max_b_frames = 0;
    // Puts SPS and PPS into the context's extradata instead of the packets. They exist only once
    // the encoder is open, so the parameters are copied after avcodec_open2.
    context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(context->priv_data, "preset", "veryfast", 0);
    av_opt_set(context->priv_data, "crf", "23", 0);
    int error = avcodec_open2(context.get(), codec, nullptr);
    if (error < 0)
        return Fail(QStringLiteral("Cannot start the H.264 encoder"), error);
    if ((error = avcodec_parameters_from_context(m_parameters.get(), context.get())) < 0)
        return Fail(QStringLiteral("Cannot start the H.264 encoder"), error);
    m_frame->width = width;
    m_frame->height = height;
    m_frame->format = AV_PIX_FMT_YUV420P;
    if ((error = av_frame_get_buffer(m_frame.get(), 0)) < 0)
        return Fail(QStringLiteral("Cannot start the H.264 encoder"), error);
    // The context is stored only when every step has succeeded, so a first Open that fails leaves
    // Encode, Flush and Parameters treating the encoder as not open.
    m_context = std::move(context);
    return true;
}

const AVCodecParameters* X264Encoder::Parameters() const
{
    return m_context ? m_parameters.get() : nullptr;
}

bool X264Encoder::Convert(const AVFrame& picture)
{
    // A picture of the first picture's size loses its odd column or row; one
    // of another size is scaled to the clip's size.
    const bool sameSize = picture.width == m_sourceWidth && picture.height == m_sourceHeight;
    // With a clip opened at 641x481, a picture of that size is read as 640x480 from its top left
    // corner, without scaling; a 320x240 picture is read whole and enlarged.
    const int width = sameSize ? m_frame->width : picture.width;
    const int height = sameSize ? m_frame->height : picture.height;
    // sws_getCachedContext reuses the scaler it is given or frees it and makes another, so
    // ownership is released first to avoid a double free.
    m_scaler.reset(sws_getCachedContext(m_scaler.release(), width, height, static_cast<AVPixelFormat>(picture.format),
                                        m_frame->width, m_frame->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr));
    if (!m_scaler)
        return Fail(QStringLiteral("Cannot convert a picture of %1x%2").arg(picture.width).arg(picture.height), 0);
    // The encoder may still hold a reference to the buffer of the previous picture; this gives the
    // frame a buffer of its own before it is overwritten.
    const int error = av_frame_make_writable(m_frame.get());
    if (error < 0)
        return Fail(QStringLiteral("Cannot convert a picture"), error);
    sws_scale(m_scaler.get(), picture.data, picture.linesize, 0, height, m_frame->data, m_frame->linesize);
    return true;
}

bool X264Encoder::Encode(const AVFrame& picture, std::int64_t pts, const PacketSink& sink)
{
    if (!m_context)
        return Fail(QStringLiteral("The H.264 encoder is not open"), 0);
    if (!Convert(picture))
        return false;
    m_frame->pts = pts;
    const int error = avcodec_send_frame(m_context.get(), m_frame.get());
    if (error < 0)
        return Fail(QStringLiteral("The H.264 encoder failed"), error);
    return Drain(sink);
}

bool X264Encoder::Flush(const PacketSink& sink)
{
    if (!m_context)
        return Fail(QStringLiteral("The H.264 encoder is not open"), 0);
    const int error = avcodec_send_frame(m_context.get(), nullptr);
    // A null frame starts the flush. AVERROR_EOF means that it had already started, which leaves
    // draining as the only work.
    if (error < 0 && error != AVERROR_EOF)
        return Fail(QStringLiteral("The H.264 encoder failed"), error);
    return Drain(sink);
}

bool X264Encoder::Drain(const PacketSink& sink)
{
    for (;;) {
        const int error = avcodec_receive_packet(m_context.get(), m_packet.get());
        // EAGAIN means the encoder wants another picture first, and EOF that it is fully drained;
        // both are normal ends.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
            return Fail(QStringLiteral("The H.264 encoder failed"), error);
        // The packet is released right after the call, so a sink that keeps the data needs its own
        // reference. When the sink stops, m_error stays as it was.
        const bool taken = sink(*m_packet);
        av_packet_unref(m_packet.get());
        if (!taken)
            return false;
    }
}

QString X264Encoder::Error() const
{
    return m_error;
}

bool X264Encoder::Fail(const QString& what, int error)
{
    // An error of 0 marks a failure without a libav code, so no library text is added. The false
    // result lets callers return the call directly.
    m_error = error < 0 ? what + QStringLiteral(": ") + AvErrorText(error) : what;
    return false;
}

} // namespace clipexport
