#pragma once

#include <vector>

namespace bench {

// What the process holds at one moment of a soak run.
struct SoakSample
{
    double seconds = 0;    // since the run began
    double rssMiB = 0;     // resident memory (VmRSS)
    double fds = 0;        // open file descriptors
    double threads = 0;    // threads of the process
    double cpuSeconds = 0; // processor time used so far (user + system)
    double cores = 0;      // processor time over wall time since the sample before
};

// Takes the figures of this process from /proc/self and getrusage.
SoakSample TakeSoakSample(double seconds, const SoakSample* before);

// The least-squares slope of y over x (0 with fewer than two points or no
// spread of x).
double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y);

// One measured quantity's growth per hour after the first minute, and the
// growth a healthy run stays under.
struct SoakGrowth
{
    const char* name;
    const char* unit;
    double perHour = 0;
    double boundPerHour = 0;
    bool Exceeded() const { return perHour > boundPerHour; }
};

// The growth of each quantity over the samples taken from `fromSeconds`
// on, with its bound for a run measured over that span; empty when fewer
// than three samples lie there.
std::vector<SoakGrowth> SoakGrowths(const std::vector<SoakSample>& samples, double fromSeconds);

} // namespace bench
