// Measures the event journal's SQLite store on a million events:
//
//   loktara_journal_bench [EVENTS] [FOLDER]
//
// (a) storing them through Store::Insert in batches of 1000 (a transaction
//     each), against SQLite's own bulk insert of the same rows (the C API, one
//     prepared statement, one transaction) into a plain table of the same
//     columns without indexes: events a second and their ratio;
// (b) a plate search (a part of 4 characters) over the whole journal: the
//     first page of 100, median of several runs;
// (c) the journal window's first page without a filter, median.
// The files go to FOLDER (default: a temporary folder, removed at the end).

#include "journal/JournalStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using journal::Event;
using journal::EventKind;

constexpr int kBatch = 1000;
constexpr int kPage = 100;
constexpr int kRuns = 15;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// The process's CPU time (user and system), which other programs on the
// machine do not lengthen as they do the wall-clock time.
double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// A day of a busy site over and over: 16 cameras of two servers, alarms
// and their ends, plates, now and then a server event; times a second
// apart or so.
std::vector<Event> MakeEvents(int count)
{
    static const char16_t kLetters[] = u"АВЕКМНОРСТУХ";
    std::vector<Event> events;
    events.reserve(static_cast<std::size_t>(count));
    unsigned seed = 12345;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % range;
    };
    const qint64 start = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    qint64 time = start;
    for (int i = 0; i < count; ++i) {
        time += 200 + next(1600);
        Event event;
        event.timeMs = time;
        event.camera = static_cast<int>(next(16)) + 1;
        event.server = event.camera <= 8 ? QStringLiteral("10.0.0.5:5000") : QStringLiteral("10.0.0.6:5000");
        event.station = QStringLiteral("пост-1");
        const unsigned what = next(100);
        if (what < 40) {
            event.kind = EventKind::Plate;
            event.plate = QString(QChar(kLetters[next(12)])) + QString::number(100 + next(900)) +
                          QChar(kLetters[next(12)]) + QChar(kLetters[next(12)]) + QString::number(10 + next(190));
            event.text = QStringLiteral("Распознан номер: ") + event.plate;
        } else if (what < 70) {
            event.kind = EventKind::MotionBegins;
            event.text = QStringLiteral("Тревога детектора движения");
        } else if (what < 95) {
            event.kind = EventKind::MotionEnds;
            event.text = QStringLiteral("Конец тревоги детектора движения");
        } else {
            event.kind = EventKind::Other;
            event.camera = 0;
            event.text = QStringLiteral("Архив: диск заполнен на %1%").arg(next(100));
        }
        events.push_back(event);
    }
    return events;
}

Timing JournalInsert(const QString& path, const std::vector<Event>& events)
{
    journal::StoreConfig config;
    config.sqlitePath = path;
    journal::Store store(config, QStringLiteral("bench"));
    QString error;
    if (!store.Open(&error)) {
        std::fprintf(stderr, "the journal does not open: %s\n", qPrintable(error));
        std::exit(1);
    }
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    for (std::size_t from = 0; from < events.size(); from += kBatch) {
        const std::vector<Event> batch(events.begin() + static_cast<long>(from),
                                       events.begin() + static_cast<long>(std::min(events.size(), from + kBatch)));
        if (store.Insert(batch, &error) < 0) {
            std::fprintf(stderr, "insert failed: %s\n", qPrintable(error));
            std::exit(1);
        }
    }
    return {Seconds(start), CpuSeconds() - cpuStart};
}

// The same rows, their texts made beforehand, through SQLite alone.
Timing ReferenceInsert(const QString& path, const std::vector<Event>& events)
{
    struct Row
    {
        QByteArray server, text, plate, plateKey, station;
    };
    std::vector<Row> rows;
    rows.reserve(events.size());
    for (const Event& event : events) {
        rows.push_back({event.server.toUtf8(), event.text.toUtf8(), event.plate.toUtf8(),
                        journal::PlateKey(event.plate).toUtf8(), event.station.toUtf8()});
    }
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite3_open failed\n");
        std::exit(1);
    }
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> guard(db, &sqlite3_close);
    sqlite3_exec(db,
                 "CREATE TABLE events (id INTEGER PRIMARY KEY, time_ms BIGINT, server TEXT, camera INT, kind INT, "
                 "text TEXT, plate TEXT, plate_key TEXT, station TEXT, ack_by TEXT, ack_at BIGINT)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO events (time_ms, server, camera, kind, text, plate, plate_key, station, ack_by, "
                       "ack_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', 0)",
                       -1, &statement, nullptr);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statementGuard(statement, &sqlite3_finalize);
    auto text = [statement](int column, const QByteArray& value) {
        sqlite3_bind_text(statement, column, value.constData(), value.size(), SQLITE_STATIC);
    };
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (std::size_t i = 0; i < events.size(); ++i) {
        sqlite3_bind_int64(statement, 1, events[i].timeMs);
        text(2, rows[i].server);
        sqlite3_bind_int(statement, 3, events[i].camera);
        sqlite3_bind_int(statement, 4, static_cast<int>(events[i].kind));
        text(5, rows[i].text);
        text(6, rows[i].plate);
        text(7, rows[i].plateKey);
        text(8, rows[i].station);
        if (sqlite3_step(statement) != SQLITE_DONE) {
            std::fprintf(stderr, "reference insert failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
        sqlite3_reset(statement);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return {Seconds(start), CpuSeconds() - cpuStart};
}

// The median time of a query in milliseconds, and the rows of its last run.
double MedianMs(const std::function<std::size_t()>& query, std::size_t* rows)
{
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        const auto start = Clock::now();
        *rows = query();
        times.push_back(Seconds(start) * 1000.0);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QDir().mkpath(folder);
    const QString journalPath = folder + QStringLiteral("/journal.sqlite");
    const QString referencePath = folder + QStringLiteral("/reference.sqlite");
    for (const QString& path : {journalPath, referencePath}) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    }

    std::printf("making %d events\n", count);
    const std::vector<Event> events = MakeEvents(count);

    const Timing reference = ReferenceInsert(referencePath, events);
    const Timing journal = JournalInsert(journalPath, events);
    std::printf("(a) insert: journal %.0f events/s (%.1f s, CPU %.1f s; batches of %d), SQLite alone %.0f events/s "
                "(%.1f s, CPU %.1f s; one transaction, no indexes): ratio %.3f (CPU %.3f)\n",
                count / journal.wall, journal.wall, journal.cpu, kBatch, count / reference.wall, reference.wall,
                reference.cpu, reference.wall / journal.wall, reference.cpu / journal.cpu);

    journal::StoreConfig config;
    config.sqlitePath = journalPath;
    journal::Store store(config, QStringLiteral("bench-read"));
    QString error;
    if (!store.Open(&error)) {
        std::fprintf(stderr, "the journal does not open: %s\n", qPrintable(error));
        return 1;
    }
    // A part of the plate of an event in the middle: 4 characters.
    const QString plate =
        journal::PlateKey(events[events.size() / 2].plate.isEmpty() ? events[events.size() / 2 + 1].plate
                                                                    : events[events.size() / 2].plate);
    journal::Filter byPlate;
    byPlate.plate = plate.mid(1, 4);
    std::size_t rows = 0;
    const double plateMs = MedianMs([&] { return store.Page(byPlate, std::nullopt, kPage, &error).size(); }, &rows);
    std::printf("(b) plate part \"%s\": first page %zu rows, median %.2f ms of %d runs\n", qPrintable(byPlate.plate),
                rows, plateMs, kRuns);
    const double firstMs = MedianMs([&] { return store.Page({}, std::nullopt, kPage, &error).size(); }, &rows);
    std::printf("(c) first page without a filter: %zu rows, median %.2f ms of %d runs\n", rows, firstMs, kRuns);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "a query failed: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
