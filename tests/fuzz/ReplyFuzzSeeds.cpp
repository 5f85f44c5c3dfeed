// Writes starting inputs for the reply fuzz target: the hand-written reply
// fixtures of the wire tests, one after the other as a server would send
// them, and a few shorter streams.
//   reply_fuzz_seeds FIXTURE_DIRECTORY OUTPUT_DIRECTORY

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Fixture(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::uint8_t> bytes;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string word;
        while (words >> word) {
            // "XX*N" stands for N bytes XX.
            const std::size_t star = word.find('*');
            const std::size_t times = star == std::string::npos ? 1 : std::stoul(word.substr(star + 1));
            bytes.insert(bytes.end(), times, static_cast<std::uint8_t>(std::stoul(word.substr(0, star), nullptr, 16)));
        }
    }
    return bytes;
}

void Write(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string in = argv[1], out = argv[2];
    // The order in which the target asks.
    const char* replies[] = {"login", "watchdog", "status", "name", "live", "operator"};
    std::vector<std::uint8_t> stream;
    int n = 0;
    for (const char* reply : replies) {
        const std::vector<std::uint8_t> bytes = Fixture(in + "/" + reply + "-reply.hex");
        if (bytes.empty())
            return 1;
        stream.insert(stream.end(), bytes.begin(), bytes.end());
        Write(out + "/seed-" + std::to_string(n++), stream);
    }
    return 0;
}
