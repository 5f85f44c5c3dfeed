#pragma once

#include <string>

namespace sim {

// Texts travel in the servers' code page, Windows-1251.
std::string Utf8ToCp1251(const std::string& text);
std::string Cp1251ToUtf8(const std::string& text);

} // namespace sim
