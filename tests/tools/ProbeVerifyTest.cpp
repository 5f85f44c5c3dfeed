// orlo-probe --verify: a file is "verified" only when a key the reader
// trusts signed its manifest; a changed file re-signed with another key never
// is, and keys that are not keys are refused.

#include "ProbeRun.h"
#include "evidence/KeyFingerprint.h"
#include "evidence/ManifestFile.h"
#include "evidence/ManifestSigner.h"
#include "platform/DataProtection.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

using namespace test_support;
using namespace probe_test;

namespace {

// A station's snapshot with the manifest it signed beside it.
class ProbeVerify : public ::testing::Test
{
protected:
    // The signer must be open and the file must hold its final bytes before WriteManifest runs,
    // because the manifest is checked against the file's SHA-256 later.
    void SetUp() override
    {
        m_signer = evidence::ManifestSigner::Open(m_folder.File("station/evidence-key.json"), m_protection).signer;
        ASSERT_TRUE(m_signer);
        // The content is no real PNG: these tests only need bytes to hash, and the format below is
        // just a manifest entry. 5000 bytes also leave room for the change made at index 100.
        ASSERT_TRUE(WriteFile(m_file, std::string(5000, 'p')));
        evidence::EvidenceManifest manifest;
        manifest.camera = 3;
        // Manifest texts are outside input: shown without their control characters.
        manifest.server = "10.1.2.3:5001\x1b[2J";
        // The picture is 40 ms older than the requested moment (09:59:59.960 against
        // 10:00:00.000), so the output shows whether the two times are kept apart.
        manifest.requestedStart = manifest.requestedEnd = evidence::ParseTime("2026-12-16T10:00:00.000").value();
        manifest.actualStart = manifest.actualEnd = evidence::ParseTime("2026-12-16T09:59:59.960").value();
        manifest.pictures = 1;
        manifest.kind = evidence::kKindSnapshot;
        manifest.format = "png";
        manifest.station = "post 1";
        manifest.exportTime = evidence::ParseTime("2026-12-16T10:00:01.000").value();
        ASSERT_TRUE(evidence::WriteManifest(m_file, manifest, *m_signer).written);
    }

    QString StationKey() const { return m_signer->PublicKeyHex(); }
    std::string StationFingerprint() const { return evidence::KeyFingerprint(StationKey()).toStdString(); }
    std::string FileName() const { return m_file.toStdString(); }

    // A keys file with an unrelated key and the station's key line.
    QString KeysFile(const QString& name, const QString& stationKeyLine) const
    {
        // The station's key stands on the third line, after a comment and a well-formed key that
        // signed nothing, so the reader of the file has to get past both.
        const QString path = m_folder.File(name);
        // EXPECT rather than ASSERT, since a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(WriteFile(path, "# keys of the site\n" + std::string(64, 'c') + " post 9\n" +
                                        stationKeyLine.toStdString() + "\n"));
        return path;
    }

    // Declaration order matters: m_folder is constructed first because the initialisers of
    // m_protection and m_file call it.
    TempFolder m_folder;
    platform::DataProtection m_protection{m_folder.File("station/config").toStdString()};
    std::unique_ptr<evidence::ManifestSigner> m_signer;
    const QString m_file = m_folder.File("camera3.png");
};

// Case-sensitive substring search. "verified" is therefore also found inside "not verified", while
// "verified," with its comma matches only the success line.
bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(ProbeVerify, WithoutATrustedKeyTheSignerIsNotChecked)
{
    const ProbeRun run = Probe({"--verify", m_file});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    // rfind with position 0 can match only at the very start, so this tests that the output begins
    // with the text; anything else gives npos.
    EXPECT_EQ(run.out.rfind("signer not checked: " + FileName() + "\n", 0), 0u) << run.out;
    // The literals are wrapped in std::string because a braced list in a range-for needs a single
    // element type, and the concatenated items are already std::string.
    for (const std::string& item :
         {std::string("the file matches its manifest and the signature matches the key inside it"),
          "key " + StationFingerprint() + " of station post 1", std::string("the signer is not checked"),
          std::string("--key HEX or --keys FILE"), std::string("snapshot of camera 3, server 10.1.2.3:5001\\u{1b}[2J"),
          std::string("requested 2026-12-16T10:00:00.000 - 2026-12-16T10:00:00.000"),
          std::string("pictures 2026-12-16T09:59:59.960 - 2026-12-16T09:59:59.960: 1,"),
          "signed with key " + StationKey().toStdString()})
        EXPECT_TRUE(Has(run.out, item)) << item << "\n" << run.out;
    // Rules out "not verified" as well: without a trusted key the output may claim neither.
    EXPECT_FALSE(Has(run.out, "verified")) << run.out;
    EXPECT_FALSE(Has(run.out, "\x1b"));
}

TEST_F(ProbeVerify, TheStationsOwnFileWithItsKeyIsVerified)
{
    struct Case
    {
        const char* name;
        QStringList trust;
        std::string signedBy;
    };
    // The second case puts a well-formed key that did not sign first, so all given keys must be
    // tried, and without regard to letter case.
    const Case cases[] = {
        // Without a name of its own, the station the manifest names.
        {"its key", {"--key", StationKey()}, "post 1"},
        {"its key typed in capitals among others",
         {"--key", QString(64, 'd'), "--key", StationKey().toUpper()},
         "post 1"},
        // The name the reader gave the key, not the one the manifest claims.
        {"a keys file naming it",
         {"--keys", KeysFile("named.txt", StationKey() + "  gate post (north)")},
         "gate post (north)"},
        {"a keys file not naming it", {"--keys", KeysFile("unnamed.txt", StationKey())}, "post 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProbeRun run = Probe(QStringList{"--verify", m_file} + c.trust);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        // The whole first line is compared up to its newline, for example "verified, signed by
        // post 1 (fingerprint): path".
        EXPECT_EQ(run.out.rfind(
                      "verified, signed by " + c.signedBy + " (" + StationFingerprint() + "): " + FileName() + "\n", 0),
                  0u)
            << run.out;
        EXPECT_TRUE(Has(run.out, "snapshot of camera 3")) << run.out;
    }
}

TEST_F(ProbeVerify, AChangedFileResignedWithAnotherKeyIsNeverVerified)
{
    std::string content = ReadFile(m_file);
    // One letter changes and the length stays 5000, so only the hash can tell the difference.
    content[100] = 'q';
    ASSERT_TRUE(WriteFile(m_file, content));

    // Changed and left so: the hash says so, whatever the keys.
    for (const QStringList& trust : {QStringList{}, QStringList{"--key", StationKey()}}) {
        const ProbeRun run = Probe(QStringList{"--verify", m_file} + trust);
        ASSERT_TRUE(run.finished);
        // Exit code 1 even without a key, where the unchanged file gives 3: a differing hash
        // settles the result before the question of who signed.
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_EQ(run.out.rfind("not verified: " + FileName() + "\n", 0), 0u) << run.out;
        EXPECT_TRUE(Has(run.out, "SHA-256 differs")) << run.out;
        // Manifest details are held back when the file does not match. The file name "camera3.png"
        // has no space, so it cannot trip this search.
        EXPECT_FALSE(Has(run.out, "camera 3")) << run.out;
    }

    // Re-signed by whoever changed it, the manifest still naming post 1.
    const QString forgerKey = ResignWithNewKey(m_file, m_folder.File("forger"));
    // An empty key would mean that re-signing failed, and the checks below would then say nothing
    // about a second key.
    ASSERT_FALSE(forgerKey.isEmpty());
    const std::string forgerFingerprint = evidence::KeyFingerprint(forgerKey).toStdString();

    ProbeRun run = Probe({"--verify", m_file});
    ASSERT_TRUE(run.finished);
    // Hash and signature agree again after re-signing, so without a trusted key the result is 3,
    // just as for the station's own file; only the fingerprint differs.
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_FALSE(Has(run.out, "verified")) << run.out;
    EXPECT_TRUE(Has(run.out, "key " + forgerFingerprint + " of station post 1")) << run.out;
    EXPECT_TRUE(Has(run.out, "the signer is not checked")) << run.out;

    // The keys file calls the station's key "post 1", the very name the re-signed manifest claims.
    // Equal names must not count; only the key decides.
    for (const QStringList& trust :
         {QStringList{"--key", StationKey()}, QStringList{"--keys", KeysFile("site.txt", StationKey() + " post 1")}}) {
        SCOPED_TRACE(trust.join(' ').toStdString());
        run = Probe(QStringList{"--verify", m_file} + trust);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << run.out;
        EXPECT_EQ(run.out.rfind("not verified: " + FileName() + "\n", 0), 0u) << run.out;
        EXPECT_TRUE(Has(run.out, "  signed by a key that is not trusted: " + forgerFingerprint + "\n")) << run.out;
        EXPECT_FALSE(Has(run.out, "verified,")) << run.out;
        // The trusted key's fingerprint must not appear, or a reader could take the file for one
        // signed by the station.
        EXPECT_FALSE(Has(run.out, StationFingerprint())) << run.out;
    }

    // Trusting the other key is the reader's choice, and then it says whose.
    run = Probe({"--verify", m_file, "--key", forgerKey});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // --key gives no name, so "post 1" comes from the manifest; the fingerprint beside it shows
    // which key really signed.
    EXPECT_EQ(run.out.rfind("verified, signed by post 1 (" + forgerFingerprint + ")", 0), 0u) << run.out;
}

TEST_F(ProbeVerify, KeysThatAreNotKeysAreAWrongCommandLine)
{
    const QString malformed = m_folder.File("malformed-keys.txt");
    ASSERT_TRUE(WriteFile(malformed, StationKey().toStdString() + " post 1\n\n" + "not-a-key post 2\n"));
    struct Case
    {
        QStringList arguments;
        std::string says;
    };
    // Lengths 63 and 65 enclose the valid 64, and the "g" keeps the length but is no hex digit.
    // replace() edits the temporary string returned by StationKey(), not the signer's key.
    const Case cases[] = {
        {{"--verify", m_file, "--key", "xyz"}, "--key: a public key is 64 hex digits"},
        {{"--verify", m_file, "--key", StationKey().left(63)}, "--key: a public key is 64 hex digits"},
        {{"--verify", m_file, "--key", StationKey() + "0"}, "--key: a public key is 64 hex digits"},
        {{"--verify", m_file, "--key", StationKey().replace(10, 1, "g")}, "--key: a public key is 64 hex digits"},
        {{"--verify", m_file, "--keys", m_folder.File("missing.txt")},
         "--keys: the keys file " + m_folder.File("missing.txt").toStdString() + " cannot be read"},
        {{"--verify", m_file, "--keys", m_folder.Path()}, "cannot be read"},
        {{"--verify", m_file, "--keys", malformed},
         "--keys: the keys file " + malformed.toStdString() + ", line 3: a public key is 64 hex digits"},
        {{"--verify", m_file, "--key"}, "unknown option '--key', or its value is missing"},
        {{"--verify", m_file, "--key", StationKey(), "127.0.0.1"}, "--verify checks a file and takes no server"},
        {{"127.0.0.1", "--key", StationKey()}, "--key and --keys go with --verify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const ProbeRun run = Probe(c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_TRUE(Has(run.err, c.says)) << run.err;
        EXPECT_TRUE(Has(run.err, "--help")) << run.err;
        // Nothing on standard output: a refused command line must not leave anything that reads
        // like a result.
        EXPECT_EQ(run.out, "");
    }
}
