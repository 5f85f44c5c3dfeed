/*
 * Brings a public key's hex text to one lower-case form and derives the short grouped fingerprint
 * from it, so both spellings of a key give the same result.
 */
#include "KeyFingerprint.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>

namespace evidence {

namespace {

constexpr int kFingerprintBytes = 16;
constexpr int kDigitsPerGroup = 4;

} // namespace

std::optional<QString> NormalisedPublicKey(const QString& hex)
{
    if (hex.size() != kPublicKeyHexDigits)
        return std::nullopt;
    for (const QChar c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return std::nullopt;
    return hex.toLower();
}

QString KeyFingerprint(const QString& publicKeyHex)
{
    const std::optional<QString> key = NormalisedPublicKey(publicKeyHex);
    if (!key)
        return {};
    // Hashes the 32 decoded bytes, not the hex text.
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromHex(key->toLatin1()), QCryptographicHash::Sha256);
    const QString digits = QString::fromLatin1(digest.left(kFingerprintBytes).toHex());
    QStringList groups;
    // 16 digest bytes give 32 digits, so the position runs 0, 4, up to 28 and cuts eight groups.
    for (int at = 0; at < digits.size(); at += kDigitsPerGroup)
        groups << digits.mid(at, kDigitsPerGroup);
    return groups.join(':');
}

} // namespace evidence
