/*
 * Turns RGB pictures into one compressed stream and packs it into the byte layout of a block.
 * EncodeBlockPayload opens a new FFmpeg encoder on each call, converts picture after picture to
 * the encoder's pixel format, and lets Take append the finished packets. BuildVideoBlock then puts
 * a 28-byte header and the frame times in front of that payload, and ContinuationMarker reuses it
 * with no frames.
 */
#include "VideoEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>
#include <mutex>

namespace sim {

namespace {

struct ContextDeleter
{
    // FFmpeg's free functions for contexts, frames and packets want the address of a pointer,
    // which they set to null. Here that is the parameter, a copy of what the unique_ptr held.
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerDeleter
{
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// A codec may give no format list at all, which counts as unsupported; otherwise AV_PIX_FMT_NONE
// ends the list.
bool Supports(const AVCodec* codec, AVPixelFormat format)
{
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f)
        if (*f == format)
            return true;
    return false;
}

// Appends the packets that are ready and stops when the encoder wants another picture or has been
// drained. The bytes are copied before the unref, because the one packet is reused.
void Take(AVCodecContext* context, AVPacket* packet, std::vector<std::uint8_t>& out)
{
    while (avcodec_receive_packet(context, packet) == 0) {
        out.insert(out.end(), packet->data, packet->data + packet->size);
        av_packet_unref(packet);
    }
}

// Writes in the machine's own byte order; out must already hold at + size bytes.
void Put(std::vector<std::uint8_t>& out, std::size_t at, const void* value, std::size_t size)
{
    std::memcpy(out.data() + at, value, size);
}

} // namespace

std::vector<std::uint8_t> EncodeBlockPayload(VideoCodec codec, const std::vector<RgbImage>& pictures, bool grey,
                                             int fps)
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
    if (pictures.empty() || codec == VideoCodec::Jpeg)
        return {};
    const AVCodec* encoder =
        codec == VideoCodec::H264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return {};
    // 4:2:0 colour is stored at half the width and height, so both sides are made even: 321
    // becomes 320, and the last column is left out.
    const int width = pictures.front().width & ~1;
    const int height = pictures.front().height & ~1;
    const AVPixelFormat format = grey && Supports(encoder, AV_PIX_FMT_GRAY8) ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_YUV420P;

    std::unique_ptr<AVCodecContext, ContextDeleter> context(avcodec_alloc_context3(encoder));
    if (!context)
        return {};
    context->width = width;
    context->height = height;
    context->pix_fmt = format;
    context->time_base = AVRational{1, fps > 0 ? fps : 25};
    context->framerate = AVRational{fps > 0 ? fps : 25, 1};
    // The key picture interval spans the whole block, and without B-frames the pictures come out
    // in the order they went in.
    context->gop_size = static_cast<int>(pictures.size());
    context->max_b_frames = 0;
    context->thread_count = 1;
    if (codec == VideoCodec::H264) {
        av_opt_set(context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(context->priv_data, "tune", "zerolatency", 0);
        av_opt_set(context->priv_data, "crf", "28", 0);
    } else {
        // Three bits per pixel each second: 320x240 gives 230400 bit/s.
        context->bit_rate = static_cast<std::int64_t>(width) * height * 3;
    }
    if (avcodec_open2(context.get(), encoder, nullptr) < 0)
        return {};

    std::unique_ptr<AVFrame, FrameDeleter> frame(av_frame_alloc());
    std::unique_ptr<AVPacket, PacketDeleter> packet(av_packet_alloc());
    std::unique_ptr<SwsContext, ScalerDeleter> scaler(sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height,
                                                                     format, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!frame || !packet || !scaler)
        return {};
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};

    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const RgbImage& picture = pictures[i];
        // The scaler reads width x height from each picture, so one smaller than the first would
        // be read past its end. The encoder may still hold the frame's buffer, hence the call that
        // makes it writable.
        if (picture.width < width || picture.height < height || av_frame_make_writable(frame.get()) < 0)
            return {};
        const std::uint8_t* source[1] = {picture.pixels.data()};
        const int stride[1] = {picture.width * 3};
        sws_scale(scaler.get(), source, stride, 0, height, frame->data, frame->linesize);
        frame->pts = static_cast<std::int64_t>(i);
        frame->pict_type = i == 0 ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            return {};
        Take(context.get(), packet.get(), out);
    }
    // A null frame tells the encoder that the input is over, so it releases what it still holds.
    avcodec_send_frame(context.get(), nullptr);
    Take(context.get(), packet.get(), out);
    return out;
}

std::vector<std::uint8_t> BuildVideoBlock(VideoCodec codec, int width, int height, const std::vector<double>& times,
                                          const std::vector<std::uint8_t>& payload)
{
    // With 2 times and 100 payload bytes: times at 28, payload at 44, 144 bytes in all.
    std::vector<std::uint8_t> block(28 + times.size() * 8 + payload.size(), 0);
    const std::int32_t w = width, h = height, kind = codec == VideoCodec::H264 ? 2 : 1;
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    const std::uint32_t count = static_cast<std::uint32_t>(times.size());
    const double first = times.empty() ? 0.0 : times.front();
    Put(block, 0, &w, 4);
    Put(block, 4, &h, 4);
    Put(block, 8, &length, 4);
    Put(block, 12, &first, 8);
    Put(block, 20, &count, 4);
    Put(block, 24, &kind, 4);
    if (!times.empty())
        Put(block, 28, times.data(), times.size() * 8);
    if (!payload.empty())
        Put(block, 28 + times.size() * 8, payload.data(), payload.size());
    return block;
}

std::vector<std::uint8_t> ContinuationMarker(VideoCodec codec, int width, int height, double time)
{
    std::vector<std::uint8_t> marker = BuildVideoBlock(codec, width, height, {}, {});
    // Without times the header's first time was written as 0, so the real one goes over it at
    // offset 12.
    Put(marker, 12, &time, 8);
    return marker;
}

} // namespace sim
