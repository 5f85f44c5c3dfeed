// Measures camera windows of live video at 704x576, 25 frames a second, from
// two simulated servers (separate orlo-sim processes on this machine): the
// frames each window receives per second, the cores the program uses (user +
// system time over wall time), its peak memory, and as the floor the same
// pictures decoded by libavcodec's MJPEG decoder on one thread.
//
//   loktara_live_windows [SECONDS]          16 and 32 windows, then the table
//   loktara_live_windows --windows N [SECONDS]   one run (prints one line)
//
// Offscreen unless a display platform is chosen. SECONDS defaults to 10.

#include "LiveRig.h"
#include "sim/LiveStreams.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace {

constexpr int kFps = 25;
constexpr int kCamerasPerServer = 16;
constexpr int kWarmUpMs = 4000; // the servers encode their picture loops first
constexpr int kReopenedWindows = 5;

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// One run: windows of cameras 1..N (half from each server).
int MeasureWindows(QApplication& app, int windows, int seconds)
{
    bench::LiveRig rig(2, kCamerasPerServer);
    if (!rig.Start())
        return 1;
    rig.OpenWindows(windows);
    DialogCameraViewManager& manager = rig.Manager();
    const std::vector<int>& cameras = rig.Cameras();
    const auto delivered = [&rig, &cameras] {
        std::map<int, int> counts;
        for (int camera : cameras)
            counts[camera] = rig.Pictures(camera);
        return counts;
    };

    std::map<int, int> atStart;
    double cpuAtStart = 0;
    auto wallAtStart = std::chrono::steady_clock::now();
    QTimer::singleShot(kWarmUpMs, [&] {
        atStart = delivered();
        cpuAtStart = bench::CpuSeconds();
        wallAtStart = std::chrono::steady_clock::now();
    });
    double wall = 0, cores = 0;
    std::map<int, int> atEnd;
    // Then the first picture: a few windows closed and opened again while
    // the others keep playing, each timed to its first frame.
    std::vector<double> firstPictureMs;
    QElapsedTimer opened;
    int reopened = 0;
    std::function<void()> reopenNext = [&] {
        if (reopened == kReopenedWindows) {
            app.quit();
            return;
        }
        const int camera = cameras[static_cast<std::size_t>(reopened++ * 3 % windows)];
        manager.ToggleCameraWindow(camera, nullptr); // closes it
        manager.ToggleCameraWindow(camera, nullptr); // opens it afresh
        opened.start();
        auto first = std::make_shared<QMetaObject::Connection>();
        // The frame arrives on the link's thread: timed where the window
        // gets it, in the GUI thread.
        *first = QObject::connect(manager.Window(camera)->Video(), &WidgetCamWindow::SignalNewImage, &app, [&, first] {
            firstPictureMs.push_back(opened.nsecsElapsed() / 1e6);
            QObject::disconnect(*first);
            QTimer::singleShot(300, reopenNext);
        });
    };
    QTimer::singleShot(kWarmUpMs + seconds * 1000, [&] {
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallAtStart).count();
        cores = (bench::CpuSeconds() - cpuAtStart) / wall;
        atEnd = delivered();
        reopenNext();
    });
    QTimer::singleShot(kWarmUpMs + seconds * 1000 + 30000, &app, &QCoreApplication::quit);
    app.exec();

    double lowest = 1e9, sum = 0;
    for (int camera : cameras) {
        const double rate = (atEnd[camera] - atStart[camera]) / wall;
        lowest = std::min(lowest, rate);
        sum += rate;
    }
    double firstMean = 0, firstWorst = 0;
    for (double ms : firstPictureMs) {
        firstMean += ms / static_cast<double>(firstPictureMs.size());
        firstWorst = std::max(firstWorst, ms);
    }
    std::printf("windows %d fps_mean %.1f fps_lowest %.1f cores %.2f peak_mib %.0f first_ms %.0f first_worst_ms "
                "%.0f\n",
                windows, sum / windows, lowest, cores, PeakMiB(), firstMean, firstWorst);
    return 0;
}

// Seconds of one thread's CPU time for one picture, decoded by libavcodec's
// MJPEG decoder: the same loop of pictures the servers send.
double FloorSecondsPerPicture()
{
    sim::LiveStreams streams;
    std::vector<sim::Bytes> pictures;
    for (int frame = 1; frame <= sim::LiveStreams::kLoopFrames; ++frame)
        pictures.push_back(streams.FullPicture(0, 1, frame));

    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MJPEG);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    const auto decode = [&](const sim::Bytes& picture) {
        std::vector<std::uint8_t> padded(*picture);
        padded.resize(padded.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet->data = padded.data();
        packet->size = static_cast<int>(picture->size());
        avcodec_send_packet(context, packet);
        while (avcodec_receive_frame(context, frame) == 0)
            av_frame_unref(frame);
    };
    for (const auto& picture : pictures) // warm up
        decode(picture);
    // The best of several rounds: this machine is shared, and the floor is
    // what decoding costs when nothing else runs.
    double best = 1e9;
    for (int round = 0; round < 8; ++round) {
        timespec start{}, end{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        for (const auto& picture : pictures)
            decode(picture);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
        best = std::min(best, (end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9);
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return best / static_cast<double>(pictures.size());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The per-frame debug lines would measure the terminal, not the program.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    int windows = 0;
    int seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--windows" && i + 1 < argc)
            windows = std::atoi(argv[++i]);
        else
            seconds = std::max(1, std::atoi(argv[i]));
    }
    if (windows > 0)
        return MeasureWindows(app, std::min(windows, 2 * kCamerasPerServer), seconds);

    // Each configuration in a process of its own, so that its peak memory
    // and its cores are its own.
    const double floorSeconds = FloorSecondsPerPicture();
    std::printf("floor: libavcodec MJPEG, one thread: %.3f ms per 704x576 picture\n\n", floorSeconds * 1000);
    std::printf("windows  fps mean  fps lowest  cores  floor cores  ratio  peak MiB  first picture (mean, worst)\n");
    const QRegularExpression line("windows (\\d+) fps_mean ([\\d.]+) fps_lowest ([\\d.]+) cores ([\\d.]+) "
                                  "peak_mib ([\\d.]+) first_ms ([\\d.]+) first_worst_ms ([\\d.]+)");
    for (int count : {16, 32}) {
        QProcess run;
        run.start(QCoreApplication::applicationFilePath(),
                  {"--windows", QString::number(count), QString::number(seconds)});
        run.waitForFinished((kWarmUpMs / 1000 + seconds + 30) * 1000);
        const auto match = line.match(QString::fromLocal8Bit(run.readAllStandardOutput()));
        if (!match.hasMatch()) {
            std::printf("%7d  (the run failed: %s)\n", count, run.readAllStandardError().constData());
            continue;
        }
        const double cores = match.captured(4).toDouble();
        const double floorCores = floorSeconds * kFps * count;
        std::printf("%7d  %8.1f  %10.1f  %5.2f  %11.2f  %5.2f  %8.0f  %.0f ms, %.0f ms\n", count,
                    match.captured(2).toDouble(), match.captured(3).toDouble(), cores, floorCores, cores / floorCores,
                    match.captured(5).toDouble(), match.captured(6).toDouble(), match.captured(7).toDouble());
    }
    return 0;
}
