#include "serverlink/DisplayPicture.h"
#include "serverlink/FrameDecoding.h"
#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "sim/TestPicture.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

using namespace frame_decoding;

namespace {

std::vector<std::uint8_t> EncodeJpeg(const sim::RgbImage& image, int subsampling = TJSAMP_420)
{
    tjhandle h = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    tjCompress2(h, image.pixels.data(), image.width, image.width * 3, image.height, TJPF_RGB, &jpeg, &size, subsampling,
                80, TJFLAG_FASTDCT);
    std::vector<std::uint8_t> out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(h);
    return out;
}

std::vector<std::uint8_t> TestJpeg(int width, int height, int subsampling = TJSAMP_420)
{
    return EncodeJpeg(sim::DrawTestPicture(width, height, 5, 7), subsampling);
}

} // namespace

// One live picture from JPEG bytes to the 24-bit frame consumers receive.
static void BM_DecodeJpegToBgr(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto jpeg = TestJpeg(width, height, static_cast<int>(state.range(2)));
    JpegDecoder decoder;
    CachedPicture cache;
    TOrloFrame frame;
    JpegSource source;
    source.picture = jpeg.data();
    source.pictureLength = static_cast<int>(jpeg.size());
    for (auto _ : state) {
        DecodeJpegFrame(3, decoder, source, frame, &cache);
        benchmark::DoNotOptimize(frame.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeJpegToBgr)
    ->Args({704, 576, TJSAMP_420})
    ->Args({704, 576, TJSAMP_422})
    ->Args({1920, 1080, TJSAMP_420})
    ->Args({1920, 1080, TJSAMP_422})
    ->Unit(benchmark::kMillisecond);

// The floor for the above: TurboJPEG decoding the same picture straight to
// 24-bit pixels.
static void BM_TurboJpegToBgr(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    const auto jpeg = TestJpeg(width, height, static_cast<int>(state.range(2)));
    tjhandle handle = tjInitDecompress();
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
    for (auto _ : state) {
        tjDecompress2(handle, jpeg.data(), jpeg.size(), bgr.data(), width, width * 3, height, TJPF_BGR, TJFLAG_FASTDCT);
        benchmark::DoNotOptimize(bgr.data());
    }
    tjDestroy(handle);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TurboJpegToBgr)
    ->Args({704, 576, TJSAMP_420})
    ->Args({704, 576, TJSAMP_422})
    ->Args({1920, 1080, TJSAMP_420})
    ->Args({1920, 1080, TJSAMP_422})
    ->Unit(benchmark::kMillisecond);

// The clock overlay of a 704x576 picture applied to the cached base.
static void BM_ApplyClockOverlay(benchmark::State& state)
{
    sim::LiveStreams streams;
    const auto overlay = streams.ClockOverlay(0, 46000.5);
    OverlayHeader header;
    ParseOverlay(overlay->data(), static_cast<int>(overlay->size()), header);
    JpegDecoder decoder;
    decoder.ReadHeader(header.patchJpeg, header.patchJpegLength);
    Patch patch;
    decoder.Decode(header.patchJpeg, header.patchJpegLength, patch.data);
    patch.width = decoder.Width();
    patch.height = decoder.Height();
    std::vector<std::uint8_t> frame(704 * 576 * 2, 0);
    for (auto _ : state) {
        ApplyBlockOverlay(frame, 704, 576, true, header, patch);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_ApplyClockOverlay);

// A live frame of changed blocks only (5 % of the 8x8 blocks of a 704x576
// picture) on its cached base, to 24-bit pixels; against a full decode of
// the picture (BM_DecodeJpegToBgr/704/576/2).
static void BM_OverlayFrameToBgr(benchmark::State& state)
{
    const int width = 704, height = 576;
    const auto base = TestJpeg(width, height);
    // 32 x 10 blocks of 6336: 5 %.
    const auto patch = TestJpeg(32 * 8, 10 * 8);
    const auto overlay = sim::BuildBlockOverlay(width, height, 20, 30, 32, 10, patch);
    JpegDecoder decoder;
    CachedPicture cache;
    TOrloFrame frame;
    JpegSource full;
    full.picture = base.data();
    full.pictureLength = static_cast<int>(base.size());
    DecodeJpegFrame(kFrameModeBgr, decoder, full, frame, &cache);
    JpegSource changed;
    changed.overlay = overlay.data();
    changed.overlayLength = static_cast<int>(overlay.size());
    for (auto _ : state) {
        DecodeJpegFrame(kFrameModeBgr, decoder, changed, frame, &cache);
        benchmark::DoNotOptimize(frame.data.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OverlayFrameToBgr)->Unit(benchmark::kMillisecond);

// A 704x576 camera picture for a window that shows it at the given size:
// decoded at the scale chosen for that size straight to 32-bit pixels.
// Against BM_TurboJpegToBgr/704/576/2, TurboJPEG's full-size decode to
// 24-bit pixels.
static void BM_DisplayPicture(benchmark::State& state)
{
    const int width = 704, height = 576;
    const auto jpeg = TestJpeg(width, height);
    const ShownSize shown{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
    const DecodeScale scale = ChooseDecodeScale(width, height, shown).value_or(DecodeScale{});
    DisplayDecoder decoder;
    DisplayPicture picture;
    for (auto _ : state) {
        picture.Decode(decoder, jpeg.data(), static_cast<int>(jpeg.size()), scale);
        benchmark::DoNotOptimize(picture.Bits());
    }
    state.SetLabel("scale " + std::to_string(scale.num) + "/" + std::to_string(scale.denom));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayPicture)->Args({352, 288})->Args({176, 144})->Args({704, 576})->Unit(benchmark::kMillisecond);

// A changed-block frame of 5 % of the blocks (32 x 10 at block 20, 30) for
// a window showing the picture at 352x288: the patch decoded at the
// picture's scale and its blocks copied, after the previous frame's blocks
// are put back. Against BM_DisplayPicture/352/288 and
// BM_TurboJpegToBgr/704/576/2. The patch is BM_OverlayFrameToBgr's (0: a
// whole test picture drawn into 256x80, denser than the scene) or those
// blocks of the next picture of the scene (1).
static void BM_DisplayOverlayFrame(benchmark::State& state)
{
    const int width = 704, height = 576;
    const auto base = TestJpeg(width, height);
    sim::RgbImage blocks(32 * 8, 10 * 8);
    if (state.range(0) == 0) {
        blocks = sim::DrawTestPicture(blocks.width, blocks.height, 5, 7);
    } else {
        const sim::RgbImage next = sim::DrawTestPicture(width, height, 5, 8);
        for (int y = 0; y < blocks.height; ++y)
            std::copy_n(next.pixels.begin() + ((30 * 8 + y) * width + 20 * 8) * 3, blocks.width * 3, blocks.At(0, y));
    }
    const auto patch = EncodeJpeg(blocks);
    const auto overlay = sim::BuildBlockOverlay(width, height, 20, 30, 32, 10, patch);
    const DecodeScale scale = ChooseDecodeScale(width, height, ShownSize{352, 288}).value_or(DecodeScale{});
    DisplayDecoder decoder;
    DisplayPicture picture;
    picture.Decode(decoder, base.data(), static_cast<int>(base.size()), scale);
    for (auto _ : state) {
        picture.ApplyOverlay(decoder, overlay.data(), static_cast<int>(overlay.size()));
        benchmark::DoNotOptimize(picture.Bits());
    }
    state.SetLabel("patch " + std::to_string(patch.size()) + " bytes, picture " + std::to_string(base.size()));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DisplayOverlayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A whole live call: 4 cameras of a simulated server over TCP on this
// machine, decoded to 24-bit frames.
static void BM_LiveFramesFourCameras(benchmark::State& state)
{
    sim::ServerConfig config;
    config.cameraCount = 4;
    config.password = "x";
    sim::OrloSimServer server(config);
    server.Start();
    sim::StreamConfig stream;
    stream.fps = 100; // a new frame is always ready
    for (int i = 0; i < 4; ++i)
        server.SetStream(i, stream);
    OrloLinker link(2);
    int count = 0;
    link.AddServer("127.0.0.1", 0, server.Port(), 1, "x", &count, false);
    link.ConnectServers();
    std::vector<ServerCameraRange> ranges;
    for (int i = 0; i < 500 && ranges.empty(); ++i) {
        link.GetServerCameraRanges(ranges);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::vector<TOrloFrame> frames;
    const std::vector<int> cameras = {1, 2, 3, 4};
    long long produced = 0;
    for (auto _ : state) {
        int got = 0;
        link.GetLiveFrames(&got, cameras, frames, kFrameModeBgr);
        produced += got;
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LiveFramesFourCameras)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
