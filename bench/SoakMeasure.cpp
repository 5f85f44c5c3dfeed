// loktara_soak: camera windows of live video for a long time, with faults.
//
// The program's camera windows (the window manager and the server link, in
// this process, offscreen unless a display platform is chosen) show live
// video from orlo-sim processes started next to it, while one server at a
// time misbehaves on a schedule: the simulator's live stall, down and up,
// its fault modes, SIGSTOP and SIGCONT of its process, and SIGKILL with a
// new process on the same port. Every 10 s it samples its own memory, open
// descriptors, threads and processor time; after every fault it checks that
// every window takes new pictures again in time. It ends with one line: the
// growth per hour of each quantity after the first minute against its
// bound, the faults injected and the faults recovered from; the exit
// status is 1 when a window did not recover or a quantity grew past its
// bound. --help lists the options.

#include "LiveRig.h"
#include "SoakFaults.h"
#include "SoakSamples.h"
#include "serverlink/OrloLinker.h"
#include "wire/OrloLimits.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::SoakFault;

constexpr int kSampleEveryMs = 10000;
constexpr double kGrowthFromSeconds = 60; // the first minute is the program settling
constexpr int kFirstPicturesWithinMs = 30000;
// The size of a picture a leak would keep: 704x576 at 32 bits.
constexpr std::size_t kPictureBytes = 704 * 576 * 4;

struct Options
{
    int windows = 16;
    int servers = 2;
    double seconds = 600;
    double faultEvery = 60;
    int faultSeconds = 0; // 0: each fault its own length
    double recoverWithin = 10;
    std::vector<SoakFault> faults = bench::AllSoakFaults();
    bool leak = false;
};

void Usage(std::FILE* to)
{
    std::fputs("usage: loktara_soak [--windows N] [--servers K] [--minutes M | --seconds S]\n"
               "                    [--fault-every S] [--fault-length S] [--recover-within S]\n"
               "                    [--faults LIST] [--leak-per-fault]\n"
               "\n"
               "Runs N camera windows of live video (default 16) from K simulated servers\n"
               "(orlo-sim processes, default 2) for the given time (default 10 minutes),\n"
               "making one server misbehave every S seconds (default 60), the servers in\n"
               "turn; every 10 s it samples its memory, descriptors, threads and processor\n"
               "time (a sample due during a fault waits until the windows are back). After\n"
               "each fault every window must take new pictures within --recover-within\n"
               "seconds of its end (default 10). It ends with the growth per hour of each\n"
               "quantity after the first minute, the faults injected and recovered from;\n"
               "exit status 1 when a window did not recover or a quantity grew past its\n"
               "bound.\n"
               "\n"
               "  --faults LIST     the faults to cycle through, separated by commas (default\n"
               "                    all, in this order): stall (live pictures stop), down\n"
               "                    (connections dropped, then taken again), magic, sigstop,\n"
               "                    kill (and a new process on the same port), close, silent\n"
               "                    (requests never answered), command, huge, drip, refuse\n"
               "  --fault-length S  how long every fault lasts (default: 5 s for those that\n"
               "                    keep the connection and for sigstop, 10 s for those that\n"
               "                    drop it, 20 s for silent and drip, which lose it when the\n"
               "                    client's exchange times out)\n"
               "  --leak-per-fault  for checking the bounds: keeps a picture's memory and a\n"
               "                    socket from every fault\n"
               "  -h, --help        prints this text\n",
               to);
}

// Options from the command line; 0 when they are good, -1 after --help,
// else the exit status.
int ParseOptions(int argc, char** argv, Options& options)
{
    // The numeric options: the least value each takes, and where it goes.
    struct Numeric
    {
        const char* name;
        double least;
        std::function<void(double)> set;
    };
    const Numeric numerics[] = {
        {"--windows", 1, [&](double v) { options.windows = static_cast<int>(v); }},
        {"--servers", 1, [&](double v) { options.servers = static_cast<int>(v); }},
        {"--minutes", 0.1, [&](double v) { options.seconds = v * 60; }},
        {"--seconds", 1, [&](double v) { options.seconds = v; }},
        {"--fault-every", 1, [&](double v) { options.faultEvery = v; }},
        {"--fault-length", 1, [&](double v) { options.faultSeconds = static_cast<int>(v); }},
        {"--recover-within", 1, [&](double v) { options.recoverWithin = v; }},
    };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return -1;
        }
        if (arg == "--leak-per-fault") {
            options.leak = true;
            continue;
        }
        const Numeric* numeric = nullptr;
        for (const Numeric& n : numerics)
            if (arg == n.name)
                numeric = &n;
        const bool known = numeric || arg == "--faults";
        if (!known || i + 1 >= argc) {
            std::fprintf(stderr, "loktara_soak: %s %s\nTry 'loktara_soak --help'.\n",
                         known ? "a value missing after" : "unknown option", arg.c_str());
            return 2;
        }
        const char* value = argv[++i];
        char* end = nullptr;
        const double number = std::strtod(value, &end);
        std::string bad;
        const bool ok = numeric ? end && *end == 0 && std::isfinite(number) && number >= numeric->least
                                : bench::ParseSoakFaults(value, options.faults, bad);
        if (!ok) {
            std::fprintf(stderr, "loktara_soak: %s: '%s' is not a valid value\n", arg.c_str(), value);
            return 2;
        }
        if (numeric)
            numeric->set(number);
    }
    return 0;
}

// Set by SIGINT and SIGTERM: the run ends early, its servers stopped.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int)
{
    g_interrupted.store(true);
}

class SoakRun
{
public:
    SoakRun(const Options& options, bench::LiveRig& rig) : m_options(options), m_rig(rig) {}
    int Run();

private:
    double Seconds() const { return std::chrono::duration<double>(Clock::now() - m_start).count(); }
    Clock::time_point At(double seconds) const
    {
        return m_start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }
    // Runs the event loop until the time (or an interruption).
    void Pump(Clock::time_point until);
    // Runs the event loop until the condition holds or the deadline passes.
    template <typename Condition> bool WaitUntil(Clock::time_point deadline, Condition condition);
    // A sample now, or once the fault under way is over and its windows
    // are back: a connection being made again is not growth.
    void SampleWhenQuiet();
    void Sample();
    int FaultSeconds(SoakFault fault) const;
    // One fault: begun, held, ended, and the windows watched until they all
    // take pictures again or the time for it is over; false when the server
    // could not be brought back.
    bool InjectFault(int number, SoakFault fault);
    int Report();

    const Options& m_options;
    bench::LiveRig& m_rig;
    Clock::time_point m_start;
    std::vector<bench::SoakSample> m_samples;
    int m_injected = 0;
    int m_recovered = 0;
    double m_worstRecovery = 0;
    bool m_faultUnderWay = false;
    bool m_sampleDue = false;
    std::vector<std::vector<char>> m_leakedPictures;
    std::vector<int> m_leakedSockets;
};

void SoakRun::Pump(Clock::time_point until)
{
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0 || g_interrupted.load())
            return;
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::min<long long>(left, 200)), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        loop.exec();
    }
}

template <typename Condition> bool SoakRun::WaitUntil(Clock::time_point deadline, Condition condition)
{
    while (!condition()) {
        if (Clock::now() >= deadline || g_interrupted.load())
            return false;
        Pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
    }
    return true;
}

void SoakRun::SampleWhenQuiet()
{
    if (m_faultUnderWay)
        m_sampleDue = true;
    else
        Sample();
}

void SoakRun::Sample()
{
    m_samples.push_back(bench::TakeSoakSample(Seconds(), m_samples.empty() ? nullptr : &m_samples.back()));
    const bench::SoakSample& s = m_samples.back();
    std::printf("%7.1f s  rss %.1f MiB  fds %.0f  threads %.0f  cores %.2f\n", s.seconds, s.rssMiB, s.fds, s.threads,
                s.cores);
    std::fflush(stdout);
}

int SoakRun::FaultSeconds(SoakFault fault) const
{
    return m_options.faultSeconds > 0 ? m_options.faultSeconds : bench::SoakFaultSeconds(fault);
}

bool SoakRun::InjectFault(int number, SoakFault fault)
{
    const std::vector<int>& cameras = m_rig.Cameras();
    const int server = number % m_rig.Servers();
    bench::SimProcess& sim = m_rig.Sim(server);
    const double began = Seconds();
    std::vector<int> before;
    for (int camera : cameras)
        before.push_back(m_rig.Pictures(camera));

    const int seconds = FaultSeconds(fault);
    m_faultUnderWay = true;
    bench::BeginSoakFault(fault, sim, seconds);
    ++m_injected;
    if (m_options.leak) {
        m_leakedPictures.emplace_back(kPictureBytes, 1);
        m_leakedSockets.push_back(socket(AF_INET, SOCK_STREAM, 0));
    }
    Pump(Clock::now() + std::chrono::seconds(seconds));
    const bool back = bench::EndSoakFault(fault, sim);
    // Pictures that came meanwhile (the restart of a killed server waits
    // without the event loop) are counted before the end is taken.
    QCoreApplication::processEvents();
    const Clock::time_point ended = Clock::now();

    // Pictures the windows took while it lasted: its server's and the others'.
    int itsPictures = 0, otherPictures = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i)
        (m_rig.ServerOf(cameras[i]) == server ? itsPictures : otherPictures) += m_rig.Pictures(cameras[i]) - before[i];

    // Each window's first picture after the end, found within 20 ms.
    std::vector<double> recovery(cameras.size(), -1);
    const auto deadline =
        ended + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(m_options.recoverWithin));
    WaitUntil(deadline, [&] {
        bool all = true;
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            const Clock::time_point last = m_rig.LastPicture(cameras[i]);
            if (recovery[i] < 0 && last > ended)
                recovery[i] = std::chrono::duration<double>(last - ended).count();
            all = all && recovery[i] >= 0;
        }
        return all;
    });

    if (g_interrupted.load()) {
        --m_injected; // not checked
        return false;
    }

    std::string missing;
    double worst = 0;
    int worstCamera = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        if (recovery[i] < 0)
            missing += (missing.empty() ? "" : ", ") + std::to_string(cameras[i]);
        else if (recovery[i] >= worst) {
            worst = recovery[i];
            worstCamera = cameras[i];
        }
    }
    std::printf("fault %d %s on server %d at %.1f s for %d s: its windows took %d pictures meanwhile, the others %d; ",
                number + 1, bench::SoakFaultName(fault), server + 1, began, seconds, itsPictures, otherPictures);
    if (!back)
        std::printf("the server did not start again on port %d\n", sim.Port());
    else if (missing.empty()) {
        ++m_recovered;
        m_worstRecovery = std::max(m_worstRecovery, worst);
        std::printf("every window took pictures again within %.2f s (camera %d last)\n", worst, worstCamera);
    } else {
        std::printf("NOT RECOVERED: no new picture within %.0f s in the windows of cameras %s\n",
                    m_options.recoverWithin, missing.c_str());
    }
    std::fflush(stdout);
    m_faultUnderWay = false;
    if (m_sampleDue) {
        m_sampleDue = false;
        Sample();
    }
    return back;
}

int SoakRun::Run()
{
    // Every window's first picture before the clock starts.
    m_start = Clock::now();
    const bool started = WaitUntil(m_start + std::chrono::milliseconds(kFirstPicturesWithinMs), [this] {
        for (int camera : m_rig.Cameras())
            if (m_rig.Pictures(camera) == 0)
                return false;
        return true;
    });
    if (!started) {
        std::fprintf(stderr, "loktara_soak: not every window showed a picture within %d s\n",
                     kFirstPicturesWithinMs / 1000);
        return 1;
    }
    m_start = Clock::now();
    Sample();
    QTimer sampler;
    sampler.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sampler, &QTimer::timeout, [this] { SampleWhenQuiet(); });
    sampler.start(kSampleEveryMs);

    // Faults every so often, one server at a time, the next one no sooner
    // than the windows are back from the last. Near the end a fault that
    // could not be over and checked in time is passed over for the next in
    // the cycle that can.
    double next = m_options.faultEvery;
    std::size_t cycle = 0;
    for (int number = 0;; ++number) {
        const auto fits = [&](std::size_t at) {
            const SoakFault fault = m_options.faults[at % m_options.faults.size()];
            return next + FaultSeconds(fault) + m_options.recoverWithin <= m_options.seconds;
        };
        std::size_t skipped = 0;
        while (skipped < m_options.faults.size() && !fits(cycle + skipped))
            ++skipped;
        if (skipped == m_options.faults.size())
            break;
        cycle += skipped;
        Pump(At(next));
        if (g_interrupted.load() || !InjectFault(number, m_options.faults[cycle++ % m_options.faults.size()]))
            break;
        next = std::max(next + m_options.faultEvery, Seconds());
    }
    // The last sample at the end.
    Pump(At(m_options.seconds));
    if (m_samples.back().seconds < Seconds() - 1)
        Sample();
    sampler.stop();
    return Report();
}

int SoakRun::Report()
{
    const std::vector<bench::SoakGrowth> growths = bench::SoakGrowths(m_samples, kGrowthFromSeconds);
    bool failed = m_recovered < m_injected || g_interrupted.load();
    if (g_interrupted.load())
        std::printf("loktara_soak: interrupted\n");
    std::string figures;
    char text[160];
    for (const bench::SoakGrowth& g : growths) {
        std::snprintf(text, sizeof text, "%s%s %+.2f%s%s (bound %.1f)", figures.empty() ? "" : ", ", g.name, g.perHour,
                      *g.unit ? " " : "", g.unit, g.boundPerHour);
        figures += text;
        if (g.Exceeded()) {
            std::printf("loktara_soak: %s grew by %.2f%s%s an hour, past its bound of %.1f\n", g.name, g.perHour,
                        *g.unit ? " " : "", g.unit, g.boundPerHour);
            failed = true;
        }
    }
    if (growths.empty())
        figures = "too short for growth figures (under 80 s)";
    if (m_recovered < m_injected)
        std::printf("loktara_soak: %d of %d faults left a window without new pictures for %.0f s\n",
                    m_injected - m_recovered, m_injected, m_options.recoverWithin);
    std::printf("soak %d windows %.0f s: growth per hour after the first minute: %s; faults injected %d, recovered "
                "%d (worst %.2f s)\n",
                static_cast<int>(m_rig.Cameras().size()), Seconds(), figures.c_str(), m_injected, m_recovered,
                m_worstRecovery);
    std::fflush(stdout);
    for (int fd : m_leakedSockets)
        if (fd >= 0)
            close(fd);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = ParseOptions(argc, argv, options); status != 0)
        return status < 0 ? 0 : status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The per-frame debug lines would measure the terminal, not the program.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);

    // At least 16 cameras a server, as many as its windows need.
    const int perServer = std::max(16, (options.windows + options.servers - 1) / options.servers);
    if (perServer > orlo_limits::kCamerasPerServer || options.servers > OrloLinker::kMaxServers) {
        std::fprintf(stderr, "loktara_soak: at most %d servers of %d windows each\n", OrloLinker::kMaxServers,
                     orlo_limits::kCamerasPerServer);
        return 2;
    }
    signal(SIGINT, OnInterrupt);
    signal(SIGTERM, OnInterrupt);
    bench::LiveRig rig(options.servers, perServer);
    if (!rig.Start())
        return 1;
    rig.OpenWindows(options.windows);
    SoakRun run(options, rig);
    return run.Run();
}
