#pragma once

#include <string>

namespace platform {

// The text with the ASCII letters A-Z made lower case; other bytes, UTF-8
// included, stay as they are. Host names and file suffixes are compared so.
std::string LowerAscii(std::string text);

} // namespace platform
