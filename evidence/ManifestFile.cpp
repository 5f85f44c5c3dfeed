/*
 * Writes a signed manifest beside an exported file and later checks the file against it. Both
 * directions share DigestFile, so size and hash are obtained the same way when writing and when
 * verifying. WriteManifest fills in the file's details and the public key, signs the canonical
 * bytes and then saves. VerifyManifest first needs a readable, well-formed manifest and stops at
 * the first problem there; after that it collects every mismatch of signature and file.
 */
#include "ManifestFile.h"

#include "ManifestSigner.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <sodium.h>

namespace evidence {

namespace {

constexpr qint64 kChunkBytes = 256 * 1024;

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

} // namespace

std::optional<FileDigest> DigestFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    FileDigest digest;
    QByteArray chunk(static_cast<int>(kChunkBytes), '\0');
    for (;;) {
        const qint64 n = file.read(chunk.data(), kChunkBytes);
        // A read error discards the partial hash, so a digest never describes just the first part
        // of a file; 0 means the end was reached.
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                  static_cast<unsigned long long>(n));
        // Counts the bytes that were hashed instead of asking the file system, so size and hash
        // describe the same content.
        digest.size += n;
    }
    QByteArray hash(crypto_hash_sha256_BYTES, '\0');
    crypto_hash_sha256_final(&state, reinterpret_cast<unsigned char*>(hash.data()));
    digest.sha256 = Hex(hash);
    return digest;
}

QString ManifestPathFor(const QString& file)
{
    return file + QLatin1String(".manifest.json");
}

WriteResult WriteManifest(const QString& file, EvidenceManifest manifest, const ManifestSigner& signer)
{
    WriteResult result;
    const std::optional<FileDigest> digest = DigestFile(file);
    if (!digest) {
        result.error = QString("%1: the file cannot be read").arg(file);
        return result;
    }
    // Whatever the caller put into these fields is overwritten.
    manifest.fileName = QFileInfo(file).fileName();
    manifest.sha256 = digest->sha256;
    manifest.size = digest->size;
    // Must be set before signing, because the canonical bytes include the public key; set
    // afterwards, the signature would not verify.
    manifest.publicKey = signer.PublicKeyHex();
    manifest.signature = Hex(signer.Sign(CanonicalBytes(manifest)));

    const QString path = ManifestPathFor(file);
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and renames it on commit, so a failure leaves any
    // earlier manifest in place. The indented layout does not disturb the signature, which is
    // checked over the compact form.
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(ToJson(manifest)).toJson()) < 0 || !out.commit()) {
        result.error = QString("%1: the manifest cannot be written").arg(path);
        return result;
    }
    result.written = true;
    result.manifest = manifest;
    return result;
}

bool VerifyResult::Has(Mismatch what) const
{
    for (const Problem& p : problems)
        if (p.what == what)
            return true;
    return false;
}

VerifyResult VerifyManifest(const QString& file, const QString& manifestFile)
{
    VerifyResult result;
    // Moves the result out, so each call has to be returned at once; result must not be used
    // afterwards.
    auto problem = [&result](Mismatch what, const QString& text) {
        result.problems.push_back({what, text});
        return std::move(result);
    };

    QFile in(manifestFile);
    if (!in.exists())
        return problem(Mismatch::ManifestMissing, "the manifest " + manifestFile + " is missing");
    // Not a pipe or a device, which could be read without end.
    if (!QFileInfo(manifestFile).isFile() || !in.open(QIODevice::ReadOnly))
        return problem(Mismatch::ManifestUnreadable, "the manifest " + manifestFile + " cannot be read");
    // Asks for one byte more than allowed: getting 4194305 bytes shows the file is too large
    // without reading the rest.
    const QByteArray bytes = in.read(kMaxManifestBytes + 1);
    if (bytes.size() > kMaxManifestBytes)
        return problem(Mismatch::ManifestMalformed, "the manifest is too large to be one");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return problem(Mismatch::ManifestMalformed, "the manifest is not a JSON object");
    const QJsonObject object = document.object();
    QString why;
    result.manifest = FromJson(object, &why);
    if (!result.manifest)
        return problem(Mismatch::ManifestMalformed, "the manifest is malformed: " + why);
    // Refers into result, which stays in place from here to the return.
    const EvidenceManifest& m = *result.manifest;

    // The signature covers every field as read, unknown ones included.
    if (m.signature.isEmpty() ||
        !ManifestSigner::Verify(CanonicalBytes(object), QByteArray::fromHex(m.signature.toLatin1()),
                                QByteArray::fromHex(m.publicKey.toLatin1())))
        result.problems.push_back({Mismatch::Signature, "the manifest's signature does not match its contents "
                                                        "(the manifest was changed or not signed with its key)"});

    // The file is checked even when the signature failed, so the reader learns of all the
    // mismatches together. Something that exists but is not a regular file, such as a folder,
    // counts as unreadable and is not opened.
    if (!QFileInfo::exists(file)) {
        result.problems.push_back({Mismatch::FileMissing, "the file " + file + " is missing"});
    } else if (const std::optional<FileDigest> digest = QFileInfo(file).isFile() ? DigestFile(file) : std::nullopt;
               !digest) {
        result.problems.push_back({Mismatch::FileUnreadable, "the file " + file + " cannot be read as a file"});
    } else {
        // Size and hash are reported separately: a shortened file shows both, while an edit that
        // keeps the length shows just the hash.
        if (digest->size != m.size)
            result.problems.push_back(
                {Mismatch::Size,
                 QString("the file's size is %1 bytes, the manifest says %2").arg(digest->size).arg(m.size)});
        if (digest->sha256 != m.sha256)
            result.problems.push_back(
                {Mismatch::Hash, "the file's SHA-256 differs from the manifest's (the file was changed)"});
    }
    result.verified = result.problems.empty();
    return result;
}

} // namespace evidence
