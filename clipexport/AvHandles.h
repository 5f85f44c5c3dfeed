#pragma once

#include <QString>

#include <memory>

struct AVCodecContext;
struct AVCodecParameters;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace clipexport {

// Owners of the FFmpeg handles the clip writer uses.
struct CodecContextDeleter
{
    void operator()(AVCodecContext* context) const;
};
struct ParametersDeleter
{
    void operator()(AVCodecParameters* parameters) const;
};
struct FrameDeleter
{
    void operator()(AVFrame* frame) const;
};
struct PacketDeleter
{
    void operator()(AVPacket* packet) const;
};
struct ScalerDeleter
{
    void operator()(SwsContext* scaler) const;
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using ParametersPtr = std::unique_ptr<AVCodecParameters, ParametersDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerDeleter>;

// FFmpeg's words for an error code (av_strerror).
QString AvErrorText(int error);

// Keeps FFmpeg's own log lines to fatal errors, unless the program has
// already chosen a level of its own; the writer reports its failures itself.
void QuietAvLog();

} // namespace clipexport
