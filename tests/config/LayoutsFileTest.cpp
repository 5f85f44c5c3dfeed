#include "ConfigTestSupport.h"

#include "config/GeneralSettings.h"
#include "config/SettingsManager.h"

#include <QRect>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// "Вход" and "Склад" in the locale's bytes.
const std::string kEntrance = "\xd0\x92\xd1\x85\xd0\xbe\xd0\xb4";
const std::string kStore = "\xd0\xa1\xd0\xba\xd0\xbb\xd0\xb0\xd0\xb4";

LayoutWindow Window(int camera, const std::string& address, int port, QRect geometry, LayoutMode mode,
                    std::optional<double> zoom = std::nullopt, double zoomX = 0.5, double zoomY = 0.5)
{
    LayoutWindow w;
    w.Camera = camera;
    w.Address = address;
    w.Port = port;
    w.X = geometry.x();
    w.Y = geometry.y();
    w.Width = geometry.width();
    w.Height = geometry.height();
    w.Mode = mode;
    w.Zoom = zoom;
    w.ZoomX = zoomX;
    w.ZoomY = zoomY;
    return w;
}

std::string Described(const LayoutWindow& w)
{
    return std::to_string(w.Camera) + " " + w.Address + ":" + std::to_string(w.Port) + " " + std::to_string(w.X) + "," +
           std::to_string(w.Y) + " " + std::to_string(w.Width) + "x" + std::to_string(w.Height) +
           (w.Mode == LayoutMode::Archive ? " archive" : " live") +
           (w.ArchiveTime ? " at ms " + std::to_string(std::llround(*w.ArchiveTime * 86400000.0)) : "") +
           (w.Zoom
                ? " zoom " + std::to_string(*w.Zoom) + " at " + std::to_string(w.ZoomX) + "," + std::to_string(w.ZoomY)
                : "");
}

std::vector<std::string> Described(const std::vector<WindowLayout>& layouts)
{
    std::vector<std::string> lines;
    for (const WindowLayout& layout : layouts) {
        lines.push_back("layout " + layout.Name);
        for (const LayoutWindow& w : layout.Windows)
            lines.push_back(Described(w));
    }
    return lines;
}

} // namespace

// Saved layouts round-trip through settings.xml beside everything else the
// file holds, in their order, with their windows' servers, geometries,
// modes and zooms.
TEST(LayoutsFile, LayoutsRoundTrip)
{
    TempFolder dir;
    GeneralSettings written;
    written.Name = "plan";
    LayoutWindow paused = Window(9, "10.0.0.5", 5002, QRect(0, 540, 640, 480), LayoutMode::Archive);
    // 18.12.2026 10:00:40.649, kept to the millisecond.
    paused.ArchiveTime = 25569.0 + 1797588040649.0 / 86400000.0;
    written.Layouts = {
        {kEntrance,
         {Window(7, "10.0.0.5", 5002, QRect(0, 0, 960, 540), LayoutMode::Archive, 2.5, 0.25, 0.75), paused,
          Window(3, "", 5001, QRect(960, -20, 640, 480), LayoutMode::Live)}},
        {kStore, {Window(12, "host12", 6000, QRect(5, 6, 400, 300), LayoutMode::Live)}},
        {"empty", {}},
    };
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), written));
    GeneralSettings read;
    ASSERT_TRUE(SettingsManager::ReadSettings(dir.File("settings.xml"), read));
    EXPECT_EQ(Described(read.Layouts), Described(written.Layouts));
    EXPECT_EQ(read.Name, "plan");
    // Written where the format puts it.
    const std::string file = ReadFile(dir.File("settings.xml"));
    EXPECT_NE(file.find("<Layout Name=\"" + kStore + "\">"), std::string::npos) << file;
    EXPECT_LT(file.find("<Common>"), file.find("<Layouts>"));
    EXPECT_LT(file.find("<Layouts>"), file.find("</Common>"));
}

// What a file says of layouts: attributes and elements the program does
// not know are passed over, a layout without a name and a window without a
// camera are skipped, an unknown mode is live, a port out of range is held
// in range, and a zoom or an archive moment that is not a number is not
// kept, nor is a moment of a live window. A file without
// Layouts has none, and one written without layouts has no Layouts
// element (older programs read it as before).
TEST(LayoutsFile, WhatAFileSaysOfLayouts)
{
    GeneralSettings read;
    ASSERT_TRUE(SettingsManager::ReadSettings(ConfigData("settings-layouts.xml"), read));
    EXPECT_EQ(Described(read.Layouts),
              std::vector<std::string>({"layout " + kEntrance,
                                        "7 10.0.0.5:5002 0,0 960x540 archive zoom 2.500000 at 0.500000,0.500000",
                                        "3 :5001 960,-20 640x480 live", "12 host12:65535 0,0 400x300 live",
                                        "layout \xd0\x9f\xd1\x83\xd1\x81\xd1\x82\xd0\xbe"}));

    for (const char* name : {"settings-every-field.xml", "settings-without-common.xml"}) {
        GeneralSettings s;
        ASSERT_TRUE(SettingsManager::ReadSettings(ConfigData(name), s)) << name;
        EXPECT_TRUE(s.Layouts.empty()) << name;
    }
    TempFolder dir;
    ASSERT_TRUE(SettingsManager::WriteSettings(dir.File("settings.xml"), GeneralSettings()));
    EXPECT_EQ(ReadFile(dir.File("settings.xml")).find("Layouts"), std::string::npos);
}
