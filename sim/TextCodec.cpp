/*
 * Converts whole strings between UTF-8 and code page 1251 with iconv: both public functions call
 * Convert with the two charset names swapped, and nothing is kept between calls.
 */
#include "TextCodec.h"

#include <cerrno>
#include <iconv.h>
#include <vector>

namespace sim {

namespace {

std::string Convert(const char* to, const char* from, const std::string& text)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return text;
    // Four bytes per input byte plus 8 is ample either way: a CP1251 character takes at most 3
    // bytes in UTF-8 (the euro sign), and '?' takes one.
    std::vector<char> out(text.size() * 4 + 8);
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG)
                break;
            // A character the target lacks becomes '?'.
            ++in;
            --inLeft;
            if (outLeft > 0) {
                *outPtr++ = '?';
                --outLeft;
            }
        }
    }
    iconv_close(cd);
    return std::string(out.data(), static_cast<std::size_t>(outPtr - out.data()));
}

} // namespace

std::string Utf8ToCp1251(const std::string& text)
{
    return Convert("CP1251", "UTF-8", text);
}

std::string Cp1251ToUtf8(const std::string& text)
{
    return Convert("UTF-8", "CP1251", text);
}

} // namespace sim
