/*
 * Turns received JPEG bytes into pixels with TurboJPEG: packed Y0 U Y1 V or luminance first, then
 * 24-bit BGR where it is asked for. DecodeJpegFrame chooses the output form and leaves the pixel
 * work to DecodePicture, which decodes the full picture, decodes the overlay's patch with the same
 * decoder and copies the marked 8 x 8 blocks in. A header must be read before each decode, because
 * size and subsampling are taken from what the last header left in the decoder. Scratch memory is
 * thread_local or belongs to the decoder, so threads working side by side need a decoder and a
 * cached picture each. WalkLiveReply only cuts a reply buffer into views and decodes nothing.
 */
#include "FrameDecoding.h"

#include "decoding/ColorConversion.h"

#include <turbojpeg.h>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <stdexcept>

namespace frame_decoding {

namespace {

// Copied bytewise because the overlay's integers begin at offsets such as 2 and 6, where a direct
// four-byte read could be misaligned. The bytes are taken in the machine's own order.
std::int32_t ReadInt(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Repacks planar Y, U, V (chroma planes of the given size) to Y0 U Y1 V.
void PackYuy2(const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v, int width, int height, int yStride,
              int chromaStride, int chromaShiftX, int chromaShiftY, std::uint8_t* out)
{
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* ys = y + static_cast<std::size_t>(row) * yStride;
        // With chromaShiftY 1, rows 0 and 1 both use chroma row 0 and rows 2 and 3 use row 1; with
        // 0 each row has its own.
        const std::size_t chromaRow = static_cast<std::size_t>(row >> chromaShiftY) * chromaStride;
        std::uint8_t* o = out + static_cast<std::size_t>(row) * width * 2;
        int x = 0;
#ifdef __SSE2__
        // Half-width chroma (4:2:0, 4:2:2): sixteen pixels at a time, Y
        // bytes interleaved with alternating U and V bytes.
        if (chromaShiftX == 1)
            for (; x + 16 <= width; x += 16) {
                // x + 16 <= width keeps this load within the row, and the eight-byte loads at x /
                // 2 within its width / 2 chroma samples.
                const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ys + x));
                const __m128i us = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + chromaRow + x / 2));
                const __m128i vs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + chromaRow + x / 2));
                // Gives U0 V0 U1 V1 and so on. Interleaving that with the luma yields Y0 U0 Y1 V0
                // Y2 U1 Y3 V1: the low half makes the first 16 output bytes, the high half the
                // next 16.
                const __m128i chroma = _mm_unpacklo_epi8(us, vs);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * x), _mm_unpacklo_epi8(luma, chroma));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * x + 16), _mm_unpackhi_epi8(luma, chroma));
            }
#endif
        // Takes what the vector loop left (for width 20 the pairs at 16 and 18), or the whole row
        // for full-width chroma. For 4:4:4 a pair gets the chroma of its even pixel, and that of
        // the odd pixel is dropped.
        for (; x < width; x += 2) {
            const std::size_t c = chromaRow + static_cast<std::size_t>(x >> chromaShiftX);
            o[2 * x] = ys[x];
            o[2 * x + 1] = u[c];
            // An odd width ends in a lone pixel, which gets Y and U only. With width 5 a row has
            // 10 bytes and x = 4 fills bytes 8 and 9; a second Y and V would land in the next row.
            if (x + 1 < width) {
                o[2 * x + 2] = ys[x + 1];
                o[2 * x + 3] = v[c];
            }
        }
    }
}

} // namespace

// Tests only the start marker and the FF that opens the next one, so a truncated JPEG passes here
// and fails later in the header read or the decode.
bool IsJpeg(const std::uint8_t* picture, int length)
{
    return picture && length >= 4 && picture[0] == 0xFF && picture[1] == 0xD8 && picture[2] == 0xFF;
}

JpegDecoder::JpegDecoder() : m_handle(tjInitDecompress())
{
    if (!m_handle)
        throw std::runtime_error("no JPEG decompressor");
}

JpegDecoder::~JpegDecoder()
{
    tjDestroy(m_handle);
}

bool JpegDecoder::Renew()
{
    // TurboJPEG leaves a handle whose read failed in the middle of that
    // picture: every later header read fails too. One decoder serves many
    // cameras, so a corrupt picture must not stop the pictures after it.
    tjDestroy(m_handle);
    m_handle = tjInitDecompress();
    // Constant, so that a failure path can be written as return Renew(). Width, height and
    // subsampling keep the values of the last accepted header.
    return false;
}

bool JpegDecoder::IsGrey() const
{
    return m_subsampling == TJSAMP_GRAY;
}

// The members change only after every check has passed. After false they still describe an earlier
// picture, so the caller must not go on to Decode.
bool JpegDecoder::ReadHeader(const std::uint8_t* jpeg, int length)
{
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!jpeg || length <= 0)
        return false;
    if (tjDecompressHeader3(m_handle, jpeg, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colorspace) != 0)
        return Renew();
    // Multiplied in 64 bits: 65535 x 65535 would overflow an int before it could be compared with
    // the limit. The handle is kept here, as the header read itself succeeded.
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPicturePixels)
        return false;
    m_width = width;
    m_height = height;
    m_subsampling = subsampling;
    return true;
}

namespace {

// With growOnly the vector may stay longer than the picture, so its size says nothing about the
// picture's extent; users must go by width and height.
void Fit(std::vector<std::uint8_t>& out, std::size_t size, bool growOnly)
{
    if (!growOnly || out.size() < size)
        out.resize(size);
}

} // namespace

// Grey pictures are written straight into out, while colour ones go through the member planes and
// are then interleaved. As out is sized for colour only after the planes are decoded, a corrupt
// colour picture leaves it as it was; a corrupt grey one may have overwritten part of it.
bool JpegDecoder::Decode(const std::uint8_t* jpeg, int length, std::vector<std::uint8_t>& out, bool growOnly)
{
    const int w = m_width, h = m_height;
    const auto bytes = static_cast<unsigned long>(length);
    if (m_subsampling == TJSAMP_GRAY) {
        Fit(out, static_cast<std::size_t>(w) * h, growOnly);
        return tjDecompress2(m_handle, jpeg, bytes, out.data(), w, w, h, TJPF_GRAY, TJFLAG_FASTDCT) == 0 || Renew();
    }
    // How far a pixel's column and row are shifted to find its chroma sample: 4:2:0 halves both,
    // 4:2:2 only the column, 4:4:4 neither.
    int shiftX = 0, shiftY = 0;
    switch (m_subsampling) {
    case TJSAMP_420: shiftX = shiftY = 1; break;
    case TJSAMP_422: shiftX = 1; break;
    case TJSAMP_444: break;
    default: return false; // other subsamplings are not supported
    }
    unsigned char* planes[3];
    int strides[3];
    for (int c = 0; c < 3; ++c) {
        // TurboJPEG rounds planes up to whole chroma samples, so the sizes are asked for rather
        // than worked out from w. At 4:2:0 a picture 1001 wide has a luma plane 1002 wide and
        // chroma planes 501 wide.
        strides[c] = tjPlaneWidth(c, w, m_subsampling);
        const int planeHeight = tjPlaneHeight(c, h, m_subsampling);
        if (strides[c] <= 0 || planeHeight <= 0)
            return false;
        // The planes only grow: full pictures and the smaller patches of
        // overlays take turns on one decoder, and shrinking would make every
        // full picture fill its planes with zeros again first.
        const std::size_t planeSize = static_cast<std::size_t>(strides[c]) * planeHeight;
        if (m_planes[c].size() < planeSize)
            m_planes[c].resize(planeSize);
        planes[c] = m_planes[c].data();
    }
    if (tjDecompressToYUVPlanes(m_handle, jpeg, bytes, planes, w, strides, h, TJFLAG_FASTDCT) != 0)
        return Renew();
    Fit(out, static_cast<std::size_t>(w) * h * 2, growOnly);
    // The U and V planes are equally large, so strides[1] serves both.
    PackYuy2(planes[0], planes[1], planes[2], w, h, strides[0], strides[1], shiftX, shiftY, out.data());
    return true;
}

JpegEncoder::JpegEncoder() : m_handle(tjInitCompress())
{
    if (!m_handle)
        throw std::runtime_error("no JPEG compressor");
}

JpegEncoder::~JpegEncoder()
{
    tjDestroy(m_handle);
}

bool JpegEncoder::EncodeBgr(const std::uint8_t* bgr, int width, int height, std::vector<std::uint8_t>& out)
{
    // The worst-case size for this picture. TJFLAG_NOREALLOC needs it: the library then writes
    // into out's own memory and does not replace buffer with an allocation of its own. Afterwards
    // out is cut to the bytes really written.
    const unsigned long capacity = tjBufSize(width, height, TJSAMP_420);
    if (capacity == static_cast<unsigned long>(-1))
        return false;
    out.resize(capacity);
    unsigned char* buffer = out.data();
    unsigned long size = capacity;
    if (tjCompress2(m_handle, bgr, width, width * 3, height, TJPF_BGR, &buffer, &size, TJSAMP_420, 75,
                    TJFLAG_NOREALLOC | TJFLAG_FASTDCT) != 0)
        return false;
    out.resize(size);
    return true;
}

bool ParseOverlay(const std::uint8_t* overlay, int length, OverlayHeader& header)
{
    header = OverlayHeader();
    // The header takes 22 bytes: two marker bytes and five four-byte integers.
    if (!overlay || length <= 21 || overlay[0] != 0xF3 || overlay[1] != 0xC9)
        return false;
    header.bitmapLength = ReadInt(overlay + 2);
    header.patchColumns = ReadInt(overlay + 6);
    header.patchRows = ReadInt(overlay + 10);
    header.frameWidth = ReadInt(overlay + 14);
    header.frameHeight = ReadInt(overlay + 18);
    // Compared by subtraction, since adding 22 to a huge bitmapLength could overflow. With length
    // 100 at most 78 bitmap bytes pass; the patch JPEG is then 0 bytes long, which DecodePatch
    // refuses. After false the bitmap and patch pointers are still null.
    if (header.bitmapLength <= 0 || header.bitmapLength > length - 22)
        return false;
    header.bitmap = overlay + 22;
    header.patchJpeg = overlay + 22 + header.bitmapLength;
    header.patchJpegLength = length - 22 - header.bitmapLength;
    return true;
}

namespace {

// The block copy of ApplyBlockOverlay for pictures of any bytes per pixel.
void CopyOverlayBlocks(std::vector<std::uint8_t>& frame, int frameWidth, int frameHeight, int b,
                       const OverlayHeader& overlay, const std::vector<std::uint8_t>& patchData, int patchWidth,
                       int patchHeight)
{
    // perRow and patchColumns are divisors below; a frame less than 8 pixels wide would make
    // perRow 0.
    if (frameWidth < 8 || frameHeight < 8 || overlay.patchColumns <= 0 || overlay.patchRows <= 0 || !overlay.bitmap)
        return;
    const std::size_t frameRow = static_cast<std::size_t>(frameWidth) * b;
    const std::size_t patchRow = static_cast<std::size_t>(patchWidth) * b;
    // The copy's bounds rest on both buffers holding the sizes claimed for them. Longer is fine,
    // because patch buffers only grow.
    if (frame.size() < frameRow * frameHeight || patchData.size() < patchRow * patchHeight)
        return;
    // Rounded down, so a strip narrower than a block at the right or bottom has no bit. A 1924 x
    // 1084 frame has 240 blocks per row and 135 rows of them.
    const std::int64_t perRow = frameWidth / 8;
    const std::int64_t frameBlocks = perRow * (frameHeight / 8);
    const std::int64_t patchBlocks = std::int64_t(overlay.patchColumns) * overlay.patchRows;
    std::int64_t i = 0;
    for (std::int64_t byte = 0; byte < overlay.bitmapLength; ++byte) {
        const std::uint8_t bits = overlay.bitmap[byte];
        for (int bit = 0; bit < 8; ++bit) {
            if (!(bits & (1u << bit)))
                continue;
            if (i >= patchBlocks)
                return;
            const std::int64_t k = byte * 8 + bit;
            if (k >= frameBlocks)
                return;
            // With 10 patch columns, i = 12 is column 2 of patch row 1. If its bit is number 3 of
            // byte 30, k is 243, and with 240 blocks per row that is frame column 3 of row 1: 24
            // pixels across, 8 down.
            const std::int64_t m = i % overlay.patchColumns;
            const std::int64_t l = i / overlay.patchColumns;
            // The patch picture may be smaller than its stated columns and rows. Blocks copied
            // before such a stop stay in the frame.
            if ((m + 1) * 8 > patchWidth || (l + 1) * 8 > patchHeight)
                return;
            const std::int64_t frameX = (k % perRow) * 8 * b;
            const std::int64_t frameY = (k / perRow) * 8;
            for (int r = 0; r < 8; ++r) {
                const std::uint8_t* from = patchData.data() + (l * 8 + r) * patchRow + m * 8 * b;
                std::uint8_t* to = frame.data() + (frameY + r) * frameRow + frameX;
                std::memcpy(to, from, static_cast<std::size_t>(8 * b));
            }
            ++i;
        }
    }
}

} // namespace

void ApplyBlockOverlay(std::vector<std::uint8_t>& frame, int frameWidth, int frameHeight, bool packed,
                       const OverlayHeader& overlay, const Patch& patch)
{
    CopyOverlayBlocks(frame, frameWidth, frameHeight, packed ? 2 : 1, overlay, patch.data, patch.width, patch.height);
}

namespace {

// Decodes the patch picture of an overlay in the frame's form; false when it
// cannot be used.
bool DecodePatch(JpegDecoder& decoder, const OverlayHeader& overlay, bool packed, Patch& patch)
{
    if (overlay.patchJpegLength <= 0 || !decoder.ReadHeader(overlay.patchJpeg, overlay.patchJpegLength))
        return false;
    const int w = decoder.Width(), h = decoder.Height();
    // Holds when patch and frame are both colour or both grey, so the patch can be decoded in
    // place. Otherwise it is decoded into pixels and brought to the frame's form below.
    if (packed == !decoder.IsGrey()) {
        if (!decoder.Decode(overlay.patchJpeg, overlay.patchJpegLength, patch.data, true))
            return false;
        patch.width = w;
        patch.height = h;
        return true;
    }
    thread_local std::vector<std::uint8_t> pixels;
    if (!decoder.Decode(overlay.patchJpeg, overlay.patchJpegLength, pixels))
        return false;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    if (packed) {
        // A grey patch on a colour picture: neutral chroma.
        patch.data.assign(count * 2, 128);
        for (std::size_t p = 0; p < count; ++p)
            patch.data[2 * p] = pixels[p];
    } else {
        // A colour patch on a luminance frame: only the Y bytes, at even positions, are kept.
        patch.data.resize(count);
        for (std::size_t p = 0; p < count; ++p)
            patch.data[p] = pixels[2 * p];
    }
    patch.width = w;
    patch.height = h;
    return true;
}

// Packed YUV 4:2:2 or luminance to 24-bit pixels in out (resized to fit, or
// with growOnly only made larger when too small).
void ConvertPixels(const std::uint8_t* pixels, int width, int height, bool packed, std::vector<std::uint8_t>& out,
                   bool growOnly = false)
{
    const std::size_t size = static_cast<std::size_t>(width) * height * 3;
    Fit(out, size, growOnly);
    if (width % 4 != 0) // the last pixels of a row are not converted
        std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(size), 0);
    if (packed)
        processing::Yuy2ToBgr(height, width, pixels, out.data());
    else
        processing::GrayToBgr(width, out.data(), pixels, height);
}

} // namespace

// Without a cache, target is a local that borrows the frame's buffer by swap, so an overlay
// without a picture patches what the frame already held. With one, target is the cached base
// itself.
bool DecodePicture(JpegDecoder& decoder, const JpegSource& source, TOrloFrame& frame, CachedPicture* cache, bool bgr)
{
    CachedPicture own;
    CachedPicture& target = cache ? *cache : own;
    if (!cache) {
        own.data.swap(frame.data);
        own.width = frame.width;
        own.height = frame.height;
        own.packed = frame.packed;
    }
    if (source.pictureLength > 0) {
        // Nothing has been overwritten yet, so a bad header costs no base: the cache stays as it
        // is, and an archive frame gets its buffer back.
        if (!decoder.ReadHeader(source.picture, source.pictureLength)) {
            if (!cache)
                frame.data.swap(own.data);
            return false;
        }
        const int packed = decoder.IsGrey() ? 0 : 1;
        if (decoder.Decode(source.picture, source.pictureLength, target.data)) {
            // Copied out now, because decoding the patch reads another header into the same
            // decoder.
            target.width = decoder.Width();
            target.height = decoder.Height();
            target.packed = packed;
        } else {
            // The failed decode may have overwritten part of the buffer, so it must not serve as
            // the base of a later overlay.
            target.data.clear();
            target.width = target.height = 0;
            frame.data.clear();
            frame.width = frame.height = 0;
            return false;
        }
    }

    OverlayHeader overlay;
    // Kept from picture to picture on each thread, so that its memory is
    // reused.
    thread_local Patch patch;
    bool patched = false;
    // Bit numbers depend on the blocks per row, so the overlay must state exactly the base's size.
    // One that does not fit or cannot be decoded is dropped, and the picture goes out unpatched.
    if (source.overlayLength > 0 && !target.data.empty() &&
        ParseOverlay(source.overlay, source.overlayLength, overlay) && overlay.frameWidth == target.width &&
        overlay.frameHeight == target.height)
        patched = DecodePatch(decoder, overlay, target.packed != 0, patch);

    // No picture came and none was held. The call still returns true, with an empty frame and
    // valid 0, so callers have to look at the data.
    if (target.data.empty()) {
        frame.width = frame.height = 0;
        frame.data.clear();
    } else if (bgr && cache) {
        // Converted straight from the cached picture, without a copy of it;
        // an overlay's blocks are converted on their own and copied over.
        // Blocks are 8 pixels wide, so they hold whole chroma pairs and the
        // pixels come out as when the patched picture is converted.
        frame.width = target.width;
        frame.height = target.height;
        frame.packed = target.packed;
        ConvertPixels(target.data.data(), target.width, target.height, target.packed != 0, frame.data);
        if (patched) {
            thread_local std::vector<std::uint8_t> patchBgr;
            ConvertPixels(patch.data.data(), patch.width, patch.height, target.packed != 0, patchBgr, true);
            CopyOverlayBlocks(frame.data, frame.width, frame.height, 3, overlay, patchBgr, patch.width, patch.height);
        }
        frame.format = TOrloFrame::kBgr24;
        frame.valid = 1;
        return true;
    } else {
        // The cached base is copied and only the copy is patched, so each overlay goes onto the
        // full picture and not on top of the previous overlay.
        if (cache)
            frame.data = target.data;
        else
            frame.data.swap(own.data);
        frame.width = target.width;
        frame.height = target.height;
        frame.packed = target.packed;
        if (patched)
            ApplyBlockOverlay(frame.data, frame.width, frame.height, frame.packed != 0, overlay, patch);
    }
    frame.format = frame.packed ? TOrloFrame::kYuy2 : TOrloFrame::kLuminance;
    frame.valid = frame.data.empty() ? 0 : 1;
    if (bgr && !frame.data.empty())
        ConvertToBgr(frame);
    return true;
}

void ConvertToBgr(TOrloFrame& frame)
{
    // Two buffers take turns (the frame's and this one), so that live video
    // reuses its memory instead of allocating fresh pages for every picture.
    thread_local std::vector<std::uint8_t> bgr;
    // frame.packed is read here and left as it is, so a second call on the same frame would take
    // BGR bytes for YUV or luminance.
    ConvertPixels(frame.data.data(), frame.width, frame.height, frame.packed != 0, bgr);
    frame.data.swap(bgr);
    frame.format = TOrloFrame::kBgr24;
}

bool DecodeJpegFrame(int mode, JpegDecoder& decoder, const JpegSource& source, TOrloFrame& frame, CachedPicture* cache)
{
    // Decodes only when there are blocks to apply; otherwise the JPEG bytes are passed on and just
    // the header is read for the size.
    if (mode == kFrameModeOverlay)
        mode = source.overlayLength != 0 ? kFrameModeDecoded : kFrameModeJpegSized;
    switch (mode) {
    case kFrameModeJpeg:
        // Copied, as source points into a buffer the caller reuses. The header is not read, so
        // width and height are not set here.
        frame.data.assign(source.picture, source.picture + source.pictureLength);
        frame.format = TOrloFrame::kJpeg;
        return true;
    case kFrameModeJpegSized:
        if (!decoder.ReadHeader(source.picture, source.pictureLength))
            return false;
        frame.data.assign(source.picture, source.picture + source.pictureLength);
        frame.width = decoder.Width();
        frame.height = decoder.Height();
        frame.format = TOrloFrame::kJpegSized;
        return true;
    case kFrameModeDecoded: return DecodePicture(decoder, source, frame, cache);
    case kFrameModeBgr: return DecodePicture(decoder, source, frame, cache, true);
    case kFrameModeLuminance:
        if (!DecodePicture(decoder, source, frame, cache))
            return false;
        if (frame.packed) {
            // Y sits at the even bytes: pixel 5 is byte 10.
            std::vector<std::uint8_t> luminance(frame.data.size() / 2);
            for (std::size_t i = 0; i < luminance.size(); ++i)
                luminance[i] = frame.data[2 * i];
            frame.data.swap(luminance);
            frame.format = TOrloFrame::kLuminance;
        }
        return true;
    default: return true;
    }
}

int WalkLiveReply(const TRealCamReqFromServer* records, int count, const std::uint8_t* buffer, std::int64_t bufferSize,
                  const std::function<bool(const LiveRecordView&)>& visit)
{
    std::int64_t offset = 0;
    int visited = 0;
    for (int i = 0; i < count; ++i) {
        const TRealCamReqFromServer& r = records[i];
        const std::int64_t lead1 = std::max(r.leading1Length, 0);
        const std::int64_t lead2 = std::max(r.leading2Length, 0);
        const std::int64_t picture = std::max(r.pictureLength, 0);
        const std::int64_t overlay = std::max(r.overlayLength, 0);
        const std::int64_t trailing = std::max(r.trailingLength, 0);
        // Summed in 64 bits, since five int lengths can exceed the range of an int.
        const std::int64_t total = lead1 + lead2 + picture + overlay + trailing;
        // Each position follows from all the lengths before it, so nothing after a record that
        // does not fit can be located.
        if (offset + total > bufferSize)
            break;
        LiveRecordView view;
        view.record = &r;
        // With offset 1000, leading blocks of 16 and 8, a picture of 5000, an overlay of 300 and 4
        // trailing bytes, the picture begins at 1024, the overlay at 6024 and the next record at
        // 6328.
        view.picture = buffer + offset + lead1 + lead2;
        view.pictureLength = static_cast<int>(picture);
        view.overlay = view.picture + picture;
        view.overlayLength = static_cast<int>(overlay);
        offset += total;
        // Counted before the visit, so the record at which visit stops the walk is included.
        ++visited;
        if (!visit(view))
            break;
    }
    return visited;
}

} // namespace frame_decoding
