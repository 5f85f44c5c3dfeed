// The recorder: its own thread writing a bounded queue to the store, while
// the store is down, full or shared with another station.

#include "JournalTestSupport.h"

#include "journal/JournalReader.h"
#include "journal/JournalRecorder.h"
#include "support/PostgresCluster.h"

#include <QFile>

#include <mutex>
#include <thread>

namespace {

using journal::Event;
using journal::EventKind;
using journal::Recorder;
using journal_test::Backend;
using journal_test::MakeEvent;
using journal_test::TestJournal;
using test_support::WaitUntil;

// A short pause between attempts to open the store, so a recorder notices within moments that the
// outage is over. kFlushMs is the limit in milliseconds given to each Flush.
constexpr auto kRetry = std::chrono::milliseconds(30);
constexpr int kFlushMs = 20000;

// What the recorder told of its store, in order.
class StatusLog
{
public:
    struct Entry
    {
        bool available;
        QString problem;
        QString notice;
    };

    // The handler holds a pointer to this log, so the log must outlive the recorder. The tests
    // declare it before the recorder, which is then destroyed first.
    Recorder::StatusHandler Handler()
    {
        return [this](bool available, const QString& problem, const QString& notice) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_entries.push_back({available, problem, notice});
        };
    }
    // Gives a copy made under the lock, since the recorder may add an entry from its own thread
    // while a test looks through the list.
    std::vector<Entry> Entries() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_entries;
    }
    // Looks at the newest entry alone, so a state that a later entry has replaced is not found. An
    // empty problemPart matches any problem. The lock is taken inside Entries and must not be held
    // here as well, because std::mutex cannot be locked twice by one thread.
    bool WaitFor(bool available, const QString& problemPart = QString()) const
    {
        return WaitUntil([&] {
            const std::vector<Entry> entries = Entries();
            return !entries.empty() && entries.back().available == available &&
                   entries.back().problem.contains(problemPart);
        });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// Reads the journal through a store of its own, in the order ForEach gives, newest first. The
// result is empty when the store does not open, so a caller using front() must know that there is
// a row.
std::vector<Event> StoredEvents(TestJournal& journal)
{
    const auto store = journal.OpenStore();
    if (!store)
        return {};
    std::vector<Event> rows;
    EXPECT_TRUE(store->ForEach(
        {}, [&](const Event& event) { rows.push_back(event); }, nullptr));
    return rows;
}

// Makes events that differ in time, text and plate, so none can be taken for a repeat of another.
// Plates(30, kBase) runs from А100ВС77 at kBase to А129ВС77 at kBase + 29 s.
std::vector<Event> Plates(int count, qint64 fromMs)
{
    std::vector<Event> events;
    for (int i = 0; i < count; ++i) {
        events.push_back(MakeEvent(fromMs + i * 1000, 7, EventKind::Plate, QStringLiteral("номер %1").arg(i),
                                   QStringLiteral("А%1ВС77").arg(100 + i)));
    }
    return events;
}

// One hour before the program started, so the events built on it lie in the past. The latest
// offset used is the last alarm of the two-station test, a little over 490 s.
const qint64 kBase = journal::NowMs() - 60 * 60 * 1000;

struct OutageCase
{
    const char* name;
    bool wrongPassword; // else the cluster has not started yet
    // A part of the problem text that the first status entry must hold.
    QString problem;
};

// Records 30 events while the store cannot be reached, removes the cause, and expects all 30 in
// the database with none dropped. The recorder keeps the same configuration throughout; it is the
// cluster that changes.
TEST(RecorderTest, EventsWaitWhilePostgresqlIsDownAndLandOnceItIsUp)
{
    const std::vector<OutageCase> cases = {
        {"the cluster not started yet", false, QStringLiteral("Connection refused")},
        {"a wrong password", true, QStringLiteral("password authentication failed")},
    };
    for (const OutageCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        // Used in the first case alone: Init prepares it without starting it, so the connection is
        // refused until Start is called. The other case works with the cluster shared by the test
        // executable.
        test_support::PostgresCluster ownCluster;
        test_support::PostgresCluster* cluster = nullptr;
        journal::StoreConfig config;
        config.kind = journal::StoreConfig::Kind::Postgresql;
        if (c.wrongPassword) {
            cluster = test_support::PostgresEnvironment::Cluster(&error);
            ASSERT_TRUE(cluster) << error.toStdString();
            config.database = cluster->CreateDatabase(&error);
            // Differs from the cluster's real password, so logging in fails. Later the cluster is
            // given this very password, and the recorder gets in without being told anything new.
            config.password = QStringLiteral("пароль поста %1").arg(cluster->Password());
        } else {
            cluster = &ownCluster;
            ASSERT_TRUE(ownCluster.Init(&error)) << error.toStdString();
            config.database = QStringLiteral("postgres");
            config.password = ownCluster.Password();
        }
        config.host = cluster->Host();
        config.port = cluster->Port();
        config.user = cluster->User();

        StatusLog status;
        std::vector<Event> events = Plates(30, kBase);
        {
            Recorder recorder(config, QStringLiteral("пост-1"), 0, status.Handler());
            recorder.SetRetryInterval(kRetry);
            for (const Event& event : events)
                recorder.Record(event);
            ASSERT_TRUE(status.WaitFor(false, c.problem));
            // With the store down the queue cannot be written, and Flush has to say so instead of
            // reporting success.
            EXPECT_FALSE(recorder.Flush(kFlushMs));
            EXPECT_FALSE(status.Entries().back().problem.contains(config.password));

            if (c.wrongPassword)
                ASSERT_TRUE(cluster->SetPassword(config.password, &error)) << error.toStdString();
            else
                ASSERT_TRUE(ownCluster.Start(&error)) << error.toStdString();
            ASSERT_TRUE(status.WaitFor(true));
            EXPECT_TRUE(recorder.Flush(kFlushMs));
            EXPECT_EQ(recorder.Dropped(), 0);
        }
        // Qt keeps database connections by name for the whole process, so this check needs a name
        // that no recorder uses.
        journal::Store store(config, journal_test::UniqueConnectionName("check"));
        ASSERT_TRUE(store.Open(&error)) << error.toStdString();
        std::vector<Event> rows;
        store.ForEach(
            {}, [&](const Event& event) { rows.push_back(event); }, &error);
        ASSERT_EQ(rows.size(), events.size());
        EXPECT_EQ(rows.front().station, QStringLiteral("пост-1"));
        // Told that it is down (and why, again when that changes: a cluster
        // says it is starting up), then once that it is back.
        const std::vector<StatusLog::Entry> entries = status.Entries();
        ASSERT_GE(entries.size(), 2u);
        EXPECT_TRUE(entries.front().problem.contains(c.problem));
        // All entries but the last must report the store as down. One that said it was available
        // in between would mean the recorder had announced its return too early.
        for (std::size_t i = 0; i + 1 < entries.size(); ++i)
            EXPECT_FALSE(entries[i].available) << entries[i].problem.toStdString();
        EXPECT_TRUE(entries.back().available);
        EXPECT_EQ(entries.back().problem, QString());
    }
}

// With room for 5 events and 12 recorded while the store is down, the 7 oldest go and номер 7 to
// номер 11 stay. The loss must show in Dropped, in the stored rows and in a single log message.
TEST(RecorderTest, AFullQueueDropsTheOldestAndSaysHowManyOnce)
{
    TestJournal journal(Backend::Sqlite);
    // A file where the journal's folder should be: the store cannot open
    // until it goes.
    const QString blocker = journal.Folder() + QStringLiteral("/data");
    ASSERT_TRUE(test_support::WriteFile(blocker, "in the way"));
    journal::StoreConfig config = journal.Config();
    config.sqlitePath = blocker + QStringLiteral("/journal.sqlite");

    // Declared before the recorder so that the messages of its whole life are caught, up to its
    // destruction.
    test_support::MessageCapture messages;
    StatusLog status;
    constexpr int kLimit = 5;
    {
        Recorder recorder(config, QStringLiteral("пост-1"), 0, status.Handler(), kLimit);
        recorder.SetRetryInterval(kRetry);
        const std::vector<Event> events = Plates(12, kBase);
        for (const Event& event : events)
            recorder.Record(event);
        EXPECT_EQ(recorder.Dropped(), 7);
        ASSERT_TRUE(status.WaitFor(false));

        // With the file gone, the folder named data can be made, and the next attempt opens the
        // store.
        ASSERT_TRUE(QFile::remove(blocker));
        ASSERT_TRUE(status.WaitFor(true));
        EXPECT_TRUE(recorder.Flush(kFlushMs));
        EXPECT_EQ(recorder.Dropped(), 7);
    }
    journal::Store store(config, journal_test::UniqueConnectionName("check"));
    QString error;
    ASSERT_TRUE(store.Open(&error)) << error.toStdString();
    QStringList texts;
    // ForEach gives the newest event first; prepending turns the texts back into the order in
    // which they were recorded.
    store.ForEach(
        {}, [&](const Event& event) { texts.prepend(event.text); }, &error);
    EXPECT_EQ(texts, (QStringList{"номер 7", "номер 8", "номер 9", "номер 10", "номер 11"}));

    int warnings = 0;
    const QStringList lines = messages.Lines();
    const QStringList categories = messages.Categories();
    // Lines and Categories run in parallel, one index for both. The message must begin with the
    // count, 7, and come once, not once for each lost event.
    for (int i = 0; i < lines.size(); ++i) {
        if (categories[i] == QLatin1String("loktara.journal") && lines[i].contains(QLatin1String("dropped"))) {
            ++warnings;
            EXPECT_TRUE(lines[i].startsWith(QLatin1String("7 "))) << lines[i].toStdString();
        }
    }
    EXPECT_EQ(warnings, 1);
}

TEST(RecorderTest, AtOpenOldEventsAreDeletedAndBookmarksLoaded)
{
    TestJournal journal(Backend::Sqlite);
    // Kept in 64 bits because the products below need it: 40 days are 3,456,000,000 ms, more than
    // a 32-bit int can hold.
    const qint64 day = 24LL * 60 * 60 * 1000;
    const QString server = QStringLiteral("10.0.0.5:5000");
    {
        const auto store = journal.OpenStore();
        ASSERT_TRUE(store);
        Event old = MakeEvent(journal::NowMs() - 40 * day, 1, EventKind::Other, QStringLiteral("давнее"));
        Event recent = MakeEvent(journal::NowMs() - day, 1, EventKind::Other, QStringLiteral("вчерашнее"));
        recent.protocolItem = 41;
        QString error;
        ASSERT_EQ(store->Insert({old, recent}, &error), 2);
    }
    StatusLog status;
    // The 30 is the number of days to keep: the event of 40 days ago must go and yesterday's must
    // stay.
    Recorder recorder(journal.Config(), QStringLiteral("пост-1"), 30, status.Handler());
    ASSERT_TRUE(status.WaitFor(true));
    // This recorder has recorded nothing yet, so 41 can come from the stored event alone. A server
    // without a bookmark gives -1.
    EXPECT_EQ(recorder.ProtocolBookmark(server), 41);
    EXPECT_EQ(recorder.ProtocolBookmark(QStringLiteral("10.0.0.6:5000")), -1);
    // Being available does not mean the old rows are gone already, so the count is waited for
    // instead of checked once.
    EXPECT_TRUE(WaitUntil([&] { return journal.CountRows(QStringLiteral("events")) == 1; }));
    EXPECT_EQ(StoredEvents(journal).front().text, QStringLiteral("вчерашнее"));

    Event next = MakeEvent(journal::NowMs(), 1, EventKind::Other, QStringLiteral("новое"));
    next.protocolItem = 42;
    recorder.Record(next);
    // No Flush comes before this: the bookmark must count a recorded event at once, whether or not
    // it has reached the store.
    EXPECT_EQ(recorder.ProtocolBookmark(server), 42);
}

TEST(RecorderTest, TwoStationsOnOnePostgresqlDatabaseShareEveryEventOnce)
{
    TestJournal journal(Backend::Postgresql);
    ASSERT_TRUE(journal.Ready());
    // Both stations learn the same plates (times from the server) and
    // notice the same alarms a little apart (their own clocks).
    std::vector<Event> seenByA = Plates(40, kBase);
    std::vector<Event> seenByB = seenByA;
    for (int i = 0; i < 40; ++i) {
        // The alarms begin 100 s after kBase, past the last plate at 39 s, and are 10 s apart.
        // Station B's copy comes 700 ms after A's, so it is close to its twin and 9.3 s from A's
        // next alarm.
        const qint64 at = kBase + 100000 + i * 10000;
        seenByA.push_back(MakeEvent(at, 5, EventKind::MotionBegins, QStringLiteral("Тревога")));
        seenByB.push_back(MakeEvent(at + 700, 5, EventKind::MotionBegins, QStringLiteral("Тревога")));
    }
    StatusLog statusA;
    StatusLog statusB;
    Recorder a(journal.Config(), QStringLiteral("пост-A"), 0, statusA.Handler());
    Recorder b(journal.Config(), QStringLiteral("пост-B"), 0, statusB.Handler());
    // Station B records from a second thread so that both write at the same time. It is joined
    // before the first assertion that could leave the test, since destroying a running std::thread
    // ends the program, and before Flush so that all of B's events are queued.
    std::thread stationB([&] {
        for (const Event& event : seenByB)
            b.Record(event);
    });
    for (const Event& event : seenByA)
        a.Record(event);
    stationB.join();
    ASSERT_TRUE(a.Flush(kFlushMs));
    ASSERT_TRUE(b.Flush(kFlushMs));
    // 40 plates and 40 alarms, although the two stations recorded 160 events between them.
    EXPECT_EQ(journal.CountRows(QStringLiteral("events")), 80);

    // An alarm acknowledged at station A shows at station B's window.
    journal::Filter alarms;
    alarms.kinds = {EventKind::MotionBegins};
    journal::Reader readerB(journal.Config());
    std::vector<journal::EventList> pages;
    QObject::connect(&readerB, &journal::Reader::PageReady,
                     [&](int, const journal::EventList& rows, const QString&) { pages.push_back(rows); });
    readerB.RequestPage(1, alarms, std::nullopt, 1);
    ASSERT_TRUE(journal_test::ProcessEventsUntil([&] { return pages.size() == 1; }));
    ASSERT_EQ(pages[0].size(), 1u);
    // The acknowledgement goes through station A's recorder, so Flush is needed before station B
    // asks again. The recorder supplies the station's name and the time; the test checks just that
    // a time was set.
    a.Acknowledge(pages[0].front());
    ASSERT_TRUE(a.Flush(kFlushMs));
    readerB.RequestPage(2, alarms, std::nullopt, 1);
    ASSERT_TRUE(journal_test::ProcessEventsUntil([&] { return pages.size() == 2; }));
    ASSERT_EQ(pages[1].size(), 1u);
    EXPECT_EQ(pages[1].front().id, pages[0].front().id);
    EXPECT_EQ(pages[1].front().ackBy, QStringLiteral("пост-A"));
    EXPECT_GT(pages[1].front().ackAtMs, 0);
}

} // namespace
