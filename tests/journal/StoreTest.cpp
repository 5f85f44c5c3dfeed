// The journal's store, the same cases against a SQLite file and a private
// PostgreSQL cluster.

#include "JournalTestSupport.h"

#include "journal/JournalStore.h"
#include "support/PostgresCluster.h"

#include <QDateTime>
#include <QFile>
#include <QSet>

#include <set>

namespace {

using journal::Event;
using journal::EventKind;
using journal::Filter;
using journal::PageCursor;
using journal::Store;
using journal_test::Backend;
using journal_test::MakeEvent;
using journal_test::TestJournal;

// 01.05.2024 12:00:00 as the journal keeps times.
const qint64 kBase = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch();
constexpr qint64 kMinute = 60 * 1000;

// Every row matching the filter, newest first, paged as the window pages.
std::vector<Event> ReadAll(Store& store, const Filter& filter = {}, int pageSize = 1000)
{
    // Gathers pages until one comes back shorter than asked for. When the rows fill the last page
    // exactly, one more empty page is read: 2 rows with a page size of 1 take three calls. The
    // page size must be at least 1, because the cursor is taken from the last row of a full page.
    std::vector<Event> rows;
    std::optional<PageCursor> cursor;
    for (;;) {
        QString error;
        const std::vector<Event> page = store.Page(filter, cursor, pageSize, &error);
        EXPECT_EQ(error, QString());
        rows.insert(rows.end(), page.begin(), page.end());
        // The error is checked too, so a failing store ends the loop instead of being asked again
        // and again.
        if (static_cast<int>(page.size()) < pageSize || !error.isEmpty())
            return rows;
        // The time alone would not do as a position: events may share one, and the id tells where
        // among them the page ended.
        cursor = PageCursor{page.back().timeMs, page.back().id};
    }
}

QStringList Texts(const std::vector<Event>& rows)
{
    QStringList texts;
    for (const Event& row : rows)
        texts << row.text;
    return texts;
}

// Gives the number of rows added, which leaves out events the journal had already. A negative
// number means the insert failed and fails the test here with the store's own message.
int Insert(Store& store, const std::vector<Event>& events)
{
    QString error;
    const int added = store.Insert(events, &error);
    EXPECT_GE(added, 0) << error.toStdString();
    return added;
}

// GoogleTest builds a new fixture for every test, so each test starts with an empty journal in the
// store named by the parameter.
class StoreTest : public ::testing::TestWithParam<Backend>
{
protected:
    TestJournal m_journal{GetParam()};
};

// Runs each TEST_P of this fixture twice, once for each store, so a case added below must hold for
// both databases.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values(Backend::Sqlite, Backend::Postgresql),
                         journal_test::BackendName);

// The 1050 events have 350 different times and are stored in ten batches of 100 and one of 50.
// Reading them back in small pages must give every one exactly once.
TEST_P(StoreTest, PagesNewestFirstWithNoRowLostOrRepeated)
{
    const auto store = m_journal.OpenStore();
    ASSERT_TRUE(store);
    // Three events share every time, so pages end between equal times.
    constexpr int kEvents = 1050;
    std::vector<Event> batch;
    int added = 0;
    for (int i = 0; i < kEvents; ++i) {
        batch.push_back(
            MakeEvent(kBase + (i / 3) * 1000, i % 16 + 1, EventKind::Other, QStringLiteral("событие %1").arg(i)));
        if (batch.size() == 100 || i == kEvents - 1) {
            added += Insert(*store, batch);
            batch.clear();
        }
    }
    EXPECT_EQ(added, kEvents);

    // 97 is not a multiple of 3, so pages end inside a group of equal times: the first holds 32
    // whole groups and one row of the next. The rows make ten full pages and a last one of 80.
    const std::vector<Event> rows = ReadAll(*store, {}, 97);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kEvents));
    // With the number of rows known to be right, as many different ids and texts prove that no row
    // was repeated in place of a lost one.
    std::set<qint64> ids;
    QSet<QString> texts;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ids.insert(rows[i].id);
        texts.insert(rows[i].text);
        if (i > 0) {
            // The order must be strict: an earlier time, or the same time and a smaller id. Paging
            // depends on it, because the cursor is made of just these two values.
            const bool older = rows[i].timeMs < rows[i - 1].timeMs ||
                               (rows[i].timeMs == rows[i - 1].timeMs && rows[i].id < rows[i - 1].id);
            EXPECT_TRUE(older) << "row " << i << " is not older than the one before it";
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kEvents));
    EXPECT_EQ(texts.size(), kEvents);
    // The last three events share the latest time, so this also checks that ids grow in the order
    // of insertion.
    EXPECT_EQ(rows.front().text, QStringLiteral("событие %1").arg(kEvents - 1));
}

// One filter and the rows it must select from the seven events of the test.
struct FilterCase
{
    const char* name;
    Filter filter;
    QStringList expected; // texts, newest first
};

TEST_P(StoreTest, FiltersSelectTheirRows)
{
    const auto store = m_journal.OpenStore();
    ASSERT_TRUE(store);
    // The events lie one minute apart, so a bound in minutes names an event. The third plate is
    // written in small Latin letters with spaces, to show that searching goes by the folded key,
    // X123AB, and not by the text as typed.
    const std::vector<Event> events = {
        MakeEvent(kBase, 1, EventKind::MotionBegins, QStringLiteral("Тревога детектора движения")),
        MakeEvent(kBase + kMinute, 2, EventKind::Plate, QStringLiteral("номер 1"), QStringLiteral("А123ВС77")),
        MakeEvent(kBase + 2 * kMinute, 2, EventKind::Plate, QStringLiteral("номер 2"), QStringLiteral("К777МН199")),
        MakeEvent(kBase + 3 * kMinute, 3, EventKind::Other, QStringLiteral("Дверь 50%_открыта")),
        MakeEvent(kBase + 4 * kMinute, 0, EventKind::ServerDisconnected, QStringLiteral("Сервер не отвечает")),
        MakeEvent(kBase + 5 * kMinute, 7, EventKind::Plate, QStringLiteral("номер 3"), QStringLiteral("x 123 ab")),
        MakeEvent(kBase + 6 * kMinute, 5, EventKind::MotionEnds, QStringLiteral("ТРЕВОГА завершена")),
    };
    ASSERT_EQ(Insert(*store, events), static_cast<int>(events.size()));

    // Builds a filter inside the table: starts from an empty one, lets the given function set the
    // fields of interest and returns it.
    auto filter = [](auto&& set) {
        Filter f;
        set(f);
        return f;
    };
    const std::vector<FilterCase> cases = {
        {"nothing",
         {},
         {"ТРЕВОГА завершена", "номер 3", "Сервер не отвечает", "Дверь 50%_открыта", "номер 2", "номер 1",
          "Тревога детектора движения"}},
        {"time range, bounds included",
         filter([](Filter& f) {
             // Both bounds fall exactly on an event, at minutes 1 and 3, and both of those events
             // must be in the result.
             f.fromMs = kBase + kMinute;
             f.toMs = kBase + 3 * kMinute;
         }),
         {"Дверь 50%_открыта", "номер 2", "номер 1"}},
        {"from a time on", filter([](Filter& f) { f.fromMs = kBase + 5 * kMinute; }), {"ТРЕВОГА завершена", "номер 3"}},
        {"cameras",
         filter([](Filter& f) {
             f.cameras = {2, 7};
         }),
         {"номер 3", "номер 2", "номер 1"}},
        {"kinds",
         filter([](Filter& f) {
             // Several kinds widen the selection, as several cameras do: a row needs to match one
             // of them. Different fields narrow it, as the combined cases at the end show.
             f.kinds = {EventKind::MotionBegins, EventKind::MotionEnds};
         }),
         {"ТРЕВОГА завершена", "Тревога детектора движения"}},
        {"a Latin part finds a Cyrillic plate",
         filter([](Filter& f) { f.plate = QStringLiteral("a123"); }),
         {"номер 1"}},
        {"a part with a separator inside", filter([](Filter& f) { f.plate = QStringLiteral("23-вс"); }), {"номер 1"}},
        {"a part at the end", filter([](Filter& f) { f.plate = QStringLiteral("мн199"); }), {"номер 2"}},
        {"a part of two plates", filter([](Filter& f) { f.plate = QStringLiteral("123"); }), {"номер 3", "номер 1"}},
        {"a part of no plate", filter([](Filter& f) { f.plate = QStringLiteral("1234"); }), {}},
        {"a text part in another case",
         filter([](Filter& f) { f.text = QStringLiteral("тревога"); }),
         {"ТРЕВОГА завершена", "Тревога детектора движения"}},
        {"a text part's % and _ are plain signs",
         filter([](Filter& f) { f.text = QStringLiteral("%_"); }),
         {"Дверь 50%_открыта"}},
        {"camera and plate together",
         filter([](Filter& f) {
             // Both plates of camera 2 contain a 7, A123BC77 and K777MH199. The other camera's
             // plate, X123AB, has none.
             f.cameras = {2};
             f.plate = QStringLiteral("7");
         }),
         {"номер 2", "номер 1"}},
        {"kind and time together",
         filter([](Filter& f) {
             f.kinds = {EventKind::Plate};
             // The plate at minute 5 is of the right kind but too late, while the one at minute 2
             // lies on the bound and stays.
             f.toMs = kBase + 2 * kMinute;
         }),
         {"номер 2", "номер 1"}},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole result fits into one page here, so this checks the filter by itself. The
        // second reading moves the cursor after every row and checks that filter and cursor work
        // together.
        EXPECT_EQ(Texts(ReadAll(*store, c.filter)), c.expected);
        // Paged one row at a time, the same rows come.
        EXPECT_EQ(Texts(ReadAll(*store, c.filter, 1)), c.expected);
    }
}

struct DuplicateCase
{
    const char* name;
    std::vector<Event> fromFirst;  // stored through one connection
    std::vector<Event> fromSecond; // then through another (another station)
    // The rows left in the end, and also the sum of what the two inserts report as added.
    int rows;
};

// Plates carry the server's time, so a repeat has exactly the same time. Alarms carry the
// station's own clock, so the same alarm from another station may differ a little: 1 s apart is
// one alarm, 10 s apart is two. One station's own alarms 1 s apart remain two.
TEST_P(StoreTest, AnEventIsStoredOnceWhoeverStoresIt)
{
    const Event plate = MakeEvent(kBase, 7, EventKind::Plate, QStringLiteral("номер"), QStringLiteral("А123ВС77"));
    auto alarmAt = [](qint64 offsetMs, const char* text = "Тревога") {
        return MakeEvent(kBase + offsetMs, 5, EventKind::MotionBegins, QString::fromUtf8(text));
    };
    // Shifts nothing but the time of the plate event, so the time is what makes the two events
    // different.
    auto plateAt = [&](qint64 offsetMs) {
        Event event = plate;
        event.timeMs += offsetMs;
        return event;
    };
    const std::vector<DuplicateCase> cases = {
        {"the same event twice in a batch", {plate, plate}, {}, 1},
        {"the same event from two stations", {plate}, {plate}, 1},
        {"an alarm noticed 1 s apart by two stations", {alarmAt(0)}, {alarmAt(1000)}, 1},
        {"one station's alarm, again 1 s later", {alarmAt(0), alarmAt(1000)}, {}, 2},
        {"alarms 10 s apart", {alarmAt(0)}, {alarmAt(10000)}, 2},
        {"alarms 1 s apart with other texts", {alarmAt(0, "Тревога 1")}, {alarmAt(1000, "Тревога 2")}, 2},
        {"plates 1 s apart (times the server gave)", {plateAt(0)}, {plateAt(1000)}, 2},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an empty journal, since rows left from the one before would count as
        // repeats. The fixture's own journal is not used here.
        TestJournal journal(GetParam());
        const auto first = journal.OpenStore();
        const auto second = journal.OpenStore();
        ASSERT_TRUE(first && second);
        std::vector<Event> fromSecond = c.fromSecond;
        // Without another station name the second alarm would pass for a later one of the same
        // station, and two rows would be stored where one is expected.
        for (Event& event : fromSecond)
            event.station = QStringLiteral("пост-2");
        const int added = Insert(*first, c.fromFirst) + Insert(*second, fromSecond);
        EXPECT_EQ(added, c.rows);
        const std::vector<Event> rows = ReadAll(*second);
        EXPECT_EQ(static_cast<int>(rows.size()), c.rows);
        // One key row per suffix of the plates stored, none of the others.
        qint64 suffixes = 0;
        for (const Event& row : rows)
            suffixes += journal::PlateKey(row.plate).size();
        EXPECT_EQ(journal.CountRows(QStringLiteral("plate_keys")), suffixes);
    }
}

// The row is read through one connection and acknowledged there, and the other connection must see
// it. The later attempt reports success as well, although it leaves the first station and time in
// place.
TEST_P(StoreTest, AcknowledgementIsSeenThroughAnotherConnection)
{
    const auto first = m_journal.OpenStore();
    const auto second = m_journal.OpenStore();
    ASSERT_TRUE(first && second);
    ASSERT_EQ(Insert(*first, {MakeEvent(kBase, 5, EventKind::MotionBegins, QStringLiteral("Тревога"))}), 1);

    const std::vector<Event> seen = ReadAll(*second);
    ASSERT_EQ(seen.size(), 1u);
    QString error;
    ASSERT_TRUE(second->Acknowledge(seen.front(), QStringLiteral("пост-2"), kBase + kMinute, &error))
        << error.toStdString();
    // A second acknowledgement changes nothing: the first one stands.
    ASSERT_TRUE(first->Acknowledge(seen.front(), QStringLiteral("пост-3"), kBase + 2 * kMinute, &error));

    const std::vector<Event> rows = ReadAll(*first);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().ackBy, QStringLiteral("пост-2"));
    EXPECT_EQ(rows.front().ackAtMs, kBase + kMinute);
}

// The 25 plates are one minute apart, from В100ОР77 at minute 0 to В124ОР77 at minute 24, so the
// cutoff at minute 10 parts them into 10 and 15.
TEST_P(StoreTest, RetentionDeletesOnlyOlderRowsWithTheirPlateKeys)
{
    const auto store = m_journal.OpenStore();
    ASSERT_TRUE(store);
    std::vector<Event> events;
    for (int i = 0; i < 25; ++i) {
        events.push_back(MakeEvent(kBase + i * kMinute, 1, EventKind::Plate, QStringLiteral("номер %1").arg(i),
                                   QStringLiteral("В%1ОР77").arg(100 + i)));
    }
    ASSERT_EQ(Insert(*store, events), 25);

    QString error;
    // The 4 does not limit the total: all 10 older rows must go in this one call, and the result
    // counts all of them.
    EXPECT_EQ(store->DeleteOlderThan(kBase + 10 * kMinute, 4, &error), 10) << error.toStdString();

    const std::vector<Event> rows = ReadAll(*store);
    ASSERT_EQ(rows.size(), 15u);
    // The row whose time equals the cutoff is not older than it and stays as the oldest one.
    EXPECT_EQ(rows.back().timeMs, kBase + 10 * kMinute);
    Filter deletedPlate;
    // Belongs to the plate of minute 9, the last one deleted. It is written in Latin letters,
    // which the key folding makes equal to the Cyrillic ones.
    deletedPlate.plate = QStringLiteral("B109");
    EXPECT_TRUE(ReadAll(*store, deletedPlate).empty());
    // Eight suffixes of each plate left ("B110OP77" …), none of the deleted.
    EXPECT_EQ(m_journal.CountRows(QStringLiteral("plate_keys")), 15 * 8);
    // A second call with the same cutoff finds nothing and gives 0, not an error.
    EXPECT_EQ(store->DeleteOlderThan(kBase + 10 * kMinute, 4, &error), 0);
}

TEST_P(StoreTest, ProtocolBookmarksKeepTheHighestItem)
{
    const auto store = m_journal.OpenStore();
    const auto other = m_journal.OpenStore();
    ASSERT_TRUE(store && other);
    // Events with the same n have the same time and text, so a second one counts as stored already
    // even when its protocol item differs.
    auto item = [](int n, qint64 protocolItem, const char* server = "10.0.0.5:5000") {
        Event event = MakeEvent(kBase + n * 1000, 1, EventKind::Other, QStringLiteral("событие %1").arg(n));
        event.server = QString::fromUtf8(server);
        event.protocolItem = protocolItem;
        return event;
    };
    QString error;
    EXPECT_EQ(store->ProtocolBookmark(QStringLiteral("10.0.0.5:5000"), &error), -1);
    // The items come out of order and the bookmark must end at 9, the highest, not at 7, the last.
    // The other server's event has item -1, which stands for none.
    Insert(*store, {item(1, 5), item(2, 9), item(3, 7), item(4, -1, "10.0.0.6:5000")});
    EXPECT_EQ(other->ProtocolBookmark(QStringLiteral("10.0.0.5:5000"), &error), 9);
    // A new event with a lower item is stored, but must not move the bookmark back from 9 to 3.
    Insert(*store, {item(5, 3)});
    EXPECT_EQ(other->ProtocolBookmark(QStringLiteral("10.0.0.5:5000"), &error), 9);
    // An event stored already still moves the bookmark on.
    Event again = item(2, 12);
    EXPECT_EQ(Insert(*other, {again}), 0);
    std::map<QString, qint64> bookmarks;
    ASSERT_TRUE(store->ProtocolBookmarks(&bookmarks, &error)) << error.toStdString();
    // Just one server is listed: the event with item -1 was stored without making a bookmark for
    // its server.
    EXPECT_EQ(bookmarks, (std::map<QString, qint64>{{QStringLiteral("10.0.0.5:5000"), 12}}));
}

// Sends quotes, SQL fragments, control characters, broken markup, placeholder signs and an emoji
// through the text, plate and server fields. They must come back unchanged except for the plate's
// length limit, and none of them may act as a statement.
TEST_P(StoreTest, HostileInputIsStoredAndReadBackAsData)
{
    const auto store = m_journal.OpenStore();
    ASSERT_TRUE(store);
    const QStringList texts = {
        QStringLiteral("O'Brien \"в кавычках\" `обратных`"),
        QStringLiteral("'); DROP TABLE events;--"),
        QStringLiteral("\"; DELETE FROM plate_keys; SELECT \""),
        QString::fromUtf8("\x01\x02\t\n\r\x1b[31mкрасный\x7f"),
        QStringLiteral("<event><text>a & b</event"),
        QStringLiteral("%s %n \\ \\0 $1 ? :name"),
        QStringLiteral("Тревога: «Вход» — ёЁ 🚗"),
        QString(255, QChar(u'я')) + QLatin1Char('x'), // 511 bytes of UTF-8
    };
    // Checks the test's own data: 255 two-byte letters and one single-byte letter make 511 bytes
    // in 256 characters.
    ASSERT_EQ(texts.last().toUtf8().size(), 511);
    std::vector<Event> events;
    for (int i = 0; i < texts.size(); ++i) {
        // The camera number is the index plus 1. Rows come back newest first, the reverse of this
        // order, and the number leads each row to the event it came from.
        Event event = MakeEvent(kBase + i * 1000, i + 1, EventKind::Plate, texts[i], texts[i]);
        event.server = texts[i].left(40);
        events.push_back(event);
    }
    ASSERT_EQ(Insert(*store, events), texts.size());

    const std::vector<Event> rows = ReadAll(*store);
    ASSERT_EQ(rows.size(), events.size());
    for (const Event& row : rows) {
        const Event& stored = events[static_cast<std::size_t>(row.camera - 1)];
        // Compared as hex so that a failure shows control characters, which would be invisible or
        // would garble the output as text.
        EXPECT_EQ(row.text.toUtf8().toHex(), stored.text.toUtf8().toHex());
        // Plates are cut to 64 characters.
        EXPECT_EQ(row.plate, stored.plate.left(64));
        EXPECT_EQ(row.server, stored.server);
    }
    // The table is still there with all its rows, so neither the DROP nor the DELETE among the
    // texts was carried out.
    EXPECT_EQ(m_journal.CountRows(QStringLiteral("events")), texts.size());
    // A hostile part of a text is searched for as data too.
    Filter filter;
    filter.text = QStringLiteral("DROP TABLE");
    EXPECT_EQ(Texts(ReadAll(*store, filter)), QStringList{texts[1]});
}

// Opening must fail when the stored schema version is above the one this program knows. The
// version and the event are read again afterwards to show that the attempt changed neither.
TEST_P(StoreTest, ADatabaseOfANewerProgramIsRefusedUntouched)
{
    {
        // The inner block closes this store before the version is changed, so the store opened
        // below meets the new number from the start.
        const auto store = m_journal.OpenStore();
        ASSERT_TRUE(store);
        Insert(*store, {MakeEvent(kBase, 1, EventKind::Other, QStringLiteral("событие"))});
    }
    const int newer = Store::kSchemaVersion + 1;
    // Goes around the store, which writes its own version. The value becomes one more than
    // kSchemaVersion, so the test holds when the schema moves on.
    ASSERT_TRUE(m_journal.Execute(QStringLiteral("UPDATE meta SET value = ? WHERE name = ?"),
                                  {newer, QStringLiteral("schema_version")}));

    Store store(m_journal.Config(), journal_test::UniqueConnectionName("newer"));
    QString error;
    EXPECT_FALSE(store.Open(&error));
    EXPECT_TRUE(error.contains(QStringLiteral("более новой версией программы"))) << error.toStdString();
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(
        m_journal.Value(QStringLiteral("SELECT value FROM meta WHERE name = ?"), {QStringLiteral("schema_version")})
            .toInt(),
        newer);
    EXPECT_EQ(m_journal.CountRows(QStringLiteral("events")), 1);
}

TEST_P(StoreTest, AVersionOneJournalIsMigratedAndItsPlatesFoundInEveryBucket)
{
    // A journal as version 1 kept it: the suffixes without buckets, here of
    // events whose ids fall into buckets 0, 1 and 3 (of 16 384 ids each).
    ASSERT_TRUE(m_journal.OpenStore());
    ASSERT_TRUE(m_journal.Execute(QStringLiteral("DROP TABLE plate_keys")));
    ASSERT_TRUE(m_journal.Execute(QStringLiteral(
        "CREATE TABLE plate_keys (key TEXT NOT NULL, event_id BIGINT NOT NULL, PRIMARY KEY (key, event_id))")));
    // Ids divided by 16 384 give the buckets: 5 gives 0, 20000 gives 1, and 50000 gives 3, since 3
    // × 16 384 is 49 152. The rows are inserted by hand because the ids have to be chosen.
    const std::vector<std::pair<qint64, QString>> old = {
        {5, QStringLiteral("А123ВС77")}, {20000, QStringLiteral("В123ОР77")}, {50000, QStringLiteral("Е123КМ77")}};
    for (std::size_t i = 0; i < old.size(); ++i) {
        const auto& [id, plate] = old[i];
        const QString key = journal::PlateKey(plate);
        ASSERT_TRUE(m_journal.Execute(
            QStringLiteral("INSERT INTO events (id, time_ms, server, camera, kind, text, plate, plate_key, station) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {id, kBase + static_cast<qint64>(i) * kMinute, QStringLiteral("10.0.0.5:5000"), 1,
             static_cast<int>(EventKind::Plate), QStringLiteral("номер %1").arg(i), plate, key,
             QStringLiteral("пост-1")}));
        // Writes every ending of the key, as the store does: A123BC77, 123BC77 and so on down to
        // 7, eight rows for each plate.
        for (int from = 0; from < key.size(); ++from) {
            ASSERT_TRUE(m_journal.Execute(QStringLiteral("INSERT INTO plate_keys (key, event_id) VALUES (?, ?)"),
                                          {key.mid(from), id}));
        }
    }
    // The version is lowered after the old tables are filled. The next opening sees 1 and has to
    // migrate them.
    ASSERT_TRUE(m_journal.Execute(QStringLiteral("UPDATE meta SET value = ? WHERE name = ?"),
                                  {1, QStringLiteral("schema_version")}));

    const auto store = m_journal.OpenStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(
        m_journal.Value(QStringLiteral("SELECT value FROM meta WHERE name = ?"), {QStringLiteral("schema_version")})
            .toInt(),
        Store::kSchemaVersion);
    // Three plates with eight endings each: the migration must neither lose a key nor keep one
    // twice.
    EXPECT_EQ(m_journal.CountRows(QStringLiteral("plate_keys")), 3 * 8);
    // A plate stored after the migration must be found together with the migrated ones, so new
    // keys and converted keys have to be in the same form.
    ASSERT_EQ(Insert(*store, {MakeEvent(kBase + 3 * kMinute, 1, EventKind::Plate, QStringLiteral("номер 3"),
                                        QStringLiteral("Н123ХХ77"))}),
              1);
    Filter filter;
    filter.plate = QStringLiteral("123");
    EXPECT_EQ(Texts(ReadAll(*store, filter)), (QStringList{QStringLiteral("номер 3"), QStringLiteral("номер 2"),
                                                           QStringLiteral("номер 1"), QStringLiteral("номер 0")}));
    // Folds to B123OP, which just the second plate has, whose id lies in bucket 1. It shows that a
    // longer part still tells the plates apart after the migration.
    filter.plate = QStringLiteral("в123ор");
    EXPECT_EQ(Texts(ReadAll(*store, filter)), QStringList{QStringLiteral("номер 1")});

    // Retention finds the keys of the rows it deletes in their buckets.
    QString error;
    // The events at minutes 0 and 1 are older than the cutoff; those at minutes 2 and 3 stay, with
    // eight keys each.
    EXPECT_EQ(store->DeleteOlderThan(kBase + 2 * kMinute, 100, &error), 2) << error.toStdString();
    EXPECT_EQ(m_journal.CountRows(QStringLiteral("plate_keys")), 2 * 8);
}

// The first damaged file is moved to journal.sqlite.damaged. In the second round that name is
// taken, so the next file must get the ending .2 and not replace the one kept before.
TEST(SqliteStoreTest, ADamagedFileIsKeptAsideAndANewJournalStarted)
{
    TestJournal journal(Backend::Sqlite);
    const QString path = journal.Config().sqlitePath;
    const QStringList asideNames = {QStringLiteral("journal.sqlite.damaged"),
                                    QStringLiteral("journal.sqlite.damaged.2")};
    for (int round = 0; round < asideNames.size(); ++round) {
        SCOPED_TRACE(round);
        // The filler byte changes with the round, so the comparison with the file put aside also
        // shows that it is this round's file and not the earlier one.
        const std::string garbage = "not a database " + std::string(5000, static_cast<char>(0xA5 + round));
        ASSERT_TRUE(test_support::WriteFile(path, garbage));

        Store store(journal.Config(), journal_test::UniqueConnectionName("damaged"));
        QString error;
        ASSERT_TRUE(store.Open(&error)) << error.toStdString();
        EXPECT_EQ(store.Notice(),
                  QStringLiteral("Файл журнала повреждён и отложен как %1; начат новый журнал").arg(asideNames[round]));
        const QString aside = journal.Folder() + QLatin1Char('/') + asideNames[round];
        EXPECT_EQ(test_support::ReadFile(aside), garbage);

        // The new journal must be usable at once through the store that found the damage, and hold
        // nothing but this event.
        EXPECT_EQ(Insert(store, {MakeEvent(kBase, 1, EventKind::Other, QStringLiteral("после"))}), 1);
        EXPECT_EQ(Texts(ReadAll(store)), QStringList{QStringLiteral("после")});
        store.Close();
        // Opened again, the new journal is no longer news.
        ASSERT_TRUE(store.Open(&error));
        EXPECT_EQ(store.Notice(), QString());
        EXPECT_EQ(ReadAll(store).size(), 1u);
        // Closed before the next round writes garbage over the same path, so that no open
        // connection still holds the file.
        store.Close();
    }
}

struct ConnectionFailureCase
{
    const char* name;
    bool wrongPassword; // else a port nobody listens on
    QString expected;
};

// The message must name the cause, fit on one line and not repeat the password that was tried.
// Both kinds of failure are checked, since one comes from the server and the other from the
// attempt to reach it.
TEST(PostgresqlStoreTest, ConnectionFailuresAreOneShortLineWithoutThePassword)
{
    TestJournal journal(Backend::Postgresql);
    // Stops here when the cluster could not be had; without this the cases would fail for a reason
    // of their own.
    ASSERT_TRUE(journal.Ready());
    const std::vector<ConnectionFailureCase> cases = {
        {"wrong password", true, QStringLiteral("password authentication failed")},
        {"nobody listening", false, QStringLiteral("Connection refused")},
    };
    for (const ConnectionFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so the wrong password of the first does not carry over into
        // the second, where just the port is to be wrong.
        journal::StoreConfig config = journal.Config();
        if (c.wrongPassword)
            config.password = QStringLiteral("не-тот-пароль-%1").arg(config.password);
        else
            config.port = test_support::FreeLocalPort();
        Store store(config, journal_test::UniqueConnectionName("failing"));
        QString error;
        EXPECT_FALSE(store.Open(&error));
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        EXPECT_FALSE(error.contains(config.password));
        EXPECT_FALSE(error.contains(QLatin1Char('\n')));
    }
}

} // namespace
