// libFuzzer target: a server block of compressed video as the server link
// hands it to the AVC pipeline (parsed, then decoded by the decoder library
// built with the program), both on a fresh archive decoder and on live
// decoders that keep their state from one input to the next.
//
// Every picture is taken into a buffer of exactly its announced length,
// followed by guard bytes that the decoder must leave alone (its conversion
// code is not instrumented).

#include "standins/OrloAvcDecStandIn.h"
#include "standins/avcdec/AvcDecoder.h"
#include "decoding/MPEG4FrameStorage.h"
#include "decoding/Sequence.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kGuard = 64;
constexpr std::uint8_t kGuardByte = 0xA5;

void CheckGuard(const std::vector<std::uint8_t>& buffer, std::size_t length)
{
    for (std::size_t i = length; i < buffer.size(); ++i)
        if (buffer[i] != kGuardByte)
            std::abort();
}

void DrainLive(avcdec::AvcDecoder& decoder)
{
    int width = 0, height = 0, format = 0;
    for (int i = 0; i < 64 && decoder.GetFrameInfo(&width, &height, &format) == 0; ++i) {
        int length = 0;
        if (!processing::PictureLength(width, height, format, &length))
            std::abort(); // the decoder announced a picture no buffer can take
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length) + kGuard, kGuardByte);
        if (decoder.GetFrame(buffer.data(), length) != 0)
            std::abort();
        CheckGuard(buffer, static_cast<std::size_t>(length));
    }
}

// Pictures up to a quarter of a megapixel: the paths are the same as for
// larger ones, and a damaged header declaring a huge picture would make one
// input cost seconds.
constexpr std::int64_t kFuzzPixels = 1 << 18;

void* GetSmallDecoder(int kind)
{
    return avcdec::AvcDecoder::Create(kind, kFuzzPixels).release();
}

processing::AvcDecoderBinding Binding()
{
    processing::AvcDecoderBinding binding = StandInBinding();
    binding.GetDecoder = &GetSmallDecoder;
    return binding;
}

std::uint32_t InputHash(const std::uint8_t* data, std::size_t size)
{
    std::uint32_t hash = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static processing::MPEG4FrameStorage storage(Binding(), {}, 1);
    static std::unique_ptr<avcdec::AvcDecoder> live[2] = {avcdec::AvcDecoder::Create(400, kFuzzPixels),
                                                          avcdec::AvcDecoder::Create(100, kFuzzPixels)};

    // The block in a buffer of exactly its size.
    std::vector<std::uint8_t> block(data, data + size);
    const int length = static_cast<int>(block.size());
    const auto sequence = processing::ParseBlock(block.data(), length, false);
    if (!sequence)
        return 0;

    // An archive decoder is opened afresh for every block, which under the
    // address sanitizer costs many times a small block's decoding (its large
    // tables come from fresh zeroed pages): one input in 64 takes that path.
    // The choice hangs on a hash of the whole input, so that inputs kept for
    // reaching that path do not make their mutants take it too.
    if (InputHash(data, size) % 64 == 0 && storage.DecodeArchive(1, block.data(), length)) {
        TOrloFrame frame;
        for (int i = 0; i < 64 && storage.GetArchiveFrame(1, frame); ++i)
            if (frame.data.empty())
                std::abort();
    }

    avcdec::AvcDecoder& decoder = *live[sequence->kind == 2 ? 1 : 0];
    decoder.SetBytes(sequence->payload, static_cast<int>(sequence->payloadLength));
    DrainLive(decoder);
    return 0;
}
