#pragma once

// Configuration records made for tests.

#include "config/MapRecord.h"
#include "config/ServerRecord.h"

#include <string>
#include <vector>

namespace test_support {

inline ServerRecord Server(const std::string& address, int port, const std::string& password = std::string(),
                           int traffic = 500000)
{
    ServerRecord s;
    s.Address = address;
    s.Username = password;
    s.Port = port;
    s.Traffic = traffic;
    return s;
}

inline MapCamera Camera(int number, double x, double y)
{
    MapCamera c;
    c.OrloNumber = number;
    c.x = x;
    c.y = y;
    return c;
}

// A map of an image in the maps folder with these servers and cameras.
inline MapRecord Map(const std::string& name, const std::string& image, std::vector<ServerRecord> servers,
                     std::vector<MapCamera> cameras)
{
    MapRecord m;
    m.Name = name;
    m.Source = image.size() > 4 && image.compare(image.size() - 4, 4, ".svg") == 0 ? SourceSvgFile : SourceImageFile;
    m.CoordType = CoordPixels;
    m.Path = image;
    m.Servers = std::move(servers);
    m.Cameras = std::move(cameras);
    return m;
}

} // namespace test_support
