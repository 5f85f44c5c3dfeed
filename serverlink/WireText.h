#pragma once

#include <string>

// Texts cross the wire in the servers' code page, Windows-1251, whatever this
// machine's locale is; in the program they are held in the locale's 8-bit
// encoding.
std::string WireToLocal(const std::string& windows1251);
std::string LocalToWire(const std::string& local);

// The 8 bytes a server expects as the password: the first 8 characters (as a
// Windows-1251 system holds them), padded with spaces, capitals made small,
// and every Cyrillic letter replaced by the character on the same key of the
// US keyboard layout.
std::string NormalizePassword(const std::string& localPassword);
