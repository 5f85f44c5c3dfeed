#pragma once

#include "decoding/TOrloFrame.h"
#include "serverlink/DisplayPicture.h"
#include "serverlink/DisplayScale.h"

#include <cstdint>
#include <vector>

namespace frame_decoding {

class JpegDecoder;

// One camera's live pictures as the windows that show it reduced paint
// them. It keeps the compressed bytes of the last full JPEG picture and of
// the last block overlay after it (each changed-block frame is the last full
// picture with that frame's blocks), and decodes them only while the camera
// is shown, at the scale of the largest shown size; for compressed video it
// keeps the last decoded picture and converts it at the shown size. What
// arrives while the camera is hidden is only kept: when it is shown again,
// or larger, the kept picture is decoded at once, without waiting for the
// server's next full picture.
class DisplayCamera
{
public:
    // A full JPEG picture of the given time (OLE date) and the overlay that
    // came with it (none: length 0), copied. False (and nothing kept) when
    // its header cannot be read.
    bool TakePicture(JpegDecoder& headerReader, double time, const std::uint8_t* jpeg, int length,
                     const std::uint8_t* overlay, int overlayLength);
    // A block overlay for the kept picture, copied; false without a kept
    // picture.
    bool TakeOverlay(double time, const std::uint8_t* overlay, int length);
    // A decoded picture of compressed video (packed YUV 4:2:2 or luminance),
    // taken over; the JPEG bytes kept before are dropped.
    void TakeVideoFrame(TOrloFrame& frame);
    // Forgets what is kept (the next full picture starts again).
    void Drop();

    bool HasPicture() const;
    // The kept JPEG picture's bytes (null when none), valid until the next
    // Take or Drop.
    const std::uint8_t* KeptJpeg(int* length) const;
    // Sets the size the camera is shown at now; true when Render has a
    // frame for it: something new arrived, the scale changed, or the camera
    // was hidden (0 x 0) since the last frame.
    bool Plan(const ShownSize& shown);
    // Brings the picture up to date at the planned size and copies it into
    // frame as 32-bit pixels (TOrloFrame::kBgrx32) with the picture's time,
    // the camera left to the caller. False when the kept picture cannot be decoded: it
    // is dropped.
    bool Render(DisplayDecoder& decoder, TOrloFrame& frame);
    // The kept picture at full size as 24-bit pixels (format 3) with its
    // time, decoded now; false when nothing is kept or it cannot be decoded.
    bool FullPicture(JpegDecoder& decoder, TOrloFrame& frame) const;

    // How often pictures and overlays were decoded for display.
    const DisplayPicture::DecodeCounts& Counts() const;

private:
    bool RenderVideo(TOrloFrame& frame);

    // What the decoded picture lacks of the kept bytes.
    enum class Need
    {
        Nothing,
        Overlay, // the kept overlay (replacing the one applied)
        Whole,
    };

    std::vector<std::uint8_t> m_jpeg;
    std::vector<std::uint8_t> m_overlay;
    int m_fullWidth = 0;
    int m_fullHeight = 0;
    double m_time = 0;
    DisplayPicture m_picture;
    Need m_need = Need::Whole;
    // The consumers have the picture as it is now (cleared while hidden).
    bool m_delivered = false;
    ShownSize m_shown;
    // Compressed video: the last decoded picture at full size, and the size
    // it was last converted at.
    TOrloFrame m_video;
    bool m_videoFresh = false;
    ShownSize m_videoSize;
};

} // namespace frame_decoding
