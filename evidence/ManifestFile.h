#pragma once

#include "EvidenceManifest.h"

#include <QString>

#include <optional>
#include <vector>

namespace evidence {

class ManifestSigner;

// The SHA-256 (lower-case hex) and size of a file, read in chunks.
struct FileDigest
{
    QString sha256;
    qint64 size = 0;
};
// Nothing when the file cannot be read to its end.
std::optional<FileDigest> DigestFile(const QString& path);

// The manifest's name beside an exported file.
QString ManifestPathFor(const QString& file);

struct WriteResult
{
    bool written = false;
    QString error;             // in plain words, naming the file
    EvidenceManifest manifest; // as written: with the file's name, hash, size, key and signature
};

// Fills in the file's name, SHA-256 and size, the signer's public key and the
// signature, and writes <file>.manifest.json atomically.
WriteResult WriteManifest(const QString& file, EvidenceManifest manifest, const ManifestSigner& signer);

enum class Mismatch
{
    ManifestMissing,
    ManifestUnreadable,
    ManifestMalformed,
    FileMissing,
    FileUnreadable,
    Size,
    Hash,
    Signature,
};

struct Problem
{
    Mismatch what;
    QString text; // in plain words
};

struct VerifyResult
{
    bool verified = false;
    std::vector<Problem> problems; // empty when verified
    // The manifest as read, when it could be read (also when the file or the
    // signature does not match it).
    std::optional<EvidenceManifest> manifest;

    bool Has(Mismatch what) const;
};

// Checks a file against its manifest, which is read as outside input: the
// file's size and hash, and the signature against the public key inside the
// manifest. `verified` says only that the file and its manifest are intact
// and signed by that key; who holds the key is a separate check against the
// keys the reader trusts (TrustedKeys).
VerifyResult VerifyManifest(const QString& file, const QString& manifestFile);

} // namespace evidence
