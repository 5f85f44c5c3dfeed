#pragma once

#include <string>

namespace platform {

// Writes one diagnostic line to the Qt logging category "default" (the place
// where a Windows program would send its debugger output).
void DebugOutput(const std::string& text);
// Writes one warning line: always shown, whatever the debug setting.
void WarningOutput(const std::string& text);

// Debug lines (the per-frame and per-action traces of the category
// "default") are for whoever asks for them: off unless the environment
// variable LOKTARA_DEBUG is set to anything but 0. Qt's own logging rules
// (QT_LOGGING_RULES, QT_LOGGING_CONF) are left to decide when given.
// Warnings are never switched off. Called once at start, before anything is
// written.
void ConfigureDebugOutput();

} // namespace platform
