#pragma once

#include <string>

namespace utils {

// The text with the ASCII letters A-Z made lower case; other bytes, UTF-8
// included, stay as they are. Host names and file suffixes are compared so.
inline std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace utils
