#include "DisplayPicture.h"

#include "serverlink/FrameDecoding.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace frame_decoding {

namespace {

constexpr int kPixelBytes = 4;

// Fast upsampling repeats each chroma sample over the pixels it covers, as
// the packed frames do, instead of blending it with the neighbouring blocks'
// samples: every block of a picture then depends on its own MCU only, so
// blocks copied from a patch come out as they would in a whole picture. (At
// the reduced scales the decoder already scales 4:2:0 chroma up in its
// inverse DCT and does not upsample at all.)
constexpr int kDecodeFlags = TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE;

bool IsOffered(const DecodeScale& scale)
{
    const std::vector<DecodeScale>& scales = DecodeScales();
    return std::find(scales.begin(), scales.end(), scale) != scales.end();
}

// Copies a block of Side x Side pixels. Blocks are a few bytes a row: with
// the size known the rows are copied with a move or two each, where a call
// to memcpy per row would cost more than the copy.
template <int Side>
void CopyBlock(std::uint8_t* to, std::size_t toStride, const std::uint8_t* from, std::size_t fromStride)
{
    constexpr std::size_t kRowBytes = std::size_t(Side) * kPixelBytes;
    for (int r = 0; r < Side; ++r)
        std::memcpy(to + r * toStride, from + r * fromStride, kRowBytes);
}

using BlockCopier = void (*)(std::uint8_t* to, std::size_t toStride, const std::uint8_t* from, std::size_t fromStride);

// The copy for blocks of this side (1 to 8 pixels), or null.
BlockCopier CopierFor(int side)
{
    static constexpr BlockCopier kCopiers[] = {nullptr,       &CopyBlock<1>, &CopyBlock<2>,
                                               &CopyBlock<3>, &CopyBlock<4>, &CopyBlock<5>,
                                               &CopyBlock<6>, &CopyBlock<7>, &CopyBlock<8>};
    return side >= 1 && side <= 8 ? kCopiers[side] : nullptr;
}

} // namespace

void DisplayDecoder::HandleDeleter::operator()(void* handle) const
{
    tjDestroy(handle);
}

DisplayDecoder::DisplayDecoder() : m_handle(tjInitDecompress())
{
    if (!m_handle)
        throw std::runtime_error("no JPEG decompressor");
}

DisplayDecoder::~DisplayDecoder() = default;

bool DisplayDecoder::Decode(const std::uint8_t* jpeg, int length, const DecodeScale& scale, ScaledPixels& out)
{
    if (!m_handle) // not renewed after a failure, for want of memory
        m_handle.reset(tjInitDecompress());
    if (!m_handle || !jpeg || length <= 0 || !IsOffered(scale))
        return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(m_handle.get(), jpeg, static_cast<unsigned long>(length), &width, &height, &subsampling,
                            &colorspace) != 0)
        return Renew();
    if (width <= 0 || height <= 0 || std::int64_t(width) * height > kMaxPicturePixels)
        return false;
    const int scaledWidth = scale.Scaled(width), scaledHeight = scale.Scaled(height);
    // At most kMaxPicturePixels * 4 bytes: no overflow.
    const std::size_t stride = static_cast<std::size_t>(scaledWidth) * kPixelBytes;
    out.data.resize(stride * static_cast<std::size_t>(scaledHeight));
    // Asked for the scaled size, the decoder takes the largest factor that
    // fits it: this one, since sides of 8 and more scale to a different size
    // at every factor (a smaller side may come out at a larger factor of the
    // same size: such a picture holds no whole block to patch).
    if (tjDecompress2(m_handle.get(), jpeg, static_cast<unsigned long>(length), out.data.data(), scaledWidth,
                      static_cast<int>(stride), scaledHeight, TJPF_BGRX, kDecodeFlags) != 0)
        return Renew();
    out.width = scaledWidth;
    out.height = scaledHeight;
    out.fullWidth = width;
    out.fullHeight = height;
    return true;
}

bool DisplayDecoder::Renew()
{
    // TurboJPEG (2.1) leaves a handle whose header read failed in the middle
    // of that header: every later header read fails too. A corrupt picture
    // must not stop the pictures after it, so the handle is replaced.
    m_handle.reset(tjInitDecompress());
    return false;
}

bool DisplayPicture::Decode(DisplayDecoder& decoder, const std::uint8_t* jpeg, int length, const DecodeScale& scale)
{
    ++m_counts.pictures;
    if (!decoder.Decode(jpeg, length, scale, m_spare))
        return false;
    std::swap(m_picture, m_spare);
    m_scale = scale;
    m_changedBlocks.clear();
    return true;
}

bool DisplayPicture::ApplyOverlay(DisplayDecoder& decoder, const std::uint8_t* overlay, int length)
{
    ++m_counts.overlays;
    OverlayHeader header;
    if (IsNull() || !ParseOverlay(overlay, length, header) || header.frameWidth != m_picture.fullWidth ||
        header.frameHeight != m_picture.fullHeight)
        return false;
    if (header.patchJpegLength <= 0 || !decoder.Decode(header.patchJpeg, header.patchJpegLength, m_scale, m_patch))
        return false;
    RestoreBlocks();
    CopyBlocks(header);
    return true;
}

void DisplayPicture::RestoreBlocks()
{
    const int side = m_scale.BlockSide();
    const BlockCopier copy = CopierFor(side);
    if (!copy) {
        m_changedBlocks.clear();
        return;
    }
    const std::size_t blockRow = static_cast<std::size_t>(side) * kPixelBytes;
    const std::size_t stride = static_cast<std::size_t>(m_picture.width) * kPixelBytes;
    const std::int64_t perRow = m_picture.fullWidth / 8;
    const std::uint8_t* saved = m_underneath.data();
    for (const std::int64_t k : m_changedBlocks) {
        const std::size_t x = static_cast<std::size_t>(k % perRow) * blockRow;
        const std::size_t y = static_cast<std::size_t>(k / perRow) * side;
        copy(m_picture.data.data() + y * stride + x, stride, saved, blockRow);
        saved += blockRow * side;
    }
    m_changedBlocks.clear();
}

// The rules of ApplyBlockOverlay, on the full-size block grid, with the
// blocks copied at the scale: the i-th set bit (k = byte x 8 + bit, least
// significant first) takes patch block (i mod columns, i / columns) to frame
// block k. A bit past the patch's blocks or the frame's, or a patch block
// outside the patch picture, ends the copy.
void DisplayPicture::CopyBlocks(const OverlayHeader& overlay)
{
    const int frameWidth = m_picture.fullWidth, frameHeight = m_picture.fullHeight;
    const int side = m_scale.BlockSide();
    const BlockCopier copy = CopierFor(side);
    if (frameWidth < 8 || frameHeight < 8 || overlay.patchColumns <= 0 || overlay.patchRows <= 0 || !overlay.bitmap ||
        !copy)
        return;
    const std::int64_t perRow = frameWidth / 8;
    const std::int64_t frameBlocks = perRow * (frameHeight / 8);
    const std::int64_t patchBlocks = std::int64_t(overlay.patchColumns) * overlay.patchRows;
    const std::size_t blockRow = static_cast<std::size_t>(side) * kPixelBytes;
    const std::size_t blockBytes = blockRow * side;
    const std::size_t frameStride = static_cast<std::size_t>(m_picture.width) * kPixelBytes;
    const std::size_t patchStride = static_cast<std::size_t>(m_patch.width) * kPixelBytes;
    std::int64_t i = 0;
    for (std::int64_t byte = 0; byte < overlay.bitmapLength; ++byte)
        for (unsigned bits = overlay.bitmap[byte]; bits != 0; bits &= bits - 1) {
            if (i >= patchBlocks)
                return;
            const std::int64_t k = byte * 8 + __builtin_ctz(bits);
            if (k >= frameBlocks)
                return;
            const std::int64_t m = i % overlay.patchColumns;
            const std::int64_t l = i / overlay.patchColumns;
            if ((m + 1) * 8 > m_patch.fullWidth || (l + 1) * 8 > m_patch.fullHeight)
                return;
            // Whole blocks of the full pictures are whole blocks at the
            // scale, within the scaled pictures.
            const std::int64_t patchX = m * side, patchY = l * side;
            const std::int64_t frameX = (k % perRow) * side, frameY = (k / perRow) * side;
            if (patchX + side > m_patch.width || patchY + side > m_patch.height || frameX + side > m_picture.width ||
                frameY + side > m_picture.height)
                return;
            std::uint8_t* to = m_picture.data.data() + static_cast<std::size_t>(frameY) * frameStride +
                               static_cast<std::size_t>(frameX) * kPixelBytes;
            const std::uint8_t* from = m_patch.data.data() + static_cast<std::size_t>(patchY) * patchStride +
                                       static_cast<std::size_t>(patchX) * kPixelBytes;
            // What the block covers is kept for the next frame. The buffer
            // only grows, so that it is not filled with zeros every frame.
            const std::size_t savedAt = m_changedBlocks.size() * blockBytes;
            if (m_underneath.size() < savedAt + blockBytes)
                m_underneath.resize(std::max(savedAt + blockBytes, m_underneath.size() * 2));
            copy(m_underneath.data() + savedAt, blockRow, to, frameStride);
            copy(to, frameStride, from, patchStride);
            m_changedBlocks.push_back(k);
            ++i;
        }
}

bool DisplayPicture::IsNull() const
{
    return m_picture.data.empty();
}

const std::uint8_t* DisplayPicture::Bits() const
{
    return m_picture.data.data();
}

int DisplayPicture::Width() const
{
    return m_picture.width;
}

int DisplayPicture::Height() const
{
    return m_picture.height;
}

int DisplayPicture::BytesPerLine() const
{
    return m_picture.width * kPixelBytes;
}

int DisplayPicture::FullWidth() const
{
    return m_picture.fullWidth;
}

int DisplayPicture::FullHeight() const
{
    return m_picture.fullHeight;
}

DecodeScale DisplayPicture::Scale() const
{
    return m_scale;
}

const DisplayPicture::DecodeCounts& DisplayPicture::Counts() const
{
    return m_counts;
}

} // namespace frame_decoding
