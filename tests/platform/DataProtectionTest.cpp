/*
 * Checks how strings are sealed with a key kept in a directory of its own, opened again, and
 * refused when the key or the sealed text is unusable. Every test works in temporary directories,
 * so keys never mix between tests. Protect and Unprotect return optionals: a refusal is an empty
 * optional, while clear, empty or already sealed input comes back as a value. Several tests depend
 * on when the key is first needed, because an object creates its key or reads an existing one.
 */
#include "platform/DataProtection.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sys/stat.h>

using platform::DataProtection;
using test_support::MessageCapture;

namespace {

mode_t ModeOf(const std::string& path)
{
    // The mask drops the file type bits and keeps the permissions. A path that cannot be read
    // gives 0, which matches neither 0700 nor 0600, so a missing key file fails the comparison.
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(DataProtection, ProtectedFormRoundTripsAndHidesTheText)
{
    QTemporaryDir home;
    const std::string dir = home.path().toStdString() + "/cfg/loktara";
    DataProtection protection(dir);

    // The third text needs its explicit length of 3, since a plain C string would end at the
    // leading zero byte.
    for (const std::string& clear :
         {std::string("secret"), std::string("пароль"), std::string("\0\x01\xff", 3), std::string(500, 'x')}) {
        // A refusal becomes an empty string here, and the round trip below then fails because
        // Unprotect gives back an empty string for it.
        const std::string sealed = protection.Protect(clear).value_or("");
        EXPECT_TRUE(DataProtection::IsProtected(sealed));
        EXPECT_EQ(sealed.find(clear), std::string::npos);
        EXPECT_EQ(protection.Unprotect(sealed), clear);
        // A protected value is never sealed twice.
        EXPECT_EQ(protection.Protect(sealed), sealed);
    }
    // Every protection of one text differs (random nonce).
    EXPECT_NE(protection.Protect("secret"), protection.Protect("secret"));

    // Neither cfg nor loktara existed under the temporary directory, so these modes are the ones
    // set while the key was being stored.
    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_EQ(ModeOf(protection.KeyFilePath()), 0600u);

    // A second object on the same directory (the next run) reads the same key.
    DataProtection nextRun(dir);
    EXPECT_EQ(nextRun.Unprotect(protection.Protect("again").value_or("")), "again");
}

TEST(DataProtection, ClearAndEmptyValuesStandAsTheyAre)
{
    QTemporaryDir home;
    DataProtection protection(home.path().toStdString());
    EXPECT_EQ(protection.Unprotect("plain password"), "plain password");
    EXPECT_EQ(protection.Unprotect(""), "");
    EXPECT_EQ(protection.Protect(""), "");
}

TEST(DataProtection, ValueThatCannotBeOpenedGivesNothingWithoutLeakingIt)
{
    QTemporaryDir a;
    QTemporaryDir b;
    DataProtection mine(a.path().toStdString());
    DataProtection other(b.path().toStdString());
    const std::string sealed = other.Protect("top-secret-value").value_or("");
    // Gives this object a key of its own first, so that opening the foreign value fails on a
    // different key and not on an absent one.
    ASSERT_TRUE(mine.Protect("make my key").has_value());

    // Held in an optional so that the capture can be ended by hand before the checks run; its
    // lines must be copied out before the reset.
    std::optional<MessageCapture> capture(std::in_place);
    const std::string tampered = sealed.substr(0, sealed.size() - 4) + "AAA=";
    // Five attempts that must all fail, each expected to log exactly one message, hence the count
    // of 5 below.
    const std::optional<std::string> results[] = {
        mine.Unprotect(sealed), mine.Unprotect(tampered),
        mine.Unprotect(std::string(DataProtection::kProtectedPrefix) + "!!notbase64"),
        mine.Unprotect(DataProtection::kProtectedPrefix), // the prefix and nothing after it
        DataProtection(b.path().toStdString() + "/none").Unprotect(sealed)};
    const QStringList messages = capture->Lines();
    capture.reset();

    for (const std::optional<std::string>& r : results)
        EXPECT_FALSE(r.has_value());
    ASSERT_EQ(messages.size(), 5);
    for (const QString& m : messages) {
        EXPECT_FALSE(m.contains("top-secret-value"));
        // Looks for twenty characters from the middle of the sealed text, so a message quoting
        // just a part of it is caught too.
        EXPECT_FALSE(m.contains(QString::fromStdString(sealed.substr(10, 20))));
    }
}

TEST(DataProtection, DamagedKeyFileIsNotReplaced)
{
    QTemporaryDir home;
    DataProtection protection(home.path().toStdString());
    // The temporary stream is closed at the end of this statement, so the five bytes are on disk
    // before Protect looks for a key.
    std::ofstream(protection.KeyFilePath()) << "short";
    EXPECT_FALSE(protection.Protect("secret").has_value());
    std::ifstream in(protection.KeyFilePath());
    std::string content;
    in >> content;
    EXPECT_EQ(content, "short");
}

// Ways a key becomes unusable even for root, who may read any file.
TEST(DataProtection, UnusableKeyProtectsNothingAndOpensNothing)
{
    QTemporaryDir home;
    const std::string root = home.path().toStdString();
    std::ofstream(root + "/plain-file") << "x";
    ASSERT_EQ(mkdir((root + "/key-is-folder").c_str(), 0700), 0);
    // A directory stands where the key file belongs, which no user can read as a file.
    ASSERT_EQ(mkdir((root + "/key-is-folder/secret.key").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((root + "/wrong-length").c_str(), 0700), 0);
    std::ofstream(root + "/wrong-length/secret.key") << std::string(33, 'k');

    DataProtection protection(root + "/good");
    const std::string sealed = protection.Protect("secret").value_or("");
    ASSERT_TRUE(DataProtection::IsProtected(sealed));

    for (const char* folder : {"/plain-file/loktara", "/key-is-folder", "/wrong-length"}) {
        SCOPED_TRACE(folder);
        // The object still holds the good key at the first switch, so the refusals below also
        // prove that changing the directory drops it.
        protection.SetKeyDirectory(root + folder);
        EXPECT_FALSE(protection.Protect("new secret").has_value());
        EXPECT_FALSE(protection.Unprotect(sealed).has_value());
        // What is already protected or clear still passes through unchanged.
        EXPECT_EQ(protection.Protect(sealed), sealed);
        EXPECT_EQ(protection.Protect(""), "");
        EXPECT_EQ(protection.Unprotect("clear"), "clear");
    }
    // The key held before the switch was forgotten; going back reads it again.
    protection.SetKeyDirectory(root + "/good");
    EXPECT_EQ(protection.Unprotect(sealed), "secret");
}
