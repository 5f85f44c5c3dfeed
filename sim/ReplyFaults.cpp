/*
 * Damages a reply's header in place, according to the fault chosen, and leaves the payload alone.
 * It has to run after the header is filled in, or the real values would overwrite the damage.
 */
#include "ReplyFaults.h"

#include "sim/OrloSimServer.h"

#include <cstdint>
#include <cstring>

namespace sim {

namespace {

// Every field of a header at 2^31-1, or as much of it as a narrower field
// holds.
void Saturate(orlo_protocol::Header& header)
{
    constexpr std::int32_t kMax = 0x7FFFFFFF;
    header.magic = header.length = static_cast<std::uint32_t>(kMax);
    header.command = header.session = 0xFFFF;
    header.target = header.a = header.b = header.c = header.d = header.e = header.f = header.unused48 = header.g = kMax;
    header.time = header.begin = header.end = kMax;
    // Leaves no zero byte in the text, so a reader that looks for a terminator finds none inside
    // the field.
    std::memset(header.text, 0xFF, sizeof header.text);
}

} // namespace

void SpoilReplyHeader(Fault fault, Reply& reply)
{
    orlo_protocol::Header& header = reply.header;
    const bool ptz = header.command == orlo_protocol::kCmdOrloCamTele;
    switch (fault) {
    // Flipping fixed bits gives a value that differs from the right magic whatever that is.
    case Fault::WrongMagic: header.magic ^= 0x5A5A; break;
    case Fault::WrongCommand: header.command = static_cast<std::uint16_t>(header.command + 1); break;
    case Fault::HugeLengths:
        header.a = header.d = header.g = 0x7FFFFF00;
        header.b = 0x7FFFFF00;
        break;
    case Fault::PtzWrongMagic:
        if (ptz) {
            header.b = 1;
            header.magic ^= 0x5A5A;
        }
        break;
    case Fault::PtzSaturated:
        if (ptz)
            Saturate(header);
        break;
    default: break;
    }
}

} // namespace sim
