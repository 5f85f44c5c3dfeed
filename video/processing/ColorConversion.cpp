/*
 * Expands packed YUV 4:2:2 and single-byte gray pictures into three bytes per pixel in blue,
 * green, red order. The colour path adds chroma amounts from tables built once at start-up to each
 * luminance value, and limits the sums by a further table lookup instead of comparisons.
 */
#include "ColorConversion.h"

namespace processing {

namespace {

// Chroma contributions by byte value, b = v - 128, truncated toward zero,
// and a table that limits -512..767 to 0..255.
struct Tables
{
    int r[256], vg[256], ug[256], b[256];
    std::uint8_t clamp[1280];
    Tables()
    {
        for (int v = 0; v < 256; ++v) {
            const int c = v - 128;
            // For v = 255, c is 127 and 127 * 1.402 = 178.05 is stored as 178.
            r[v] = static_cast<int>(c * 1.402);
            vg[v] = static_cast<int>(c * 0.71414);
            ug[v] = static_cast<int>(c * 0.34414);
            b[v] = static_cast<int>(c * 1.772);
        }
        for (int i = 0; i < 1280; ++i)
            clamp[i] = static_cast<std::uint8_t>(i < 512 ? 0 : (i > 767 ? 255 : i - 512));
    }
};

const Tables g_tables;

// Two pixels that share one chroma pair: blue, green, red each.
inline void PixelPair(int y0, int y1, int u, int v, std::uint8_t* out)
{
    // Pointing at entry 512 makes negative sums valid indices. The sums run from -226 to 480, well
    // inside the table.
    const std::uint8_t* clamp = g_tables.clamp + 512;
    const int blue = g_tables.b[u];
    const int green = -g_tables.vg[v] - g_tables.ug[u];
    const int red = g_tables.r[v];
    out[0] = clamp[y0 + blue];
    out[1] = clamp[y0 + green];
    out[2] = clamp[y0 + red];
    out[3] = clamp[y1 + blue];
    out[4] = clamp[y1 + green];
    out[5] = clamp[y1 + red];
}

} // namespace

void Yuy2ToBgr(int rows, int width, const std::uint8_t* source, std::uint8_t* target)
{
    if (rows <= 0 || width <= 0)
        return;
    // A group is four pixels, 8 bytes in and 12 out; target bytes of pixels beyond the last whole
    // group are left as they were.
    const int groups = width / 4;
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* s = source + static_cast<std::size_t>(row) * width * 2;
        std::uint8_t* t = target + static_cast<std::size_t>(row) * width * 3;
        for (int g = 0; g < groups; ++g, s += 8, t += 12) {
            PixelPair(s[0], s[2], s[1], s[3], t);
            PixelPair(s[4], s[6], s[5], s[7], t + 6);
        }
    }
}

// The arguments come in another order than in Yuy2ToBgr: target before source, and rows last.
void GrayToBgr(int width, std::uint8_t* target, const std::uint8_t* source, int rows)
{
    if (rows <= 0 || width <= 0)
        return;
    const std::size_t count = static_cast<std::size_t>(width) * rows;
    for (std::size_t i = 0; i < count; ++i) {
        target[3 * i] = target[3 * i + 1] = target[3 * i + 2] = source[i];
    }
}

} // namespace processing
