/*
 * Translates between a Header in memory and its 80 bytes on the wire, and supplies the codes that
 * go in its command field. Encode and Decode walk the same table of byte offsets through Put and
 * Get, so a field that is added, moved or resized has to change in the struct, the table and both
 * functions together. Neither function checks or fills in anything: the sender sets magic and
 * length before Encode, and the receiver tests them after Decode.
 */
#pragma once

// The framing spoken with the video servers: every request and every reply
// begins with an 80-byte little-endian header, followed by the payload blocks
// the header announces.

#include <cstdint>
#include <cstring>

namespace orlo_protocol {

constexpr std::uint32_t kMagic = 1511830; // 0x00171196
constexpr int kHeaderSize = 80;

// Command codes.
enum Command : std::uint16_t
{
    kCmdData = 1,
    kCmdWatchdog = 2,
    kCmdSetExternalEvent = 4,
    kCmdCamsStatus = 5,
    kCmdOperatorAns = 6,
    kCmdSetExternalEventX = 7,
    kCmdBeginCamSet = 16,
    kCmdReadShedule = 17,
    kCmdWriteShedule = 18,
    kCmdEndCamSet = 31,
    kCmdReadConfig = 32,
    kCmdWriteConfig = 33,
    kCmdGetRunConfig = 34,
    kCmdDeleteConfig = 35,
    kCmdReadMask = 36,
    kCmdWriteMask = 37,
    kCmdReadCamProgram = 38,
    kCmdWriteCamProgram = 39,
    kCmdReadCamCruise = 40,
    kCmdWriteCamCruiseCurrent = 41,
    kCmdReadCamName = 45,
    kCmdReadCamCurrentParam = 46,
    kCmdWriteCamParamToCurrentConfig = 47,
    kCmdProtocolItemCount = 48,
    kCmdProtocolGetStartItem = 49,
    kCmdProtocolRead = 52,
    kCmdGetProtocolEvent = 57,
    kCmdSetDMCamStatus = 64,
    kCmdGetRealSerialAJPG = 243,
    kCmdSetFastDigitCam = 248,
    // Codes from here on need both bytes of the 16-bit command field.
    kCmdOrloCamTele = 0x411,
    kCmdExtPultSwitchCam = 0x421,
    kCmdSetPointOfInterest = 0x431,
    kCmdSetOperator = 0x432,
    kCmdAction = 0x434,
    kCmdAvtoDetect = 0x710,
};

// Archive commands are a channel base plus an operation.
enum ArchiveOperation : std::uint16_t
{
    kArchOpen = 0x10,
    kArchGetInfo = 0x11,
    kArchFindData = 0x12,
    kArchReadNext = 0x23,
    kArchReadPrev = 0x24,
    kArchClose = 0x1F,
};

// Channel 0..3 base, or 0 for a channel outside that range.
inline std::uint16_t ArchiveChannelBase(int channel)
{
    // Add an ArchiveOperation to the result: reading forward on channel 3 is 0x600 + 0x23 = 0x623.
    // The bases are not evenly spaced, and 0x400 would clash, since 0x400 + kArchGetInfo is
    // kCmdOrloCamTele. Test for 0 before adding, because the bare operations are other commands: 0
    // + kArchReadNext is 35, kCmdDeleteConfig.
    switch (channel) {
    case 0: return 0x100;
    case 1: return 0x200;
    case 2: return 0x300;
    case 3: return 0x600;
    default: return 0;
    }
}

struct Header
{
    // Starts as 0, not kMagic, so a header built for sending needs it assigned.
    std::uint32_t magic = 0;
    // A header with no payload carries 80, and one with 20 payload bytes carries 100.
    std::uint32_t length = 0; // 80 + all payload blocks
    std::uint16_t command = 0;
    std::uint16_t session = 0;
    std::int32_t target = 0;
    double time = 0;
    std::int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    std::int32_t unused48 = 0;
    std::int32_t g = 0; // alarm record count
    double begin = 0;
    double end = 0;
    // Raw bytes with no terminator when all 8 are used, so read them with an explicit size.
    std::uint8_t text[8] = {};
};

// Byte offsets of the header fields.
namespace offset {
constexpr int kMagic = 0, kLength = 4, kCommand = 8, kSession = 10, kTarget = 12, kTime = 16, kA = 24, kB = 28, kC = 32,
              kD = 36, kE = 40, kF = 44, kUnused = 48, kG = 52, kBegin = 56, kEnd = 64, kText = 72;
}

namespace detail {
// The type of value decides how many bytes are written, so a field's type in Header must match its
// width on the wire.
template <typename T> void Put(std::uint8_t* out, int at, T value)
{
    // The hosts this runs on are little-endian, as the wire is.
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "little-endian host expected");
    std::memcpy(out + at, &value, sizeof value);
}
template <typename T> T Get(const std::uint8_t* in, int at)
{
    T value;
    // Copying instead of casting the pointer lets the buffer start at any address, whatever
    // alignment T needs.
    std::memcpy(&value, in + at, sizeof value);
    return value;
}
} // namespace detail

inline void Encode(const Header& h, std::uint8_t* out)
{
    using detail::Put;
    std::memset(out, 0, kHeaderSize);
    // Inside offset, kMagic is the position 0, not the magic number of the same name.
    Put(out, offset::kMagic, h.magic);
    Put(out, offset::kLength, h.length);
    Put(out, offset::kCommand, h.command);
    Put(out, offset::kSession, h.session);
    Put(out, offset::kTarget, h.target);
    Put(out, offset::kTime, h.time);
    Put(out, offset::kA, h.a);
    Put(out, offset::kB, h.b);
    Put(out, offset::kC, h.c);
    Put(out, offset::kD, h.d);
    Put(out, offset::kE, h.e);
    Put(out, offset::kF, h.f);
    Put(out, offset::kUnused, h.unused48);
    Put(out, offset::kG, h.g);
    Put(out, offset::kBegin, h.begin);
    Put(out, offset::kEnd, h.end);
    std::memcpy(out + offset::kText, h.text, sizeof h.text);
}

inline Header Decode(const std::uint8_t* in)
{
    using detail::Get;
    // The caller must supply at least kHeaderSize readable bytes, as no length is passed in.
    Header h;
    h.magic = Get<std::uint32_t>(in, offset::kMagic);
    h.length = Get<std::uint32_t>(in, offset::kLength);
    h.command = Get<std::uint16_t>(in, offset::kCommand);
    h.session = Get<std::uint16_t>(in, offset::kSession);
    h.target = Get<std::int32_t>(in, offset::kTarget);
    h.time = Get<double>(in, offset::kTime);
    h.a = Get<std::int32_t>(in, offset::kA);
    h.b = Get<std::int32_t>(in, offset::kB);
    h.c = Get<std::int32_t>(in, offset::kC);
    h.d = Get<std::int32_t>(in, offset::kD);
    h.e = Get<std::int32_t>(in, offset::kE);
    h.f = Get<std::int32_t>(in, offset::kF);
    h.unused48 = Get<std::int32_t>(in, offset::kUnused);
    h.g = Get<std::int32_t>(in, offset::kG);
    h.begin = Get<double>(in, offset::kBegin);
    h.end = Get<double>(in, offset::kEnd);
    std::memcpy(h.text, in + offset::kText, sizeof h.text);
    return h;
}

} // namespace orlo_protocol
