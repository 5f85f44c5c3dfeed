#pragma once

// Decoding of the pictures servers send: JPEG pictures (TurboJPEG) with their
// optional block overlays, and the walk over a live reply's buffer. Pure
// functions over caller-owned state, used by the server link under its lock.

#include "decoding/TOrloFrame.h"
#include "wire/OrloRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace frame_decoding {

// Pictures of more pixels than this (50 megapixels) are not decoded: it
// bounds what one picture may allocate while taking any camera made today.
constexpr std::int64_t kMaxPicturePixels = 50000000;

// A TurboJPEG decompressor with the last header read and its scratch planes.
class JpegDecoder
{
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // Reads width, height and subsampling; false on a header error or a
    // picture of more than kMaxPicturePixels.
    bool ReadHeader(const std::uint8_t* jpeg, int length);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool IsGrey() const;

    // Decodes the picture whose header was read last: greyscale to one byte
    // per pixel, colour pictures to packed Y0 U Y1 V. out is resized to fit;
    // with growOnly it is only made larger when too small (a scratch buffer
    // reused for pictures of changing sizes is not filled with zeros again).
    bool Decode(const std::uint8_t* jpeg, int length, std::vector<std::uint8_t>& out, bool growOnly = false);

private:
    // A fresh handle in place of one a failed read left behind; false.
    bool Renew();

    void* m_handle;
    int m_width = 0;
    int m_height = 0;
    int m_subsampling = 0;
    std::vector<std::uint8_t> m_planes[3];
};

// A TurboJPEG compressor for 24-bit pictures (quality 75, 4:2:0).
class JpegEncoder
{
public:
    JpegEncoder();
    ~JpegEncoder();
    JpegEncoder(const JpegEncoder&) = delete;
    JpegEncoder& operator=(const JpegEncoder&) = delete;
    bool EncodeBgr(const std::uint8_t* bgr, int width, int height, std::vector<std::uint8_t>& out);

private:
    void* m_handle;
};

// The last full picture of a camera: the base for its block overlays.
struct CachedPicture
{
    std::vector<std::uint8_t> data;
    int width = 0;
    int height = 0;
    int packed = 0;
};

// A received JPEG picture with the block overlay that follows it.
struct JpegSource
{
    int camera = 0;
    int frameNumber = 0;
    double time = 0;
    const std::uint8_t* picture = nullptr;
    int pictureLength = 0;
    const std::uint8_t* overlay = nullptr;
    int overlayLength = 0;
};

// The parsed header of a block overlay.
struct OverlayHeader
{
    int bitmapLength = 0;
    int patchColumns = 0;
    int patchRows = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    const std::uint8_t* bitmap = nullptr;
    const std::uint8_t* patchJpeg = nullptr;
    int patchJpegLength = 0;
};
// False unless the overlay begins F3 C9 and its parts lie within it.
bool ParseOverlay(const std::uint8_t* overlay, int length, OverlayHeader& header);

// A decoded patch picture, in the frame's packed or luminance form.
struct Patch
{
    std::vector<std::uint8_t> data;
    int width = 0;
    int height = 0;
};

// Copies the patch's blocks over the frame's blocks marked in the bitmap:
// the i-th set bit (k = byte x 8 + bit, least significant first) takes patch
// block (i mod columns, i / columns) to frame block k, frame width / 8 blocks
// per row. Bits for blocks outside the frame, and blocks outside the patch
// picture, end the copy: nothing is read or written out of bounds.
void ApplyBlockOverlay(std::vector<std::uint8_t>& frame, int frameWidth, int frameHeight, bool packed,
                       const OverlayHeader& overlay, const Patch& patch);

// The picture of a frame, decoded into packed YUY2 or luminance; with a
// cache (live) the full picture replaces the cached one and the frame gets a
// copy with the overlay applied, without (archive) the frame is decoded into
// directly. With bgr the frame ends as 24-bit pixels, converted straight from
// the cached picture when no overlay changes it.
bool DecodePicture(JpegDecoder& decoder, const JpegSource& source, TOrloFrame& frame, CachedPicture* cache,
                   bool bgr = false);

// The frame in the form the mode asks for (formats 0, 1, 3, 4 or 5).
bool DecodeJpegFrame(int mode, JpegDecoder& decoder, const JpegSource& source, TOrloFrame& frame, CachedPicture* cache);

// Converts a decoded frame (format 5 or 4) to 24-bit pixels (format 3).
void ConvertToBgr(TOrloFrame& frame);

// One answered record of a live reply and its blocks within the buffer.
struct LiveRecordView
{
    const TRealCamReqFromServer* record = nullptr;
    const std::uint8_t* picture = nullptr;
    int pictureLength = 0;
    const std::uint8_t* overlay = nullptr;
    int overlayLength = 0;
};
// Walks the records and the buffer together (leading blocks, picture,
// overlay, trailing block per record; negative lengths count as 0). Stops at
// a record whose blocks would run past the buffer, or when visit returns
// false. Gives the number of records visited.
int WalkLiveReply(const TRealCamReqFromServer* records, int count, const std::uint8_t* buffer, std::int64_t bufferSize,
                  const std::function<bool(const LiveRecordView&)>& visit);

bool IsJpeg(const std::uint8_t* picture, int length);

} // namespace frame_decoding
