#pragma once

#include "wire/OrloLimits.h"

#include <optional>
#include <string>
#include <vector>

// What a camera window of a saved layout shows.
enum class LayoutMode
{
    Live,
    Archive,
};

// One camera window of a saved layout: its camera and server, its place and
// client size (as a window's position and size give them), its mode and
// the zoom of its picture.
struct LayoutWindow
{
    int Camera = 0;
    std::string Address; // the window's server; empty when it did not know it
    int Port = orlo_limits::kDefaultPort;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    LayoutMode Mode = LayoutMode::Live;
    // In the archive: the moment the window showed (an OLE date), where it
    // is opened paused again; unset when not known (files of older
    // programs), and the window is then opened at the archive's end.
    std::optional<double> ArchiveTime;
    // The picture's zoom (1 for the whole picture); kept only while the
    // picture is zoomed in, with the centre of the part shown (as shares of
    // the picture's width and height).
    std::optional<double> Zoom;
    double ZoomX = 0.5;
    double ZoomY = 0.5;
};

// A set of camera windows saved under a name (the Layout elements of
// Common's Layouts; a file without them has none). Names are held in the
// local 8-bit code page, as the other texts of the settings.
struct WindowLayout
{
    std::string Name;
    std::vector<LayoutWindow> Windows;
};
