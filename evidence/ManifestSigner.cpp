/*
 * Holds the installation's Ed25519 key pair, signs messages with it and verifies signatures made
 * by any such pair. Open creates the key file when there is none and then loads it through the
 * same path as an existing one, so a fresh file passes the same checks. The file carries the
 * public key in hex and the seed sealed by DataProtection; the full secret key is derived again on
 * each load and kept in the signer's memory until its destructor wipes it. Verify is independent
 * of a loaded key and needs just the message, signature and public key.
 */
#include "ManifestSigner.h"

#include "platform/DataProtection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <sodium.h>

#include <cerrno>
#include <string>
#include <unistd.h>

namespace evidence {

namespace {

// The sizes tie in with the manifest's hex fields: 32 bytes make the 64 digits of a public key, 64
// bytes the 128 digits of a signature.
static_assert(crypto_sign_PUBLICKEYBYTES == 32, "Ed25519 public key size");
static_assert(crypto_sign_SECRETKEYBYTES == 64, "Ed25519 secret key size");
static_assert(crypto_sign_SEEDBYTES == 32, "Ed25519 seed size");
static_assert(crypto_sign_BYTES == 64, "Ed25519 signature size");

constexpr const char* kKeyFormat = "loktara-evidence-key-1";
// A key file is a few hundred bytes.
constexpr qint64 kMaxKeyFileBytes = 64 * 1024;

bool EnsureSodium()
{
    // Runs once, on first use. sodium_init returns 1 when the library was already started, so
    // anything from 0 up is success.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QString Hex(const unsigned char* data, std::size_t size)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size)).toHex());
}

// Exactly `size` bytes from lower-case hex; false for anything else.
bool FromHex(const std::string& hex, unsigned char* out, std::size_t size)
{
    std::size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, sodium_hex2bin can return 0 after stopping at a character that is not
    // hex, so the decoded length and the stopping place are checked as well.
    return hex.size() == 2 * size && sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &length, &end) == 0 &&
           length == size && end == hex.data() + hex.size();
}

// Writes the text to a private temporary file beside the path and links it
// into place: when two starts race, one link wins and both read its pair.
// True when the file is there afterwards, written here or by the other.
bool CreateExclusively(const QString& path, const QByteArray& content)
{
    QTemporaryFile temp(path + ".XXXXXX");
    if (!temp.open())
        return false;
    temp.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // The content is forced to disk before the link below, so the final name does not appear on a
    // half-written key.
    const bool written = temp.write(content) == content.size() && temp.flush() && fsync(temp.handle()) == 0;
    if (!written)
        return false;
    // Unlike a rename, link does not replace an existing file: it fails with EEXIST, which here
    // means another start got there first. The temporary name is removed when temp goes out of
    // scope, while the linked name keeps the content.
    return link(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) == 0 ||
           errno == EEXIST;
}

} // namespace

ManifestSigner::ManifestSigner() = default;

ManifestSigner::~ManifestSigner()
{
    // A plain memset before the end of an object's life may be optimised away; sodium_memzero is
    // not.
    sodium_memzero(m_secretKey, sizeof m_secretKey);
}

ManifestSigner::Opened ManifestSigner::Open(const QString& keyFile, platform::DataProtection& protection)
{
    Opened result;
    // Moves the result out, so its return value has to be returned at once.
    auto fail = [&result, &keyFile](Failure failure, const char* what) {
        result.failure = failure;
        result.error = QString("%1: %2").arg(keyFile, QLatin1String(what));
        return std::move(result);
    };
    if (!EnsureSodium())
        return fail(Failure::CannotProtect, "the cryptography library did not start");

    QFile file(keyFile);
    if (!file.exists()) {
        // A new pair: its seed sealed before anything is written.
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
        unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        // 2 * 32 + 1 = 65 characters, as sodium_bin2hex also writes a closing null; pop_back then
        // leaves the 64 digits.
        std::string seedHex(2 * crypto_sign_SEEDBYTES + 1, '\0');
        // In libsodium the first 32 bytes of an Ed25519 secret key are its seed, and the whole
        // pair can be derived from it, so the seed is all that has to be stored.
        sodium_bin2hex(seedHex.data(), seedHex.size(), secretKey, crypto_sign_SEEDBYTES);
        seedHex.pop_back();
        const std::optional<std::string> sealed = protection.Protect(seedHex);
        // The plain seed and secret key are wiped before the outcome of Protect is looked at, so
        // the failure return leaves no copies in these buffers.
        sodium_memzero(seedHex.data(), seedHex.size());
        sodium_memzero(secretKey, sizeof secretKey);
        // Also refuses a value that is not in the sealed form, so that it is never written to the
        // key file.
        if (!sealed || !platform::DataProtection::IsProtected(*sealed))
            return fail(Failure::CannotProtect,
                        "the evidence signing key was not made: no key to protect it with could be made or read");
        const QJsonObject object{{"format", kKeyFormat},
                                 {"publicKey", Hex(publicKey, sizeof publicKey)},
                                 {"secretKey", QString::fromStdString(*sealed)}};
        QDir().mkpath(QFileInfo(keyFile).absolutePath());
        if (!CreateExclusively(keyFile, QJsonDocument(object).toJson()))
            return fail(Failure::CannotWrite, "the evidence signing key could not be written");
    }

    // After a lost race this reads the other start's file, not the pair made above, so both end up
    // with the same key.
    if (!file.open(QIODevice::ReadOnly))
        return fail(Failure::CannotRead, "the evidence signing key file cannot be read");
    const QByteArray bytes = file.read(kMaxKeyFileBytes + 1);
    QJsonParseError parseError;
    const QJsonObject object = QJsonDocument::fromJson(bytes, &parseError).object();
    // A missing or mistyped field becomes an empty string and fails the checks below.
    const std::string publicHex = object.value("publicKey").toString().toStdString();
    const std::string sealed = object.value("secretKey").toString().toStdString();
    auto signer = std::unique_ptr<ManifestSigner>(new ManifestSigner);
    if (bytes.size() > kMaxKeyFileBytes || parseError.error != QJsonParseError::NoError ||
        object.value("format").toString() != QLatin1String(kKeyFormat) ||
        !FromHex(publicHex, signer->m_publicKey, sizeof signer->m_publicKey) ||
        !platform::DataProtection::IsProtected(sealed))
        return fail(Failure::Damaged, "the evidence signing key file is damaged or not a key file");

    std::optional<std::string> seedHex = protection.Unprotect(sealed);
    // The file stays as it is: replacing it would change the public key that later manifests
    // carry.
    if (!seedHex)
        return fail(Failure::CannotOpen, "the evidence signing key is protected with another user's key (or that "
                                         "key is missing) and cannot be opened; no new key was made");
    unsigned char seed[crypto_sign_SEEDBYTES];
    unsigned char derivedPublic[crypto_sign_PUBLICKEYBYTES];
    const bool seedRead = FromHex(*seedHex, seed, sizeof seed);
    // Wiped before the parse result is acted on, so a malformed seed is cleared as well.
    sodium_memzero(seedHex->data(), seedHex->size());
    if (seedRead)
        crypto_sign_seed_keypair(derivedPublic, signer->m_secretKey, seed);
    sodium_memzero(seed, sizeof seed);
    // Deriving the public key again shows that the seed belongs to the stored one; otherwise
    // manifests would name a key that does not match their signatures. The seedRead test comes
    // first because derivedPublic is not filled in without it.
    if (!seedRead || sodium_memcmp(derivedPublic, signer->m_publicKey, sizeof derivedPublic) != 0)
        return fail(Failure::Damaged, "the evidence signing key file is damaged: its two keys do not match");
    result.signer = std::move(signer);
    return result;
}

QString ManifestSigner::PublicKeyHex() const
{
    return Hex(m_publicKey, sizeof m_publicKey);
}

QByteArray ManifestSigner::Sign(const QByteArray& message) const
{
    QByteArray signature(crypto_sign_BYTES, '\0');
    // No length is asked for, since a detached Ed25519 signature has a fixed 64 bytes, the size
    // allocated above.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()),
                         static_cast<unsigned long long>(message.size()), m_secretKey);
    return signature;
}

bool ManifestSigner::Verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey)
{
    // libsodium reads fixed 64 and 32 bytes from the two pointers, so shorter input has to be
    // refused first. The library is started here too, because verifying may happen without Open
    // having run.
    if (!EnsureSodium() || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

} // namespace evidence
