// YUY2 to 24-bit blue-green-red pixels: ours against libyuv and libswscale
// on the same picture, one thread each.

#include "decoding/ColorConversion.h"

#include <benchmark/benchmark.h>
#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// YUY2 packs two pixels into four bytes, Y0 U Y1 V, so even bytes are brightness and odd ones
// colour. Brightness stays within 16..235 and colour within 28..227. In row 10, byte 4 gets (2 +
// 10) % 220 + 16 = 28 and byte 5 gets (15 + 50) % 200 + 28 = 93. No randomness, so every benchmark
// of one size converts identical bytes.
std::vector<std::uint8_t> Yuy2Picture(int width, int height)
{
    std::vector<std::uint8_t> yuy2(static_cast<std::size_t>(width) * height * 2);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 2; ++x)
            yuy2[static_cast<std::size_t>(y) * width * 2 + x] =
                static_cast<std::uint8_t>(x % 2 == 0 ? (x / 2 + y) % 220 + 16 : (x * 3 + y * 5) % 200 + 28);
    return yuy2;
}

struct Picture
{
    explicit Picture(const benchmark::State& state)
        : width(static_cast<int>(state.range(0))), height(static_cast<int>(state.range(1))),
          yuy2(Yuy2Picture(width, height)), bgr(static_cast<std::size_t>(width) * height * 3)
    {
    }
    // Declared before the buffers because members are initialised in declaration order and both
    // buffers are sized from width and height.
    int width;
    int height;
    std::vector<std::uint8_t> yuy2;
    std::vector<std::uint8_t> bgr;
};

void Finish(benchmark::State& state, const Picture& p)
{
    // Called after the loop, when iterations() holds the final count. The byte rate counts YUY2
    // input, not output: 704x576 gives 811008 bytes an iteration.
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(p.yuy2.size()));
}

} // namespace

static void BM_Yuy2ToBgr(benchmark::State& state)
{
    Picture p(state);
    for (auto _ : state) {
        // Height comes before width here, the reverse of the libyuv calls below.
        processing::Yuy2ToBgr(p.height, p.width, p.yuy2.data(), p.bgr.data());
        benchmark::DoNotOptimize(p.bgr.data());
    }
    Finish(state, p);
}

// The table conversion a pixel pair at a time (what the vectorised one
// replaced; the same bytes).
static void BM_Yuy2ToBgrTables(benchmark::State& state)
{
    Picture p(state);
    for (auto _ : state) {
        processing::Yuy2ToBgrReference(p.height, p.width, p.yuy2.data(), p.bgr.data());
        benchmark::DoNotOptimize(p.bgr.data());
    }
    Finish(state, p);
}

// libyuv's fastest way from YUY2 to 24-bit pixels (through 32-bit ones).
static void BM_LibyuvYuy2ToRgb24(benchmark::State& state)
{
    Picture p(state);
    // Allocated before the loop, so only the two conversions are timed.
    std::vector<std::uint8_t> argb(static_cast<std::size_t>(p.width) * p.height * 4);
    for (auto _ : state) {
        libyuv::YUY2ToARGB(p.yuy2.data(), p.width * 2, argb.data(), p.width * 4, p.width, p.height);
        // libyuv's RGB24 lies in memory as blue, green, red, the order the other benchmarks write.
        libyuv::ARGBToRGB24(argb.data(), p.width * 4, p.bgr.data(), p.width * 3, p.width, p.height);
        benchmark::DoNotOptimize(p.bgr.data());
    }
    Finish(state, p);
}

// libyuv with the full-range (JPEG) factors ours uses, through planes.
static void BM_LibyuvYuy2ToRgb24FullRange(benchmark::State& state)
{
    Picture p(state);
    const int w = p.width, h = p.height;
    // 4:2:2 colour planes have half the width and the full height: 405504 bytes of y at 704x576,
    // 202752 each of u and v. The w / 2 strides need an even width.
    std::vector<std::uint8_t> y(static_cast<std::size_t>(w) * h), u(y.size() / 2), v(y.size() / 2);
    for (auto _ : state) {
        libyuv::YUY2ToI422(p.yuy2.data(), w * 2, y.data(), w, u.data(), w / 2, v.data(), w / 2, w, h);
        libyuv::I422ToRGB24Matrix(y.data(), w, u.data(), w / 2, v.data(), w / 2, p.bgr.data(), w * 3,
                                  &libyuv::kYuvJPEGConstants, w, h);
        benchmark::DoNotOptimize(p.bgr.data());
    }
    Finish(state, p);
}

static void BM_SwscaleYuy2ToBgr24(benchmark::State& state)
{
    Picture p(state);
    // Equal source and target sizes leave only the format to convert. The context is built once,
    // outside the timed loop.
    std::unique_ptr<SwsContext, decltype(&sws_freeContext)> sws(sws_getContext(p.width, p.height, AV_PIX_FMT_YUYV422,
                                                                               p.width, p.height, AV_PIX_FMT_BGR24,
                                                                               SWS_POINT, nullptr, nullptr, nullptr),
                                                                &sws_freeContext);
    // swscale takes arrays of planes; packed formats fill only the first entry.
    const std::uint8_t* source[4] = {p.yuy2.data(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {p.width * 2, 0, 0, 0};
    std::uint8_t* target[4] = {p.bgr.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {p.width * 3, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(sws.get(), source, sourceStride, 0, p.height, target, targetStride);
        benchmark::DoNotOptimize(p.bgr.data());
    }
    Finish(state, p);
}

// Args reach Picture as range(0), the width, and range(1), the height.
BENCHMARK(BM_Yuy2ToBgr)->Args({704, 576})->Args({1920, 1080});
BENCHMARK(BM_Yuy2ToBgrTables)->Args({704, 576})->Args({1920, 1080});
BENCHMARK(BM_LibyuvYuy2ToRgb24)->Args({704, 576})->Args({1920, 1080});
BENCHMARK(BM_LibyuvYuy2ToRgb24FullRange)->Args({704, 576})->Args({1920, 1080});
BENCHMARK(BM_SwscaleYuy2ToBgr24)->Args({704, 576})->Args({1920, 1080});
