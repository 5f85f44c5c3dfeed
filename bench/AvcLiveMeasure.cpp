// Measures the live path of compressed video: server blocks in, 24-bit
// frames out (the block parser, a processor decoding on its pool thread
// through the decoder library, the frame slots, the conversion to 24-bit
// pixels), against the ffmpeg tool decoding the same stream on one thread.
//
//   loktara_avc_measure [h264|mpeg4] [SECONDS]
//
// The stream is the simulator's: 704x576 at 25 frames a second, blocks of
// 10 frames. The program prints the CPU time of both and their ratio.

#include "decoding/ColorConversion.h"
#include "decoding/MPEG4SequenceProcessor.h"
#include "sim/TestPicture.h"
#include "sim/VideoEncoder.h"
#include "standins/OrloAvcDecStandIn.h"
#include "utils/OleTime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 704, kHeight = 576, kFps = 25, kPerBlock = 10;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

// Sensor noise, so that the stream costs what a camera's would to decode
// (the bare test picture is mostly flat colour).
void AddNoise(sim::RgbImage& image, unsigned& seed)
{
    for (std::uint8_t& value : image.pixels) {
        seed = seed * 1103515245u + 12345u;
        const int noisy = value + static_cast<int>((seed >> 16) % 25) - 12;
        value = static_cast<std::uint8_t>(noisy < 0 ? 0 : noisy > 255 ? 255 : noisy);
    }
}

// The ffmpeg tool's user and system time for decoding the file on one thread.
double FfmpegSeconds(const std::string& file, const std::string& output)
{
    const std::string command = "ffmpeg -hide_banner -nostdin -threads 1 -benchmark -i " + file + " " + output +
                                " -f null - 2>&1 | grep 'bench: utime'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
    pclose(pipe);
    double user = 0, system = 0;
    if (!got || std::sscanf(line, "bench: utime=%lfs stime=%lfs", &user, &system) != 2)
        return -1;
    return user + system;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string codecName = argc > 1 ? argv[1] : "h264";
    const int seconds = argc > 2 ? std::atoi(argv[2]) : 20;
    const sim::VideoCodec codec = codecName == "mpeg4" ? sim::VideoCodec::Mpeg4 : sim::VideoCodec::H264;
    const int blocks = seconds * kFps / kPerBlock;

    // The blocks, and the same elementary stream as a file for ffmpeg.
    std::vector<std::vector<std::uint8_t>> serverBlocks;
    const std::string file = "/tmp/loktara-avc-measure." + codecName;
    std::ofstream stream(file, std::ios::binary);
    int frame = 0;
    unsigned seed = 1;
    for (int b = 0; b < blocks; ++b) {
        std::vector<sim::RgbImage> pictures;
        std::vector<double> times;
        for (int i = 0; i < kPerBlock; ++i, ++frame) {
            pictures.push_back(sim::DrawTestPicture(kWidth, kHeight, 1, frame % 50));
            AddNoise(pictures.back(), seed);
            times.push_back(46000.0 + frame / double(kFps) / utils::kSecondsPerDay);
        }
        const std::vector<std::uint8_t> payload = sim::EncodeBlockPayload(codec, pictures, false, kFps);
        if (payload.empty()) {
            std::fprintf(stderr, "cannot encode %s\n", codecName.c_str());
            return 1;
        }
        stream.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
        serverBlocks.push_back(sim::BuildVideoBlock(codec, kWidth, kHeight, times, payload));
    }
    stream.close();

    const processing::AvcDecoderBinding binding = StandInBinding();

    const double start = CpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    int delivered = 0;
    {
        utils::ThreadPool pool(1);
        auto processor = std::make_shared<processing::MPEG4SequenceProcessor>(
            1, processing::MPEG4SequenceProcessor::Limits{}, pool,
            std::make_unique<processing::MPEG4SequenceDecoder>(binding));
        std::size_t next = 0;
        TOrloFrame out;
        std::vector<std::uint8_t> bgr;
        const int total = blocks * kPerBlock;
        while (delivered < total) {
            // As the link does: a block when the processor asks, which a
            // server sends once it is complete (never far ahead).
            if (next < serverBlocks.size() && processor->NeedsData() &&
                static_cast<int>(next) * kPerBlock - delivered < 2 * kPerBlock) {
                processor->AddData(serverBlocks[next].data(), static_cast<int>(serverBlocks[next].size()));
                ++next;
            }
            if (!processor->GetFrame(out)) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            bgr.resize(static_cast<std::size_t>(out.width) * out.height * 3);
            if (out.packed)
                processing::Yuy2ToBgr(out.height, out.width, out.data.data(), bgr.data());
            else
                processing::GrayToBgr(out.width, bgr.data(), out.data.data(), out.height);
            ++delivered;
        }
    }
    const double ours = CpuSeconds() - start;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // What the conversion to 24-bit pixels alone costs of that.
    double conversion = 0;
    {
        std::vector<std::uint8_t> yuy2(static_cast<std::size_t>(kWidth) * kHeight * 2, 128);
        std::vector<std::uint8_t> bgr(static_cast<std::size_t>(kWidth) * kHeight * 3);
        const double from = CpuSeconds();
        for (int i = 0; i < delivered; ++i)
            processing::Yuy2ToBgr(kHeight, kWidth, yuy2.data(), bgr.data());
        conversion = CpuSeconds() - from;
    }
    const double decodeOnly = FfmpegSeconds(file, "");
    const double toBgr = FfmpegSeconds(file, "-pix_fmt bgr24");
    std::printf("%s %dx%d, %d frames, %.0f kbit/s\n", codecName.c_str(), kWidth, kHeight, delivered,
                std::ifstream(file, std::ios::binary | std::ios::ate).tellg() * 8.0 / 1000 / seconds);
    std::printf("live path, blocks to 24-bit frames: %.3f s CPU (%.2f ms a frame, %.3f s wall)\n", ours,
                1000 * ours / delivered, wall);
    std::printf("  of which the conversion to 24-bit pixels: %.3f s (%.2f ms a frame)\n", conversion,
                1000 * conversion / delivered);
    if (decodeOnly <= 0 || toBgr <= 0) {
        std::printf("ffmpeg: not measured (is the ffmpeg tool installed?)\n");
        return 1;
    }
    std::printf("ffmpeg -threads 1 -f null: %.3f s CPU (%.2f ms a frame), ratio %.2f\n", decodeOnly,
                1000 * decodeOnly / delivered, ours / decodeOnly);
    std::printf("ffmpeg -threads 1 -pix_fmt bgr24 -f null: %.3f s CPU (%.2f ms a frame), ratio %.2f\n", toBgr,
                1000 * toBgr / delivered, ours / toBgr);
    std::remove(file.c_str());
    return 0;
}
