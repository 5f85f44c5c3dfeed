// Writes starting inputs for the frame fuzz target: live replies with real
// JPEG pictures and block overlays.
//   frame_fuzz_seeds DIRECTORY

#include "wire/OrloRecords.h"

#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Compresses a striped picture whose bytes run from shade to shade + 36; the shades used here, 10
// and 200, stay below 256.
std::vector<std::uint8_t> Jpeg(int width, int height, int subsampling, std::uint8_t shade)
{
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(shade + i % 37);
    tjhandle h = tjInitCompress();
    // Starting from null with no flags, tjCompress2 allocates the output itself, so it must be
    // released with tjFree after the copy.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    tjCompress2(h, rgb.data(), width, width * 3, height, TJPF_RGB, &out, &size, subsampling, 50, 0);
    std::vector<std::uint8_t> jpeg(out, out + size);
    tjFree(out);
    tjDestroy(h);
    return jpeg;
}

void PutInt(std::vector<std::uint8_t>& out, std::int32_t v)
{
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

// Builds an overlay holding a 16x8 patch, which is two blocks of 8x8. For 32x16 there are 4 * 2 =
// 8 blocks, so the bitmap takes one byte, and 0x03 sets two bits, one for each patch block.
std::vector<std::uint8_t> Overlay(int width, int height, int subsampling)
{
    const std::vector<std::uint8_t> patch = Jpeg(16, 8, subsampling, 200);
    const int blocks = (width / 8) * (height / 8);
    std::vector<std::uint8_t> bitmap(static_cast<std::size_t>((blocks + 7) / 8), 0);
    bitmap[0] = 0x03;
    std::vector<std::uint8_t> out = {0xF3, 0xC9};
    PutInt(out, static_cast<std::int32_t>(bitmap.size()));
    // Two columns by one row of blocks, in step with the 16x8 patch above.
    PutInt(out, 2);
    PutInt(out, 1);
    PutInt(out, width);
    PutInt(out, height);
    out.insert(out.end(), bitmap.begin(), bitmap.end());
    out.insert(out.end(), patch.begin(), patch.end());
    return out;
}

} // namespace

// Writes twelve seeds, four subsamplings by three decode modes, in the byte layout that the frame
// fuzz target takes apart.
int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const std::string dir = argv[1];
    int index = 0;
    for (int subsampling : {TJSAMP_420, TJSAMP_422, TJSAMP_444, TJSAMP_GRAY})
        for (int mode : {2, 3, 7}) {
            const std::vector<std::uint8_t> picture = Jpeg(32, 16, subsampling, 10);
            const std::vector<std::uint8_t> overlay = Overlay(32, 16, subsampling);
            TRealCamReqFromServer record{};
            record.pictureLength = static_cast<std::int32_t>(picture.size());
            record.overlayLength = static_cast<std::int32_t>(overlay.size());
            // One record, then the mode. The target reads the scale from the bits above the low
            // three, so modes below 8 select the first scale.
            std::vector<std::uint8_t> input = {1, static_cast<std::uint8_t>(mode)};
            // The record goes out as its raw memory, because the target copies it back with
            // memcpy.
            const auto* r = reinterpret_cast<const std::uint8_t*>(&record);
            input.insert(input.end(), r, r + sizeof record);
            // The picture comes before its overlay, and the record's two lengths tell where each
            // ends.
            input.insert(input.end(), picture.begin(), picture.end());
            input.insert(input.end(), overlay.begin(), overlay.end());
            std::ofstream(dir + "/seed-" + std::to_string(index++), std::ios::binary)
                .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        }
    return 0;
}
