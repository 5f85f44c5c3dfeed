#pragma once

#include "config/ServerRecord.h"

#include <string>
#include <vector>

// Where a map's background comes from.
enum MapSource
{
    SourceNone = 0,
    SourceSvgFile = 1,
    SourceImageFile = 2,
    SourceZemlo5 = 3,
};

enum MapCoordType
{
    CoordNone = 0,
    CoordPixels = 1,
    CoordGeo = 2,
};

// The built-in value of the map server's access key that new maps start with.
constexpr const char* kBuiltInMapServerKey = "Wq2Tn8vLr4Kz6Hs";

// The access key every new map record starts with: a program setting whose
// value is kBuiltInMapServerKey unless it was set otherwise at start-up.
std::string DefaultMapServerKey();
void SetDefaultMapServerKey(const std::string& key);

// One camera icon placed on a map.
struct MapCamera
{
    int OrloNumber = 0; // 1-based camera number on the servers
    double x = 0;       // top-left corner of the icon in scene coordinates
    double y = 0;
    unsigned type = 0;         // 0 plain icon, 1 icon with a circle
    int angle = 0;             // whole degrees
    unsigned color = 0x10CC10; // 0x00RRGGBB
    float alpha = 1.0f;
    float scale = 0.3f;
    std::string Info;
    int ShowOnNewAlarm = 0;
    int ShowOnNewAutoPlate = 0;
};

// The content of one map file.
struct MapRecord
{
    MapRecord();

    std::string Name;
    int CoordType = CoordNone;
    double lon1 = 0;
    double lat1 = 0;
    double lon2 = 0;
    double lat2 = 0;
    int Source = SourceNone;
    std::string Path; // image file name inside the maps directory
    std::string Server = "localhost";
    std::string Key;
    int Port = 5588;
    int ShowAlarmsDM = 0;
    std::vector<ServerRecord> Servers;
    std::vector<MapCamera> Cameras;
    int Version = 1;
};
