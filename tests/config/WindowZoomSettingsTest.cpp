/*
 * Checks how per-camera zoom settings survive the XML settings file, in two directions. The first
 * test writes three windows to a temporary file, reads them back and then searches the raw text,
 * since a round trip alone can't show which attributes were left out. The second skips the writer
 * and parses hand-made XML from memory, to reach values the first never writes.
 */
#include "ConfigTestSupport.h"

#include "config/GeneralSettings.h"
#include "config/SettingsManager.h"

#include <gtest/gtest.h>

namespace {

// Leaves the position and mirror fields at their defaults; the text expected for camera 8 below
// relies on those being written as 0.
CameraWindowSettings Window(int camera, double zoom, double x, double y)
{
    CameraWindowSettings w;
    w.Camera = camera;
    w.Width = 400;
    w.Height = 300;
    w.Rotate = 1;
    w.Zoom = zoom;
    w.ZoomX = x;
    w.ZoomY = y;
    return w;
}

} // namespace

// A zoomed window's zoom comes back from settings.xml with its other
// settings; a window showing the whole picture is written without the zoom's
// attributes, as before.
TEST(WindowZoomSettings, RoundTripsAndIsWrittenOnlyWhileZoomedIn)
{
    TempFolder dir;
    GeneralSettings written;
    written.CameraWindowSettings = {Window(3, 2.5, 0.3125, 0.71), Window(8, 1, 0.5, 0.5), Window(9, 8, 0.0625, 1)};
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), written));
    GeneralSettings read;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), read));
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(read.CameraWindowSettings.size(), written.CameraWindowSettings.size());
    for (std::size_t i = 0; i < read.CameraWindowSettings.size(); ++i) {
        const CameraWindowSettings &a = read.CameraWindowSettings[i], &b = written.CameraWindowSettings[i];
        SCOPED_TRACE(b.Camera);
        EXPECT_EQ(a.Camera, b.Camera);
        EXPECT_EQ(a.Rotate, b.Rotate);
        // The doubles pass through decimal text, so a small tolerance is allowed.
        EXPECT_NEAR(a.Zoom, b.Zoom, 1e-6);
        EXPECT_NEAR(a.ZoomX, b.ZoomX, 1e-6);
        EXPECT_NEAR(a.ZoomY, b.ZoomY, 1e-6);
    }
    const std::string file = ReadFile(dir.File("settings.xml"));
    EXPECT_NE(file.find("MirrorV=\"0\" Zoom=\"2.5\" ZoomX=\"0.3125\" ZoomY=\"0.71\""), std::string::npos) << file;
    // The closing "/>" straight after MirrorV is what proves that no zoom attribute follows for
    // the window at zoom 1.
    EXPECT_NE(file.find("Camera=\"8\" X=\"0\" Y=\"0\" Width=\"400\" Height=\"300\" Rotate=\"1\" MirrorH=\"0\" "
                        "MirrorV=\"0\" />"),
              std::string::npos)
        << file;
}

// Files written before the zoom read as the whole picture; values out of
// bounds are held to them, unreadable ones ignored.
TEST(WindowZoomSettings, MissingAndOddValues)
{
    struct Case
    {
        const char* attributes;
        double zoom, x, y;
    };
    // Zoom is held to 1..8 and the centre to 0..1, so 20 becomes 8, 0.5 becomes 1, -3 becomes 0
    // and 7 becomes 1; "abc" and "nan" leave the default 0.5.
    const Case cases[] = {
        {"", 1, 0.5, 0.5},
        {"Zoom=\"3\" ZoomX=\"0.25\" ZoomY=\"0.75\"", 3, 0.25, 0.75},
        {"Zoom=\"20\" ZoomX=\"-3\" ZoomY=\"7\"", 8, 0, 1},
        {"Zoom=\"0.5\" ZoomX=\"abc\" ZoomY=\"nan\"", 1, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string("<?xml version=\"1.0\" ?><GeneralSettings><CameraWindowSettings>"
                                            "<CameraWindow Camera=\"4\" Rotate=\"2\" ") +
                                c.attributes + " /></CameraWindowSettings></GeneralSettings>";
        GeneralSettings s;
        ASSERT_TRUE(SettingsManager::ReadSettingsFromBytes(xml, s));
        ASSERT_EQ(s.CameraWindowSettings.size(), 1u);
        // Odd zoom values must not cost the window its other settings.
        EXPECT_EQ(s.CameraWindowSettings[0].Rotate, 2);
        EXPECT_DOUBLE_EQ(s.CameraWindowSettings[0].Zoom, c.zoom);
        EXPECT_DOUBLE_EQ(s.CameraWindowSettings[0].ZoomX, c.x);
        EXPECT_DOUBLE_EQ(s.CameraWindowSettings[0].ZoomY, c.y);
    }
}
