#pragma once

// A camera's picture as its windows paint it: decoded at a reduced scale
// straight into 32-bit pixels, with the block overlays of changed-block
// frames applied at that scale.

#include "serverlink/DisplayScale.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace frame_decoding {

struct OverlayHeader;

// Pixels of 4 bytes, blue, green, red and 0xFF (TurboJPEG's BGRX), rows of
// width * 4 bytes one after the other: a little-endian QImage::Format_RGB32
// wraps them without a copy.
struct ScaledPixels
{
    std::vector<std::uint8_t> data;
    int width = 0; // at the scale
    int height = 0;
    int fullWidth = 0; // of the JPEG picture
    int fullHeight = 0;
};

// A TurboJPEG decompressor for ScaledPixels. One per decoding thread (it
// keeps no picture): the pictures of several cameras may share it.
class DisplayDecoder
{
public:
    DisplayDecoder();
    ~DisplayDecoder();
    DisplayDecoder(const DisplayDecoder&) = delete;
    DisplayDecoder& operator=(const DisplayDecoder&) = delete;

    // Decodes a JPEG picture at `scale` (one of DecodeScales()) into out, in
    // one pass. False on a header error, a picture of more than
    // kMaxPicturePixels, a scale not offered or a corrupt picture; out's
    // contents are then undefined.
    bool Decode(const std::uint8_t* jpeg, int length, const DecodeScale& scale, ScaledPixels& out);

private:
    // Replaces the handle after a failure; false.
    bool Renew();

    struct HandleDeleter
    {
        void operator()(void* handle) const;
    };
    std::unique_ptr<void, HandleDeleter> m_handle;
};

// The picture of one camera at the scale of its windows. A full picture
// replaces it, at any scale; a block overlay (see ApplyBlockOverlay) changes
// its blocks at its own scale, at a cost in proportion to the blocks
// changed. As with the full-size frames, each changed-block frame is the
// last full picture with that frame's blocks: the blocks an earlier overlay
// changed are put back first.
class DisplayPicture
{
public:
    // How often a picture and an overlay were handed over for decoding,
    // failures included.
    struct DecodeCounts
    {
        std::uint64_t pictures = 0;
        std::uint64_t overlays = 0;
    };

    // Decodes a full picture at `scale`; false (and the picture as it was)
    // when it cannot be decoded.
    bool Decode(DisplayDecoder& decoder, const std::uint8_t* jpeg, int length, const DecodeScale& scale);
    // Applies a block overlay (its bytes as received: F3 C9, header, bitmap,
    // patch JPEG) with the patch decoded at the picture's scale. Refused
    // (false, the picture as it was) without a picture, for an overlay that
    // does not parse or is made for another frame size, and for a patch that
    // cannot be decoded. Bits for blocks outside the frame or the patch end
    // the copy, as at full size.
    bool ApplyOverlay(DisplayDecoder& decoder, const std::uint8_t* overlay, int length);

    bool IsNull() const;
    // The pixels (see ScaledPixels), valid until the next Decode or
    // ApplyOverlay: a full picture is decoded into a second buffer and the
    // buffers change places.
    const std::uint8_t* Bits() const;
    int Width() const;
    int Height() const;
    int BytesPerLine() const;
    int FullWidth() const;
    int FullHeight() const;
    DecodeScale Scale() const;
    const DecodeCounts& Counts() const;

private:
    void RestoreBlocks();
    void CopyBlocks(const OverlayHeader& overlay);

    ScaledPixels m_picture;
    ScaledPixels m_spare;
    ScaledPixels m_patch;
    DecodeScale m_scale;
    // The blocks the last overlay changed (block numbers) and the full
    // picture's pixels under them, block after block (the buffer only
    // grows).
    std::vector<std::int64_t> m_changedBlocks;
    std::vector<std::uint8_t> m_underneath;
    DecodeCounts m_counts;
};

} // namespace frame_decoding
