// Measures a map of many camera icons in the program's main window: the
// process's peak memory with the map shown, the time from reading the map
// file to the end of the first paint, and the GUI thread's time for one
// status tick with every camera reported by a fake link, and the repaint
// that follows a tick in which 1%, 10% or every icon changes state, in each
// of the view's update modes (the share of the viewport repainted beside).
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
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int kPlanWidth = 4000;
constexpr int kPlanHeight = 3000;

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

// The GUI thread's own processor time: the figures of ticks and repaints
// hold on a machine busy with other work.
class ThreadClock
{
public:
    ThreadClock() { Restart(); }
    void Restart() { m_start = Now(); }
    double Ms() const { return (Now() - m_start) / 1e6; }

private:
    static double Now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e9 + t.tv_nsec;
    }
    double m_start = 0;
};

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

// Counts the viewport's paint events and the share of the viewport they
// covered.
class PaintProbe : public QObject
{
public:
    explicit PaintProbe(QWidget* viewport) : m_viewport(viewport) { viewport->installEventFilter(this); }
    ~PaintProbe() override { m_viewport->removeEventFilter(this); }
    void Reset()
    {
        m_paints = 0;
        m_area = 0;
    }
    int Paints() const { return m_paints; }
    // The painted area over the viewport's (regions of several paints add
    // up).
    double Share() const
    {
        const double whole = double(m_viewport->width()) * m_viewport->height();
        return whole > 0 ? m_area / whole : 0;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_viewport && event->type() == QEvent::Paint) {
            ++m_paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                m_area += double(r.width()) * r.height();
        }
        return false;
    }

private:
    QWidget* m_viewport;
    int m_paints = 0;
    double m_area = 0;
};

// The median and the worst of ticks, the median of the events each leaves to
// the GUI thread (the repaint of the icons it changed) and the median share
// of the viewport repainted; the link's statuses are set before each tick by
// `prepare`.
struct TickFigures
{
    double tickMedian = 0;
    double tickWorst = 0;
    double paintMedian = 0;
    double shareMedian = 0;
};

TickFigures MeasureTicks(controller::StatusMonitor& monitor, PaintProbe& probe, int ticks,
                         const std::function<void(int)>& prepare)
{
    std::vector<double> tick, paint, share;
    for (int i = 0; i < ticks; ++i) {
        prepare(i);
        ThreadClock clock;
        monitor.Tick();
        tick.push_back(clock.Ms());
        // The scene's dirty items, then the view's repaint, each posted by
        // the one before.
        probe.Reset();
        clock.Restart();
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
        paint.push_back(clock.Ms());
        share.push_back(probe.Share());
    }
    return {Median(tick), *std::max_element(tick.begin(), tick.end()), Median(paint), Median(share)};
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

    // Every icon comes up working, then the ticks measured: in each, a share
    // of the icons goes into motion alarm or out of it (a different tenth
    // every tick), and once nothing changes. Repainted in each of the view's
    // update modes, the map's own first.
    link->SetStatuses(statuses);
    monitor.Tick();
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    struct Share
    {
        const char* name;
        int every; // every n-th camera changes, 0: none
        int ticks;
    };
    const Share shares[] = {{"1% of the icons change", 100, 9},
                            {"10% of the icons change", 10, 9},
                            {"every icon changes", 1, 4},
                            {"nothing changes", 0, 9}};
    const QGraphicsView::ViewportUpdateMode own = view->viewportUpdateMode();
    std::vector<std::pair<QGraphicsView::ViewportUpdateMode, const char*>> modes = {
        {QGraphicsView::MinimalViewportUpdate, "minimal"},
        {QGraphicsView::SmartViewportUpdate, "smart"},
        {QGraphicsView::FullViewportUpdate, "full"}};
    std::stable_partition(modes.begin(), modes.end(), [own](const auto& m) { return m.first == own; });
    PaintProbe probe(view->viewport());
    std::vector<std::vector<TickFigures>> figures(modes.size());
    for (std::size_t m = 0; m < modes.size(); ++m) {
        view->setViewportUpdateMode(modes[m].first);
        for (const Share& share : shares)
            figures[m].push_back(MeasureTicks(monitor, probe, share.ticks, [&](int i) {
                if (share.every == 0)
                    return;
                for (std::size_t k = (i * 7) % share.every; k < statuses.size(); k += share.every)
                    statuses[k].status.motion ^= 1;
                link->SetStatuses(statuses);
            }));
    }
    view->setViewportUpdateMode(own);
    const double zoomMs = MeasureZoomSteps(view, 10);

    std::printf("icons: %d shown of %d, size %.2f\n", shown, icons, static_cast<double>(scale));
    std::printf("peak memory: %.0f MiB (the window alone: %.0f MiB)\n", PeakMiB(), windowPeak);
    std::printf("showing the map: %.0f ms (reading the file %.0f ms, the scene %.0f ms, the first paint %.0f ms)\n",
                readMs + sceneMs + paintMs, readMs, sceneMs, paintMs);
    std::printf("painting the whole map again: %.0f ms\n", repaintMs);
    std::printf("a notch of the mouse wheel (every icon's scale, the repaint): %.0f ms\n", zoomMs);
    std::printf("\nthe GUI thread's processor time for a status tick and for the repaint after it (median, in each "
                "update mode of the view, with the share of the viewport repainted); the map's own mode first:\n");
    std::printf("| status tick | tick, median | tick, worst |");
    for (const auto& mode : modes)
        std::printf(" repaint, %s |", mode.second);
    std::printf("\n|---|---|---|");
    for (std::size_t m = 0; m < modes.size(); ++m)
        std::printf("---|");
    std::printf("\n");
    for (std::size_t s = 0; s < std::size(shares); ++s) {
        const TickFigures& first = figures[0][s];
        std::printf("| %s | %.2f ms | %.2f ms |", shares[s].name, first.tickMedian, first.tickWorst);
        for (std::size_t m = 0; m < modes.size(); ++m)
            std::printf(" %.1f ms (%.0f%%) |", figures[m][s].paintMedian, figures[m][s].shareMedian * 100);
        std::printf("\n");
    }
    return 0;
}
