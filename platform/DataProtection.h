#pragma once

#include <mutex>
#include <optional>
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

    // The protected form of a text. An empty text stays empty, and a value
    // already in the protected form is given back as it stands (a value that
    // could not be opened is written back unchanged, never sealed twice).
    // Nothing when no key can be made or read: the clear text is never given
    // back in its place.
    std::optional<std::string> Protect(const std::string& clear);

    // The clear text of a value. A value not in the protected form is taken as
    // it stands. Nothing when a protected value cannot be opened (no key,
    // another user's key, a damaged value); a debug line says so without
    // showing the value.
    std::optional<std::string> Unprotect(const std::string& value);

    static bool IsProtected(const std::string& value);

    std::string KeyDirectory() const;
    std::string KeyFilePath() const;

    // Points the object at another key folder and forgets the key read so
    // far. Tests use it to take the user's key away and to give it back.
    void SetKeyDirectory(std::string keyDirectory);

private:
    bool LoadKey(bool create);
    std::string KeyFilePathLocked() const;

    mutable std::mutex m_mutex;
    std::string m_directory;
    bool m_haveKey = false;
    unsigned char m_key[32] = {};
};

// The user's own protection: the key lives in $XDG_CONFIG_HOME/loktara (or
// ~/.config/loktara). The directory is read when first needed.
DataProtection& UserDataProtection();

} // namespace platform
