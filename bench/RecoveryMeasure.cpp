// Measures, through the server link (built-in library, frame worker), what a
// server that fails does to the live pictures: of its own camera and of a
// camera of a second server beside it.
//
//   loktara_recovery_measure [DOWN_SECONDS...]     (default: 5 20 40)
//
// First the server stalls (takes requests and answers nothing) for 12 s: the
// program prints the longest gap between the other server's pictures meanwhile
// and how long after the stall the stalled server's pictures come again.
// Then, for each down time, the server is taken off the network (listener and
// connections closed: connecting is refused) for that long and put back on
// the same port; the program prints how long after it came back its camera's
// pictures flow through the link again, and the other camera's longest gap.
// Both servers are simulated in this process on 127.0.0.1, 176x144 at 10
// pictures a second.

#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// The pictures of one camera: how many, and the longest gap between two.
struct Pictures
{
    int camera = 0;
    std::atomic<int> count{0};
    std::atomic<long long> lastMs{0};
    std::atomic<long long> longestGapMs{0};

    void Take()
    {
        const long long now = NowMs();
        const long long last = lastMs.exchange(now);
        if (last > 0 && now - last > longestGapMs.load())
            longestGapMs.store(now - last);
        ++count;
    }
    void ResetGap()
    {
        lastMs.store(NowMs());
        longestGapMs.store(0);
    }
};

struct Consumers
{
    Pictures a;
    Pictures b;

    static int Callback(int camera, double, int, int, int, int, const unsigned char*, void* context)
    {
        auto* self = static_cast<Consumers*>(context);
        if (camera == self->a.camera)
            self->a.Take();
        else if (camera == self->b.camera)
            self->b.Take();
        return 0;
    }
};

bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds deadline)
{
    const auto end = Clock::now() + deadline;
    while (Clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Seconds from now until the camera's next picture (-1: none in 300 s).
double NextPictureSeconds(Pictures& pictures)
{
    const auto start = Clock::now();
    const int before = pictures.count.load();
    if (!WaitFor([&] { return pictures.count.load() > before; }, std::chrono::seconds(300)))
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

sim::ServerConfig Config(int first)
{
    sim::ServerConfig config;
    config.firstCamera = first;
    config.cameraCount = 2;
    config.password = "secret";
    return config;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<int> downs;
    for (int i = 1; i < argc; ++i)
        downs.push_back(std::atoi(argv[i]));
    if (downs.empty())
        downs = {5, 20, 40};

    sim::OrloSimServer failing(Config(0));
    sim::OrloSimServer other(Config(2));
    sim::StreamConfig stream;
    stream.width = 176;
    stream.height = 144;
    stream.fps = 10;
    for (sim::OrloSimServer* server : {&failing, &other}) {
        for (int i = 0; i < 2; ++i)
            server->SetStream(i, stream);
        if (!server->Start()) {
            std::fprintf(stderr, "the simulated server does not start\n");
            return 1;
        }
    }

    OrloLinker link(2);
    int count = 0;
    link.AddServer("127.0.0.1", 0, failing.Port(), 1, "secret", &count, false);
    link.AddServer("127.0.0.1", 0, other.Port(), 1, "secret", &count, false);
    link.ConnectServers();
    Consumers consumers;
    consumers.a.camera = 1;
    consumers.b.camera = 3;
    link.SubscribeLive(1, nullptr, 0, 25, &Consumers::Callback, &consumers);
    link.SubscribeLive(3, nullptr, 0, 25, &Consumers::Callback, &consumers);
    if (!WaitFor([&] { return consumers.a.count >= 5 && consumers.b.count >= 5; }, std::chrono::seconds(60))) {
        std::fprintf(stderr, "no pictures from the servers\n");
        return 1;
    }

    constexpr int kStallSeconds = 12;
    consumers.b.ResetGap();
    failing.SetFault(sim::Fault::Stall);
    std::this_thread::sleep_for(std::chrono::seconds(kStallSeconds));
    failing.SetFault(sim::Fault::None);
    const long long stallGap = consumers.b.longestGapMs.load();
    const double afterStall = NextPictureSeconds(consumers.a);
    std::printf("stall %d s: other camera's longest gap %lld ms; stalled camera's pictures again %.1f s after\n",
                kStallSeconds, stallGap, afterStall);
    std::fflush(stdout);

    for (int down : downs) {
        consumers.b.ResetGap();
        failing.TakeDown();
        std::this_thread::sleep_for(std::chrono::seconds(down));
        if (!failing.BringUp()) {
            std::fprintf(stderr, "the server does not come back on its port\n");
            return 1;
        }
        const double back = NextPictureSeconds(consumers.a);
        std::printf("down %d s: its camera's pictures again %.1f s after it came back; other camera's longest gap "
                    "%lld ms\n",
                    down, back, consumers.b.longestGapMs.load());
        std::fflush(stdout);
    }
    link.UnsubscribeLive(1, &Consumers::Callback, &consumers);
    link.UnsubscribeLive(3, &Consumers::Callback, &consumers);
    return 0;
}
