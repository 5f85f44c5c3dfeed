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

// The values a camera icon may take, as the camera dialog offers them; a map
// file is held to them when it is read.
namespace camera_limits {
constexpr int kNumberMin = 0;
constexpr int kNumberMax = 9999;
// A map holds at most one camera for every number: a file that lists more is
// damaged and is not read.
constexpr int kCamerasMax = kNumberMax - kNumberMin + 1;
constexpr unsigned kTypeMax = 1; // 0 plain icon, 1 icon with a circle
constexpr int kAngleMin = -180;
constexpr int kAngleMax = 180;
constexpr unsigned kColorMask = 0x00FFFFFF;
constexpr double kAlphaMin = 0.2;
constexpr double kAlphaMax = 1.0;
constexpr double kScaleMin = 0.2;
constexpr double kScaleMax = 1.0;
// No map image comes near this size; it keeps positions far from the
// 32-bit range they are written in.
constexpr double kPositionLimit = 1000000.0;
} // namespace camera_limits

// An angle in whole degrees brought into -180..180 by whole turns (270
// becomes -90); angles already in that range stay as they are.
int NormalizedAngle(int degrees);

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
