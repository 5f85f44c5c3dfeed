/*
 * Checks how names and image paths taken from map data are turned into paths below the maps
 * directory. IsSafeMapName judges a map name and can give the reason for refusing it; MapFilePath
 * refuses the same names, returning an empty path and logging that reason. MapImagePath is looser,
 * since an image may lie in a subfolder: it resolves the path first and refuses it when the result
 * is not a file below the directory.
 */
#include "ConfigTestSupport.h"

#include "config/LocalText.h"
#include "config/MapNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(MapNames, NamesThatAreFileNamesAnywhereAreAccepted)
{
    const std::string names[] = {
        "Floor 2",
        "\xd0\xad\xd1\x82\xd0\xb0\xd0\xb6 2", // "Этаж 2" in UTF-8
        "\xdd\xf2\xe0\xe6 2",                 // "Этаж 2" in Windows-1251
        "plan.v2",
        "a..b",
        std::string(200, 'm'),
    };
    for (const std::string& name : names) {
        // On success the reason must not be written, so a caller may reuse one string for several
        // names.
        std::string why = "untouched";
        EXPECT_TRUE(IsSafeMapName(name, &why)) << name;
        EXPECT_EQ(why, "untouched");
        // The name's bytes go through FromLocal8Bit, so the expected path is built with the same
        // conversion and the test does not depend on the locale.
        EXPECT_EQ(MapFilePath("/opt/loktara/maps/", name),
                  QString("/opt/loktara/maps/") + FromLocal8Bit(name) + ".xml");
    }
    // The maps directory may be given with or without its final '/'.
    EXPECT_EQ(MapFilePath("/opt/loktara/maps", "Floor 2"), "/opt/loktara/maps/Floor 2.xml");
}

TEST(MapNames, NamesThatCouldLeaveTheMapsDirectoryAreRefused)
{
    // The order of the checks shows in the reasons: "../../x" also contains separators, but the
    // leading dot is reported first, and "." and ".." have a reason of their own before that. The
    // string with a NUL byte needs its length, 3 + 1 + 4 = 8, or it would end at the NUL.
    const std::pair<std::string, const char*> cases[] = {
        {"", "the name is empty"},
        {".", "the name is a directory reference"},
        {"..", "the name is a directory reference"},
        {".hidden", "the name starts with a dot"},
        {"../../x", "the name starts with a dot"},
        {"sub/plan", "the name contains a path separator"},
        {"/etc/passwd", "the name contains a path separator"},
        {"..\\..\\x", "the name starts with a dot"},
        {"sub\\plan", "the name contains a path separator"},
        {"plan\n", "the name contains a control character"},
        {"tab\there", "the name contains a control character"},
        {std::string("nul\0byte", 8), "the name contains a control character"},
        {"del\x7f", "the name contains a control character"},
        {"a<b", "the name contains a character file systems refuse"},
        {"a>b", "the name contains a character file systems refuse"},
        {"c:plan", "the name contains a character file systems refuse"},
        {"\"quoted\"", "the name contains a character file systems refuse"},
        {"a|b", "the name contains a character file systems refuse"},
        {"what?", "the name contains a character file systems refuse"},
        {"*", "the name contains a character file systems refuse"},
    };
    for (const auto& [name, reason] : cases) {
        std::string why;
        EXPECT_FALSE(IsSafeMapName(name, &why)) << name;
        EXPECT_EQ(why, reason) << name;
        EXPECT_FALSE(IsSafeMapName(name)) << name;
        // Created anew for each name, so exactly one line is expected per refusal.
        MessageCapture capture;
        EXPECT_TRUE(MapFilePath("/opt/loktara/maps/", name).isEmpty()) << name;
        ASSERT_EQ(capture.Lines().size(), 1) << name;
        EXPECT_TRUE(capture.Lines()[0].endsWith(QString(" refused: ") + reason)) << qPrintable(capture.Lines()[0]);
    }
}

TEST(MapNames, RefusalLineShowsControlCharactersEscaped)
{
    MessageCapture capture;
    EXPECT_TRUE(MapFilePath("/maps", "evil\n\x1b[2Jname").isEmpty());
    ASSERT_EQ(capture.Lines().size(), 1);
    // The newline (0x0A) and escape (0x1B) bytes appear as text, which keeps the message on one
    // line and stops it from controlling a terminal.
    EXPECT_EQ(capture.Lines()[0], "MapFilePath: the map name \"evil\\x0A\\x1B[2Jname\" refused: the name contains a "
                                  "control character");
}

TEST(MapNames, ImagePathsStayInsideTheMapsDirectory)
{
    // Steps up are followed one by one: "a/../../x.png" enters a, returns to the maps directory,
    // then leaves it and is refused. "a/.." stays inside but names the directory itself, so it is
    // refused too. "..plan.png" is an ordinary file name.
    const std::pair<std::string, QString> cases[] = {
        {"plan.png", "/maps/plan.png"},
        {"floors/2/plan.png", "/maps/floors/2/plan.png"},
        {"./plan.png", "/maps/plan.png"},
        {"floors/../plan.png", "/maps/plan.png"},
        {"floors//plan.png", "/maps/floors/plan.png"},
        {"\xdd\xf2\xe0\xe6.png", QString("/maps/") + FromLocal8Bit("\xdd\xf2\xe0\xe6.png")},
        {"..plan.png", "/maps/..plan.png"},
        {"", ""},
        {"../x.png", ""},
        {"..", ""},
        {"a/../../x.png", ""},
        {"floors/../..", ""},
        {"a/..", ""},
        {".", ""},
        {"/etc/passwd", ""},
        {"\\\\server\\share\\x.png", ""},
        {"plan\n.png", ""},
        {std::string("plan.png\0.txt", 13), ""},
    };
    for (const auto& [image, expected] : cases) {
        EXPECT_EQ(MapImagePath("/maps/", image), expected) << image;
        EXPECT_EQ(MapImagePath("/maps", image), expected) << image;
    }
}
