/*
 * Paints synthetic RGB pictures from which the camera, the progress of time and the pan can be
 * seen. DrawTestPicture layers the scene from back to front, shifts it by the pan and then blanks
 * the band kept for the clock. DrawClock paints the clock as a separate image of that band's size;
 * the two fit together only if the band comes from ClockBandOf with the same picture size. Shapes
 * and letters all end in RgbImage::Fill, which clips, so the callers do no bounds checks. No state
 * is kept between calls: equal arguments give equal pictures.
 */
#include "TestPicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace sim {

namespace {

// 5x7 glyphs, one byte per row, bit 4 leftmost.
struct Glyph
{
    char c;
    // Top row first. In 'T', 0x1F lights all five columns and 0x04 only the middle one.
    std::uint8_t rows[7];
};

constexpr Glyph kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {' ', {0, 0, 0, 0, 0, 0, 0}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
};

// Null for a character without a glyph, lower-case letters included; DrawText then leaves an empty
// cell.
const Glyph* Find(char c)
{
    for (const Glyph& g : kGlyphs)
        if (g.c == c)
            return &g;
    return nullptr;
}

// A bright colour of the camera's own hue.
std::uint32_t Hue(int camera, double lightness)
{
    // The golden ratio's fraction spreads neighbouring numbers widely around the colour circle.
    // Camera 1 gives h = 3.708, so sector 3 with green 0.292 and blue 1; at lightness 0.35 the
    // bytes are 0, 26, 89.
    const double h = std::fmod(camera * 0.618033988749895, 1.0) * 6.0;
    const int sector = static_cast<int>(h);
    const double f = h - sector;
    double r = 0, g = 0, b = 0;
    switch (sector) {
    case 0: r = 1, g = f; break;
    case 1: r = 1 - f, g = 1; break;
    case 2: g = 1, b = f; break;
    case 3: g = 1 - f, b = 1; break;
    case 4: r = f, b = 1; break;
    default: r = 1, b = 1 - f; break;
    }
    auto channel = [lightness](double v) {
        return static_cast<std::uint32_t>(std::clamp(v * lightness, 0.0, 1.0) * 255);
    };
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

} // namespace

void RgbImage::Fill(int x, int y, int w, int h, std::uint32_t rgb)
{
    // Cuts the rectangle to the image. One that lies wholly outside, or has no positive width or
    // height, paints nothing.
    const int x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
    for (int yy = y0; yy < y1; ++yy)
        for (int xx = x0; xx < x1; ++xx) {
            std::uint8_t* p = At(xx, yy);
            p[0] = static_cast<std::uint8_t>(rgb >> 16);
            p[1] = static_cast<std::uint8_t>(rgb >> 8);
            p[2] = static_cast<std::uint8_t>(rgb);
        }
}

int TextWidth(const std::string& text, int scale)
{
    // A cell is five glyph columns and one blank, the last character's blank included: "CAM 1" at
    // scale 2 is 60 pixels.
    return static_cast<int>(text.size()) * 6 * scale;
}

void DrawText(RgbImage& image, int x, int y, int scale, const std::string& text, std::uint32_t rgb)
{
    for (char c : text) {
        if (const Glyph* g = Find(c))
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[row] & (0x10 >> col))
                        image.Fill(x + col * scale, y + row * scale, scale, scale, rgb);
        // Advances for unknown characters too, so the drawn text keeps the width TextWidth
        // reports.
        x += 6 * scale;
    }
}

// Works in blocks of 8 pixels, so the band always starts and ends on block borders. For 640 x 480
// it is 14 x 3 blocks at block (1, 56), pixels 8 to 119 across and 448 to 471 down, with one block
// row free below. The lower limits keep at least one block in tiny pictures.
ClockBand ClockBandOf(int width, int height)
{
    ClockBand band;
    band.blocksHigh = std::min(3, std::max(height / 8, 1));
    band.blockY = std::max(height / 8 - band.blocksHigh - 1, 0);
    band.blockX = 1;
    // "hh:mm:ss" at scale 2 is 96 pixels: 12 blocks, an even count.
    band.blocksWide = std::min(14, std::max(width / 8 - 2, 1));
    return band;
}

RgbImage DrawClock(const ClockBand& band, const std::string& text)
{
    RgbImage clock(band.blocksWide * 8, band.blocksHigh * 8);
    clock.Fill(0, 0, clock.width, clock.height, 0x101010);
    // Three blocks are 24 pixels high and take scale 2, 14 pixels of text with 5 above it; lower
    // bands fall back to scale 1.
    const int scale = clock.height >= 20 ? 2 : 1;
    DrawText(clock, 4, (clock.height - 7 * scale) / 2, scale, text, 0xF0F0F0);
    return clock;
}

namespace {

// Moves the whole picture right by dx and down by dy, wrapping around.
void Wrap(RgbImage& image, int dx, int dy)
{
    const int w = image.width, h = image.height;
    // The remainder keeps the sign of a negative shift, so the width is added and the remainder
    // taken again: -10 in a width of 640 becomes 630. Width and height must not be zero.
    dx = ((dx % w) + w) % w;
    dy = ((dy % h) + h) % h;
    if (dx == 0 && dy == 0)
        return;
    // A second image is needed because shifting in place would overwrite pixels not yet copied.
    RgbImage moved(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(moved.At((x + dx) % w, (y + dy) % h), image.At(x, y), 3);
    image.pixels.swap(moved.pixels);
}

} // namespace

RgbImage DrawTestPicture(int width, int height, int cameraNumber, int frameIndex, int panX, int panY)
{
    RgbImage image(width, height);
    // Colour bars in shades of the camera's hue.
    const int bars = 8;
    // The extra pixel of width covers what integer division drops. At width 100 the bars start at
    // 0, 12, 25 and so on, and 12 pixels alone would leave column 24 unpainted.
    for (int i = 0; i < bars; ++i)
        image.Fill(i * width / bars, 0, width / bars + 1, height, Hue(cameraNumber + i, 0.35 + 0.08 * i));
    // A bar sweeping from left to right and a square bouncing up and down.
    const int period = 50;
    // The motion repeats every 50 frames.
    const int phase = frameIndex % period;
    const int sweepX = phase * width / period;
    image.Fill(sweepX, 0, std::max(width / 40, 4), height, 0xFFFFFF);
    const int side = std::max(height / 6, 16);
    const int travel = std::max(height - side - 40, 1);
    // Rises to the full travel at half the period and falls back. At height 480 the side is 80 and
    // the travel 360, so phases 10 and 40 both give 144 and phase 25 gives 360.
    const int bounce = (phase < period / 2 ? phase : period - phase) * 2 * travel / period;
    image.Fill(width - side - width / 10, bounce, side, side, 0x000000);
    // The camera's number, large.
    const std::string label = "CAM " + std::to_string(cameraNumber);
    const int scale = std::max(height / 48, 2);
    const int x = (width - TextWidth(label, scale)) / 2;
    const int y = height / 2 - 4 * scale;
    // The margin is two glyph pixels on each side; three are added to the width, not four, because
    // the text already ends in a blank column.
    image.Fill(x - 2 * scale, y - 2 * scale, TextWidth(label, scale) + 3 * scale, 11 * scale, 0x000000);
    DrawText(image, x, y, scale, label, 0xFFFF40);
    // The pan has to come before the band is painted, otherwise the band would move away from
    // where the clock is overlaid.
    Wrap(image, panX, panY);
    // The clock band stays dark: the clock arrives as a block overlay.
    const ClockBand band = ClockBandOf(width, height);
    // The same dark colour as DrawClock's background, so the overlay leaves no visible edge.
    image.Fill(band.blockX * 8, band.blockY * 8, band.blocksWide * 8, band.blocksHigh * 8, 0x101010);
    return image;
}

} // namespace sim
