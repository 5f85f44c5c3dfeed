/*
 * Converts decoded pictures between packed pixel layouts: YUV 4:2:2 to blue-green-red, 3-byte to
 * 4-byte pixels, and grey to blue-green-red. Yuy2ToBgr asks the processor what it supports and
 * takes the AVX2, the SSSE3 or the plain table path; the vector forms convert as many whole chunks
 * of a row as fit and leave the rest to Yuy2ToBgrGroups. All paths must give identical bytes, so a
 * change to a factor or to the rounding has to hold for the tables and the 16-bit arithmetic
 * alike. The only shared state is the lookup tables, which are read but not written once built.
 */
#include "ColorConversion.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Gates the vector code and the processor checks below; on other processors only the portable
// loops are compiled.
#define LOKTARA_X86 1
#endif

namespace processing {

namespace {

// The chroma factors (full-range, as in JPEG).
constexpr double kRedV = 1.402;
// Both green factors are kept positive and their products subtracted later, in PixelPair as in the
// vector forms.
constexpr double kGreenV = 0.71414;
constexpr double kGreenU = 0.34414;
constexpr double kBlueU = 1.772;

// Chroma contributions by byte value, b = v - 128, truncated toward zero,
// and a table that limits -512..767 to 0..255.
struct Tables
{
    // Indexed by the raw chroma byte. The extremes are -179..178 for r, -91..90 for vg, -44..43
    // for ug and -226..225 for b.
    int r[256], vg[256], ug[256], b[256];
    // Luminance plus a chroma term lies between -226 (0 - 226) and 480 (255 + 225), well inside
    // the -512..767 covered here, so no index computed from byte input leaves the table.
    std::uint8_t clamp[1280];
    Tables()
    {
        for (int v = 0; v < 256; ++v) {
            const int c = v - 128;
            // The cast drops the fraction on either side of zero: v = 0 gives c = -128 and
            // -179.456 becomes -179, not -180. The vector forms work on magnitudes to get the same
            // result.
            r[v] = static_cast<int>(c * kRedV);
            vg[v] = static_cast<int>(c * kGreenV);
            ug[v] = static_cast<int>(c * kGreenU);
            b[v] = static_cast<int>(c * kBlueU);
        }
        for (int i = 0; i < 1280; ++i)
            clamp[i] = static_cast<std::uint8_t>(i < 512 ? 0 : (i > 767 ? 255 : i - 512));
    }
};

// Built during static initialization and constant from then on, so conversions on several threads
// can share it without a lock.
const Tables g_tables;

// Two pixels that share one chroma pair: blue, green, red each.
inline void PixelPair(int y0, int y1, int u, int v, std::uint8_t* out)
{
    // Moves the base to the entry for 0, so that negative sums can be used directly as indices:
    // -20 reads entry 492, which holds 0, and 413 reads entry 925, which holds 255.
    const std::uint8_t* clamp = g_tables.clamp + 512;
    const int blue = g_tables.b[u];
    // The two green products are truncated separately before they are combined. Truncating their
    // sum instead would change some results by one: the vector forms keep the same order.
    const int green = -g_tables.vg[v] - g_tables.ug[u];
    const int red = g_tables.r[v];
    out[0] = clamp[y0 + blue];
    out[1] = clamp[y0 + green];
    out[2] = clamp[y0 + red];
    out[3] = clamp[y1 + blue];
    out[4] = clamp[y1 + green];
    out[5] = clamp[y1 + red];
}

// Groups of four pixels from firstGroup to the end of each row.
void Yuy2ToBgrGroups(int rows, int width, int firstGroup, const std::uint8_t* source, std::uint8_t* target)
{
    // Only whole groups of four count. At width 10 there are two groups, and the target bytes of
    // the last two pixels in each row are left as they were.
    const int groups = width / 4;
    for (int row = 0; row < rows; ++row) {
        // Rows follow each other without padding, 2 bytes per source pixel and 3 per target pixel.
        // The row is widened before multiplying so that the offset of a large picture is not
        // computed in int.
        const std::uint8_t* s = source + static_cast<std::size_t>(row) * width * 2 + firstGroup * 8;
        std::uint8_t* t = target + static_cast<std::size_t>(row) * width * 3 + firstGroup * 12;
        for (int g = firstGroup; g < groups; ++g, s += 8, t += 12) {
            // The source bytes run Y0 U Y1 V, so a group of 8 bytes holds two such pairs and
            // yields 12 target bytes.
            PixelPair(s[0], s[2], s[1], s[3], t);
            PixelPair(s[4], s[6], s[5], s[7], t + 6);
        }
    }
}

#ifdef LOKTARA_X86

// The chroma terms in 16-bit lanes: with a = |c| <= 128, a * f truncated is
// a * whole(f) + (a * frac(f) * 2^16) >> 16. These fractions reproduce the
// truncated tables exactly for every a (a test compares every value).
constexpr int Fraction(double factor)
{
    // Scales the part after the decimal point to 16 bits, rounded to nearest: 1.772 gives 0.772 *
    // 65536 = 50593.8, hence 50594. With a = 128 the blue term is 128 + (128 * 50594 >> 16) = 128
    // + 98 = 226, the magnitude of the table's -226.
    return static_cast<int>((factor - static_cast<int>(factor)) * 65536.0 + 0.5);
}

// Where sixteen blue, green and red bytes go in three runs of B G R: for run
// k, byte j of the run comes from the blue, green or red vector at the index
// given (-1: from another colour).
alignas(16) constexpr std::int8_t kRunFrom[3][3][16] = {
    {{0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1, 5},
     {-1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1, -1},
     {-1, -1, 0, -1, -1, 1, -1, -1, 2, -1, -1, 3, -1, -1, 4, -1}},
    {{-1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10, -1},
     {5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1, 10},
     {-1, 5, -1, -1, 6, -1, -1, 7, -1, -1, 8, -1, -1, 9, -1, -1}},
    {{-1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1, -1},
     {-1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15, -1},
     {10, -1, -1, 11, -1, -1, 12, -1, -1, 13, -1, -1, 14, -1, -1, 15}},
};

// Sixteen bytes of blue-green-red runs picked from the three colour vectors.
__attribute__((target("ssse3"))) inline __m128i Interleave(__m128i b, __m128i g, __m128i r, __m128i fromB,
                                                           __m128i fromG, __m128i fromR)
{
    // The byte shuffle writes 0 wherever the index is negative, and for each target byte exactly
    // one of the three masks has a real index, so OR merges the colours without mixing them.
    return _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(b, fromB), _mm_shuffle_epi8(g, fromG)),
                        _mm_shuffle_epi8(r, fromR));
}

// Sixteen pixels (32 source bytes, 48 target bytes) at a time; the same
// results as PixelPair, byte for byte.
__attribute__((target("ssse3"))) void Yuy2ToBgrSsse3(int rows, int width, const std::uint8_t* source,
                                                     std::uint8_t* target)
{
    const int chunks = width / 16;
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i middle = _mm_set1_epi16(128);
    const __m128i redV = _mm_set1_epi16(static_cast<short>(Fraction(kRedV)));
    const __m128i greenV = _mm_set1_epi16(static_cast<short>(Fraction(kGreenV)));
    const __m128i greenU = _mm_set1_epi16(static_cast<short>(Fraction(kGreenU)));
    // 50594 does not fit a signed short, but its bit pattern survives the cast and the unsigned
    // high multiply below reads it back as 50594. A signed multiply would take it as negative.
    const __m128i blueU = _mm_set1_epi16(static_cast<short>(Fraction(kBlueU)));
    const __m128i b0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[0][0]));
    const __m128i g0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[0][1]));
    const __m128i r0 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[0][2]));
    const __m128i b1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[1][0]));
    const __m128i g1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[1][1]));
    const __m128i r1 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[1][2]));
    const __m128i b2 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[2][0]));
    const __m128i g2 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[2][1]));
    const __m128i r2 = _mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[2][2]));

    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* s = source + static_cast<std::size_t>(row) * width * 2;
        std::uint8_t* t = target + static_cast<std::size_t>(row) * width * 3;
        for (int chunk = 0; chunk < chunks; ++chunk, s += 32, t += 48) {
            // Unaligned loads, since neither the buffers nor the row starts need to fall on a
            // 16-byte boundary.
            const __m128i in0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
            const __m128i in1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
            // Luminance sits in the even bytes, which are the low halves of the 16-bit lanes.
            const __m128i y0 = _mm_and_si128(in0, lowBytes);
            const __m128i y1 = _mm_and_si128(in1, lowBytes);
            // The odd bytes alternate U and V; packing both halves leaves eight U V pairs, one per
            // two pixels. The values are at most 255, so the saturating pack does not alter them.
            const __m128i uv = _mm_packus_epi16(_mm_srli_epi16(in0, 8), _mm_srli_epi16(in1, 8));
            const __m128i cu = _mm_sub_epi16(_mm_and_si128(uv, lowBytes), middle);
            const __m128i cv = _mm_sub_epi16(_mm_srli_epi16(uv, 8), middle);
            // The multiply is unsigned, so it works on magnitudes, and the sign is put back
            // afterwards. That makes the shift truncate toward zero; shifting a negative product
            // would round downward and differ from the tables.
            const __m128i au = _mm_abs_epi16(cu);
            const __m128i av = _mm_abs_epi16(cv);
            // Both factors of red and blue are above 1, those of green below.
            const __m128i blue = _mm_sign_epi16(_mm_add_epi16(au, _mm_mulhi_epu16(au, blueU)), cu);
            const __m128i red = _mm_sign_epi16(_mm_add_epi16(av, _mm_mulhi_epu16(av, redV)), cv);
            // Computes 0 - V term - U term, each truncated on its own. For U = V = 0 the terms are
            // -91 and -44, so green is raised by 135.
            const __m128i green =
                _mm_sub_epi16(_mm_sub_epi16(_mm_setzero_si128(), _mm_sign_epi16(_mm_mulhi_epu16(av, greenV), cv)),
                              _mm_sign_epi16(_mm_mulhi_epu16(au, greenU), cu));
            // Each pair's terms twice, once for each of its pixels; the
            // saturation to 0..255 is the tables' clamp.
            const __m128i b = _mm_packus_epi16(_mm_add_epi16(y0, _mm_unpacklo_epi16(blue, blue)),
                                               _mm_add_epi16(y1, _mm_unpackhi_epi16(blue, blue)));
            const __m128i g = _mm_packus_epi16(_mm_add_epi16(y0, _mm_unpacklo_epi16(green, green)),
                                               _mm_add_epi16(y1, _mm_unpackhi_epi16(green, green)));
            const __m128i r = _mm_packus_epi16(_mm_add_epi16(y0, _mm_unpacklo_epi16(red, red)),
                                               _mm_add_epi16(y1, _mm_unpackhi_epi16(red, red)));
            // The three stores together fill the 48 bytes of the chunk, and the masks of each
            // store continue where the previous one stopped: the first ends with the blue of pixel
            // 5, the second begins with its green.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t), Interleave(b, g, r, b0, g0, r0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 16), Interleave(b, g, r, b1, g1, r1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 32), Interleave(b, g, r, b2, g2, r2));
        }
    }
    // A chunk is four groups, so the plain loop resumes at the first pixel not yet done: at width
    // 40, two chunks cover 32 pixels and groups 8 and 9 cover the rest.
    Yuy2ToBgrGroups(rows, width, chunks * 4, source, target);
}

__attribute__((target("avx2"))) inline __m256i BothHalves(__m128i half)
{
    // The 256-bit byte shuffle works within each 128-bit half and its indices count from the start
    // of that half, so both halves need the same 16-byte mask.
    return _mm256_broadcastsi128_si256(half);
}

// One colour of 32 pixels as bytes: luminance plus each pair's term (twice,
// once per pixel), saturated. The packs give pixels 0-7, 16-23 | 8-15, 24-31;
// the permute puts them in order, sixteen to a half.
__attribute__((target("avx2"))) inline __m256i ColourBytes(__m256i y0, __m256i y1, __m256i term)
{
    const __m256i packed = _mm256_packus_epi16(_mm256_add_epi16(y0, _mm256_unpacklo_epi16(term, term)),
                                               _mm256_add_epi16(y1, _mm256_unpackhi_epi16(term, term)));
    // 0xD8 selects the 64-bit quarters 0, 2, 1, 3, which swaps the two middle ones. Without it
    // each half would hold pixels from two separate places and the run masks would pick wrong
    // neighbours.
    return _mm256_permute4x64_epi64(packed, 0xD8);
}

__attribute__((target("avx2"))) inline __m256i Interleave(__m256i b, __m256i g, __m256i r, __m256i fromB, __m256i fromG,
                                                          __m256i fromR)
{
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(b, fromB), _mm256_shuffle_epi8(g, fromG)),
                           _mm256_shuffle_epi8(r, fromR));
}

// The same with 32 pixels at a time: each 128-bit half does what the SSSE3
// form does, after the packs have put sixteen neighbouring pixels in each.
__attribute__((target("avx2"))) void Yuy2ToBgrAvx2(int rows, int width, const std::uint8_t* source,
                                                   std::uint8_t* target)
{
    const int chunks = width / 32;
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i middle = _mm256_set1_epi16(128);
    const __m256i redV = _mm256_set1_epi16(static_cast<short>(Fraction(kRedV)));
    const __m256i greenV = _mm256_set1_epi16(static_cast<short>(Fraction(kGreenV)));
    const __m256i greenU = _mm256_set1_epi16(static_cast<short>(Fraction(kGreenU)));
    const __m256i blueU = _mm256_set1_epi16(static_cast<short>(Fraction(kBlueU)));
    const __m256i b0 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[0][0])));
    const __m256i g0 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[0][1])));
    const __m256i r0 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[0][2])));
    const __m256i b1 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[1][0])));
    const __m256i g1 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[1][1])));
    const __m256i r1 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[1][2])));
    const __m256i b2 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[2][0])));
    const __m256i g2 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[2][1])));
    const __m256i r2 = BothHalves(_mm_load_si128(reinterpret_cast<const __m128i*>(kRunFrom[2][2])));

    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* s = source + static_cast<std::size_t>(row) * width * 2;
        std::uint8_t* t = target + static_cast<std::size_t>(row) * width * 3;
        for (int chunk = 0; chunk < chunks; ++chunk, s += 64, t += 96) {
            const __m256i in0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
            const __m256i in1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
            const __m256i y0 = _mm256_and_si256(in0, lowBytes); // pixels 0-7 | 8-15
            const __m256i y1 = _mm256_and_si256(in1, lowBytes); // pixels 16-23 | 24-31
            // This pack also works per half, leaving the chroma of pixels 0-7 and 16-23 in the low
            // half and of 8-15 and 24-31 in the high one. The unpacks in ColourBytes undo exactly
            // this order, so it must not be permuted here.
            const __m256i uv = _mm256_packus_epi16(_mm256_srli_epi16(in0, 8), _mm256_srli_epi16(in1, 8));
            const __m256i cu = _mm256_sub_epi16(_mm256_and_si256(uv, lowBytes), middle);
            const __m256i cv = _mm256_sub_epi16(_mm256_srli_epi16(uv, 8), middle);
            const __m256i au = _mm256_abs_epi16(cu);
            const __m256i av = _mm256_abs_epi16(cv);
            const __m256i blue = _mm256_sign_epi16(_mm256_add_epi16(au, _mm256_mulhi_epu16(au, blueU)), cu);
            const __m256i red = _mm256_sign_epi16(_mm256_add_epi16(av, _mm256_mulhi_epu16(av, redV)), cv);
            const __m256i green = _mm256_sub_epi16(
                _mm256_sub_epi16(_mm256_setzero_si256(), _mm256_sign_epi16(_mm256_mulhi_epu16(av, greenV), cv)),
                _mm256_sign_epi16(_mm256_mulhi_epu16(au, greenU), cu));
            const __m256i b = ColourBytes(y0, y1, blue);
            const __m256i g = ColourBytes(y0, y1, green);
            const __m256i r = ColourBytes(y0, y1, red);
            const __m256i run0 = Interleave(b, g, r, b0, g0, r0);
            const __m256i run1 = Interleave(b, g, r, b1, g1, r1);
            const __m256i run2 = Interleave(b, g, r, b2, g2, r2);
            // Each run holds bytes for pixels 0-15 in its low half and for 16-31 in its high half.
            // The target needs all low halves first, so the stores take run0 low and run1 low,
            // then run2 low and run0 high, then run1 high and run2 high.
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(t), _mm256_permute2x128_si256(run0, run1, 0x20));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + 32), _mm256_permute2x128_si256(run2, run0, 0x30));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(t + 64), _mm256_permute2x128_si256(run1, run2, 0x31));
        }
    }
    // Here a chunk is eight groups. Below 32 pixels there are no chunks and the plain loop
    // converts the whole row; at width 60 it takes the last 28 pixels.
    Yuy2ToBgrGroups(rows, width, chunks * 8, source, target);
}

// Sixteen 3-byte pixels to sixteen 4-byte ones with the fourth byte 255.
__attribute__((target("ssse3"))) int BgrToBgrxSsse3Row(int width, const std::uint8_t* s, std::uint8_t* t)
{
    // Takes four pixels from the low 12 bytes and leaves a 0 in every fourth place, which the OR
    // with opaque turns into 255.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    int x = 0;
    // Reads exactly 48 bytes for 16 pixels, so nothing past the row's own pixels is touched. The
    // result is the number of pixels done, from which the caller goes on: 16 for a width of 20.
    for (; x + 16 <= width; x += 16, s += 48, t += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i p0 = a;                         // pixels 0-3 in bytes 0-11
        // Joins the last 4 bytes of a to the start of b, because pixel 5 straddles the two loads
        // (bytes 15-17). The other shifts likewise bring bytes 24 and 36 of the chunk to the
        // front.
        const __m128i p1 = _mm_alignr_epi8(b, a, 12); // pixels 4-7
        const __m128i p2 = _mm_alignr_epi8(c, b, 8);  // pixels 8-11
        const __m128i p3 = _mm_srli_si128(c, 4);      // pixels 12-15
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t), _mm_or_si128(_mm_shuffle_epi8(p0, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 16), _mm_or_si128(_mm_shuffle_epi8(p1, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 32), _mm_or_si128(_mm_shuffle_epi8(p2, spread), opaque));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(t + 48), _mm_or_si128(_mm_shuffle_epi8(p3, spread), opaque));
    }
    return x;
}

bool HasAvx2()
{
    // Asked once and remembered. The functions marked with a target attribute may run only after
    // the matching check, since their instructions fault on a processor without them.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#endif

} // namespace

// Takes the table path whatever the processor offers, which gives a result to compare the vector
// forms with.
void Yuy2ToBgrReference(int rows, int width, const std::uint8_t* source, std::uint8_t* target)
{
    if (rows <= 0 || width <= 0)
        return;
    Yuy2ToBgrGroups(rows, width, 0, source, target);
}

void Yuy2ToBgr(int rows, int width, const std::uint8_t* source, std::uint8_t* target)
{
    // Returns with the target unwritten, and keeps negative sizes away from the unsigned offset
    // arithmetic.
    if (rows <= 0 || width <= 0)
        return;
#ifdef LOKTARA_X86
    // The widest form is tried first; the choice affects speed only, not the resulting bytes.
    if (HasAvx2()) {
        Yuy2ToBgrAvx2(rows, width, source, target);
        return;
    }
    if (HasSsse3()) {
        Yuy2ToBgrSsse3(rows, width, source, target);
        return;
    }
#endif
    Yuy2ToBgrGroups(rows, width, 0, source, target);
}

// The strides are in bytes and may exceed the pixels of a row; the padding is neither read nor
// written. Source and target must not overlap, because the output grows faster than the input is
// consumed.
void BgrToBgrx(int rows, int width, const std::uint8_t* source, int sourceStride, std::uint8_t* target,
               int targetStride)
{
    if (rows <= 0 || width <= 0)
        return;
    for (int row = 0; row < rows; ++row) {
        const std::uint8_t* s = source + static_cast<std::size_t>(row) * sourceStride;
        std::uint8_t* t = target + static_cast<std::size_t>(row) * targetStride;
        int x = 0;
#ifdef LOKTARA_X86
        if (HasSsse3())
            x = BgrToBgrxSsse3Row(width, s, t);
#endif
        // Finishes the 0 to 15 pixels left by the vector form, or does the whole row when that
        // form was not used.
        for (; x < width; ++x) {
            t[4 * x] = s[3 * x];
            t[4 * x + 1] = s[3 * x + 1];
            t[4 * x + 2] = s[3 * x + 2];
            t[4 * x + 3] = 0xFF;
        }
    }
}

// Unlike its neighbours it takes the target before the source and the rows last, so arguments are
// easily swapped.
void GrayToBgr(int width, std::uint8_t* target, const std::uint8_t* source, int rows)
{
    if (rows <= 0 || width <= 0)
        return;
    // With no padding on either side the picture is treated as one long row. The product is formed
    // in size_t so that it does not overflow int.
    const std::size_t count = static_cast<std::size_t>(width) * rows;
    for (std::size_t i = 0; i < count; ++i) {
        target[3 * i] = target[3 * i + 1] = target[3 * i + 2] = source[i];
    }
}

} // namespace processing
