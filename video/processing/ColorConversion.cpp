#include "ColorConversion.h"

namespace processing {

namespace {

// Chroma contributions by byte value, b = v - 128, truncated toward zero.
struct Tables
{
    int r[256], vg[256], ug[256], b[256];
    Tables()
    {
        for (int v = 0; v < 256; ++v) {
            const int c = v - 128;
            r[v] = static_cast<int>(c * 1.402);
            vg[v] = static_cast<int>(c * 0.71414);
            ug[v] = static_cast<int>(c * 0.34414);
            b[v] = static_cast<int>(c * 1.772);
        }
    }
};

const Tables g_tables;

inline std::uint8_t Clamp(int v)
{
    return static_cast<std::uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void Pixel(int y, int u, int v, std::uint8_t* out)
{
    out[0] = Clamp(y + g_tables.b[u]);
    out[1] = Clamp(y - g_tables.vg[v] - g_tables.ug[u]);
    out[2] = Clamp(y + g_tables.r[v]);
}

} // namespace

void Yuy2ToBgr(int rows, int width, const std::uint8_t* source, std::uint8_t* target)
{
    if (rows <= 0 || width <= 0)
        return;
    const int groups = width / 4;
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* s = source + static_cast<std::size_t>(row) * width * 2;
        std::uint8_t* t = target + static_cast<std::size_t>(row) * width * 3;
        for (int g = 0; g < groups; ++g, s += 8, t += 12) {
            Pixel(s[0], s[1], s[3], t);
            Pixel(s[2], s[1], s[3], t + 3);
            Pixel(s[4], s[5], s[7], t + 6);
            Pixel(s[6], s[5], s[7], t + 9);
        }
    }
}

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
