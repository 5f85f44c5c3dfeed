/*
 * Works out how far a JPEG picture can be reduced while still filling the area it is shown in.
 * ShownPictureSize turns area, rotation and zoom into a wanted size, and ChooseDecodeScale looks
 * for the first sufficient factor in the sorted list from DecodeScales. Arithmetic on sides is
 * done in 64 bits or double to avoid overflow.
 */
#include "DisplayScale.h"

#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace frame_decoding {

// For example, 1081 at 3/8 is (3243 + 7) / 8 = 406.
int DecodeScale::Scaled(int side) const
{
    if (side <= 0 || num <= 0 || denom <= 0)
        return 0;
    // TJSCALED in 64 bits.
    return static_cast<int>((std::int64_t(side) * num + denom - 1) / denom);
}

int DecodeScale::BlockSide() const
{
    return denom > 0 ? 8 * num / denom : 0;
}

bool DecodeScale::IsFull() const
{
    return num == denom;
}

// Cross-multiplied, so 2/4 equals 1/2.
bool operator==(const DecodeScale& a, const DecodeScale& b)
{
    return std::int64_t(a.num) * b.denom == std::int64_t(b.num) * a.denom;
}

bool operator!=(const DecodeScale& a, const DecodeScale& b)
{
    return !(a == b);
}

const std::vector<DecodeScale>& DecodeScales()
{
    static const std::vector<DecodeScale> scales = [] {
        std::vector<DecodeScale> offered;
        int count = 0;
        const tjscalingfactor* factors = tjGetScalingFactors(&count);
        for (int i = 0; factors && i < count; ++i)
            // Only factors whose 8x8 blocks come out as whole pixels: blocks
            // of an overlay are copied at the scale.
            if (factors[i].num > 0 && factors[i].num <= factors[i].denom && 8 * factors[i].num % factors[i].denom == 0)
                offered.push_back(DecodeScale{factors[i].num, factors[i].denom});
        // ChooseDecodeScale takes the first factor that fits, so the order must be ascending.
        std::sort(offered.begin(), offered.end(), [](const DecodeScale& a, const DecodeScale& b) {
            return std::int64_t(a.num) * b.denom < std::int64_t(b.num) * a.denom;
        });
        // Full size is present even if the library reports no factors.
        if (offered.empty() || !offered.back().IsFull())
            offered.push_back(DecodeScale{});
        return offered;
    }();
    return scales;
}

ShownSize ShownPictureSize(int areaWidth, int areaHeight, int rotationDegrees, double zoom)
{
    // The remainder keeps its sign in C++: -90 becomes 270 here.
    const int turn = (rotationDegrees % 360 + 360) % 360;
    if (turn == 90 || turn == 270)
        std::swap(areaWidth, areaHeight);
    const double factor = zoom >= 1 ? zoom : 1; // NaN compares false
    const auto enlarge = [factor](int side) {
        if (side <= 0)
            return 0;
        // Rounded up, less a hair, so that 100 x 1.1 is 110 and not 111.
        const double shown = std::ceil(side * factor - 1e-6);
        // Checked before the cast, since converting a double beyond int's range is undefined.
        return shown >= double(INT_MAX) ? INT_MAX : static_cast<int>(shown);
    };
    return ShownSize{enlarge(areaWidth), enlarge(areaHeight)};
}

std::optional<DecodeScale> ChooseDecodeScale(int pictureWidth, int pictureHeight, const ShownSize& shown)
{
    if (shown.width <= 0 || shown.height <= 0)
        return std::nullopt;
    // Both sides must fit: 1920 x 1080 shown at 700 x 400 takes 3/8 (720 x 405), but at 700 x 410
    // it takes 1/2.
    for (const DecodeScale& scale : DecodeScales())
        if (scale.Scaled(pictureWidth) >= shown.width && scale.Scaled(pictureHeight) >= shown.height)
            return scale;
    return DecodeScale{};
}

} // namespace frame_decoding
