#pragma once

// Servers take the password as 8 bytes, in the form a client's keyboard
// gives them with the US layout: the first 8 characters (Windows-1251 bytes),
// padded with spaces, capitals made small, and every Cyrillic letter replaced
// by the character on the same key.

#include <string>

namespace orlo_protocol {

inline std::string PasswordOnTheWire(const std::string& windows1251)
{
    // The US key of each Cyrillic letter, for the codes 0xC0..0xDF (capitals
    // А..Я); the small letters 0xE0..0xFF are on the same keys.
    static constexpr char kKeys[32] = {
        'f', ',', 'd', 'u', 'l', 't',  ';', 'p', // А Б В Г Д Е Ж З
        'b', 'q', 'r', 'k', 'v', 'y',  'j', 'g', // И Й К Л М Н О П
        'h', 'c', 'n', 'e', 'a', '[',  'w', 'x', // Р С Т У Ф Х Ц Ч
        'i', 'o', ']', 's', 'm', '\'', '.', 'z', // Ш Щ Ъ Ы Ь Э Ю Я
    };
    std::string bytes = windows1251.substr(0, 8);
    bytes.resize(8, ' ');
    for (char& c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 'A' && u <= 'Z')
            c = static_cast<char>(u - 'A' + 'a');
        else if (u >= 0xC0)
            c = kKeys[(u - 0xC0) & 0x1F];
    }
    return bytes;
}

} // namespace orlo_protocol
