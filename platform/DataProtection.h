#pragma once

#include <mutex>
#include <string>

namespace platform {

// Per-user protection of secret texts kept in configuration files.
//
// A protected value is the prefix kProtectedPrefix followed by Base64 of a
// random nonce and the sealed text (secret-key authenticated encryption).
// The key is 32 random bytes in a file only the user can read, created on
// first use in the user's configuration directory.
class DataProtection
{
public:
    static constexpr const char* kProtectedPrefix = "lksec1:";

    // keyDirectory holds the key file; it is created with mode 0700.
    explicit DataProtection(std::string keyDirectory);
    ~DataProtection();
    DataProtection(const DataProtection&) = delete;
    DataProtection& operator=(const DataProtection&) = delete;

    // The protected form of a text, or an empty text when no key can be made
    // or read (the clear text is never given back in its place). An empty
    // text stays empty.
    std::string Protect(const std::string& clear);

    // The clear text of a value. A value not in the protected form is taken as
    // it stands; a protected value that cannot be opened gives an empty text
    // and a debug line (which never shows the value).
    std::string Unprotect(const std::string& value);

    static bool IsProtected(const std::string& value);

    const std::string& KeyDirectory() const { return m_directory; }
    std::string KeyFilePath() const;

private:
    bool LoadKey(bool create);

    std::mutex m_mutex;
    std::string m_directory;
    bool m_haveKey = false;
    unsigned char m_key[32] = {};
};

// The user's own protection: the key lives in $XDG_CONFIG_HOME/loktara (or
// ~/.config/loktara). The directory is read when first needed.
DataProtection& UserDataProtection();

} // namespace platform
