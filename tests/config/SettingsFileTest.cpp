#include "ConfigTestSupport.h"

#include "config/GeneralSettings.h"
#include "config/SettingsManager.h"
#include "platform/DataProtection.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

ServerRecord Server(const std::string& address, const std::string& password, int port, int traffic)
{
    ServerRecord s;
    s.Address = address;
    s.Username = password;
    s.Port = port;
    s.Traffic = traffic;
    return s;
}

GeneralSettings EveryFieldSet()
{
    GeneralSettings s;
    s.Done = 1;
    s.Show = 0;
    s.Type = 2;
    s.Width = 640;
    s.Height = 480;
    s.EnableArchiveControls = 0;
    s.RemoveOnMapChange = 1;
    s.LoadLatestMap = 0;
    s.Servers = {Server("10.0.0.5", "pa55word", 5002, 1000), Server("server-b", "", 6000, -1)};
    s.CameraWindowSettings = {{3, 10, 20, 400, 300, 1, 0, 1}, {17, -5, 7, 800, 600, 3, 1, 0}};
    s.Name = "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd 1"; // "План 1" in the locale's bytes
    s.WindowsOnScreen = {{3, Server("10.0.0.5", "pa55word", 5002, 1000)}, {9, Server("host9", "\xd0\xbf", 5001, 7)}};
    return s;
}

void ExpectSameServer(const ServerRecord& a, const ServerRecord& b)
{
    EXPECT_EQ(a.Address, b.Address);
    EXPECT_EQ(a.Username, b.Username);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.Traffic, b.Traffic);
}

void ExpectSame(const GeneralSettings& a, const GeneralSettings& b)
{
    EXPECT_EQ(a.Done, b.Done);
    EXPECT_EQ(a.Show, b.Show);
    EXPECT_EQ(a.Type, b.Type);
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    EXPECT_EQ(a.EnableArchiveControls, b.EnableArchiveControls);
    EXPECT_EQ(a.RemoveOnMapChange, b.RemoveOnMapChange);
    EXPECT_EQ(a.LoadLatestMap, b.LoadLatestMap);
    EXPECT_EQ(a.Name, b.Name);
    ASSERT_EQ(a.Servers.size(), b.Servers.size());
    for (std::size_t i = 0; i < a.Servers.size(); ++i)
        ExpectSameServer(a.Servers[i], b.Servers[i]);
    ASSERT_EQ(a.WindowsOnScreen.size(), b.WindowsOnScreen.size());
    for (std::size_t i = 0; i < a.WindowsOnScreen.size(); ++i) {
        EXPECT_EQ(a.WindowsOnScreen[i].Camera, b.WindowsOnScreen[i].Camera);
        ExpectSameServer(a.WindowsOnScreen[i].Server, b.WindowsOnScreen[i].Server);
    }
    ASSERT_EQ(a.CameraWindowSettings.size(), b.CameraWindowSettings.size());
    for (std::size_t i = 0; i < a.CameraWindowSettings.size(); ++i) {
        const CameraWindowSettings& x = a.CameraWindowSettings[i];
        const CameraWindowSettings& y = b.CameraWindowSettings[i];
        EXPECT_EQ(std::vector<int>({x.Camera, x.X, x.Y, x.Width, x.Height, x.Rotate, x.MirrorH, x.MirrorV}),
                  std::vector<int>({y.Camera, y.X, y.Y, y.Width, y.Height, y.Rotate, y.MirrorH, y.MirrorV}));
    }
}

} // namespace

TEST(SettingsFile, EveryFieldRoundTrips)
{
    TestDir dir;
    const GeneralSettings written = EveryFieldSet();
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), written));
    GeneralSettings read;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), read));
    ExpectSame(read, written);
}

TEST(SettingsFile, PasswordsAreStoredProtected)
{
    TestDir dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), EveryFieldSet()));
    const std::string file = ReadAll(dir.File("settings.xml"));
    EXPECT_EQ(file.find("pa55word"), std::string::npos);
    EXPECT_NE(file.find(std::string("Username=\"") + platform::DataProtection::kProtectedPrefix), std::string::npos);
    // An empty password stays empty.
    EXPECT_NE(file.find("Username=\"\""), std::string::npos);
}

TEST(SettingsFile, LayoutMatchesTheFileFormat)
{
    TestDir dir;
    GeneralSettings s = EveryFieldSet();
    // Clear passwords so that the written bytes are fixed.
    for (ServerRecord& server : s.Servers)
        server.Username.clear();
    for (WindowOnScreen& w : s.WindowsOnScreen)
        w.Server.Username.clear();
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), s));
    EXPECT_EQ(ReadAll(dir.File("settings.xml")), ReadAll(ConfigData("settings-every-field.xml")));
}

TEST(SettingsFile, EmptyLatestMapNameWritesNeitherNameNorWindows)
{
    TestDir dir;
    GeneralSettings s = EveryFieldSet();
    s.Name.clear();
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), s));
    const std::string file = ReadAll(dir.File("settings.xml"));
    EXPECT_NE(file.find("<LatestMap LoadLatestMap=\"0\" />"), std::string::npos) << file;
    EXPECT_EQ(file.find("WindowsOnScreen"), std::string::npos);
}

TEST(SettingsFile, FileWithoutCommonStillGivesItsLists)
{
    GeneralSettings s;
    ASSERT_TRUE(SettingsManager::ReadSettings(ConfigData("settings-without-common.xml"), s));
    // Everything but the two lists keeps its default.
    GeneralSettings expected;
    expected.Servers = s.Servers;
    expected.CameraWindowSettings = s.CameraWindowSettings;
    ExpectSame(s, expected);
    ASSERT_EQ(s.Servers.size(), 2u);
    EXPECT_EQ(s.Servers[0].Address, "10.1.1.1");
    EXPECT_EQ(s.Servers[0].Username, "clear-password");
    // Missing Port and Traffic take their defaults.
    EXPECT_EQ(s.Servers[1].Address, "cam-server");
    EXPECT_EQ(s.Servers[1].Port, 5001);
    EXPECT_EQ(s.Servers[1].Traffic, 500000);
    ASSERT_EQ(s.CameraWindowSettings.size(), 2u);
    EXPECT_EQ(s.CameraWindowSettings[0].Camera, 4);
    EXPECT_EQ(s.CameraWindowSettings[0].MirrorV, 1);
    // An entry without attributes has every field 0.
    EXPECT_EQ(s.CameraWindowSettings[1].Camera, 0);
    EXPECT_EQ(s.CameraWindowSettings[1].Width, 0);
}

TEST(SettingsFile, OddValuesAndListsAsTheyAreFound)
{
    GeneralSettings s;
    s.Servers = {ServerRecord()};
    ASSERT_TRUE(SettingsManager::ReadSettings(ConfigData("settings-odd-values.xml"), s));
    EXPECT_EQ(s.Width, 400);  // "wide" does not convert
    EXPECT_EQ(s.Height, 250); // " 250px" converts as %d does
    EXPECT_EQ(s.Type, 1);
    EXPECT_EQ(s.LoadLatestMap, 1);
    // A list whose first node is a comment reads as empty.
    EXPECT_TRUE(s.Servers.empty());
    // Window elements are read whatever their name; Port and Traffic default.
    ASSERT_EQ(s.WindowsOnScreen.size(), 2u);
    EXPECT_EQ(s.WindowsOnScreen[0].Camera, 12);
    EXPECT_EQ(s.WindowsOnScreen[1].Camera, 5);
    EXPECT_EQ(s.WindowsOnScreen[1].Server.Address, "other");
    EXPECT_EQ(s.WindowsOnScreen[1].Server.Port, 5001);
    EXPECT_EQ(s.WindowsOnScreen[1].Server.Traffic, 500000);
}

TEST(SettingsFile, ReadingTwiceDoesNotDoubleTheLists)
{
    TestDir dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), EveryFieldSet()));
    GeneralSettings s;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), s));
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), s));
    ExpectSame(s, EveryFieldSet());
}

TEST(SettingsFile, BadFilesLeaveTheRecordUntouched)
{
    TestDir dir;
    WriteAll(dir.File("empty.xml"), "");
    WriteAll(dir.File("no-root.xml"), "<?xml version=\"1.0\" ?>\n<!-- nothing -->\n");
    const QString paths[] = {ConfigData("settings-malformed.xml"), dir.File("empty.xml"), dir.File("no-root.xml"),
                             dir.File("missing.xml"), QString()};
    for (const QString& path : paths) {
        GeneralSettings s = EveryFieldSet();
        MessageCapture capture;
        EXPECT_FALSE(SettingsManager::ReadSettings(path, s)) << qPrintable(path);
        ExpectSame(s, EveryFieldSet());
        if (!path.isEmpty() && !path.endsWith("no-root.xml")) {
            EXPECT_EQ(capture.Lines(), QStringList{"SettingsManager::ReadSettings load result false"});
        }
    }
}

TEST(SettingsFile, LoadTraceLine)
{
    TestDir dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), GeneralSettings()));
    GeneralSettings s;
    MessageCapture capture;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), s));
    EXPECT_EQ(capture.Lines(), QStringList{"SettingsManager::ReadSettings load result true"});
}

TEST(SettingsFile, FailedSaveReportsFalseAndKeepsTheOldFile)
{
    TestDir dir;
    const QString path = dir.File("settings.xml");
    ASSERT_TRUE(SettingsManager::WriteSettings(path, GeneralSettings()));
    const std::string before = ReadAll(path);

    EXPECT_FALSE(SettingsManager::WriteSettings(QString(), GeneralSettings()));
    EXPECT_FALSE(SettingsManager::WriteSettings(dir.File("no-such-folder/settings.xml"), GeneralSettings()));

    // A file-size limit makes the write fail part way (like a full disk).
    GeneralSettings big = EveryFieldSet();
    big.CameraWindowSettings.resize(500);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    limited.rlim_cur = 4096;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    MessageCapture capture;
    const bool saved = SettingsManager::WriteSettings(path, big);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadAll(path), before);
    ASSERT_FALSE(capture.Lines().isEmpty());
    EXPECT_TRUE(capture.Lines().last().startsWith("SettingsManager::WriteSettings cannot save"));
}
