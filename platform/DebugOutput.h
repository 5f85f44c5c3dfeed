#pragma once

#include <string>

namespace platform {

// Writes one diagnostic line to the Qt logging category "default" (the place
// where a Windows program would send its debugger output).
void DebugOutput(const std::string& text);

} // namespace platform
