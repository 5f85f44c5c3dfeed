// Measures camera windows of live video from two simulated servers (separate
// orlo-sim processes on this machine, their default stream: 704x576 JPEG at
// 25 frames a second): the frames each window takes per second, the cores
// the program uses (its user + system time over wall time; the servers'
// processes not counted), its peak memory (VmHWM), the time a window opened
// while the others play takes to its first picture, and as the floor the
// same pictures decoded at full size by libavcodec's MJPEG decoder on one
// thread, measured in the same run. With --hidden the windows are then all
// hidden (the manager's "hide/show all"): the cores while hidden, the
// pictures any window took meanwhile, and once they show again the time
// until every window has a new picture.
//
//   loktara_live_windows [SECONDS]      the table: 16, 32 and 64 windows, then
//                                       64 windows hidden; each row in a
//                                       process of its own
//   loktara_live_windows --windows N [--size WxH] [--hidden] [SECONDS]
//                                       one run (prints one line)
//
// The windows lie in rows on a 1600x1000 screen, each above the ones before
// it and none wholly covered (bench::GridPlace); 352x288 each up to 32
// windows, 200x150 beyond. Offscreen unless a display platform is chosen.
// SECONDS (of each measured span) defaults to 10.

#include "LiveRig.h"
#include "sim/LiveStreams.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/WidgetCamWindow.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegion>
#include <QTimer>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using bench::Clock;

constexpr int kServers = 2;
// 32 windows' cameras on each server, and spare ones for the windows opened
// while the others play.
constexpr int kCamerasPerServer = 40;
constexpr int kMaxWindows = 64;
constexpr int kWideWindows = 32; // more windows than this are 200x150 by default
constexpr QSize kWallWindow{200, 150};
// The servers encode their picture loops as the pictures are first asked
// for: the measurement begins once every window has taken two loops (and
// 4 s have passed), or after a minute at the latest.
constexpr int kWarmUpMs = 4000;
constexpr int kWarmUpPictures = 2 * sim::LiveStreams::kLoopFrames;
constexpr int kWarmUpLimitMs = 60000;
constexpr int kExtraWindows = 5;
constexpr int kFirstPictureLimitMs = 10000;
constexpr int kBetweenExtraWindowsMs = 300;
// Pictures decoded before the hide may still be on their way to a window.
constexpr int kHiddenSettleMs = 500;
constexpr int kShowLimitMs = 10000;

struct Options
{
    int windows = 0;
    int seconds = 10;
    bool hidden = false;
    QSize size;
};

double Seconds(Clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// The process's peak resident memory (VmHWM), MiB.
double PeakMiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0; // kB
    return 0;
}

// The machine's load over the last minute (other programs share it).
QString LoadAverage()
{
    QFile loadavg("/proc/loadavg");
    return loadavg.open(QIODevice::ReadOnly) ? QString::fromLatin1(loadavg.readAll()).section(' ', 0, 0) : QString("?");
}

// Runs the event loop for that long.
void Spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until `done` holds (looked at every 5 ms) or the
// limit has passed; whether it held.
bool SpinUntil(const std::function<bool()>& done, int limitMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || Clock::now() >= deadline)
            loop.quit();
    });
    poll.start(5);
    if (!done())
        loop.exec();
    return done();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// How many of the windows lie wholly under the windows opened after them
// (each lies above the ones before it), as they are now placed.
int CoveredWindows(bench::LiveRig& rig)
{
    const std::vector<int>& cameras = rig.Cameras();
    int covered = 0;
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const auto view = rig.Manager().Window(cameras[i]);
        if (!view)
            continue;
        QRegion above;
        for (std::size_t j = i + 1; j < cameras.size(); ++j)
            if (const auto later = rig.Manager().Window(cameras[j]))
                above += later->frameGeometry();
        if ((QRegion(view->frameGeometry()) - above).isEmpty())
            ++covered;
    }
    return covered;
}

// Processor time and frames of the windows over a span of the event loop.
struct Span
{
    double cores = 0;
    double serverCores = 0; // the orlo-sim processes' together
    double fpsMean = 0;
    double fpsLowest = 0;
    long long pictures = 0;
};

Span MeasureSpan(bench::LiveRig& rig, int ms)
{
    const std::vector<int>& cameras = rig.Cameras();
    std::map<int, int> atStart;
    for (int camera : cameras)
        atStart[camera] = rig.Pictures(camera);
    const auto serversCpu = [&rig] {
        double seconds = 0;
        for (int s = 0; s < rig.Servers(); ++s)
            seconds += rig.Sim(s).CpuSeconds();
        return seconds;
    };
    const double cpuAtStart = bench::CpuSeconds(), serversAtStart = serversCpu();
    const Clock::time_point wallAtStart = Clock::now();
    Spin(ms);
    const double wall = Seconds(Clock::now() - wallAtStart);
    Span span;
    span.cores = (bench::CpuSeconds() - cpuAtStart) / wall;
    span.serverCores = (serversCpu() - serversAtStart) / wall;
    span.fpsLowest = 1e9;
    for (int camera : cameras) {
        const int taken = rig.Pictures(camera) - atStart[camera];
        span.pictures += taken;
        span.fpsLowest = std::min(span.fpsLowest, taken / wall);
        span.fpsMean += taken / wall / static_cast<double>(cameras.size());
    }
    return span;
}

// Windows of cameras not open yet opened one at a time on top of the others
// (over parts of the first ones, covering none): the milliseconds from the
// open call to each one's first picture, -1 for one that took none in time.
std::vector<double> FirstPictures(bench::LiveRig& rig, const QSize& window)
{
    const std::set<int> open(rig.Cameras().begin(), rig.Cameras().end());
    std::vector<double> ms;
    int next[kServers] = {};
    for (int k = 0; k < kExtraWindows; ++k) {
        const int server = k % kServers;
        int camera = 0;
        while (next[server] < kCamerasPerServer && camera == 0) {
            const int candidate = server * kCamerasPerServer + ++next[server];
            if (!open.count(candidate))
                camera = candidate;
        }
        if (camera == 0)
            break;
        const Clock::time_point opened = Clock::now();
        rig.OpenWindow(camera, QRect(QPoint(window.width() / 2, window.height() / 4), window));
        const bool came = SpinUntil([&rig, camera] { return rig.Pictures(camera) > 0; }, kFirstPictureLimitMs);
        ms.push_back(came ? Seconds(rig.FirstPicture(camera) - opened) * 1000 : -1);
        rig.Manager().ToggleCameraWindow(camera, nullptr); // closes it
        Spin(kBetweenExtraWindowsMs);
    }
    return ms;
}

// One run: prints one line of "key value" pairs.
int MeasureWindows(const Options& options)
{
    const QSize size = options.size.isValid()
                           ? options.size
                           : (options.windows > kWideWindows ? kWallWindow : bench::LiveRig::kDefaultWindow);
    bench::LiveRig rig(kServers, kCamerasPerServer);
    if (!rig.Start())
        return 1;
    rig.OpenWindows(options.windows, size);
    const std::vector<int>& cameras = rig.Cameras();
    const Clock::time_point openedAt = Clock::now();
    SpinUntil(
        [&] {
            if (Clock::now() - openedAt < std::chrono::milliseconds(kWarmUpMs))
                return false;
            return std::all_of(cameras.begin(), cameras.end(),
                               [&rig](int camera) { return rig.Pictures(camera) >= kWarmUpPictures; });
        },
        kWarmUpLimitMs);
    const double warmUp = Seconds(Clock::now() - openedAt);
    const std::shared_ptr<DialogCameraView> first = rig.Manager().Window(cameras.front());
    const QSize windowSize = first ? first->size() : QSize();
    const QSize videoSize = first ? first->Video()->size() : QSize();
    const int covered = CoveredWindows(rig);

    const Span shown = MeasureSpan(rig, options.seconds * 1000);
    std::printf(
        "windows %d window %dx%d video %dx%d covered %d warm_up_s %.1f fps_mean %.2f fps_lowest %.2f cores %.3f "
        "servers_cores %.3f",
        options.windows, windowSize.width(), windowSize.height(), videoSize.width(), videoSize.height(), covered,
        warmUp, shown.fpsMean, shown.fpsLowest, shown.cores, shown.serverCores);

    if (options.hidden) {
        rig.Manager().HideShowAll();
        Spin(kHiddenSettleMs);
        const int visible = static_cast<int>(std::count_if(cameras.begin(), cameras.end(), [&rig](int camera) {
            const auto view = rig.Manager().Window(camera);
            return view && view->isVisible();
        }));
        const Span hidden = MeasureSpan(rig, options.seconds * 1000);
        rig.Manager().HideShowAll();
        const Clock::time_point shownAt = Clock::now();
        // Each window's first picture since, as the polls find it (two
        // pictures of a window are 40 ms apart, the polls 5 ms).
        std::map<int, Clock::time_point> renewedAt;
        const int count = static_cast<int>(cameras.size());
        SpinUntil(
            [&] {
                for (int camera : cameras)
                    if (!renewedAt.count(camera) && rig.LastPicture(camera) > shownAt)
                        renewedAt[camera] = rig.LastPicture(camera);
                return static_cast<int>(renewedAt.size()) == count;
            },
            kShowLimitMs);
        double backMs = -1;
        if (static_cast<int>(renewedAt.size()) == count)
            for (const auto& r : renewedAt)
                backMs = std::max(backMs, Seconds(r.second - shownAt) * 1000);
        std::printf(" visible_while_hidden %d hidden_cores %.3f hidden_servers_cores %.3f hidden_pictures %lld renewed "
                    "%d back_ms %.0f",
                    visible, hidden.cores, hidden.serverCores, hidden.pictures, static_cast<int>(renewedAt.size()),
                    backMs);
    } else {
        const std::vector<double> ms = FirstPictures(rig, size);
        const bool allCame = std::none_of(ms.begin(), ms.end(), [](double v) { return v < 0; });
        std::printf(" first_samples %zu first_median_ms %.1f first_max_ms %.1f", ms.size(), allCame ? Median(ms) : -1.0,
                    allCame ? *std::max_element(ms.begin(), ms.end()) : -1.0);
    }
    std::printf(" peak_mib %.1f load %s\n", PeakMiB(), qPrintable(LoadAverage()));
    return 0;
}

// The floor: one thread's CPU time per picture of libavcodec's MJPEG decoder
// on the loop of pictures the servers send, at full size, and the size the
// pictures decode to.
struct Floor
{
    double secondsPerPicture = 0;
    int width = 0;
    int height = 0;
};

Floor MeasureFloor()
{
    sim::LiveStreams streams;
    std::vector<sim::Bytes> pictures;
    for (int frame = 1; frame <= sim::LiveStreams::kLoopFrames; ++frame)
        pictures.push_back(streams.FullPicture(0, 1, frame));

    Floor floor;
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
        while (avcodec_receive_frame(context, frame) == 0) {
            floor.width = frame->width;
            floor.height = frame->height;
            av_frame_unref(frame);
        }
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
    floor.secondsPerPicture = best / static_cast<double>(pictures.size());
    return floor;
}

void Usage(std::FILE* to)
{
    std::fprintf(to,
                 "usage: loktara_live_windows [SECONDS]\n"
                 "       loktara_live_windows --windows N [--size WxH] [--hidden] [SECONDS]\n"
                 "Live camera windows from two orlo-sim processes (704x576 JPEG, 25 frames a second).\n"
                 "Without --windows: 16, 32 and 64 windows shown, then 64 hidden, each in a process of its\n"
                 "own, as a table beside the floor (libavcodec decoding the same pictures at full size on\n"
                 "one thread).\n"
                 "  --windows N   one run of N windows (1 to %d), one line of figures\n"
                 "  --size WxH    each window's size (default 352x288, 200x150 beyond %d windows)\n"
                 "  --hidden      after the shown span the windows are hidden for as long, then shown\n"
                 "  SECONDS       each measured span (default 10)\n"
                 "  -h, --help    prints this text\n",
                 kMaxWindows, kWideWindows);
}

// 0 when the options are good, -1 after --help, 2 on a bad one.
int ParseOptions(const QStringList& args, Options& options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = i + 1 < args.size() ? args[i + 1] : QString();
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            Usage(stdout);
            return -1;
        } else if (arg == "--windows") {
            options.windows = value.toInt(&ok);
            ok = ok && options.windows >= 1 && options.windows <= kMaxWindows;
            ++i;
        } else if (arg == "--size") {
            const QStringList sides = value.split('x');
            options.size = sides.size() == 2 ? QSize(sides[0].toInt(), sides[1].toInt()) : QSize();
            ok = options.size.width() >= 1 && options.size.height() >= 1;
            ++i;
        } else if (arg == "--hidden") {
            options.hidden = true;
        } else {
            options.seconds = arg.toInt(&ok);
            ok = ok && options.seconds >= 1;
        }
        if (!ok) {
            std::fprintf(stderr, "loktara_live_windows: bad option %s %s\n", qPrintable(arg), qPrintable(value));
            Usage(stderr);
            return 2;
        }
    }
    return 0;
}

// A row's run in a process of its own: its "key value" pairs, empty when it
// failed (said on standard output).
std::map<QString, QString> RunRow(const Options& options, const QString& label)
{
    QStringList args{"--windows", QString::number(options.windows)};
    if (options.size.isValid())
        args << "--size" << QString("%1x%2").arg(options.size.width()).arg(options.size.height());
    if (options.hidden)
        args << "--hidden";
    args << QString::number(options.seconds);
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(), args);
    const int limitMs = kWarmUpLimitMs + 2 * options.seconds * 1000 + kShowLimitMs +
                        kExtraWindows * (kFirstPictureLimitMs + kBetweenExtraWindowsMs) + 30000;
    const bool finished = run.waitForFinished(limitMs);
    const QStringList words = QString::fromLocal8Bit(run.readAllStandardOutput()).simplified().split(' ');
    std::map<QString, QString> row;
    for (int i = 0; i + 1 < words.size(); i += 2)
        row[words[i]] = words[i + 1];
    if (!finished || run.exitCode() != 0 || !row.count("peak_mib")) {
        if (!finished)
            run.kill();
        std::printf("%-8s (the run failed)\n", qPrintable(label));
        row.clear();
    }
    return row;
}

double Figure(const std::map<QString, QString>& row, const char* key)
{
    const auto it = row.find(key);
    return it == row.end() ? 0 : it->second.toDouble();
}

int PrintTable(int seconds)
{
    const sim::StreamConfig stream;
    const Floor floor = MeasureFloor();
    const QString subsampling = stream.subsampling == 0
                                    ? QString("greyscale")
                                    : QString::number(stream.subsampling).split("", Qt::SkipEmptyParts).join(':');
    std::printf("pictures: %dx%d JPEG (%s, quality %d) at %d frames a second per camera, orlo-sim's default stream;\n"
                "  two orlo-sim processes of %d cameras each; the pictures decode to %dx%d\n",
                stream.width, stream.height, qPrintable(subsampling), stream.quality, stream.fps, kCamerasPerServer,
                floor.width, floor.height);
    if (floor.width != stream.width || floor.height != stream.height)
        std::printf("  (not the size the servers were meant to send: the figures below are not the usual ones)\n");
    std::printf("floor: libavcodec MJPEG at full size, one thread: %.3f ms per picture (best of 8 rounds of %d)\n",
                floor.secondsPerPicture * 1000, sim::LiveStreams::kLoopFrames);
    std::printf("windows laid out in rows on a %dx%d screen, none wholly covered; %d s per span\n\n",
                bench::kLayoutScreen.width(), bench::kLayoutScreen.height(), seconds);
    std::printf("windows  window   fps mean  lowest  cores  floor  ratio  peak MiB  first picture (median, max)  "
                "servers  load\n");
    const auto floorCores = [&](int windows) { return floor.secondsPerPicture * stream.fps * windows; };
    double wallCores = 0;
    for (int windows : {16, 32, 64}) {
        Options options;
        options.windows = windows;
        options.seconds = seconds;
        const auto row = RunRow(options, QString::number(windows));
        if (row.empty())
            continue;
        const double cores = Figure(row, "cores");
        if (windows == kMaxWindows)
            wallCores = cores;
        std::printf("%7d  %-7s  %8.1f  %6.1f  %5.2f  %5.2f  %5.2f  %8.0f  %11.0f ms, %4.0f ms  %7.2f  %s\n", windows,
                    qPrintable(row.at("window")), Figure(row, "fps_mean"), Figure(row, "fps_lowest"), cores,
                    floorCores(windows), cores / floorCores(windows), Figure(row, "peak_mib"),
                    Figure(row, "first_median_ms"), Figure(row, "first_max_ms"), Figure(row, "servers_cores"),
                    qPrintable(row.at("load")));
        if (Figure(row, "covered") > 0)
            std::printf("  (%.0f windows wholly covered by others: they may not be decoded)\n", Figure(row, "covered"));
    }

    Options options;
    options.windows = kMaxWindows;
    options.seconds = seconds;
    options.hidden = true;
    std::printf("\nwindows  cores shown  then hidden  hidden/shown  hidden/64 row  pictures while hidden  "
                "all back after  servers  load\n");
    const auto row = RunRow(options, "hidden");
    if (row.empty())
        return 1;
    const double shown = Figure(row, "cores"), hidden = Figure(row, "hidden_cores");
    std::printf("%7d  %11.2f  %11.3f  %10.1f %%  %11.1f %%  %20.0f  %9.0f ms, %d of %d windows  %7.2f  %s\n",
                kMaxWindows, shown, hidden, shown > 0 ? 100 * hidden / shown : 0.0,
                wallCores > 0 ? 100 * hidden / wallCores : 0.0, Figure(row, "hidden_pictures"), Figure(row, "back_ms"),
                static_cast<int>(Figure(row, "renewed")), kMaxWindows, Figure(row, "hidden_servers_cores"),
                qPrintable(row.at("load")));
    if (Figure(row, "visible_while_hidden") > 0)
        std::printf("  (%.0f windows stayed visible after the hide)\n", Figure(row, "visible_while_hidden"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The per-frame debug lines would measure the terminal, not the program.
    qputenv("QT_LOGGING_RULES", "default.debug=false");
    QApplication app(argc, argv);
    Options options;
    const int parsed = ParseOptions(app.arguments(), options);
    if (parsed != 0)
        return parsed < 0 ? 0 : parsed;
    if (options.windows > 0)
        return MeasureWindows(options);
    return PrintTable(options.seconds);
}
