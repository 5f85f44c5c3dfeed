/*
 * Shifts A-Z byte by byte in its own copy, ignoring the locale.
 */
#include "AsciiCase.h"

namespace platform {

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace platform
