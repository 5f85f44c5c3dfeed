// Writes the AVC fuzz target's seeds: the decoder tests' streams as server
// blocks, whole and cut short, and the blocks kept from earlier findings.
//
//   avc_fuzz_seeds STREAMS_DIR OUT_DIR

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& payload, int frames)
{
    std::vector<std::uint8_t> block(28 + 8 * static_cast<std::size_t>(frames), 0);
    const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
    const std::uint32_t count = static_cast<std::uint32_t>(frames);
    std::memcpy(block.data() + 8, &length, 4);
    std::memcpy(block.data() + 20, &count, 4);
    for (int i = 0; i < frames; ++i) {
        const double time = 46000.5 + i / 86400.0 / 25;
        std::memcpy(block.data() + 28 + 8 * i, &time, 8);
    }
    block.insert(block.end(), payload.begin(), payload.end());
    return block;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string in = argv[1], out = argv[2];
    for (const char* name : {"colours.h264", "colours.m4v", "grey.h264"}) {
        std::ifstream file(in + "/" + name, std::ios::binary);
        const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (stream.empty())
            return 1;
        Write(out + "/" + name + ".block", Block(stream, 9));
        // The first picture alone (headers and the key picture).
        Write(out + "/" + name + ".first.block",
              Block(std::vector<std::uint8_t>(stream.begin(), stream.begin() + stream.size() / 3), 3));
    }
    // Findings kept as fixtures.
    for (const char* name : {"narrow-picture.block"}) {
        std::ifstream file(in + "/" + name, std::ios::binary);
        const std::vector<std::uint8_t> block{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        if (block.empty())
            return 1;
        Write(out + "/" + name, block);
    }
    return 0;
}
