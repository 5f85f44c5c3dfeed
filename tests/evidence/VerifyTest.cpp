// A file checked against its signed manifest, intact and after each kind of
// tampering.

#include "evidence/ManifestFile.h"
#include "evidence/ManifestSigner.h"
#include "platform/DataProtection.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sys/stat.h>

using namespace evidence;
using test_support::ReadFile;
using test_support::TempFolder;
using test_support::WriteFile;

namespace {

// Each test gets a fixture of its own, with a fresh folder and signing key. Export makes a signed
// clip, the test may damage it, and VerifyManifest judges the result.
class Verify : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so Export can dereference
        // m_signer without checking it again.
        m_signer = ManifestSigner::Open(m_folder.File("evidence-key.json"), m_protection).signer;
        ASSERT_TRUE(m_signer);
    }

    // An exported clip of `size` bytes with its signed manifest beside it.
    QString Export(const QString& name, int size)
    {
        const QString file = m_folder.File(name);
        // The name may include a subfolder, as in "case1/clip.mjpeg".
        QDir().mkpath(QFileInfo(file).absolutePath());
        std::string content(static_cast<std::size_t>(size), '\0');
        // Seven times the index repeats every 256 bytes once cut to a char, so i / 251 shifts the
        // pattern as it goes on: byte 0 is 0, while byte 256 is 1792 + 1, which is cut to 1.
        // Chunks hashed in the wrong order or twice are then unlikely to pass unnoticed.
        for (int i = 0; i < size; ++i)
            content[static_cast<std::size_t>(i)] = static_cast<char>(i * 7 + i / 251);
        EXPECT_TRUE(WriteFile(file, content));
        // File name, size, hash and public key are not set here; the first test expects to find
        // them in the manifest that WriteManifest leaves.
        EvidenceManifest m;
        m.camera = 3;
        m.server = "127.0.0.1:5001";
        m.requestedStart = ParseTime("2026-12-16T10:00:00.000").value();
        m.requestedEnd = ParseTime("2026-12-16T10:01:00.000").value();
        m.actualStart = ParseTime("2026-12-16T10:00:00.040").value();
        m.actualEnd = ParseTime("2026-12-16T10:00:59.960").value();
        m.pictures = 1490;
        m.kind = kKindClip;
        m.format = "mjpeg";
        m.programVersion = "0.1";
        m.station = "Пост 1";
        m.exportTime = ParseTime("2026-12-16T11:00:00.000").value();
        // Checked with EXPECT because ASSERT needs a function returning void; after a failure the
        // path is still returned and the test goes on.
        const WriteResult written = WriteManifest(file, m, *m_signer);
        EXPECT_TRUE(written.written) << written.error.toStdString();
        return file;
    }

    // Declaration order matters: m_protection takes its path from m_folder while being
    // constructed, and m_signer, opened with both, is destroyed first.
    TempFolder m_folder;
    platform::DataProtection m_protection{m_folder.File("config").toStdString()};
    std::unique_ptr<ManifestSigner> m_signer;
};

// Replaces the first occurrence of `from` in the file; false when absent.
bool Replace(const QString& path, const std::string& from, const std::string& to)
{
    std::string content = ReadFile(path);
    const std::size_t at = content.find(from);
    if (at == std::string::npos)
        return false;
    content.replace(at, from.size(), to);
    // A failed write also gives false, so callers that assert on the result know that the
    // tampering really reached the disk.
    return WriteFile(path, content);
}

} // namespace

// The round trip: what Export signs must verify, and the fields it left unset must come back
// filled in.
TEST_F(Verify, WritesTheFilesHashSizeAndKeyIntoTheManifest)
{
    // Larger than one read chunk, to hash across chunks.
    const QString file = Export("clip.mjpeg", 600 * 1024 + 17);
    const VerifyResult result = VerifyManifest(file, ManifestPathFor(file));
    EXPECT_TRUE(result.verified);
    // Fatal, since the lines below dereference the manifest.
    ASSERT_TRUE(result.manifest);
    EXPECT_EQ(result.manifest->fileName, "clip.mjpeg");
    EXPECT_EQ(result.manifest->size, 600 * 1024 + 17);
    EXPECT_EQ(result.manifest->publicKey, m_signer->PublicKeyHex());
    EXPECT_EQ(result.manifest->camera, 3);
    // SHA-256 of a known text.
    const QString abc = m_folder.File("abc");
    ASSERT_TRUE(WriteFile(abc, "abc"));
    // A fixed digest from outside the program: writing and verifying could agree with each other
    // on a wrong hash, but not with this one.
    EXPECT_EQ(DigestFile(abc).value().sha256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Runs a table of cases, each tampering with a fresh export and naming the exact set of mismatches
// expected; an empty set means the file must still verify.
TEST_F(Verify, SaysWhatDoesNotMatch)
{
    struct Case
    {
        const char* name;
        std::function<void(const QString& file, const QString& manifest)> tamper;
        std::set<Mismatch> found;
    };
    // A genuine public key from a second signer, so the case using it fails on the signature and
    // not on a badly formed key. Only the hex text is kept, as the signer and its folder end with
    // the lambda.
    const std::string otherKey = [] {
        TempFolder other;
        platform::DataProtection protection(other.File("config").toStdString());
        return ManifestSigner::Open(other.File("key.json"), protection).signer->PublicKeyHex().toStdString();
    }();
    const Case cases[] = {
        {"intact", [](const QString&, const QString&) {}, {}},
        {"the manifest laid out again",
         [](const QString&, const QString& manifest) {
             // Parsing and writing compactly changes the white space but no value. The case
             // expects no mismatch, so the signature must not depend on how the JSON is laid out.
             const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(ReadFile(manifest))).object();
             WriteFile(manifest, QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString());
         },
         {}},
        {"one byte of the file changed",
         [](const QString& file, const QString&) {
             std::string content = ReadFile(file);
             // Flipping one bit of byte 2048 of 4096 leaves the length alone, hence Hash without
             // Size.
             content[content.size() / 2] ^= 1;
             WriteFile(file, content);
         },
         {Mismatch::Hash}},
        {"the file truncated",
         [](const QString& file, const QString&) { QFile(file).resize(QFile(file).size() - 1); },
         {Mismatch::Size, Mismatch::Hash}},
        {"the file missing", [](const QString& file, const QString&) { QFile::remove(file); }, {Mismatch::FileMissing}},
        {"a folder in the file's place",
         [](const QString& file, const QString&) {
             // The file has to go first, as a folder cannot be made under a name in use. Something
             // then exists at the path, so the answer is unreadable and not missing.
             QFile::remove(file);
             QDir().mkdir(file);
         },
         {Mismatch::FileUnreadable}},
        {"one byte of a field changed",
         [](const QString&, const QString& manifest) { ASSERT_TRUE(Replace(manifest, "127.0.0.1", "127.0.0.2")); },
         {Mismatch::Signature}},
        {"a field added",
         [](const QString&, const QString& manifest) { ASSERT_TRUE(Replace(manifest, "{", "{\"note\": \"x\",")); },
         {Mismatch::Signature}},
        {"the signature changed",
         [](const QString&, const QString& manifest) {
             std::string content = ReadFile(manifest);
             // 14 is the length of the searched text, up to and including the quote that opens the
             // value; the search relies on the single space after the colon.
             const std::size_t at = content.find("\"signature\": \"") + 14;
             // Picks a digit that differs from the present one, so the value is sure to change yet
             // keeps its length and stays a digit there.
             content[at] = content[at] == '0' ? '1' : '0';
             WriteFile(manifest, content);
         },
         {Mismatch::Signature}},
        {"another key put in",
         [&otherKey](const QString&, const QString& manifest) {
             std::string content = ReadFile(manifest);
             const std::size_t at = content.find("\"publicKey\": \"") + 14;
             // Overwrites exactly 64 hex digits, the text of a 32-byte key. The signature is still
             // the first signer's, so it cannot match the new key.
             content.replace(at, 64, otherKey);
             WriteFile(manifest, content);
         },
         {Mismatch::Signature}},
        {"the manifest missing",
         [](const QString&, const QString& manifest) { QFile::remove(manifest); },
         {Mismatch::ManifestMissing}},
        {"a pipe in the manifest's place",
         [](const QString&, const QString& manifest) {
             QFile::remove(manifest);
             // An ordinary open for reading blocks on a pipe that has no writer, so this case also
             // shows that verification returns instead of waiting. An ASSERT here leaves only the
             // lambda; the loop below still goes on to verify.
             ASSERT_EQ(mkfifo(QFile::encodeName(manifest).constData(), 0600), 0);
         },
         {Mismatch::ManifestUnreadable}},
        {"the manifest not JSON",
         [](const QString&, const QString& manifest) { WriteFile(manifest, "{\"size\": "); },
         {Mismatch::ManifestMalformed}},
        {"the manifest a list",
         [](const QString&, const QString& manifest) { WriteFile(manifest, "[1, 2]"); },
         {Mismatch::ManifestMalformed}},
        {"the manifest without its hash",
         [](const QString&, const QString& manifest) { ASSERT_TRUE(Replace(manifest, "\"sha256\"", "\"sha255\"")); },
         {Mismatch::ManifestMalformed}},
        {"the manifest too large",
         [](const QString&, const QString& manifest) {
             // The text around the padding adds 9 + 2 bytes, so this well-formed JSON is 11 bytes
             // over the limit.
             WriteFile(manifest, "{\"pad\": \"" + std::string(kMaxManifestBytes, 'x') + "\"}");
         },
         {Mismatch::ManifestMalformed}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case in a folder of its own: a pipe left in one is not read by the next.
        const QString file = Export(QString("case%1/clip.mjpeg").arg(++index), 4096);
        const QString manifest = ManifestPathFor(file);
        c.tamper(file, manifest);
        const VerifyResult result = VerifyManifest(file, manifest);
        // A set, so neither the order of the problems nor a repeated kind matters.
        std::set<Mismatch> found;
        QStringList texts;
        for (const Problem& p : result.problems) {
            found.insert(p.what);
            texts << p.text;
            EXPECT_FALSE(p.text.isEmpty());
        }
        // Equality rather than inclusion: a mismatch reported beyond the expected ones fails the
        // case too.
        EXPECT_EQ(found, c.found) << texts.join("; ").toStdString();
        EXPECT_EQ(result.verified, c.found.empty());
    }
}
