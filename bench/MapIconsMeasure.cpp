// Measures a map of many camera icons in the program's main window: the
// process's peak memory with the map shown, the time from reading the map
// file to the end of the first paint, and the GUI thread's time for one
// status tick (and for the repaint that follows it) with every camera
// reported by a fake link.
//
//   loktara_map_icons [ICONS [SCALE]]     5000 icons at size 1.0 unless given
//
// The map is written the way the program writes it (a plan of 4000x3000 and
// cameras 1..ICONS in a grid, icons of that size (0.2 to 1.0; 1.0 is 128
// pixels, the camera dialog's 0.3 is 38) in four colours, both types, every
// angle) and read back through the map document. Offscreen
// unless a display platform is chosen.

#include "app/Loktara.h"
#include "app/ServerCoordinator.h"
#include "app/StatusMonitor.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"
#include "video/DialogCameraViewManager.h"

#include "support/FakeServerLink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int kPlanWidth = 4000;
constexpr int kPlanHeight = 3000;
constexpr int kTicks = 21;
constexpr int kChangedPerTick = 50;

double PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

double Ms(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

bool WritePlan(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray svg =
        QString("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">\n"
                "<rect width=\"%1\" height=\"%2\" fill=\"#f0f0e8\" stroke=\"#404040\" stroke-width=\"8\"/>\n")
            .arg(kPlanWidth)
            .arg(kPlanHeight)
            .toUtf8();
    for (int x = 200; x < kPlanWidth; x += 400)
        svg += QString("<line x1=\"%1\" y1=\"0\" x2=\"%1\" y2=\"%2\" stroke=\"#808080\" stroke-width=\"6\"/>\n")
                   .arg(x)
                   .arg(kPlanHeight)
                   .toUtf8();
    svg += "</svg>\n";
    return file.write(svg) == svg.size();
}

MapRecord BenchMap(int icons, float scale)
{
    static const unsigned kColors[] = {0x10CC10, 0xCC1010, 0x1010CC, 0xE0A000};
    MapRecord map;
    map.Name = "bench";
    map.Source = SourceSvgFile;
    map.CoordType = CoordPixels;
    map.Path = "plan.svg";
    map.ShowAlarmsDM = 1;
    const int columns = 100;
    for (int i = 0; i < icons; ++i) {
        MapCamera camera;
        camera.OrloNumber = i + 1;
        camera.x = 20 + (i % columns) * (kPlanWidth - 40) / columns;
        camera.y = 20 + (i / columns) * 55 % (kPlanHeight - 40);
        camera.type = static_cast<unsigned>(i % 2);
        camera.angle = (i * 7) % 360 - 180;
        camera.color = kColors[(i / 2) % 4];
        camera.alpha = 1.0f;
        camera.scale = scale;
        map.Cameras.push_back(camera);
    }
    return map;
}

CameraStatusInfo Status(int camera, bool motion)
{
    CameraStatusInfo s;
    s.camera = camera;
    s.present = 1;
    s.working = 1;
    s.status.motion = motion ? 1 : 0;
    return s;
}

// The median and the worst of ticks, and the median of the events each
// leaves to the GUI thread (the repaint of the icons it changed); the link's
// statuses are set before each tick by `prepare`.
struct TickFigures
{
    double tickMedian = 0;
    double tickWorst = 0;
    double paintMedian = 0;
};

TickFigures MeasureTicks(controller::StatusMonitor& monitor, SceneView* view, int ticks,
                         const std::function<void(int)>& prepare)
{
    std::vector<double> tick, paint;
    for (int i = 0; i < ticks; ++i) {
        prepare(i);
        QElapsedTimer timer;
        timer.start();
        monitor.Tick();
        tick.push_back(Ms(timer));
        // The scene's dirty items, then the view's repaint, each posted by
        // the one before.
        timer.restart();
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        paint.push_back(Ms(timer));
    }
    return {Median(tick), *std::max_element(tick.begin(), tick.end()), Median(paint)};
}

// One notch of the mouse wheel over the map's centre, and the repaint: the
// median of zooming in and out again.
double MeasureZoomSteps(SceneView* view, int steps)
{
    std::vector<double> times;
    const QPoint at = view->viewport()->rect().center();
    for (int i = 0; i < steps; ++i) {
        const int delta = i % 2 == 0 ? 120 : -120;
        QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QElapsedTimer timer;
        timer.start();
        QApplication::sendEvent(view->viewport(), &wheel);
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        times.push_back(Ms(timer));
    }
    return Median(times);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int icons = argc > 1 ? std::atoi(argv[1]) : 5000;
    const float scale = argc > 2 ? std::strtof(argv[2], nullptr) : 1.0f;
    if (icons <= 0 || scale < camera_limits::kScaleMin || scale > camera_limits::kScaleMax) {
        std::fprintf(stderr, "usage: loktara_map_icons [ICONS [SCALE]]\n");
        return 2;
    }

    QTemporaryDir dir;
    const QString mapPath = dir.filePath("bench.xml");
    const MapRecord written = BenchMap(icons, scale);
    if (!dir.isValid() || !WritePlan(dir.filePath("plan.svg")) || !SettingsManager::WriteMapFile(mapPath, &written)) {
        std::fprintf(stderr, "loktara_map_icons: cannot write the map in %s\n", qPrintable(dir.path()));
        return 1;
    }

    Loktara window;
    window.resize(1280, 800);
    window.show();
    QCoreApplication::processEvents();
    const double windowPeak = PeakMiB();

    // Showing the map: reading its file, the scene, the first paint.
    QElapsedTimer timer;
    timer.start();
    MapDocument document;
    if (!document.Load(mapPath)) {
        std::fprintf(stderr, "loktara_map_icons: the map file was not read\n");
        return 1;
    }
    const double readMs = Ms(timer);
    timer.restart();
    SceneView* view = window.View();
    view->LoadScene(document.Map(), document.CreateProvider());
    view->ResetZoom();
    const double sceneMs = Ms(timer);
    timer.restart();
    // The view paints what the scene and the zoom asked for.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    const double paintMs = Ms(timer);
    timer.restart();
    view->viewport()->repaint();
    const double repaintMs = Ms(timer);
    const int shown = static_cast<int>(view->Cameras().size());

    // The status tick against a link that reports every camera working.
    auto link = std::make_shared<test_support::FakeServerLink>();
    DialogCameraViewManager windows(&window, link);
    controller::ServerCoordinator servers(link, &windows, view);
    controller::StatusMonitor monitor(link, servers, &windows, view, nullptr, &window,
                                      [&document]() -> const MapRecord* { return &document.Map(); });
    monitor.SetPopupCameras(document.Map());
    link->SetStates({test_support::ServerState("bench-host", 5001, kStateConnected, 1, icons)});
    std::vector<CameraStatusInfo> statuses;
    for (int camera = 1; camera <= icons; ++camera)
        statuses.push_back(Status(camera, false));

    // Every icon changes: grey to green, then green to red and back.
    const TickFigures all = MeasureTicks(monitor, view, 3, [&](int i) {
        for (CameraStatusInfo& s : statuses)
            s.status.motion = i == 1 ? 1 : 0;
        link->SetStatuses(statuses);
    });
    // A few alarms begin and end each second.
    const TickFigures few = MeasureTicks(monitor, view, kTicks, [&](int i) {
        for (CameraStatusInfo& s : statuses)
            s.status.motion = 0;
        for (int k = 0; k < kChangedPerTick; ++k)
            statuses[(i * 97 + k * 31) % statuses.size()].status.motion = 1;
        link->SetStatuses(statuses);
    });
    // Nothing changes.
    const TickFigures none = MeasureTicks(monitor, view, kTicks, [&](int) {});
    const double zoomMs = MeasureZoomSteps(view, 10);

    std::printf("icons: %d shown of %d, size %.2f\n", shown, icons, static_cast<double>(scale));
    std::printf("peak memory: %.0f MiB (the window alone: %.0f MiB)\n", PeakMiB(), windowPeak);
    std::printf("showing the map: %.0f ms (reading the file %.0f ms, the scene %.0f ms, the first paint %.0f ms)\n",
                readMs + sceneMs + paintMs, readMs, sceneMs, paintMs);
    std::printf("painting the whole map again: %.0f ms\n", repaintMs);
    std::printf("a notch of the mouse wheel (every icon's scale, the repaint): %.0f ms\n", zoomMs);
    std::printf("| status tick | tick, median | tick, worst | repaint after it, median |\n|---|---|---|---|\n");
    std::printf("| every icon changes | %.2f ms | %.2f ms | %.1f ms |\n", all.tickMedian, all.tickWorst,
                all.paintMedian);
    std::printf("| %d icons change | %.2f ms | %.2f ms | %.1f ms |\n", kChangedPerTick * 2, few.tickMedian,
                few.tickWorst, few.paintMedian);
    std::printf("| nothing changes | %.2f ms | %.2f ms | %.1f ms |\n", none.tickMedian, none.tickWorst,
                none.paintMedian);
    return 0;
}
