#pragma once

#include <cstdint>
#include <vector>

// What the server link's frame operations make of a picture (the mode
// argument of its live and archive reads).
enum FrameMode : int
{
    kFrameModeJpeg = 0,      // JPEG bytes as received (format 0)
    kFrameModeJpegSized = 1, // JPEG bytes with the size read from their header (format 1)
    kFrameModeDecoded = 2,   // decoded to packed YUV 4:2:2 or luminance (format 5 or 4)
    kFrameModeBgr = 3,       // decoded and converted to 24-bit pixels (format 3)
    kFrameModeLuminance = 4, // decoded, luminance only (format 4)
    kFrameModeOverlay = 7,   // decoded when a block overlay follows, else as kFrameModeJpegSized
};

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
        // Not a format of the client library: the link's display path,
        // pixels of 4 bytes, blue, green, red, 0xFF (a little-endian
        // QImage::Format_RGB32), rows of width * 4 bytes.
        kBgrx32 = 100,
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
