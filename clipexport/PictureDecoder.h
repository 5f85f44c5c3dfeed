#pragma once

#include "clipexport/AvHandles.h"
#include "clipexport/RecordedPicture.h"

namespace clipexport {

// Decodes recorded pictures one by one with libavcodec (JPEG, H.264, MPEG-4
// Part 2), a picture out for each picture in: the servers send no pictures
// that are shown before earlier ones, so nothing waits in the decoder.
class PictureDecoder
{
public:
    PictureDecoder();
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // The picture decoded, valid until the next call; null when it does not
    // decode. A decoder of the picture's kind is opened at the first call
    // and kept.
    const AVFrame* Decode(const RecordedPicture& picture);

private:
    bool OpenFor(VideoKind kind);

    CodecContextPtr m_context;
    VideoKind m_kind = VideoKind::Jpeg;
    PacketPtr m_packet;
    FramePtr m_frame;
    FramePtr m_received;
};

} // namespace clipexport
