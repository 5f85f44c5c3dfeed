/*
 * Picks the size at which a decoded picture is painted and produces its pixels at that size.
 * VideoScaledSize chooses a size no larger than the picture, which ScaleVideoToBgrx requires.
 * Luminance pictures are scaled as one plane; packed ones are first split into planes, then scaled
 * and converted. Working buffers belong to the calling thread, so threads do not share them.
 */
#include "VideoScaling.h"

#include "decoding/TOrloFrame.h"

#include <libyuv/convert.h>
#include <libyuv/convert_argb.h>
#include <libyuv/scale.h>

#include <algorithm>

namespace frame_decoding {

namespace {

// Rounds a * b / c up, for positive values that fit a picture's sides.
int ScaledUp(std::int64_t a, std::int64_t b, std::int64_t c)
{
    // Adding c - 1 before the division rounds up; the 64-bit product cannot overflow for picture
    // sides.
    return static_cast<int>((a * b + c - 1) / c);
}

// The planes of a 4:2:0 picture, kept from picture to picture on each
// thread so that their memory is reused.
struct Planes
{
    std::vector<std::uint8_t> y, u, v;

    // Buffers grow but never shrink, so a plane may be larger than its picture and rows must be
    // found by stride. Odd sides round up: 5 x 3 needs 3 x 2 chroma samples.
    void Fit(int width, int height)
    {
        const std::size_t chroma = static_cast<std::size_t>((width + 1) / 2) * ((height + 1) / 2);
        if (y.size() < static_cast<std::size_t>(width) * height)
            y.resize(static_cast<std::size_t>(width) * height);
        if (u.size() < chroma) {
            u.resize(chroma);
            v.resize(chroma);
        }
    }
};

} // namespace

ShownSize VideoScaledSize(int width, int height, const ShownSize& shown)
{
    if (width <= 0 || height <= 0 || shown.width <= 0 || shown.height <= 0)
        return ShownSize{};
    // Covering a side that is not smaller than the picture's would take at least the full size,
    // and pictures are not enlarged.
    if (shown.width >= width || shown.height >= height)
        return ShownSize{width, height};
    // The direction that needs the larger factor decides it:
    // shown.width / width against shown.height / height.
    ShownSize size;
    // Cross-multiplied to avoid fractions. For 1920 x 1080 shown in 1000 x 500, 1080000 >= 960000,
    // so the width decides and the height is 562.5 rounded up to 563.
    if (std::int64_t(shown.width) * height >= std::int64_t(shown.height) * width) {
        size.width = shown.width;
        size.height = ScaledUp(height, shown.width, width);
    } else {
        size.height = shown.height;
        size.width = ScaledUp(width, shown.height, height);
    }
    size.width = std::min(size.width, width);
    size.height = std::min(size.height, height);
    return size;
}

bool ScaleVideoToBgrx(const TOrloFrame& picture, const ShownSize& size, std::vector<std::uint8_t>& out)
{
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || size.width <= 0 || size.height <= 0 || size.width > w || size.height > h)
        return false;
    const std::size_t pixels = static_cast<std::size_t>(w) * h;
    // Packed pixels take two bytes each, luminance one; shorter data would be read past its end.
    if (picture.data.size() < pixels * (picture.packed ? 2 : 1))
        return false;
    const int dw = size.width, dh = size.height;
    out.resize(static_cast<std::size_t>(dw) * dh * 4);
    const int outStride = dw * 4;
    if (!picture.packed) {
        thread_local std::vector<std::uint8_t> luma;
        const std::uint8_t* y = picture.data.data();
        // At full size the picture's own bytes are converted directly, with no copy.
        if (dw != w || dh != h) {
            luma.resize(static_cast<std::size_t>(dw) * dh);
            libyuv::ScalePlane(y, w, w, h, luma.data(), dw, dw, dh, libyuv::kFilterBox);
            y = luma.data();
        }
        return libyuv::J400ToARGB(y, dw, out.data(), outStride, dw, dh) == 0;
    }
    thread_local Planes full, scaled;
    full.Fit(w, h);
    const int chromaStride = (w + 1) / 2;
    if (libyuv::YUY2ToI420(picture.data.data(), w * 2, full.y.data(), w, full.u.data(), chromaStride, full.v.data(),
                           chromaStride, w, h) != 0)
        return false;
    // Points at whichever planes hold the final size, so one conversion serves both cases.
    const Planes* planes = &full;
    int stride = w;
    if (dw != w || dh != h) {
        scaled.Fit(dw, dh);
        const int scaledChroma = (dw + 1) / 2;
        if (libyuv::I420Scale(full.y.data(), w, full.u.data(), chromaStride, full.v.data(), chromaStride, w, h,
                              scaled.y.data(), dw, scaled.u.data(), scaledChroma, scaled.v.data(), scaledChroma, dw, dh,
                              libyuv::kFilterBox) != 0)
            return false;
        planes = &scaled;
        stride = dw;
    }
    // The stride equals the width of the chosen planes, so this gives the same chroma stride they
    // were filled with.
    const int chroma = (stride + 1) / 2;
    // Full-range (JPEG) coefficients, as the 24-bit conversion uses.
    return libyuv::J420ToARGB(planes->y.data(), stride, planes->u.data(), chroma, planes->v.data(), chroma, out.data(),
                              outStride, dw, dh) == 0;
}

} // namespace frame_decoding
