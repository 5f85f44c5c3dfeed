#include "SoakSamples.h"

#include "LiveRig.h"

#include <QFile>

#include <dirent.h>

#include <algorithm>

namespace bench {

namespace {

// The number on a "Name:  value [unit]" line of /proc/self/status.
double StatusField(const QByteArray& status, const char* name)
{
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).simplified().split(' ').value(0).toDouble();
    return 0;
}

// The entries of /proc/self/fd, less the one the listing itself opens.
int OpenDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count - 1;
}

// The bounds. A healthy run's figures wander: the heap grows in steps and
// gives some back; the descriptors and threads (sampled when no fault is
// under way) stay put; the processor time between two samples goes from
// nothing, while every window waits on a frozen server, to about 0.6 of a
// core with 16 windows playing on the build machine. The least-squares
// slope through a wander of W over a span of T hours is at most 1.5 W / T
// (a step of W half way); a bound is that plus a floor, so that a short run
// allows a steep slope and a long one little. Figures for the two minutes
// of scripts/test (a span of one minute, five faults in it) and for eight
// hours with a fault a minute:
//  - memory: W = 2 MiB (healthy runs moved 0.1-0.2 MiB after their first
//    minute), floor 2 MiB/h (a measurement by hand over 22 minutes found
//    0.5 MB/h). Bounds 182 and 2.4 MiB/h; a 704x576 picture kept per fault
//    grows by about 400 and 95 MiB/h.
//  - descriptors, threads: W = 1, floor 0.5/h. Bounds 90 and 0.7/h; a
//    socket or thread kept per fault grows by about 260 and 60/h.
//  - cores: W = 0.8, floor 0.05/h. Bounds 72 and 0.2/h: two minutes catch
//    only a thread left spinning; in hours, work left behind by each fault
//    that costs a hundredth of a core grows by 0.6/h.
struct Bound
{
    double wander;       // how far a healthy run's figure wanders
    double floorPerHour; // growth allowed whatever the span
};

double BoundPerHour(const Bound& bound, double spanHours)
{
    return bound.floorPerHour + 1.5 * bound.wander / spanHours;
}

constexpr Bound kRss{2.0, 2.0};
constexpr Bound kFds{1.0, 0.5};
constexpr Bound kThreads{1.0, 0.5};
constexpr Bound kCores{0.8, 0.05};

} // namespace

SoakSample TakeSoakSample(double seconds, const SoakSample* before)
{
    SoakSample sample;
    sample.seconds = seconds;
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        const QByteArray text = status.readAll();
        sample.rssMiB = StatusField(text, "VmRSS") / 1024.0; // kB
        sample.threads = StatusField(text, "Threads");
    }
    sample.fds = OpenDescriptors();
    sample.cpuSeconds = CpuSeconds();
    if (before && seconds > before->seconds)
        sample.cores = (sample.cpuSeconds - before->cpuSeconds) / (seconds - before->seconds);
    return sample;
}

double LeastSquaresSlope(const std::vector<double>& x, const std::vector<double>& y)
{
    const std::size_t n = std::min(x.size(), y.size());
    if (n < 2)
        return 0;
    double meanX = 0, meanY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanX += x[i] / static_cast<double>(n);
        meanY += y[i] / static_cast<double>(n);
    }
    double covariance = 0, variance = 0;
    for (std::size_t i = 0; i < n; ++i) {
        covariance += (x[i] - meanX) * (y[i] - meanY);
        variance += (x[i] - meanX) * (x[i] - meanX);
    }
    return variance > 0 ? covariance / variance : 0;
}

std::vector<SoakGrowth> SoakGrowths(const std::vector<SoakSample>& samples, double fromSeconds)
{
    std::vector<double> hours, rss, fds, threads, cores;
    for (const SoakSample& s : samples) {
        if (s.seconds < fromSeconds)
            continue;
        hours.push_back(s.seconds / 3600.0);
        rss.push_back(s.rssMiB);
        fds.push_back(s.fds);
        threads.push_back(s.threads);
        cores.push_back(s.cores);
    }
    if (hours.size() < 3)
        return {};
    const double span = hours.back() - hours.front();
    return {
        {"rss", "MiB", LeastSquaresSlope(hours, rss), BoundPerHour(kRss, span)},
        {"fds", "", LeastSquaresSlope(hours, fds), BoundPerHour(kFds, span)},
        {"threads", "", LeastSquaresSlope(hours, threads), BoundPerHour(kThreads, span)},
        {"cores", "", LeastSquaresSlope(hours, cores), BoundPerHour(kCores, span)},
    };
}

} // namespace bench
