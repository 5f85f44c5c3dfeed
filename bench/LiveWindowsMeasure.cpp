// Measures sixteen camera windows of live video at 704x576, 25 frames a
// second, from two simulated servers on this machine: the frames each window
// receives and paints per second, and the longest stall of the GUI event
// loop meanwhile.
//
//   loktara_live_windows [SECONDS]     (default 10; offscreen unless a
//                                       display platform is chosen)

#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

namespace {

// Counts the paint events of a widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The per-frame debug lines would measure the terminal, not the program.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;

    std::vector<std::unique_ptr<sim::OrloSimServer>> servers;
    auto link = std::make_shared<OrloLinker>(2);
    for (int s = 0; s < 2; ++s) {
        sim::ServerConfig config;
        config.firstCamera = s * 8;
        config.cameraCount = 8;
        config.password = "bench";
        servers.push_back(std::make_unique<sim::OrloSimServer>(config));
        servers.back()->Start();
        int count = 0;
        link->AddServer("127.0.0.1", 0, servers.back()->Port(), 1, "bench", &count, false);
    }
    link->ConnectServers();
    for (int i = 0; i < 500; ++i) {
        std::vector<ServerCameraRange> ranges;
        if (link->GetServerCameraRanges(ranges) == 0 && ranges.size() == 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    DialogCameraViewManager manager(nullptr, link);
    manager.SetDefaultWindowSize(352, 288);
    std::map<int, int> delivered;
    std::map<int, PaintCounter> painted;
    for (int camera = 1; camera <= 16; ++camera) {
        manager.ShowCameraWindow(camera, nullptr);
        auto window = manager.Window(camera);
        QObject::connect(window.get(), &DialogCameraView::SignalNewLiveCurrent,
                         [&delivered, camera] { ++delivered[camera]; });
        window->Video()->installEventFilter(&painted[camera]);
    }

    // A 10 ms ticker: how late it fires is how long the event loop stalled.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 worstStall = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (lastTick > 0)
            worstStall = std::max(worstStall, now - lastTick - 10);
        lastTick = now;
    });
    ticker.start(10);

    // Two seconds to warm up (the servers encode their picture loops), then
    // the measured period.
    std::map<int, int> deliveredAtStart, paintedAtStart;
    QTimer::singleShot(2000, [&] {
        deliveredAtStart = delivered;
        for (auto& [camera, counter] : painted)
            paintedAtStart[camera] = counter.paints;
        worstStall = 0;
    });
    QTimer::singleShot(2000 + seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();

    double minimum = 1e9, sum = 0;
    std::printf("camera  delivered/s  painted/s\n");
    for (int camera = 1; camera <= 16; ++camera) {
        const double d = (delivered[camera] - deliveredAtStart[camera]) / double(seconds);
        const double p = (painted[camera].paints - paintedAtStart[camera]) / double(seconds);
        std::printf("%6d  %11.1f  %9.1f\n", camera, d, p);
        minimum = std::min(minimum, d);
        sum += d;
    }
    std::printf("windows 16, frames delivered per second per window: mean %.1f, lowest %.1f (servers send 25)\n",
                sum / 16, minimum);
    std::printf("longest GUI event-loop stall: %lld ms\n", static_cast<long long>(worstStall));
    manager.CloseAll();
    return 0;
}
