/*
 * Makes synthetic camera pictures whose content moves from one to the next, and reads a finished
 * clip back for comparison with them. MakePictures builds JPEG pictures itself and hands the
 * stream kinds to Encode; both draw picture i through MovedTiles, so a given index shows the same
 * content in each kind. The unit splitters bring H.264 bytes from either framing into one form
 * that can be compared directly. A failed libav call that is checked here ends in an empty vector
 * or a partly filled ClipContents, so callers test the size or `opened` first.
 */
#include "clipexport/ClipTestMedia.h"

#include "support/TestPictures.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>
#include <memory>

namespace clip_test {

namespace {

using clipexport::RecordedPicture;
using clipexport::VideoKind;

// One deleter for the libav types, chosen by overload. The free functions that take a pointer to a
// pointer clear only the local copy `p`, which is enough because unique_ptr gives up its own
// pointer. The AVFormatContext overload closes an input, so it suits contexts from
// avformat_open_input.
struct Free
{
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
    void operator()(AVFrame* p) const { av_frame_free(&p); }
    void operator()(AVPacket* p) const { av_packet_free(&p); }
    void operator()(SwsContext* p) const { sws_freeContext(p); }
    void operator()(AVFormatContext* p) const { avformat_close_input(&p); }
};
template <typename T> using Ptr = std::unique_ptr<T, Free>;

// The pattern moved by `step` pixels to the right and down.
std::vector<std::uint8_t> MovedTiles(int width, int height, int step)
{
    // Drawn larger by `step` both ways so that the window starting at (step, step) stays inside
    // it. With width 160 and step 3, row 0 is copied from pixel 3 * 163 + 3 = 492, byte 1476.
    const std::vector<std::uint8_t> tiles = jpeg_test::TilesRgb(width + step, height + step);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        std::copy_n(&tiles[(static_cast<std::size_t>(y + step) * (width + step) + step) * 3], width * 3,
                    &rgb[static_cast<std::size_t>(y) * width * 3]);
    return rgb;
}

std::vector<RecordedPicture> Encode(VideoKind kind, int count, int width, int height, int keyDistance)
{
    // This level is global to the process, so it also quiets libav messages from code under test
    // that runs later.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec =
        kind == VideoKind::H264 ? avcodec_find_encoder_by_name("libx264") : avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec)
        return {};
    Ptr<AVCodecContext> context(avcodec_alloc_context3(codec));
    context->width = width;
    context->height = height;
    context->pix_fmt = AV_PIX_FMT_YUV420P;
    // One tick is one picture, which is why the loop below can use its index as pts.
    context->time_base = AVRational{1, 25};
    context->framerate = AVRational{25, 1};
    context->gop_size = keyDistance;
    // Without B-frames packets leave in display order, so picture i is frame i and depends on
    // earlier pictures alone.
    context->max_b_frames = 0;
    context->thread_count = 1;
    if (kind == VideoKind::H264) {
        // Private options of the encoder are read when it is opened, so they must be set before
        // avcodec_open2. No global header flag is set, which leaves the stream headers in the key
        // pictures where WithHeadersOf looks for them.
        av_opt_set(context->priv_data, "preset", "ultrafast", 0);
        av_opt_set(context->priv_data, "tune", "zerolatency", 0);
    } else {
        context->bit_rate = 400000;
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return {};
    Ptr<AVFrame> frame(av_frame_alloc());
    Ptr<AVPacket> packet(av_packet_alloc());
    Ptr<SwsContext> scaler(sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                          SWS_BILINEAR, nullptr, nullptr, nullptr));
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_YUV420P;
    // Allocates from the width, height and format set just above, so those must come first.
    if (av_frame_get_buffer(frame.get(), 0) < 0)
        return {};
    std::vector<RecordedPicture> pictures;
    // Drains the encoder until it wants another frame or has ended. The bytes are copied out
    // before the unref, which gives up the packet's buffer.
    const auto take = [&] {
        while (avcodec_receive_packet(context.get(), packet.get()) == 0) {
            RecordedPicture picture;
            picture.kind = kind;
            picture.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
            picture.width = width;
            picture.height = height;
            picture.bytes.assign(packet->data, packet->data + packet->size);
            pictures.push_back(std::move(picture));
            av_packet_unref(packet.get());
        }
    };
    for (int i = 0; i < count; ++i) {
        // The encoder may still hold a reference to the last frame's buffer. This gives the frame
        // its own copy if so, and may change frame->data, so it must run before sws_scale reads
        // those pointers.
        av_frame_make_writable(frame.get());
        const std::vector<std::uint8_t> rgb = MovedTiles(width, height, i * 3);
        const std::uint8_t* source[1] = {rgb.data()};
        const int stride[1] = {width * 3};
        sws_scale(scaler.get(), source, stride, 0, height, frame->data, frame->linesize);
        frame->pts = i;
        if (avcodec_send_frame(context.get(), frame.get()) < 0)
            return {};
        take();
    }
    // A null frame starts draining: the following take() collects what the encoder held back, and
    // no frame can be sent after it.
    avcodec_send_frame(context.get(), nullptr);
    take();
    return pictures;
}

} // namespace

std::vector<RecordedPicture> MakePictures(VideoKind kind, int count, int width, int height, int keyDistance)
{
    if (kind != VideoKind::Jpeg)
        return Encode(kind, count, width, height, keyDistance);
    std::vector<RecordedPicture> pictures;
    for (int i = 0; i < count; ++i) {
        RecordedPicture picture;
        picture.kind = kind;
        picture.key = true;
        picture.width = width;
        picture.height = height;
        picture.bytes = jpeg_test::Encode(MovedTiles(width, height, i * 3), width, height, TJSAMP_420, 85);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// Branches on the kind of `key`, not of `picture`. An empty `picture` gives the headers alone,
// which is how the format test obtains the expected extradata.
std::vector<std::uint8_t> WithHeadersOf(const RecordedPicture& key, const RecordedPicture& picture)
{
    std::vector<std::uint8_t> bytes;
    if (key.kind == VideoKind::H264) {
        for (const std::vector<std::uint8_t>& unit : AnnexBUnits(key.bytes)) {
            // The low five bits hold the NAL unit type: 0x67 & 0x1F = 7, 0x68 & 0x1F = 8.
            const int type = unit.at(0) & 0x1F;
            if (type == 7 || type == 8) { // sequence and picture parameter sets
                // AnnexBUnits removed the start code, so each parameter set needs a new one to
                // stay separable.
                bytes.insert(bytes.end(), {0, 0, 0, 1});
                bytes.insert(bytes.end(), unit.begin(), unit.end());
            }
        }
    } else {
        // Everything before the first group of pictures or picture header.
        std::size_t end = 0;
        // Adding 3 to `end`, rather than subtracting from the size, keeps the look-ahead in range
        // without wrapping for buffers under four bytes.
        while (end + 3 < key.bytes.size() &&
               !(key.bytes[end] == 0 && key.bytes[end + 1] == 0 && key.bytes[end + 2] == 1 &&
                 (key.bytes[end + 3] == 0xB3 || key.bytes[end + 3] == 0xB6)))
            ++end;
        bytes.assign(key.bytes.begin(), key.bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    bytes.insert(bytes.end(), picture.bytes.begin(), picture.bytes.end());
    return bytes;
}

std::vector<std::vector<std::uint8_t>> AnnexBUnits(const std::vector<std::uint8_t>& bytes)
{
    // For 00 00 00 01 67 AA 00 00 00 01 68 the starts are 4 and 10. Bytes before the first start
    // code belong to no unit, and input without one gives no units.
    std::vector<std::size_t> starts; // the first byte after each 00 00 01
    for (std::size_t i = 0; i + 3 <= bytes.size(); ++i)
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1)
            starts.push_back(i + 3);
    std::vector<std::vector<std::uint8_t>> units;
    for (std::size_t n = 0; n < starts.size(); ++n) {
        std::size_t end = n + 1 < starts.size() ? starts[n + 1] - 3 : bytes.size();
        // A four-byte start code leaves its extra zero at the end of the unit before. In the
        // example the end moves from 7 to 6, giving 67 AA. No payload is lost, since a NAL unit
        // may not end in a zero byte.
        while (end > starts[n] && bytes[end - 1] == 0)
            --end;
        units.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(starts[n]),
                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return units;
}

std::vector<std::vector<std::uint8_t>> LengthPrefixedUnits(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<std::uint8_t>> units;
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const std::size_t length = (std::size_t{bytes[at]} << 24) | (std::size_t{bytes[at + 1]} << 16) |
                                   (std::size_t{bytes[at + 2]} << 8) | bytes[at + 3];
        at += 4;
        // Compared with what remains rather than by adding to `at`, so a huge length cannot
        // overflow. A bad length discards the units already read.
        if (length > bytes.size() - at)
            return {};
        units.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
    }
    // One to three leftover bytes also make the sample malformed, and the result empty.
    return at == bytes.size() ? units : std::vector<std::vector<std::uint8_t>>{};
}

ClipContents ReadClip(const QString& path)
{
    ClipContents clip;
    AVFormatContext* opened = nullptr;
    // The explicit protocol keeps libavformat from taking a colon in the path as the end of a
    // protocol name.
    const QByteArray url = "file:" + QFile::encodeName(path);
    if (avformat_open_input(&opened, url.constData(), nullptr, nullptr) < 0)
        return clip;
    // Ownership starts only after a successful open; a failed one leaves nothing to close.
    Ptr<AVFormatContext> format(opened);
    if (avformat_find_stream_info(format.get(), nullptr) < 0 || format->nb_streams != 1)
        return clip;
    const AVStream* stream = format->streams[0];
    clip.opened = true;
    clip.container = format->iformat->name;
    clip.codec = stream->codecpar->codec_id;
    clip.width = stream->codecpar->width;
    clip.height = stream->codecpar->height;
    // The container's duration is in AV_TIME_BASE units, microseconds: 10489000 becomes 10489.
    clip.durationMs = av_rescale(format->duration, 1000, AV_TIME_BASE);
    clip.extradata.assign(stream->codecpar->extradata, stream->codecpar->extradata + stream->codecpar->extradata_size);

    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    Ptr<AVCodecContext> decoder(avcodec_alloc_context3(codec));
    // From here a failure leaves `opened` true and the stream fields set, but no packets.
    if (!codec || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return clip;
    Ptr<AVPacket> packet(av_packet_alloc());
    Ptr<AVFrame> frame(av_frame_alloc());
    const auto receive = [&] {
        while (avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
            ++clip.decodedFrames;
            clip.decodedWidth = frame->width;
            clip.decodedHeight = frame->height;
            av_frame_unref(frame.get());
        }
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        ClipPacket read;
        read.ptsMs = av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000});
        read.dtsMs = av_rescale_q(packet->dts, stream->time_base, AVRational{1, 1000});
        read.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
        read.bytes.assign(packet->data, packet->data + packet->size);
        clip.packets.push_back(std::move(read));
        // A packet that does not decode is still listed in `packets`; it shows as decodedFrames
        // falling short of their number.
        avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        receive();
    }
    // Flushes the decoder so that frames it delayed are counted too.
    avcodec_send_packet(decoder.get(), nullptr);
    receive();
    return clip;
}

} // namespace clip_test
