/*
 * Frees FFmpeg objects for the owning pointers declared in the header, and adapts FFmpeg's error
 * text and log level for the clip code.
 */
#include "clipexport/AvHandles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <mutex>

namespace clipexport {

void CodecContextDeleter::operator()(AVCodecContext* context) const
{
    avcodec_free_context(&context);
}

void ParametersDeleter::operator()(AVCodecParameters* parameters) const
{
    avcodec_parameters_free(&parameters);
}

void FrameDeleter::operator()(AVFrame* frame) const
{
    av_frame_free(&frame);
}

void PacketDeleter::operator()(AVPacket* packet) const
{
    av_packet_free(&packet);
}

void ScalerDeleter::operator()(SwsContext* scaler) const
{
    sws_freeContext(scaler);
}

QString AvErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // A negative result means FFmpeg has no text for the code, so the number itself is reported.
    if (av_strerror(error, text, sizeof text) < 0)
        return QStringLiteral("error %1").arg(error);
    return QString::fromLocal8Bit(text);
}

void QuietAvLog()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // AV_LOG_INFO is FFmpeg's default, so any other level is taken as the program's choice and
        // kept.
        if (av_log_get_level() == AV_LOG_INFO)
            av_log_set_level(AV_LOG_FATAL);
    });
}

} // namespace clipexport
