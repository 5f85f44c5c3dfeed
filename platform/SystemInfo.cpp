/*
 * Answers questions about processors and clocks from Linux and the standard library; the functions
 * share no state.
 */
#include "SystemInfo.h"

#include <chrono>
#include <ctime>
#include <sched.h>
#include <thread>

namespace platform {

unsigned ProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the CPUs the scheduler allows: limited to 2 of 8, this gives 2. If the call fails,
    // the hardware count below is used.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0)
            return static_cast<unsigned>(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

std::uint64_t TickCount64()
{
    using namespace std::chrono;
    return static_cast<std::uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::int64_t LocalWallClockMs()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // At UTC+2 tm_gmtoff is 7200, so 7 200 000 ms are added.
    return ms + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

} // namespace platform
