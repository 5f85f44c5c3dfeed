// The keys a manifest's signer is checked against: their fingerprints, keys
// given one by one and keys files, good and malformed.

#include "evidence/TrustedKeys.h"
#include "evidence/KeyFingerprint.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace evidence;
using test_support::TempFolder;
using test_support::WriteFile;

namespace {

// The key of RFC 8032's first Ed25519 test vector.
const QString kRfcKey = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const QString kZeroKey = QString(64, QChar('0'));
// Well-formed but not added to any list below, so a lookup of it must find nothing.
const QString kOtherKey = QString(64, QChar('b'));

} // namespace

TEST(KeyFingerprint, IsTheStartOfTheKeysSha256Grouped)
{
    // SHA-256 of the key's 32 bytes: for 32 zero bytes 66687aadf862bd77
    // 6c8fc18b8e9f8e20 08971485..., for the RFC key 21fe31dfa154a261
    // 626bf854046fd227 1b7bed4b....
    EXPECT_EQ(KeyFingerprint(kZeroKey), "6668:7aad:f862:bd77:6c8f:c18b:8e9f:8e20");
    // The fingerprint is the first 16 bytes of the digest: 32 hex digits in eight groups of four.
    // The hash is taken over the decoded bytes and not the text, which is why capitals make no
    // difference below.
    EXPECT_EQ(KeyFingerprint(kRfcKey), "21fe:31df:a154:a261:626b:f854:046f:d227");
    // Typed in capitals, the same key.
    EXPECT_EQ(KeyFingerprint(kRfcKey.toUpper()), KeyFingerprint(kRfcKey));
    // Empty, one digit short, one too many, a letter outside hex and a space inside: all give an
    // empty fingerprint instead of one made from part of the text.
    for (const QString& notAKey : {QString(), kRfcKey.left(63), kRfcKey + "0", QString(kRfcKey).replace(5, 1, "g"),
                                   QString(kRfcKey).replace(5, 1, " ")})
        EXPECT_EQ(KeyFingerprint(notAKey), QString()) << notAKey.toStdString();
}

TEST(TrustedKeys, FindsOnlyTheKeysGiven)
{
    TrustedKeys keys;
    EXPECT_TRUE(keys.IsEmpty());
    QString problem;
    // Added in capitals and found in lower case: the list keeps the lower-case form, as the check
    // of publicKey shows.
    ASSERT_TRUE(keys.Add(kRfcKey.toUpper(), QString(), &problem)) << problem.toStdString();
    EXPECT_FALSE(keys.IsEmpty());
    const TrustedKey* found = keys.Find(kRfcKey);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->publicKey, kRfcKey);
    EXPECT_EQ(found->station, QString());
    EXPECT_EQ(keys.Find(kOtherKey), nullptr);
    // A lookup needs the whole key; the first 62 digits of a listed one do not match.
    EXPECT_EQ(keys.Find(kRfcKey.left(62)), nullptr);

    // A name given later for the same key is kept; another name is refused.
    ASSERT_TRUE(keys.Add(kRfcKey, "Пост 1", &problem));
    EXPECT_EQ(keys.Find(kRfcKey)->station, "Пост 1");
    // Adding the key again without a name succeeds and does not erase the name it has.
    ASSERT_TRUE(keys.Add(kRfcKey, QString(), &problem));
    EXPECT_EQ(keys.Find(kRfcKey)->station, "Пост 1");
    EXPECT_FALSE(keys.Add(kRfcKey, "Пост 2", &problem));
    EXPECT_NE(problem.indexOf("two stations"), -1) << problem.toStdString();

    for (const QString& notAKey : {QString(), kRfcKey.left(63), QString(kRfcKey).replace(0, 1, "x")}) {
        // Cleared so that a message left from the previous round cannot satisfy the check.
        problem.clear();
        EXPECT_FALSE(keys.Add(notAKey, QString(), &problem));
        EXPECT_NE(problem.indexOf("64 hex digits"), -1) << problem.toStdString();
    }
}

TEST(TrustedKeys, ReadsAKeysFileAndRefusesAMalformedOne)
{
    struct Case
    {
        const char* name;
        std::string content;
        bool read;
        const char* says; // in the problem, when not read
    };
    const std::string rfc = kRfcKey.toStdString();
    const std::string zero = kZeroKey.toStdString();
    const Case cases[] = {
        {"keys with and without names, comments, blank lines, CRLF",
         "# stations of the site\r\n\r\n" + rfc + "  Пост 1  \r\n  " + zero + "\n", true, ""},
        {"a name after a tab", rfc + "\tПост 1\n", true, ""},
        {"a byte-order mark first", "\xef\xbb\xbf" + rfc + " Пост 1\n", true, ""},
        {"empty", "", true, ""},
        {"a short key", rfc.substr(1) + " Пост 1\n", false, "line 1: a public key is 64 hex digits"},
        {"not hex on the third line", rfc + " Пост 1\n\nkey-of-post-2 Пост 2\n", false, "line 3:"},
        {"a key too long", rfc + "0\n", false, "line 1:"},
        {"one key for two stations", rfc + " Пост 1\n" + rfc + " Пост 2\n", false, "line 2: the key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString path = folder.File("trusted-keys.txt");
        ASSERT_TRUE(WriteFile(path, c.content));
        // A fresh list for each case, so that a key from an earlier file cannot cause a conflict
        // of names.
        TrustedKeys keys;
        QString problem;
        EXPECT_EQ(keys.AddFile(path, &problem), c.read) << problem.toStdString();
        if (!c.read) {
            // The problem must give both the file's path and the line or reason.
            EXPECT_NE(problem.indexOf(path), -1) << problem.toStdString();
            EXPECT_NE(problem.indexOf(c.says), -1) << problem.toStdString();
        }
    }

    TempFolder folder;
    const QString path = folder.File("trusted-keys.txt");
    // The first case is read again outside the loop to look at the entries themselves: one name
    // with its spaces trimmed, and one key without a name.
    ASSERT_TRUE(WriteFile(path, cases[0].content));
    TrustedKeys keys;
    QString problem;
    ASSERT_TRUE(keys.AddFile(path, &problem));
    ASSERT_NE(keys.Find(kRfcKey), nullptr);
    EXPECT_EQ(keys.Find(kRfcKey)->station, "Пост 1");
    ASSERT_NE(keys.Find(kZeroKey), nullptr);
    EXPECT_EQ(keys.Find(kZeroKey)->station, QString());
    EXPECT_EQ(keys.Find(kOtherKey), nullptr);
}

TEST(TrustedKeys, SaysWhenAKeysFileCannotBeRead)
{
    TempFolder folder;
    const QString pipe = folder.File("pipe");
    // Opening a pipe for reading normally blocks until something opens it for writing, and nothing
    // here does. If AddFile opened it that way, the test would hang instead of failing.
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = folder.File("large.txt");
    // One byte over the limit. The content is a single comment line, so only the size can be the
    // reason for refusing it.
    ASSERT_TRUE(WriteFile(large, std::string(kMaxKeysFileBytes + 1, '#')));
    ASSERT_TRUE(QDir().mkdir(folder.File("folder")));
    for (const QString& path : {folder.File("missing.txt"), folder.File("folder"), pipe, large}) {
        SCOPED_TRACE(path.toStdString());
        TrustedKeys keys;
        QString problem;
        EXPECT_FALSE(keys.AddFile(path, &problem));
        EXPECT_NE(problem.indexOf("the keys file " + path), -1) << problem.toStdString();
        // A failed read leaves the list empty.
        EXPECT_TRUE(keys.IsEmpty());
    }
}
