#pragma once

#include "config/ServerRecord.h"

#include <string>
#include <vector>

// A camera whose video window was open when the program last ended.
struct WindowOnScreen
{
    int Camera = 0;
    ServerRecord Server;
};

// Remembered geometry and view transform of one camera's video window.
struct CameraWindowSettings
{
    int Camera = 0;
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    int Rotate = 0; // quarter turns clockwise, 0..3
    int MirrorH = 0;
    int MirrorV = 0;
};

// How camera icons show their state on the map.
enum CameraStateIndicationType
{
    IndicationRing = 0,
    IndicationTint = 1,
    IndicationNone = 2,
};

// The content of settings.xml.
struct GeneralSettings
{
    int Done = 0;
    int Show = 1;
    int Type = IndicationRing;
    int Width = 400;
    int Height = 300;
    int EnableArchiveControls = 1;
    int RemoveOnMapChange = 0;
    int LoadLatestMap = 1;
    std::vector<ServerRecord> Servers;
    std::vector<::CameraWindowSettings> CameraWindowSettings;
    std::string Name; // the map shown when the program last ended
    std::vector<WindowOnScreen> WindowsOnScreen;
};
