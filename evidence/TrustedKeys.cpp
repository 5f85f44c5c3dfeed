/*
 * Fills and searches a list of public keys, each with an optional station name. Add and Find pass
 * their text through the same normalising function, so listed and looked-up keys are compared in
 * one form. AddFile reads a file of limited size and gives its lines to Add, so a key from a file
 * meets the same checks as one given singly.
 */
#include "TrustedKeys.h"

#include "KeyFingerprint.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <optional>

namespace evidence {

bool TrustedKeys::Add(const QString& hex, const QString& station, QString* problem)
{
    const std::optional<QString> key = NormalisedPublicKey(hex);
    if (!key) {
        *problem = QString("a public key is %1 hex digits, as the station's settings show it").arg(kPublicKeyHexDigits);
        return false;
    }
    for (TrustedKey& known : m_keys) {
        if (known.publicKey != *key)
            continue;
        // Names clash only when both are known and differ: a key listed as "North" and given again
        // without a name is accepted and stays "North".
        if (!known.station.isEmpty() && !station.isEmpty() && known.station != station) {
            *problem = QString("the key %1 is listed for two stations").arg(KeyFingerprint(*key));
            return false;
        }
        if (known.station.isEmpty())
            known.station = station;
        return true;
    }
    m_keys.push_back({*key, station});
    return true;
}

bool TrustedKeys::AddFile(const QString& path, QString* problem)
{
    QFile file(path);
    // Not a pipe or a device, which could be read without end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        *problem = QString("the keys file %1 cannot be read").arg(path);
        return false;
    }
    // The extra byte tells a file of exactly the limit, which passes, from a longer one.
    const QByteArray bytes = file.read(kMaxKeysFileBytes + 1);
    if (bytes.size() > kMaxKeysFileBytes) {
        *problem = QString("the keys file %1 is too large to be one").arg(path);
        return false;
    }
    static const QRegularExpression kWhiteSpace(QStringLiteral("\\s"));
    QString text = QString::fromUtf8(bytes);
    // A byte-order mark, as some editors write at the start.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const int space = line.indexOf(kWhiteSpace);
        const QString key = space < 0 ? line : line.left(space);
        const QString station = space < 0 ? QString() : line.mid(space).trimmed();
        QString why;
        if (!Add(key, station, &why)) {
            *problem = QString("the keys file %1, line %2: %3").arg(path, QString::number(i + 1), why);
            return false;
        }
    }
    return true;
}

// The pointer leads into m_keys: a later Add may move the entries and leave it dangling.
const TrustedKey* TrustedKeys::Find(const QString& publicKeyHex) const
{
    const std::optional<QString> key = NormalisedPublicKey(publicKeyHex);
    if (!key)
        return nullptr;
    for (const TrustedKey& known : m_keys)
        if (known.publicKey == *key)
            return &known;
    return nullptr;
}

} // namespace evidence
