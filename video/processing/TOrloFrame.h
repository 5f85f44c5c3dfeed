#pragma once

#include <cstdint>
#include <vector>

// One picture passed between the server link, the AVC pipeline and the
// camera windows.
struct TOrloFrame
{
    // Pixel formats.
    enum Format
    {
        kJpeg = 0,      // JPEG bytes, no size
        kJpegSized = 1, // JPEG bytes with width and height
        kBgr24 = 3,     // blue, green, red bytes, rows top to bottom
        kLuminance = 4, // one byte per pixel
        kYuy2 = 5,      // packed 4:2:2, Y0 U Y1 V
    };

    int camera = 0;  // 1-based when handed out
    double time = 0; // OLE date
    int width = 0;
    int height = 0;
    int packed = 0; // 1: the pixels are packed YUV 4:2:2
    int format = kJpeg;
    int valid = 0; // 1: the picture is complete
    std::vector<std::uint8_t> data;
};
