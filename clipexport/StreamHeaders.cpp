/*
 * Reads facts out of coded pictures without decoding them. For the two stream kinds it walks the
 * bytes from one start code to the next and copies out the headers a container needs; for JPEG it
 * lets TurboJPEG parse the header. The returned NAL units point into the caller's buffer, which
 * must outlive them.
 */
#include "clipexport/StreamHeaders.h"

#include <turbojpeg.h>

#include <iterator>
#include <memory>

namespace clipexport {

namespace {

constexpr std::uint8_t kNalTypeSps = 7;
constexpr std::uint8_t kNalTypePps = 8;
constexpr std::uint8_t kMpeg4GroupStart = 0xB3;
constexpr std::uint8_t kMpeg4PictureStart = 0xB6;
// Video object layer start codes are 0x20..0x2F.
constexpr std::uint8_t kMpeg4LayerStart = 0x20;
constexpr std::uint8_t kMpeg4LayerMask = 0xF0;

// The first three-byte start code 00 00 01 at or after `from`, or `size`.
std::size_t FindStartCode(const std::uint8_t* data, std::size_t size, std::size_t from)
{
    // Fewer than three bytes left cannot hold a start code, so the loop also ends at once on empty
    // data.
    for (std::size_t i = from; i + 3 <= size; ++i)
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1)
            return i;
    return size;
}

struct TurboJpegDeleter
{
    void operator()(void* handle) const { tjDestroy(static_cast<tjhandle>(handle)); }
};

} // namespace

std::vector<NalUnit> SplitNalUnits(const std::uint8_t* data, std::size_t size)
{
    std::vector<NalUnit> units;
    std::size_t start = FindStartCode(data, size, 0);
    while (start < size) {
        const std::size_t begin = start + 3;
        const std::size_t next = FindStartCode(data, size, begin);
        // Zeros before the next start code are not part of the unit. In 00 00 01 67 42 00 00 00 01
        // 68 the next code is found at 6, and the zero at 5 is trimmed, which leaves 67 42.
        std::size_t end = next;
        while (end > begin && data[end - 1] == 0)
            --end;
        if (end > begin)
            units.push_back(NalUnit{data + begin, end - begin});
        start = next;
    }
    return units;
}

std::vector<std::uint8_t> StreamHeaders(VideoKind kind, const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint8_t> headers;
    if (kind == VideoKind::H264) {
        static const std::uint8_t kStartCode[] = {0, 0, 0, 1};
        bool sps = false, pps = false;
        for (const NalUnit& unit : SplitNalUnits(bytes.data(), bytes.size())) {
            // The low five bits hold the type: 0x67 gives 7 (SPS) and 0x68 gives 8 (PPS).
            // SplitNalUnits drops empty units, so the first byte exists.
            const std::uint8_t type = unit.data[0] & 0x1F;
            if (type != kNalTypeSps && type != kNalTypePps)
                continue;
            (type == kNalTypeSps ? sps : pps) = true;
            headers.insert(headers.end(), std::begin(kStartCode), std::end(kStartCode));
            headers.insert(headers.end(), unit.data, unit.data + unit.size);
        }
        // One parameter set without the other cannot configure a decoder, so a partial find counts
        // as none.
        if (!sps || !pps)
            headers.clear();
    } else if (kind == VideoKind::Mpeg4) {
        bool layer = false;
        for (std::size_t at = FindStartCode(bytes.data(), bytes.size(), 0); at + 3 < bytes.size();
             at = FindStartCode(bytes.data(), bytes.size(), at + 3)) {
            const std::uint8_t code = bytes[at + 3];
            // Masking the low four bits accepts the whole layer range: 0x2F becomes 0x20.
            if ((code & kMpeg4LayerMask) == kMpeg4LayerStart)
                layer = true;
            // The headers end where the first group or picture begins. Without a layer header
            // before that point the result stays empty.
            if (code == kMpeg4GroupStart || code == kMpeg4PictureStart) {
                if (layer)
                    headers.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
                break;
            }
        }
    }
    return headers;
}

bool ReadJpegSize(const std::vector<std::uint8_t>& jpeg, int& width, int& height)
{
    std::unique_ptr<void, TurboJpegDeleter> handle(tjInitDecompress());
    if (!handle || jpeg.empty())
        return false;
    int subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.get(), jpeg.data(), static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colorspace) != 0)
        return false;
    return width > 0 && height > 0;
}

} // namespace clipexport
