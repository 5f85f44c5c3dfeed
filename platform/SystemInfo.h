#pragma once

#include <cstdint>

namespace platform {

// Number of processors available to this process (at least 1).
unsigned ProcessorCount();

// Milliseconds of a monotonic clock; only differences are meaningful.
std::uint64_t TickCount64();

// Local wall-clock time (the time zone of the user) in milliseconds since
// 1970-01-01 00:00 of that zone, as a calendar reading would give it.
std::int64_t LocalWallClockMs();

} // namespace platform
