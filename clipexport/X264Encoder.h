#pragma once

#include "clipexport/AvHandles.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace clipexport {

// Encodes decoded pictures into H.264 with libx264 through libavcodec: CRF
// 23, preset veryfast without B-frames, yuv420p, time base 1/1000 s. Every picture is brought
// to the size the encoder was opened with (libswscale when its size or
// format differs); an odd width or height loses its last column or row.
class X264Encoder
{
public:
    // Receives each packet the encoder gives (times in milliseconds);
    // returns false to stop.
    using PacketSink = std::function<bool(AVPacket&)>;

    X264Encoder();
    ~X264Encoder();
    X264Encoder(const X264Encoder&) = delete;
    X264Encoder& operator=(const X264Encoder&) = delete;

    // Opens the encoder for pictures of the first picture's size; the stream
    // headers go into the codec parameters (a container's global header).
    // False with Error().
    bool Open(int width, int height);
    // The codec parameters for the container's stream; null before Open().
    const AVCodecParameters* Parameters() const;

    // pts: milliseconds since the first picture, increasing.
    bool Encode(const AVFrame& picture, std::int64_t pts, const PacketSink& sink);
    // Drains the pictures the encoder still holds.
    bool Flush(const PacketSink& sink);

    QString Error() const;

private:
    bool Convert(const AVFrame& picture);
    bool Drain(const PacketSink& sink);
    bool Fail(const QString& what, int error);

    CodecContextPtr m_context;
    ParametersPtr m_parameters;
    ScalerPtr m_scaler;
    FramePtr m_frame;
    PacketPtr m_packet;
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    QString m_error;
};

} // namespace clipexport
