#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// An RGB picture, 3 bytes per pixel, rows top to bottom.
struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    RgbImage() = default;
    RgbImage(int w, int h) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, 0) {}
    std::uint8_t* At(int x, int y) { return pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
    void Fill(int x, int y, int w, int h, std::uint32_t rgb);
};

// Draws text in a 5x7 pixel font, each font pixel scale x scale. Knows
// digits, ':', '.', '-', ' ' and the capitals A-Z.
void DrawText(RgbImage& image, int x, int y, int scale, const std::string& text, std::uint32_t rgb);
int TextWidth(const std::string& text, int scale);

// The moving test picture of a camera: colour bars in the camera's own hue,
// a sweeping bar and a bouncing square that move with the frame index, the
// camera's number in large digits, and an empty band at the bottom where the
// clock goes. A camera turned by PTZ sees the scene moved by (panX, panY)
// pixels (it wraps around at the edges).
RgbImage DrawTestPicture(int width, int height, int cameraNumber, int frameIndex, int panX = 0, int panY = 0);

// The clock band: its place (whole 8x8 blocks) and the picture of a time.
struct ClockBand
{
    int blockX = 0; // first block column
    int blockY = 0; // first block row
    int blocksWide = 0;
    int blocksHigh = 0;
};
ClockBand ClockBandOf(int width, int height);
RgbImage DrawClock(const ClockBand& band, const std::string& text);

} // namespace sim
