#pragma once

#include "config/ServerRecord.h"
#include "config/WindowLayout.h"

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
    // The zoom into the picture (1: the whole picture, up to 8) and the
    // centre of the part shown, as fractions of the frame's width and height
    // before it is turned and mirrored.
    double Zoom = 1;
    double ZoomX = 0.5;
    double ZoomY = 0.5;
};

// How camera icons show their state on the map.
enum CameraStateIndicationType
{
    IndicationRing = 0,
    IndicationTint = 1,
    IndicationNone = 2,
};

// A plate the operator wants to hear about, with why ("угнан").
struct WatchedPlate
{
    std::string Plate; // as typed; matched through its folded key
    std::string Note;
};

// Where the event journal is kept and how it behaves (the Journal element
// of Common; a file without it keeps the journal in journal.sqlite).
struct JournalSettings
{
    std::string Store = "sqlite"; // "sqlite" or "postgresql"
    std::string Host;
    int Port = 5432;
    std::string Database;
    std::string User;
    std::string Password;
    std::string Station;    // this station's name in the journal; empty: the host name
    int RetentionDays = 90; // events older than this are deleted
    std::vector<WatchedPlate> WatchList;
    int WatchSound = 1; // a watched plate also sounds
};

// Where snapshots and exported pieces of video go (the Evidence element of
// Common; a file without it uses the default folder).
struct EvidenceSettings
{
    std::string Folder; // empty: the user's pictures folder, "Loktara" in it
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
    int CameraListShown = 1; // the camera list dock of the main window
    std::vector<ServerRecord> Servers;
    std::vector<::CameraWindowSettings> CameraWindowSettings;
    std::string Name; // the map shown when the program last ended
    std::vector<WindowOnScreen> WindowsOnScreen;
    JournalSettings Journal;
    EvidenceSettings Evidence;
    std::vector<WindowLayout> Layouts;
};
