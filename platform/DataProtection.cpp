/*
 * Seals texts with libsodium's secretbox and opens them again, using one key per key directory.
 * Protect and Unprotect take m_mutex and then call LoadKey, which reads the key file into m_key
 * once and serves later calls from memory; only Protect lets it create a missing file.
 * SetKeyDirectory wipes the cached key, so the next call reads from the new directory. LoadKey and
 * KeyFilePathLocked need m_mutex to be held by their caller and must not lock it themselves,
 * because std::mutex cannot be taken twice by one thread.
 */
#include "DataProtection.h"

#include "DebugOutput.h"

#include <sodium.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr const char* kKeyFileName = "secret.key";
constexpr std::size_t kKeySize = crypto_secretbox_KEYBYTES;
static_assert(kKeySize == 32, "secretbox key size");

bool EnsureSodium()
{
    // sodium_init gives 1 when the library is already initialised, so only a negative result is a
    // failure. The static keeps the first answer for the life of the process.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool MakeDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    std::size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from pos + 1 steps over a leading slash: "/a/b" makes "/a" first, then npos
        // yields the whole path and ends the loop.
        pos = path.find('/', pos + 1);
        partial = path.substr(0, pos);
        if (partial.empty())
            continue;
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // EEXIST is also reported when a plain file has the name, so the end result is checked to be a
    // directory.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadExactly(int fd, unsigned char* out, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 means the file ends before the key is complete.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    // The key file holds the key and nothing else.
    unsigned char extra;
    return read(fd, &extra, 1) == 0;
}

bool WriteAll(int fd, const unsigned char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string UserConfigDirectory()
{
    // A relative XDG_CONFIG_HOME is ignored and the home directory is used instead.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (!home || !home[0]) {
        if (const passwd* pw = getpwuid(getuid()))
            home = pw->pw_dir;
    }
    return std::string(home ? home : "") + "/.config";
}

} // namespace

DataProtection::DataProtection(std::string keyDirectory) : m_directory(std::move(keyDirectory)) {}

DataProtection::~DataProtection()
{
    // Unlike a plain memset before the object ends, sodium_memzero is not optimised away.
    sodium_memzero(m_key, sizeof m_key);
}

std::string DataProtection::KeyDirectory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_directory;
}

std::string DataProtection::KeyFilePath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return KeyFilePathLocked();
}

std::string DataProtection::KeyFilePathLocked() const
{
    return m_directory + "/" + kKeyFileName;
}

void DataProtection::SetKeyDirectory(std::string keyDirectory)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_directory = std::move(keyDirectory);
    m_haveKey = false;
    sodium_memzero(m_key, sizeof m_key);
}

bool DataProtection::IsProtected(const std::string& value)
{
    return value.compare(0, std::strlen(kProtectedPrefix), kProtectedPrefix) == 0;
}

bool DataProtection::LoadKey(bool create)
{
    if (m_haveKey)
        return true;
    if (!EnsureSodium())
        return false;
    const std::string path = KeyFilePathLocked();

    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        // After a failed read m_key may hold part of a key; m_haveKey stays false, so it is not
        // used.
        const bool ok = ReadExactly(fd, m_key, kKeySize);
        close(fd);
        if (!ok)
            DebugOutput("DataProtection: the key file " + path + " is damaged");
        m_haveKey = ok;
        return ok;
    }
    // Only a missing file leads to a new key. One that exists but cannot be opened is left alone,
    // since replacing it would make the values sealed with it unreadable.
    if (errno != ENOENT || !create)
        return false;

    if (!MakeDirectories(m_directory)) {
        DebugOutput("DataProtection: cannot create " + m_directory);
        return false;
    }
    // Write the new key to a private temporary file and link it into place:
    // when two processes race, one link wins and the other reads its key.
    unsigned char key[kKeySize];
    crypto_secretbox_keygen(key);
    // The temporary file lies beside the final one because a hard link cannot cross file systems.
    // mkostemp overwrites the X characters in place, hence the writable, NUL-terminated buffer.
    std::string temp = path + ".XXXXXX";
    std::vector<char> tempName(temp.begin(), temp.end());
    tempName.push_back('\0');
    const int tfd = mkostemp(tempName.data(), O_CLOEXEC);
    if (tfd < 0)
        return false;
    fchmod(tfd, 0600);
    // The data is flushed before the link, so the final name never refers to a partly written key.
    const bool written = WriteAll(tfd, key, kKeySize) && fsync(tfd) == 0;
    close(tfd);
    bool linked = false;
    if (written)
        linked = link(tempName.data(), path.c_str()) == 0;
    // This removes just the temporary name; a linked key file keeps its contents.
    unlink(tempName.data());
    sodium_memzero(key, sizeof key);
    if (!written)
        return false;
    if (!linked && errno != EEXIST)
        return false;
    // The key is read back from the file, whichever process made it. Passing false keeps this from
    // trying to create again.
    return LoadKey(false);
}

std::optional<std::string> DataProtection::Protect(const std::string& clear)
{
    if (clear.empty() || IsProtected(clear))
        return clear;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!LoadKey(true)) {
        DebugOutput("DataProtection: no key in " + m_directory + "; a secret value cannot be protected");
        return std::nullopt;
    }
    // The layout is nonce, MAC, then text: 5 characters take 24 + 16 + 5 = 45 bytes, which become
    // 60 Base64 characters after the prefix.
    std::vector<unsigned char> sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + clear.size());
    unsigned char* nonce = sealed.data();
    // A fresh nonce for each call makes equal texts seal differently. It is not secret, but
    // opening needs it, so it is stored in front.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(clear.data()),
                          clear.size(), nonce, m_key);
    const int variant = sodium_base64_VARIANT_ORIGINAL;
    std::string text(sodium_base64_encoded_len(sealed.size(), variant), '\0');
    sodium_bin2base64(text.data(), text.size(), sealed.data(), sealed.size(), variant);
    // The encoded length counts a terminating NUL, which is cut off here.
    text.resize(std::strlen(text.c_str()));
    return kProtectedPrefix + text;
}

std::optional<std::string> DataProtection::Unprotect(const std::string& value)
{
    if (!IsProtected(value))
        return value;
    const std::string encoded = value.substr(std::strlen(kProtectedPrefix));
    std::lock_guard<std::mutex> lock(m_mutex);
    // No key is created here: a new one could not open a value sealed earlier.
    if (!LoadKey(false)) {
        DebugOutput("DataProtection: a protected value cannot be opened (no key in " + m_directory + ")");
        return std::nullopt;
    }
    // Decoded Base64 is shorter than its text, so this size is enough.
    std::vector<unsigned char> sealed(encoded.size());
    std::size_t sealedLength = 0;
    if (encoded.empty() ||
        sodium_base642bin(sealed.data(), sealed.size(), encoded.data(), encoded.size(), nullptr, &sealedLength, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        sealedLength < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) {
        DebugOutput("DataProtection: a protected value is malformed");
        return std::nullopt;
    }
    const unsigned char* nonce = sealed.data();
    const std::size_t boxLength = sealedLength - crypto_secretbox_NONCEBYTES;
    std::string clear(boxLength - crypto_secretbox_MACBYTES, '\0');
    // The MAC is verified as part of opening, so a wrong key or an altered value fails here
    // instead of giving garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(clear.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   boxLength, nonce, m_key) != 0) {
        DebugOutput("DataProtection: a protected value cannot be opened with this user's key");
        return std::nullopt;
    }
    return clear;
}

DataProtection& UserDataProtection()
{
    // Built on the first call; later changes to the environment do not move the directory.
    static DataProtection protection(UserConfigDirectory() + "/loktara");
    return protection;
}

} // namespace platform
