/*
 * Orders and compares server records by address and port, guards the process-wide default map key
 * that new map records copy, and folds camera angles into half a turn either way.
 */
#include "config/MapRecord.h"
#include "config/ServerRecord.h"

#include <algorithm>
#include <mutex>

bool operator<(const ServerRecord& a, const ServerRecord& b)
{
    // std::string compares as unsigned bytes, a prefix sorting first.
    const int c = a.Address.compare(b.Address);
    if (c != 0)
        return c < 0;
    return a.Port < b.Port;
}

bool operator==(const ServerRecord& a, const ServerRecord& b)
{
    return a.Address == b.Address && a.Port == b.Port;
}

void SortAndRemoveDuplicates(std::vector<ServerRecord>& servers)
{
    // Stability matters here: records equal in address and port stay in list order, so unique
    // keeps the one listed first, with its own password and traffic.
    std::stable_sort(servers.begin(), servers.end());
    servers.erase(std::unique(servers.begin(), servers.end()), servers.end());
}

namespace {

std::mutex g_keyMutex;
std::string g_defaultKey = kBuiltInMapServerKey;

} // namespace

std::string DefaultMapServerKey()
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    return g_defaultKey;
}

void SetDefaultMapServerKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_keyMutex);
    g_defaultKey = key;
}

MapRecord::MapRecord() : Key(DefaultMapServerKey()) {}

int NormalizedAngle(int degrees)
{
    if (degrees >= camera_limits::kAngleMin && degrees <= camera_limits::kAngleMax)
        return degrees;
    // For example, 270 stays 270 here and becomes -90 below, while -190 becomes 170.
    int angle = degrees % 360; // -359..359, no overflow for any int
    if (angle > camera_limits::kAngleMax)
        angle -= 360;
    else if (angle < camera_limits::kAngleMin)
        angle += 360;
    return angle;
}
