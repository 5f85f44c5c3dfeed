/*
 * Checks that the general settings survive the trip through their XML file, and that a failed read
 * or save leaves the existing data alone. The round-trip tests write EveryFieldSet to a temporary
 * folder, read it back and compare with ExpectSame, while others read prepared fixtures with odd
 * or missing values. Passwords get tests of their own, with the protection key available and with
 * it taken away by UnavailableKey. The tests near the end cover the limit on element nesting,
 * which is checked before the parser runs, and reading from bytes instead of a file.
 */
#include "ConfigTestSupport.h"

#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "config/XmlDepth.h"
#include "platform/DataProtection.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

// The password goes into Username, the member that is stored protected in the Username attribute.
ServerRecord Server(const std::string& address, const std::string& password, int port, int traffic)
{
    ServerRecord s;
    s.Address = address;
    s.Username = password;
    s.Port = port;
    s.Traffic = traffic;
    return s;
}

// Fills every part of the settings, including both kinds of server list, so that a field forgotten
// by the writer or the reader shows up in ExpectSame. Extend it together with ExpectSame when a
// field is added; a field that only one of them knows is not tested.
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
    s.CameraListShown = 0;
    // The second server covers an empty password, which is stored empty and not protected, and a
    // negative traffic value.
    s.Servers = {Server("10.0.0.5", "pa55word", 5002, 1000), Server("server-b", "", 6000, -1)};
    // The numbers fill the members in the order of their declaration, so reordering the struct
    // would shift them without an error from the compiler.
    s.CameraWindowSettings = {{3, 10, 20, 400, 300, 1, 0, 1}, {17, -5, 7, 800, 600, 3, 1, 0}};
    // This must not be empty: the open windows are written only with a latest map name, and
    // without one WindowsOnScreen would come back empty.
    s.Name = "\xd0\x9f\xd0\xbb\xd0\xb0\xd0\xbd 1"; // "План 1" in the locale's bytes
    s.WindowsOnScreen = {{3, Server("10.0.0.5", "pa55word", 5002, 1000)}, {9, Server("host9", "\xd0\xbf", 5001, 7)}};
    s.Journal.Store = "postgresql";
    s.Journal.Host = "db.site";
    s.Journal.Port = 5433;
    s.Journal.Database = "journal";
    s.Journal.User = "loktara";
    s.Journal.Password = "j0urnal-pw";
    s.Journal.Station = "Post 2";
    s.Journal.RetentionDays = 30;
    s.Journal.WatchSound = 0;
    // "А123ВС77" - "угнан" in the locale's bytes, and a plate without a note
    s.Journal.WatchList = {{"\xd0\x90"
                            "123"
                            "\xd0\x92\xd0\xa1"
                            "77",
                            "\xd1\x83\xd0\xb3\xd0\xbd\xd0\xb0\xd0\xbd"},
                           {"X001XX", ""}};
    s.Evidence.Folder = "/srv/evidence/\xd0\x9f\xd0\xbe\xd1\x81\xd1\x82 2"; // ".../Пост 2"
    return s;
}

// Compares the members one by one because operator== on ServerRecord looks only at address and
// port, and would miss a lost password or traffic value.
void ExpectSameServer(const ServerRecord& a, const ServerRecord& b)
{
    EXPECT_EQ(a.Address, b.Address);
    EXPECT_EQ(a.Username, b.Username);
    EXPECT_EQ(a.Port, b.Port);
    EXPECT_EQ(a.Traffic, b.Traffic);
}

// The size checks stop this function before b is indexed past its end, but the calling test runs
// on after them.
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
    EXPECT_EQ(a.CameraListShown, b.CameraListShown);
    EXPECT_EQ(a.Name, b.Name);
    ASSERT_EQ(a.Servers.size(), b.Servers.size());
    for (std::size_t i = 0; i < a.Servers.size(); ++i)
        ExpectSameServer(a.Servers[i], b.Servers[i]);
    ASSERT_EQ(a.WindowsOnScreen.size(), b.WindowsOnScreen.size());
    for (std::size_t i = 0; i < a.WindowsOnScreen.size(); ++i) {
        EXPECT_EQ(a.WindowsOnScreen[i].Camera, b.WindowsOnScreen[i].Camera);
        ExpectSameServer(a.WindowsOnScreen[i].Server, b.WindowsOnScreen[i].Server);
    }
    const JournalSettings &ja = a.Journal, &jb = b.Journal;
    // Gathering fields of one type into a vector checks them with a single EXPECT. Both sides must
    // list the fields in the same order, or the comparison mixes them up.
    EXPECT_EQ(std::vector<std::string>({ja.Store, ja.Host, ja.Database, ja.User, ja.Password, ja.Station}),
              std::vector<std::string>({jb.Store, jb.Host, jb.Database, jb.User, jb.Password, jb.Station}));
    EXPECT_EQ(std::vector<int>({ja.Port, ja.RetentionDays, ja.WatchSound}),
              std::vector<int>({jb.Port, jb.RetentionDays, jb.WatchSound}));
    ASSERT_EQ(ja.WatchList.size(), jb.WatchList.size());
    for (std::size_t i = 0; i < ja.WatchList.size(); ++i) {
        EXPECT_EQ(ja.WatchList[i].Plate, jb.WatchList[i].Plate);
        EXPECT_EQ(ja.WatchList[i].Note, jb.WatchList[i].Note);
    }
    EXPECT_EQ(a.Evidence.Folder, b.Evidence.Folder);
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
    TempFolder dir;
    const GeneralSettings written = EveryFieldSet();
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), written));
    GeneralSettings read;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), read));
    ExpectSame(read, written);
}

TEST(SettingsFile, PasswordsAreStoredProtected)
{
    TempFolder dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), EveryFieldSet()));
    const std::string file = ReadFile(dir.File("settings.xml"));
    // This password is used by a server in the list and by an open window, so one search covers
    // both places.
    EXPECT_EQ(file.find("pa55word"), std::string::npos);
    EXPECT_EQ(file.find("j0urnal-pw"), std::string::npos);
    EXPECT_NE(file.find(std::string("Password=\"") + platform::DataProtection::kProtectedPrefix), std::string::npos);
    EXPECT_NE(file.find(std::string("Username=\"") + platform::DataProtection::kProtectedPrefix), std::string::npos);
    // An empty password stays empty.
    EXPECT_NE(file.find("Username=\"\""), std::string::npos);
}

TEST(SettingsFile, LayoutMatchesTheFileFormat)
{
    TempFolder dir;
    GeneralSettings s = EveryFieldSet();
    // Clear passwords so that the written bytes are fixed.
    for (ServerRecord& server : s.Servers)
        server.Username.clear();
    for (WindowOnScreen& w : s.WindowsOnScreen)
        w.Server.Username.clear();
    s.Journal.Password.clear();
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), s));
    // A comparison byte for byte: a change in attribute order, indentation or line ends fails here
    // even if the file still reads back the same.
    EXPECT_EQ(ReadFile(dir.File("settings.xml")), ReadFile(ConfigData("settings-every-field.xml")));
}

TEST(SettingsFile, EmptyLatestMapNameWritesNeitherNameNorWindows)
{
    TempFolder dir;
    GeneralSettings s = EveryFieldSet();
    // The record still holds its two open windows, so their absence from the file comes from the
    // empty name alone.
    s.Name.clear();
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), s));
    const std::string file = ReadFile(dir.File("settings.xml"));
    EXPECT_NE(file.find("<LatestMap LoadLatestMap=\"0\" />"), std::string::npos) << file;
    EXPECT_EQ(file.find("WindowsOnScreen"), std::string::npos);
}

TEST(SettingsFile, FileWithoutCommonStillGivesItsLists)
{
    GeneralSettings s;
    ASSERT_TRUE(SettingsManager::ReadSettings(ConfigData("settings-without-common.xml"), s));
    // Everything but the two lists keeps its default.
    GeneralSettings expected;
    // Copying the two lists into a default record lets ExpectSame check all the other fields
    // against their defaults at once.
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
    // One server is put in beforehand, so finding the list empty after the read proves that the
    // reader clears it, not merely that it added nothing.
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
    // An unknown journal store keeps the file; numbers are held to what
    // the settings dialog offers; a watched plate needs a number.
    EXPECT_EQ(s.Journal.Store, "sqlite");
    EXPECT_EQ(s.Journal.Port, 65535);
    EXPECT_EQ(s.Journal.RetentionDays, 1);
    EXPECT_EQ(s.Journal.WatchSound, 1);
    ASSERT_EQ(s.Journal.WatchList.size(), 1u);
    // One entry remains although the fixture also tests a plate without a number, which is dropped
    // while reading.
    EXPECT_EQ(s.Journal.WatchList[0].Plate, "E777KX");
    EXPECT_EQ(s.Journal.WatchList[0].Note, "");
    // A file from before the evidence folder: the default one.
    EXPECT_EQ(s.Evidence.Folder, "");
}

TEST(SettingsFile, ReadingTwiceDoesNotDoubleTheLists)
{
    TempFolder dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), EveryFieldSet()));
    GeneralSettings s;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), s));
    // The same record is used again on purpose: reading has to replace the lists, since appending
    // would give four servers instead of two.
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), s));
    ExpectSame(s, EveryFieldSet());
}

TEST(SettingsFile, BadFilesLeaveTheRecordUntouched)
{
    TempFolder dir;
    ASSERT_TRUE(WriteFile(dir.File("empty.xml"), ""));
    ASSERT_TRUE(WriteFile(dir.File("no-root.xml"), "<?xml version=\"1.0\" ?>\n<!-- nothing -->\n"));
    // These cover malformed XML, a file with no content, one without a root element, a missing
    // file and an empty path.
    const QString paths[] = {ConfigData("settings-malformed.xml"), dir.File("empty.xml"), dir.File("no-root.xml"),
                             dir.File("missing.xml"), QString()};
    for (const QString& path : paths) {
        GeneralSettings s = EveryFieldSet();
        MessageCapture capture;
        EXPECT_FALSE(SettingsManager::ReadSettings(path, s)) << qPrintable(path);
        ExpectSame(s, EveryFieldSet());
        // For the empty path and the file without a root, only the false result and the unchanged
        // record are checked, not what is logged.
        if (!path.isEmpty() && !path.endsWith("no-root.xml")) {
            EXPECT_EQ(capture.Lines(), QStringList{"SettingsManager::ReadSettings load result false"});
        }
    }
}

TEST(SettingsFile, LoadTraceLine)
{
    TempFolder dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), GeneralSettings()));
    GeneralSettings s;
    MessageCapture capture;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), s));
    EXPECT_EQ(capture.Lines(), QStringList{"SettingsManager::ReadSettings load result true"});
}

TEST(SettingsFile, FailedSaveReportsFalseAndKeepsTheOldFile)
{
    TempFolder dir;
    const QString path = dir.File("settings.xml");
    ASSERT_TRUE(SettingsManager::WriteSettings(path, GeneralSettings()));
    // The old content is the reference for the failed saves below, none of which may alter it.
    const std::string before = ReadFile(path);

    EXPECT_FALSE(SettingsManager::WriteSettings(QString(), GeneralSettings()));
    EXPECT_FALSE(SettingsManager::WriteSettings(dir.File("no-such-folder/settings.xml"), GeneralSettings()));

    // A file-size limit makes the write fail part way (like a full disk).
    GeneralSettings big = EveryFieldSet();
    // Five hundred window entries make the file far larger than the 4096 bytes allowed below, so
    // the write has to fail after it has begun.
    big.CameraWindowSettings.resize(500);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit limited = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards without special rights.
    limited.rlim_cur = 4096;
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write return an error, which is the case to be tested.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    MessageCapture capture;
    // The result is kept and checked later: an ASSERT that failed before the limit is restored
    // would leave it in force for the tests that follow.
    const bool saved = SettingsManager::WriteSettings(path, big);
    // The limit and the signal handler apply to the whole process, so both are put back before
    // anything else is done.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(saved);
    // The old file is still whole, so a save cannot write over it directly; the new text may take
    // its place only once it is complete.
    EXPECT_EQ(ReadFile(path), before);
    ASSERT_FALSE(capture.Lines().isEmpty());
    EXPECT_TRUE(capture.Lines().last().startsWith("SettingsManager::WriteSettings cannot save"));
}

TEST(SettingsFile, PasswordsThatCannotBeOpenedAreKeptAsStored)
{
    TempFolder dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), EveryFieldSet()));
    const std::string stored = ReadFile(dir.File("settings.xml"));
    {
        // Lives only to the end of this block. The final read of the test needs the key again to
        // turn the stored texts back into clear passwords.
        UnavailableKey noKey;
        GeneralSettings s;
        // Reading succeeds without the key. Failing here would make all the other settings
        // unreachable because of one password.
        ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), s));
        // Each password reads as the protected text found in the file...
        for (const ServerRecord* server : {&s.Servers[0], &s.WindowsOnScreen[0].Server, &s.WindowsOnScreen[1].Server}) {
            // The field holds the protected form, not an empty text, so code that uses Username
            // must be ready to find such a value in it.
            EXPECT_TRUE(platform::DataProtection::IsProtected(server->Username));
            EXPECT_NE(stored.find("Username=\"" + server->Username + "\""), std::string::npos);
        }
        EXPECT_EQ(s.Servers[1].Username, "");
        // ... and is written back as it was found: the file does not change.
        ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("rewritten.xml"), s));
        EXPECT_EQ(ReadFile(dir.File("rewritten.xml")), stored);
    }
    // With the key back, nothing was lost.
    GeneralSettings s;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("rewritten.xml"), s));
    // The comparison with clear values shows that the rewritten file still holds the original
    // protected texts and not texts protected twice.
    ExpectSame(s, EveryFieldSet());
}

TEST(SettingsFile, ProtectedFormWithNothingAfterThePrefixIsKeptAsStored)
{
    GeneralSettings s;
    ASSERT_TRUE(SettingsManager::ReadSettings(ConfigData("settings-empty-protected-password.xml"), s));
    ASSERT_EQ(s.Servers.size(), 1u);
    // The bare prefix is neither opened nor turned into an empty password; the field keeps the
    // text from the file, so the next save can write it back.
    EXPECT_EQ(s.Servers[0].Username, "lksec1:");
}

TEST(SettingsFile, PasswordThatCannotBeProtectedFailsTheSave)
{
    TempFolder dir;
    const QString path = dir.File("settings.xml");
    // Written while the key is still available, to give the refused saves a file that they must
    // not touch.
    ASSERT_TRUE(SettingsManager::WriteSettings(path, GeneralSettings()));
    const std::string before = ReadFile(path);

    UnavailableKey noKey;
    // Settings without passwords need no key.
    EXPECT_TRUE(SettingsManager::WriteSettings(dir.File("no-passwords.xml"), GeneralSettings()));

    // Names the place of the password, so that a failure tells which of the two writing paths let
    // it through.
    struct Case
    {
        const char* what;
        GeneralSettings settings;
    };
    GeneralSettings inServerList;
    inServerList.Servers = {Server("10.0.0.5", "pa55word", 5002, 1000)};
    GeneralSettings inOpenWindow;
    // Without a map name the open windows would not be written, no password would need protecting,
    // and the save would succeed.
    inOpenWindow.Name = "Floor";
    inOpenWindow.WindowsOnScreen = {{3, Server("10.0.0.5", "pa55word", 5002, 1000)}};
    for (const Case& c : {Case{"server list", inServerList}, Case{"open window", inOpenWindow}}) {
        SCOPED_TRACE(c.what);
        MessageCapture capture;
        EXPECT_FALSE(SettingsManager::WriteSettings(path, c.settings));
        EXPECT_EQ(ReadFile(path), before);
        ASSERT_FALSE(capture.Lines().isEmpty());
        // Only the last line is compared; the loop below examines all captured lines, since the
        // clear password must not reach the log in any of them.
        EXPECT_TRUE(capture.Lines().last().startsWith("SettingsManager::WriteSettings: a password or key cannot be"));
        for (const QString& line : capture.Lines())
            EXPECT_FALSE(line.contains("pa55word")) << qPrintable(line);
    }
}

namespace {

// Builds a document whose deepest element lies at the given depth, counting the root as 1. That is
// why both loops start at 1: Nested(3) is GeneralSettings with one a element inside another. The
// innermost text goes inside the deepest element.
std::string Nested(int depth, const std::string& innermost = "")
{
    std::string text = "<?xml version=\"1.0\" ?>\n<GeneralSettings>";
    for (int i = 1; i < depth; ++i)
        text += "<a>";
    text += innermost;
    for (int i = 1; i < depth; ++i)
        text += "</a>";
    return text + "</GeneralSettings>\n";
}

} // namespace

TEST(SettingsFile, DeeplyNestedFilesAreRefusedBeforeParsing)
{
    TempFolder dir;
    ASSERT_TRUE(WriteFile(dir.File("deep.xml"), Nested(40000)));
    // These two files differ by a single level and pin the limit: kMaxElementDepth itself is
    // accepted, one more is refused.
    ASSERT_TRUE(WriteFile(dir.File("deepest-allowed.xml"), Nested(kMaxElementDepth)));
    ASSERT_TRUE(WriteFile(dir.File("one-too-deep.xml"), Nested(kMaxElementDepth + 1)));

    // Without the check the parser's recursion overflows the stack here.
    GeneralSettings s = EveryFieldSet();
    MapRecord m;
    // A mark that would be lost if a refused file still reset or filled the map record.
    m.Name = "kept";
    for (const char* file : {"deep.xml", "one-too-deep.xml"}) {
        SCOPED_TRACE(file);
        MessageCapture capture;
        EXPECT_FALSE(SettingsManager::ReadSettings(dir.File(file), s));
        EXPECT_FALSE(SettingsManager::ReadMapFile(dir.File(file), &m));
        // Each of the two reads logs two lines, the second being the load result. ReadMapFile
        // reports its result with the same text as ReadSettings, hence the equal lines at 1 and 3.
        ASSERT_EQ(capture.Lines().size(), 4);
        EXPECT_EQ(capture.Lines()[1], "SettingsManager::ReadSettings load result false");
        EXPECT_EQ(capture.Lines()[3], "SettingsManager::ReadSettings load result false");
    }
    ExpectSame(s, EveryFieldSet());
    EXPECT_EQ(m.Name, "kept");

    // Both readers accept this file although its elements mean nothing to them; only the depth
    // decides here.
    EXPECT_TRUE(SettingsManager::ReadSettings(dir.File("deepest-allowed.xml"), s));
    EXPECT_TRUE(SettingsManager::ReadMapFile(dir.File("deepest-allowed.xml"), &m));
    // The readers that take bytes need the same check, as they reach the parser without going
    // through a file.
    EXPECT_FALSE(SettingsManager::ReadSettingsFromBytes(Nested(40000), s));
    EXPECT_FALSE(SettingsManager::ReadMapFromBytes(Nested(40000), &m));
}

// The depth of a text as the parser sees it: markup that only looks like
// elements is skipped, and whatever the parser treats as an element counts.
TEST(SettingsFileNesting, DepthFollowsTheParser)
{
    // Pairs a text with the greatest number of elements open at once, an empty element such as
    // <b/> counting as one level.
    struct Case
    {
        const char* what;
        std::string text;
        int depth;
    };
    // Counting too little would let a deep file reach the parser, and counting too much would
    // refuse a good one, so the cases go both ways. In the NUL case the three nested c elements
    // after the byte would raise the depth to 4 if they counted; the length 30 is given so that
    // they are part of the string at all.
    const Case cases[] = {
        {"empty", "", 0},
        {"root only", "<a/>", 1},
        {"siblings do not add up", "<a><b/><b></b><b x='1'/></a>", 2},
        {"comment", "<a><!-- <b><b><b> --></a>", 1},
        {"unterminated comment", "<a><!-- <b><b><b>", 1},
        {"CDATA", "<a><![CDATA[<b><b><b>]]></a>", 1},
        {"quoted '>' and '/' in attributes", "<a x='>' y=\"/>\"><b z='</a>'><c/></b></a>", 3},
        {"end tag with space", "<a><b></b ><b><c/></b></a>", 3},
        {"declaration with quoted '>'", "<?xml version='>' ?><a><b/></a>", 2},
        {"instruction ends at its first '>'", "<?pi a > <b><c><d/></c></b> ?>", 3},
        {"doctype", "<!DOCTYPE a><a><b/></a>", 2},
        {"'<!' ends at its first '>', quotes or not", "<a><!x '>' <b><c/></b> '></a>", 3},
        {"second top-level element", "<a/><b><c><d/></c></b>", 3},
        {"text with '>'", "<a> 1 > 0 <b/></a>", 2},
        // The parser takes a character reference up to the next ';', past a
        // quote and a '<', so the "element" after it is text.
        {"reference swallows a tag", "<a x='&#x'<b>x;'><c/></a>", 2},
        {"reference in text", "<a>&#<b><b>#;<c/></a>", 2},
        // Whatever stops the parser stops the count.
        {"mismatched end tag", "<a><b></c><b><b><b/></b></b></b></a>", 2},
        {"NUL byte ends the text", std::string("<a><b/>\0<c><c><c/></c></c></a>", 30), 2},
        {"unquoted value", "<a x=1><b y=2/></a>", 2},
    };
    // The limit of 100 is far above the depths in the table, so it does not cut any count short.
    for (const Case& c : cases)
        EXPECT_EQ(ElementDepth(c.text, 100), c.depth) << c.what;

    // Counting stops once the limit is passed.
    EXPECT_EQ(ElementDepth(Nested(40000), 64), 65);
}

TEST(SettingsFile, BytesReadAsTheFileReads)
{
    for (const char* fixture : {"settings-every-field.xml", "settings-odd-values.xml", "settings-malformed.xml"}) {
        SCOPED_TRACE(fixture);
        // Both records start with the same non-default values, so the malformed fixture, which
        // changes nothing, must also leave them equal.
        GeneralSettings fromFile = EveryFieldSet();
        GeneralSettings fromBytes = EveryFieldSet();
        const bool fileResult = SettingsManager::ReadSettings(ConfigData(fixture), fromFile);
        // Created after the file has been read, so the single line expected below comes from
        // reading the bytes.
        MessageCapture capture;
        EXPECT_EQ(SettingsManager::ReadSettingsFromBytes(ReadFile(ConfigData(fixture)), fromBytes), fileResult);
        EXPECT_EQ(capture.Lines().size(), 1);
        ExpectSame(fromBytes, fromFile);
    }
    // CR LF line ends are read as the file loader reads them.
    GeneralSettings s;
    ASSERT_TRUE(SettingsManager::ReadSettingsFromBytes(
        "<GeneralSettings>\r\n<Common><LatestMap Name=\"a\r\nb\" /></Common></GeneralSettings>", s));
    // The CR LF inside the attribute becomes a single newline. If bytes skipped this step, the
    // same name would differ depending on how it was read.
    EXPECT_EQ(s.Name, "a\nb");
}
