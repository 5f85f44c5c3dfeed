#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// What the simulated server's configuration commands read and write: named
// configurations, masks and camera programs, per-camera cruise tours and
// parameters, and the schedule's six blocks. Kept in memory only.
struct ConfigStore
{
    using Bytes = std::vector<std::uint8_t>;
    std::map<std::string, Bytes> configs;
    std::map<std::string, Bytes> masks;
    std::map<std::string, Bytes> programs;
    std::map<int, Bytes> cruises; // by global camera index
    std::map<int, Bytes> parameters;
    std::map<int, int> currentCruise;
    Bytes schedule[6];
    std::string runConfig = "default";
    bool inCamSet = false;
};

} // namespace sim
