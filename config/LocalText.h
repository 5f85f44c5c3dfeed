#pragma once

#include <QString>
#include <string>

// Texts are held as bytes in the system's local 8-bit code page; the user
// interface's strings are converted through the locale's codec both ways.
std::string ToLocal8Bit(const QString& text);
QString FromLocal8Bit(const std::string& text);
