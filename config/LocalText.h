#pragma once

#include <QString>
#include <string>

// Texts are held as bytes in the system's local 8-bit code page; the user
// interface's strings are converted through the locale's codec both ways.
std::string ToLocal8Bit(const QString& text);
QString FromLocal8Bit(const std::string& text);

// A text a server sent (an event, a recognised plate): the servers write
// their Windows code page (1251), which is the local one on their own
// desktops. Read through the locale's codec; where that is UTF-8 and the
// bytes are not, they are read as Windows-1251 instead of as replacement
// characters.
QString FromServerText(const std::string& text);
