#pragma once

// The limits of the video system, shared by the client library, the server
// link, the simulated server and the configuration.

#include <cstdint>

namespace orlo_limits {

// Global camera indices (0-based) stay below this.
constexpr int kCameraIndices = 2048;
// A server carries at most this many cameras (the presence bytes of its data).
constexpr int kCamerasPerServer = 140;
// Receive buffer room for one camera's blocks in a live reply.
constexpr std::int64_t kBytesPerCamera = 8000000;
// The servers' TCP port unless configured otherwise.
constexpr int kDefaultPort = 5001;
// The bandwidth the program gives every server it connects to.
constexpr int kLinkBandwidth = 500000;
// The bandwidth a server is listed with when none is given.
constexpr int kDefaultBandwidth = 524288;
// The room callers of the second form of the camera status call give it.
constexpr int kStatusScratchSize = 524288;

} // namespace orlo_limits
