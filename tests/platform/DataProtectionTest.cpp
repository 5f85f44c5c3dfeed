#include "platform/DataProtection.h"

#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

using platform::DataProtection;

namespace {

QStringList g_messages;

void Capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_messages << message;
}

mode_t ModeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

} // namespace

TEST(DataProtection, ProtectedFormRoundTripsAndHidesTheText)
{
    QTemporaryDir home;
    const std::string dir = home.path().toStdString() + "/cfg/loktara";
    DataProtection protection(dir);

    for (const std::string& clear :
         {std::string("secret"), std::string("пароль"), std::string("\0\x01\xff", 3), std::string(500, 'x')}) {
        const std::string sealed = protection.Protect(clear);
        EXPECT_TRUE(DataProtection::IsProtected(sealed));
        EXPECT_EQ(sealed.find(clear), std::string::npos);
        EXPECT_EQ(protection.Unprotect(sealed), clear);
    }
    // Every protection of one text differs (random nonce).
    EXPECT_NE(protection.Protect("secret"), protection.Protect("secret"));

    EXPECT_EQ(ModeOf(dir), 0700u);
    EXPECT_EQ(ModeOf(protection.KeyFilePath()), 0600u);

    // A second object on the same directory (the next run) reads the same key.
    DataProtection nextRun(dir);
    EXPECT_EQ(nextRun.Unprotect(protection.Protect("again")), "again");
}

TEST(DataProtection, ClearAndEmptyValuesStandAsTheyAre)
{
    QTemporaryDir home;
    DataProtection protection(home.path().toStdString());
    EXPECT_EQ(protection.Unprotect("plain password"), "plain password");
    EXPECT_EQ(protection.Unprotect(""), "");
    EXPECT_EQ(protection.Protect(""), "");
}

TEST(DataProtection, ValueThatCannotBeOpenedReadsEmptyWithoutLeakingIt)
{
    QTemporaryDir a;
    QTemporaryDir b;
    DataProtection mine(a.path().toStdString());
    DataProtection other(b.path().toStdString());
    const std::string sealed = other.Protect("top-secret-value");
    mine.Protect("make my key");

    g_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(Capture);
    const std::string tampered = sealed.substr(0, sealed.size() - 4) + "AAA=";
    const std::string results[] = {mine.Unprotect(sealed), mine.Unprotect(tampered),
                                   mine.Unprotect(std::string(DataProtection::kProtectedPrefix) + "!!notbase64"),
                                   DataProtection(b.path().toStdString() + "/none").Unprotect(sealed)};
    qInstallMessageHandler(previous);

    for (const std::string& r : results)
        EXPECT_EQ(r, "");
    ASSERT_EQ(g_messages.size(), 4);
    for (const QString& m : g_messages) {
        EXPECT_FALSE(m.contains("top-secret-value"));
        EXPECT_FALSE(m.contains(QString::fromStdString(sealed.substr(10, 20))));
    }
}

TEST(DataProtection, DamagedKeyFileIsNotReplaced)
{
    QTemporaryDir home;
    DataProtection protection(home.path().toStdString());
    std::ofstream(protection.KeyFilePath()) << "short";
    EXPECT_EQ(protection.Protect("secret"), "");
    std::ifstream in(protection.KeyFilePath());
    std::string content;
    in >> content;
    EXPECT_EQ(content, "short");
}
