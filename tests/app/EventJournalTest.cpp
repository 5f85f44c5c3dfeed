// What the program records in its event journal: protocol texts as events,
// the state changes the status tick sees, acknowledgements and the plate
// watch list, written to a real journal file and read back.

#include "app/EventJournal.h"
#include "journal/JournalStore.h"
#include "utils/OleTime.h"

#include "support/FakeServerLink.h"

#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using controller::EventJournal;
using journal::EventKind;

// Lets QVariant carry the enum, which addColumn and QFETCH need for the "kind" column.
Q_DECLARE_METATYPE(journal::EventKind)

namespace {

// The current time handed to ProtocolEvent, in milliseconds since 1970. Being fixed, it shows
// whether an event took its own time or this one.
constexpr qint64 kNow = 1700000000000;

// A port of 127.0.0.1 that nothing listens on: one the system handed out
// and took back.
int ClosedPort()
{
    // The address is zeroed, so the port asked for is 0 and the system picks a free one;
    // getsockname then tells which. The socket never listens and is closed before returning, so a
    // connection there is refused. If bind or getsockname fails, the result is 0.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Only the connected state passes 1 as the first camera; the others pass 0. The two flags are set
// on top of the state, so a server can be connected and refused at the same time.
ServerStateInfo State(int state, bool refused = false, bool stalled = false)
{
    ServerStateInfo s = test_support::ServerState("cams", 5001, state, state == kStateConnected ? 1 : 0, 8);
    // The same handle as in Motion, so a camera's reading belongs to this server.
    s.handle = 1;
    s.loginRefused = refused;
    s.stalled = stalled;
    return s;
}

// The camera is present and working in both cases, so motion is the only thing that changes
// between two readings.
CameraStatusInfo Motion(int camera, bool on)
{
    CameraStatusInfo s;
    s.camera = camera;
    s.handle = 1;
    s.present = 1;
    s.working = 1;
    s.status.motion = on ? 1 : 0;
    return s;
}

} // namespace

// Tests that record build their own EventJournal in their own temporary folder, so rows never
// carry over from one to another. They feed it observations as the program would, then call Rows,
// which waits for the writing and reads the result through a second store.
class EventJournalTest : public QObject
{
    Q_OBJECT

private:
    // The journal's rows, oldest first.
    std::vector<journal::Event> Rows(EventJournal& j)
    {
        // Waits until what was recorded has been written. On a timeout, or if the store cannot be
        // opened below, the result is empty and the caller's comparison of kinds fails.
        if (!j.Flush(10000))
            return {};
        journal::Store store(j.Store(), QStringLiteral("reader"));
        QString error;
        if (!store.Open(&error))
            return {};
        // The page comes newest first and holds at most 1000 rows; the reversal below puts it in
        // the order in which things happened.
        std::vector<journal::Event> rows = store.Page({}, std::nullopt, 1000, &error);
        std::reverse(rows.begin(), rows.end());
        return rows;
    }

    // The kinds as numbers, which a failed comparison shows.
    static std::vector<int> Kinds(const std::vector<journal::Event>& rows)
    {
        std::vector<int> kinds;
        for (const journal::Event& e : rows)
            kinds.push_back(static_cast<int>(e.kind));
        return kinds;
    }
    // Takes a braced list, so that expected kinds can be written by name and still compared as
    // numbers.
    static std::vector<int> Kinds(std::initializer_list<EventKind> list)
    {
        std::vector<int> kinds;
        for (EventKind kind : list)
            kinds.push_back(static_cast<int>(kind));
        return kinds;
    }

private slots:
    void ProtocolTextsBecomeEvents_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<EventKind>("kind");
        QTest::addColumn<int>("camera");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<bool>("ownTime");
        // The C tag counts from 0 and the event's camera from 1, so 4 becomes camera 5. W 4097
        // with a plate in S makes a plate event, and the T tag gives its time.
        QTest::newRow("plate") << QByteArray("<W>4097</W><C>4</C><T>01.02.2016 10:11:12.5</T><S>A123BC77</S>")
                               << EventKind::Plate << 5 << "A123BC77" << true;
        // Without a T tag the event takes the time handed in, kNow, so ownTime is false.
        QTest::newRow("plate without time")
            << QByteArray("<W>4097</W><C>0</C><S>X1</S>") << EventKind::Plate << 1 << "X1" << false;
        // Another W value is not a plate, yet the camera and the time are still read: C 2 becomes
        // camera 3.
        QTest::newRow("other type") << QByteArray("<W>4096</W><C>2</C><T>01.02.2016 10:11:12</T>") << EventKind::Other
                                    << 3 << "" << true;
        // C 1025 is one past the highest accepted value, 1024. The event is then no plate, even
        // with W 4097, and its camera is 0.
        QTest::newRow("camera beyond the range")
            << QByteArray("<W>4097</W><C>1025</C><S>X1</S>") << EventKind::Other << 0 << "" << false;
        QTest::newRow("highest camera") << QByteArray("<W>4097</W><C>1024</C><S>X1</S>") << EventKind::Plate << 1025
                                        << "X1" << false;
        // Broken tags give neither camera nor time, and the SQL inside is kept as plain text like
        // the rest.
        QTest::newRow("malformed") << QByteArray("<W>4097<C>x</C><S>'); DROP TABLE events;--") << EventKind::Other << 0
                                   << "" << false;
        QTest::newRow("no tags") << QByteArray("door\x01open \"now\"") << EventKind::Other << 0 << "" << false;
    }
    void ProtocolTextsBecomeEvents()
    {
        QFETCH(QByteArray, text);
        QFETCH(EventKind, kind);
        QFETCH(int, camera);
        QFETCH(QString, plate);
        QFETCH(bool, ownTime);
        const journal::Event e = controller::ProtocolEvent("cams:5001", text.toStdString(), 7, kNow);
        QCOMPARE(e.kind, kind);
        QCOMPARE(e.camera, camera);
        QCOMPARE(e.plate, plate);
        QCOMPARE(e.server, QStringLiteral("cams:5001"));
        QCOMPARE(e.protocolItem, qint64(7));
        QCOMPARE(e.timeMs != kNow, ownTime);
        // Another event keeps its whole text, as data.
        if (kind == EventKind::Other)
            QCOMPARE(e.text, QString::fromLatin1(text));
    }

    void PlateTimeIsTheEventsOwn()
    {
        const journal::Event e =
            controller::ProtocolEvent("s:1", "<W>4097</W><C>4</C><T>01.02.2016 10:11:12.5</T><S>A1</S>", -1, kNow);
        // The date is day first, so 01.02 is 1 February. The figure after the point is a count of
        // milliseconds, not a decimal fraction: ".5" means 5 ms and gives .005. The time is taken
        // as UTC.
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(e.timeMs, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                 QStringLiteral("2016-02-01 10:11:12.005"));
    }

    // The status tick's observations become one event per change.
    void ServerChangesAreRecordedOnce()
    {
        QTemporaryDir dir;
        EventJournal j(dir.path());
        qint64 now = kNow;
        // Each reading of the clock is one second later than the one before, so events get
        // distinct times and the row order is certain.
        j.SetClock([&now] { return now += 1000; });
        j.Configure(JournalSettings());
        // Eight observations make four events. Connecting records nothing, connected records once,
        // and its repeat nothing. State 5 with stalled set records the loss once, and connecting
        // again nothing. The next connected records again, and the refusal seen while still
        // connected adds its own event without a disconnect.
        for (const ServerStateInfo& s :
             {State(kStateConnecting), State(kStateConnected), State(kStateConnected), State(5, false, true),
              State(5, false, true), State(kStateConnecting), State(kStateConnected), State(kStateConnected, true)})
            j.FollowServers({s});
        const auto rows = Rows(j);
        QCOMPARE(Kinds(rows), Kinds({EventKind::ServerConnected, EventKind::ServerDisconnected,
                                     EventKind::ServerConnected, EventKind::LoginRefused}));
        // The text comes from the stalled flag, which tells a silent server from one that closed
        // the connection.
        QCOMPARE(rows[1].text, QString::fromUtf8("Сервер не отвечает"));
        QCOMPARE(rows[3].text, QString::fromUtf8("Неверный пароль"));
        QCOMPARE(rows[0].server, QStringLiteral("cams:5001"));
        // Default settings put the journal into this file in the folder given to the constructor.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("journal.sqlite"))));
    }

    // A connected server whose login got no usable answer is not recorded
    // as connected: it is down, and says why.
    void UnansweredLoginIsRecordedAsDown()
    {
        QTemporaryDir dir;
        EventJournal j(dir.path());
        qint64 now = kNow;
        j.SetClock([&now] { return now += 1000; });
        j.Configure(JournalSettings());
        ServerStateInfo unanswered = State(kStateConnected);
        // The state still says connected, but there are no cameras and the login has no answer;
        // these fields, not the state, must decide what is recorded.
        unanswered.firstCamera = unanswered.lastCamera = unanswered.cameraCount = 0;
        unanswered.loginUnanswered = true;
        for (const ServerStateInfo& s : {State(kStateConnecting), unanswered, unanswered, State(kStateConnected)})
            j.FollowServers({s});
        const auto rows = Rows(j);
        // The loss is recorded although no connection came before it, and only once for two equal
        // observations. The usable login afterwards counts as a new connection.
        QCOMPARE(Kinds(rows), Kinds({EventKind::ServerDisconnected, EventKind::ServerConnected}));
        QCOMPARE(rows[0].text, QString::fromUtf8("Сервер не ответил на вход"));
    }

    void MotionAlarmsBeginAndEnd()
    {
        QTemporaryDir dir;
        EventJournal j(dir.path());
        qint64 now = kNow;
        j.SetClock([&now] { return now += 1000; });
        j.Configure(JournalSettings());
        const std::vector<ServerStateInfo> states{State(kStateConnected)};
        // The result names only the cameras that changed: 3 begins, while 4, first seen at rest,
        // gives nothing.
        QCOMPARE(j.FollowMotion({Motion(3, true), Motion(4, false)}, states).began, std::vector<int>{3});
        // Camera 3 is still moving and is not reported again; only 4 is new.
        QCOMPARE(j.FollowMotion({Motion(3, true), Motion(4, true)}, states).began, std::vector<int>{4});
        QVERIFY(j.AlarmInProgress(3).has_value());
        const controller::MotionChanges ended = j.FollowMotion({Motion(3, false), Motion(4, true)}, states);
        QCOMPARE(ended.began, std::vector<int>{});
        QCOMPARE(ended.ended, std::vector<int>{3});
        QVERIFY(!j.AlarmInProgress(3).has_value());
        // An alarm can be fetched only while it lasts, so this works for camera 4 but would have
        // nothing to give for camera 3 by now.
        j.Acknowledge(*j.AlarmInProgress(4));
        const auto rows = Rows(j);
        // Camera 4 is still in alarm, so there is no second end. Rows 0 and 2 are camera 3's
        // beginning and end, and row 1 is camera 4's beginning.
        QCOMPARE(Kinds(rows), Kinds({EventKind::MotionBegins, EventKind::MotionBegins, EventKind::MotionEnds}));
        QCOMPARE(rows[0].camera, 3);
        QCOMPARE(rows[2].camera, 3);
        QVERIFY(rows[0].ackBy.isEmpty());
        // The acknowledgement is stored in the row of the alarm's beginning, under this station's
        // name. It adds no row, and camera 3's row stays unacknowledged.
        QCOMPARE(rows[1].ackBy, j.Station());
        QVERIFY(!j.Station().isEmpty());
    }

    void PicturesStopAtTheirLastTime()
    {
        QTemporaryDir dir;
        EventJournal j(dir.path());
        j.Configure(JournalSettings());
        // Five seconds ago, so the time of the last picture clearly differs from the time at which
        // the stop is noticed.
        const double last = utils::OleNow() - 5.0 / 86400;
        j.FollowPictures(1, QStringLiteral("cams:5001"), true, last);
        // The same stop reported again must not add a row.
        j.FollowPictures(1, QStringLiteral("cams:5001"), true, last);
        j.FollowPictures(1, QStringLiteral("cams:5001"), false, 0);
        const auto rows = Rows(j);
        QCOMPARE(Kinds(rows), Kinds({EventKind::PicturesStop, EventKind::PicturesResume}));
        // The stop is dated by the last picture, not by the moment it was reported.
        QCOMPARE(rows[0].timeMs, journal::OleDateToMs(last));
    }

    void WatchListMatchesFoldedPlates()
    {
        QTemporaryDir dir;
        EventJournal j(dir.path());
        JournalSettings settings;
        settings.WatchList = {{"A123BC77", "stolen"}};
        j.Configure(settings);
        // Cyrillic look-alikes, small letters and separators fold to the key.
        QCOMPARE(j.WatchedPlate(QString::fromUtf8("а 123-вс 77")), std::optional<QString>(QStringLiteral("stolen")));
        // One different digit is no match, and in the next line a plate that is only the beginning
        // of the listed one is none either: the whole plate is compared.
        QCOMPARE(j.WatchedPlate(QStringLiteral("A123BC78")), std::optional<QString>());
        QCOMPARE(j.WatchedPlate(QStringLiteral("A123BC")), std::optional<QString>());
    }

    // The journal's place follows the settings; an unreachable database is
    // said, and the program goes on.
    void UnreachableDatabaseIsSaid()
    {
        QTemporaryDir dir;
        EventJournal j(dir.path());
        JournalSettings settings;
        settings.Store = "postgresql";
        settings.Host = "127.0.0.1";
        // Nothing listens on this port, so the connection is refused at once and the test needs no
        // database server.
        settings.Port = ClosedPort();
        settings.Database = "journal";
        settings.User = "nobody";
        // The spy is attached before Configure, so that no signal from that call on is missed.
        QSignalSpy problem(&j, &EventJournal::ProblemChanged);
        j.Configure(settings);
        j.Record(controller::ProtocolEvent("cams:5001", "event", -1, kNow));
        // The failure is reported by signal and not by Configure or Record, which both return
        // normally.
        QVERIFY(problem.wait(15000));
        QVERIFY2(j.Problem().startsWith(QString::fromUtf8("Журнал недоступен: ")), qPrintable(j.Problem()));
        // The journal must not quietly fall back to the local file when the chosen database cannot
        // be reached.
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("journal.sqlite"))));
    }
};

// Runs with a QCoreApplication, so no display is needed, while the event loop that the signal wait
// relies on is still there.
QTEST_GUILESS_MAIN(EventJournalTest)
#include "EventJournalTest.moc"
