#pragma once

#include <QString>

#include <vector>

namespace evidence {

// A station's public key that the reader trusts, and the station's name as
// the reader knows it (may be empty).
struct TrustedKey
{
    QString publicKey; // lower-case hex, as manifests carry it
    QString station;
};

// The public keys a manifest's signer is checked against. A manifest carries
// the key that signed it, so its signature alone proves nothing about who
// signed: anyone can re-sign a changed file with a key of their own. Only a
// key the reader got from the station itself (its settings dialog shows it)
// says who signed.
class TrustedKeys
{
public:
    // A key as hex digits (either case) and the station's name (empty: none
    // known). False, with *problem in plain words, when the text is not a
    // public key or the key is listed already with another station's name.
    bool Add(const QString& hex, const QString& station, QString* problem);

    // A file of keys, one a line: the key's 64 hex digits, optionally
    // followed by white space and the station's name (the rest of the line).
    // Empty lines and lines beginning with '#' are skipped; the file is read
    // as UTF-8. False, with *problem naming the file and the line, when the
    // file cannot be read or a line is not so.
    bool AddFile(const QString& path, QString* problem);

    bool IsEmpty() const { return m_keys.empty(); }

    // The trusted key equal to publicKeyHex (compared whole); null when the
    // key is not trusted.
    const TrustedKey* Find(const QString& publicKeyHex) const;

private:
    std::vector<TrustedKey> m_keys;
};

// A keys file larger than this is not read.
constexpr qint64 kMaxKeysFileBytes = 1024 * 1024;

} // namespace evidence
