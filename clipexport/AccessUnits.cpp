#include "AccessUnits.h"

namespace clipexport {

namespace {

// A NAL unit or MPEG-4 start code: where its start code begins (a zero byte
// in front of 00 00 01 counted in) and the byte that names it.
struct StartCode
{
    std::size_t at = 0;
    std::size_t payload = 0; // the first byte after 00 00 01
};

std::vector<StartCode> FindStartCodes(const std::uint8_t* stream, std::size_t length)
{
    std::vector<StartCode> codes;
    for (std::size_t i = 0; i + 2 < length; ++i) {
        if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1)
            continue;
        std::size_t at = i;
        if (at > 0 && stream[at - 1] == 0 && (codes.empty() || at - 1 > codes.back().payload))
            --at;
        codes.push_back({at, i + 3});
        i += 2;
    }
    return codes;
}

bool H264Vcl(int type)
{
    return type == 1 || type == 5;
}

// A NAL unit that, after a picture's slices, begins the next access unit.
bool H264StartsUnit(int type)
{
    return type == 6 || type == 7 || type == 8 || type == 9 || (type >= 14 && type <= 18);
}

// The first slice of a picture has first_mb_in_slice 0: its Exp-Golomb
// code is the single bit 1.
bool H264FirstSlice(const std::uint8_t* stream, std::size_t length, std::size_t payload)
{
    return payload + 1 < length && (stream[payload + 1] & 0x80) != 0;
}

constexpr std::uint8_t kVopCode = 0xB6;

} // namespace

std::vector<AccessUnit> SplitAccessUnits(VideoKind kind, const std::uint8_t* stream, std::size_t length)
{
    const std::vector<StartCode> codes = stream ? FindStartCodes(stream, length) : std::vector<StartCode>();
    if (codes.empty() || codes.front().at != 0 || kind == VideoKind::Jpeg)
        return {};
    std::vector<AccessUnit> units;
    std::size_t unitStart = 0;
    bool havePicture = false; // the unit being gathered has its picture
    bool key = false;
    auto close = [&](std::size_t end) {
        units.push_back({unitStart, end - unitStart, key});
        unitStart = end;
        havePicture = false;
        key = false;
    };
    for (const StartCode& code : codes) {
        if (code.payload >= length)
            break;
        const std::uint8_t name = stream[code.payload];
        if (kind == VideoKind::H264) {
            const int type = name & 0x1F;
            const bool vcl = H264Vcl(type);
            if (havePicture && (H264StartsUnit(type) || (vcl && H264FirstSlice(stream, length, code.payload))))
                close(code.at);
            if (vcl) {
                havePicture = true;
                key = key || type == 5;
            }
        } else {
            if (havePicture)
                close(code.at);
            if (name == kVopCode) {
                havePicture = true;
                // vop_coding_type, the first two bits: 0 is an intra picture.
                key = code.payload + 1 < length && (stream[code.payload + 1] >> 6) == 0;
            }
        }
    }
    if (havePicture)
        close(length);
    else if (!units.empty())
        units.back().length = length - units.back().offset; // headers after the last picture
    return units;
}

} // namespace clipexport
