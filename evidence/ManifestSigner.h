#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform {
class DataProtection;
}

namespace evidence {

// The installation's Ed25519 key pair, which signs its evidence manifests.
//
// The pair is made once per installation and kept in a key file beside
// settings.xml (a JSON object: the public key in hex and the secret seed in
// the protected form of platform::DataProtection; the seed is never written
// in the clear). A key file that exists but cannot be opened (damaged, or
// protected with another user's key) is an error and is left as it is: a new
// pair made in its place would make every manifest signed so far look forged
// against the installation's published key. The caller decides what to do
// (the file can be moved away, and a new pair made by opening again).
class ManifestSigner
{
public:
    enum class Failure
    {
        None,
        CannotProtect, // no protection key could be made or read: nothing written
        CannotWrite,   // the key file could not be written
        CannotRead,    // the key file exists but could not be read
        Damaged,       // the key file is not a key pair this program wrote
        CannotOpen,    // the secret key is protected with a key this user does not hold
    };

    struct Opened
    {
        std::unique_ptr<ManifestSigner> signer; // empty on failure
        Failure failure = Failure::None;
        QString error; // in plain words, naming the file; never a key
    };

    // Reads the key pair in keyFile, or makes it when the file does not exist.
    static Opened Open(const QString& keyFile, platform::DataProtection& protection);

    ~ManifestSigner();
    ManifestSigner(const ManifestSigner&) = delete;
    ManifestSigner& operator=(const ManifestSigner&) = delete;

    // The public key in lower-case hex (64 digits), as the settings show it.
    QString PublicKeyHex() const;
    // The detached signature of the message (64 bytes).
    QByteArray Sign(const QByteArray& message) const;

    // Whether signature (64 bytes) is the key's signature of message.
    static bool Verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);

private:
    ManifestSigner();

    unsigned char m_publicKey[32] = {};
    unsigned char m_secretKey[64] = {};
};

} // namespace evidence
