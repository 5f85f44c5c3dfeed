/*
 * Times SettingsManager writing a map to a file in a temporary directory and reading it back, for
 * a small and a large camera count; the map is built once, outside the timed loop.
 */
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

MapRecord LargeMap(int cameras)
{
    MapRecord m;
    m.Name = "bench";
    m.Source = SourceImageFile;
    m.Path = "plan.png";
    for (int i = 0; i < cameras; ++i) {
        MapCamera c;
        // Numbers start at 1 and positions differ: i = 4 gives camera 5 at 14, 9.
        c.OrloNumber = i + 1;
        c.x = i * 3.5;
        c.y = i * 2.25;
        c.Info = "camera info text";
        m.Cameras.push_back(c);
    }
    return m;
}

} // namespace

// Writing and reading back a map with many cameras (the save at every map
// switch and at exit).
static void BM_MapFileRoundTrip(benchmark::State& state)
{
    // Drops Qt's messages, so that printing them does not count in the timing.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QTemporaryDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    const QString path = dir.filePath("map.xml");
    const MapRecord map = LargeMap(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        SettingsManager::WriteMapFile(path, &map);
        // A new record each pass, so no cameras carry over from the last read.
        MapRecord read;
        SettingsManager::ReadMapFile(path, &read);
        benchmark::DoNotOptimize(read.Cameras.data());
    }
    // Counts cameras, not files: 10 passes at 2048 make 20480 items, so both sizes compare per
    // camera.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_MapFileRoundTrip)->Arg(16)->Arg(2048);
