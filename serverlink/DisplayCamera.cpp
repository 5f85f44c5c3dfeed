/*
 * Stores what arrives for one camera and puts off decoding until a frame is wanted. Arriving data
 * is copied or swapped in, and m_need notes what the decoded picture lacks. Plan stores the shown
 * size and tells whether a frame is due; Render, called after it, decodes or converts for that
 * size. A JPEG picture and a video frame displace each other, and a non-empty m_video decides
 * which path is taken.
 */
#include "DisplayCamera.h"

#include "serverlink/FrameDecoding.h"
#include "serverlink/VideoScaling.h"

#include <cstring>

namespace frame_decoding {

namespace {

bool IsShown(const ShownSize& shown)
{
    return shown.width > 0 && shown.height > 0;
}

} // namespace

bool DisplayCamera::TakePicture(JpegDecoder& headerReader, double time, const std::uint8_t* jpeg, int length,
                                const std::uint8_t* overlay, int overlayLength)
{
    m_video = TOrloFrame();
    // Only the header is read here. Damage further on in the picture shows up in Render, which
    // then drops it.
    if (!headerReader.ReadHeader(jpeg, length)) {
        Drop();
        return false;
    }
    m_fullWidth = headerReader.Width();
    m_fullHeight = headerReader.Height();
    m_time = time;
    m_jpeg.assign(jpeg, jpeg + length);
    if (overlay && overlayLength > 0)
        m_overlay.assign(overlay, overlay + overlayLength);
    else
        m_overlay.clear();
    m_need = Need::Whole;
    m_delivered = false;
    return true;
}

bool DisplayCamera::TakeOverlay(double time, const std::uint8_t* overlay, int length)
{
    if (m_jpeg.empty() || !overlay || length <= 0)
        return false;
    m_time = time;
    m_overlay.assign(overlay, overlay + length);
    // A pending Whole must stay: decoding the full picture applies the kept overlay as well, while
    // Overlay alone would patch outdated pixels.
    if (m_need == Need::Nothing)
        m_need = Need::Overlay;
    m_delivered = false;
    return true;
}

void DisplayCamera::TakeVideoFrame(TOrloFrame& frame)
{
    m_jpeg.clear();
    m_overlay.clear();
    // The swap avoids copying the pixels; the caller's frame is left holding the previous video
    // picture, or an empty one.
    std::swap(m_video, frame);
    m_videoFresh = true;
    m_delivered = false;
}

// The pixels in m_picture stay allocated, but with no JPEG bytes kept and m_need at Whole they are
// not delivered again.
void DisplayCamera::Drop()
{
    m_jpeg.clear();
    m_overlay.clear();
    m_fullWidth = m_fullHeight = 0;
    m_need = Need::Whole;
    m_delivered = false;
    m_video = TOrloFrame();
    m_videoFresh = false;
}

bool DisplayCamera::HasPicture() const
{
    return !m_jpeg.empty() || !m_video.data.empty();
}

const std::uint8_t* DisplayCamera::KeptJpeg(int* length) const
{
    *length = static_cast<int>(m_jpeg.size());
    return m_jpeg.empty() ? nullptr : m_jpeg.data();
}

bool DisplayCamera::Plan(const ShownSize& shown)
{
    m_shown = shown;
    if (!IsShown(shown)) {
        // Makes the next visible Plan ask for a frame even if nothing arrived in between.
        m_delivered = false;
        return false;
    }
    if (!m_video.data.empty()) {
        const ShownSize size = VideoScaledSize(m_video.width, m_video.height, shown);
        return m_videoFresh || !m_delivered || size.width != m_videoSize.width || size.height != m_videoSize.height;
    }
    if (m_jpeg.empty())
        return false;
    const auto scale = ChooseDecodeScale(m_fullWidth, m_fullHeight, shown);
    // A resize matters only when it changes the scale. With steps of 1/8, a 1920 x 1080 picture
    // shown at 900 x 500 is decoded at 1/2 (960 x 540); growing to 960 x 540 needs no new frame,
    // but a width of 961 moves to 5/8.
    return !m_delivered || m_need != Need::Nothing || m_picture.IsNull() || (scale && *scale != m_picture.Scale());
}

bool DisplayCamera::Render(DisplayDecoder& decoder, TOrloFrame& frame)
{
    if (!m_video.data.empty())
        return RenderVideo(frame);
    const auto scale = ChooseDecodeScale(m_fullWidth, m_fullHeight, m_shown);
    if (!scale || m_jpeg.empty())
        return false;
    // Overlays are applied at the picture's own scale, so a new scale means decoding the full
    // picture again. When neither branch applies, as after hiding and showing at the same scale,
    // the pixels are simply copied out.
    if (m_need == Need::Whole || m_picture.IsNull() || *scale != m_picture.Scale()) {
        if (!m_picture.Decode(decoder, m_jpeg.data(), static_cast<int>(m_jpeg.size()), *scale)) {
            Drop();
            return false;
        }
        // An overlay that does not fit leaves the full picture, as at full
        // size.
        if (!m_overlay.empty())
            m_picture.ApplyOverlay(decoder, m_overlay.data(), static_cast<int>(m_overlay.size()));
    } else if (m_need == Need::Overlay) {
        m_picture.ApplyOverlay(decoder, m_overlay.data(), static_cast<int>(m_overlay.size()));
    }
    m_need = Need::Nothing;
    m_delivered = true;
    frame.width = m_picture.Width();
    frame.height = m_picture.Height();
    frame.data.assign(m_picture.Bits(),
                      m_picture.Bits() + static_cast<std::size_t>(m_picture.BytesPerLine()) * m_picture.Height());
    frame.time = m_time;
    frame.format = TOrloFrame::kBgrx32;
    frame.packed = 0;
    frame.valid = 1;
    return true;
}

bool DisplayCamera::RenderVideo(TOrloFrame& frame)
{
    const ShownSize size = VideoScaledSize(m_video.width, m_video.height, m_shown);
    if (!ScaleVideoToBgrx(m_video, size, frame.data)) {
        Drop();
        return false;
    }
    m_videoFresh = false;
    m_delivered = true;
    // Plan compares against this size to notice when the picture must be converted again.
    m_videoSize = size;
    frame.width = size.width;
    frame.height = size.height;
    frame.time = m_video.time;
    frame.format = TOrloFrame::kBgrx32;
    frame.packed = 0;
    frame.valid = 1;
    return true;
}

// Works from the kept data, not from the reduced m_picture, and leaves the display state alone, so
// it can be called between Plan and Render.
bool DisplayCamera::FullPicture(JpegDecoder& decoder, TOrloFrame& frame) const
{
    if (!m_video.data.empty()) {
        frame.width = m_video.width;
        frame.height = m_video.height;
        frame.packed = m_video.packed;
        frame.data = m_video.data;
        frame.time = m_video.time;
        ConvertToBgr(frame);
        frame.packed = 1;
        frame.valid = 1;
        return true;
    }
    if (m_jpeg.empty())
        return false;
    JpegSource source;
    source.picture = m_jpeg.data();
    source.pictureLength = static_cast<int>(m_jpeg.size());
    source.overlay = m_overlay.empty() ? nullptr : m_overlay.data();
    source.overlayLength = static_cast<int>(m_overlay.size());
    frame.data.clear();
    frame.time = m_time;
    return DecodePicture(decoder, source, frame, nullptr, true) && !frame.data.empty();
}

const DisplayPicture::DecodeCounts& DisplayCamera::Counts() const
{
    return m_picture.Counts();
}

} // namespace frame_decoding
