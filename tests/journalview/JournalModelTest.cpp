/*
 * Checks JournalModel end to end: events go into a temporary SQLite journal, a journal::Reader
 * reads them back, and the assertions look at the model's rows, cells and signals. Reads finish
 * through the event loop, so the tests wait with QTRY_COMPARE or LoadAll before they compare. Each
 * test declares file, reader and model in that order, so the model goes first and the folder last.
 * The refresh interval is 0 except where the refresh itself is tested, which keeps row counts
 * steady.
 */
#include "JournalFixture.h"

#include "journalview/JournalModel.h"

#include <QSignalSpy>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <set>

using journal::EventKind;
using journal_test::At;
using journal_test::JournalFile;
using journal_test::LoadAll;
using journal_test::MakeEvent;
using journalview::JournalModel;

namespace {

QString Cell(const JournalModel& model, int row, int column)
{
    return model.index(row, column).data().toString();
}

// Equal times must be ordered by falling id, and an equal id fails too, so an event repeated in
// adjacent rows is caught. Ids 9 then 8 at the same time pass; 8 then 9 do not. A model with fewer
// than two rows passes.
bool NewestFirst(const JournalModel& model)
{
    for (int row = 1; row < model.rowCount(); ++row) {
        const journal::Event& above = model.EventAt(row - 1);
        const journal::Event& below = model.EventAt(row);
        if (above.timeMs < below.timeMs || (above.timeMs == below.timeMs && above.id <= below.id))
            return false;
    }
    return true;
}

} // namespace

// The journal window's model against a real journal file: paging, the texts
// of its cells, and the refresh that merges rows recorded since.
class JournalModelTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone far from UTC: the journal's times must show as stored.
        qputenv("TZ", "LKT-10");
        // POSIX reverses the sign: LKT-10 is ten hours ahead of UTC. A cell wrongly converted to
        // local time would show 23:59:58 as 09:59:58 on the next day. The application object
        // already exists here, so tzset makes the C library read the changed variable.
        tzset();
    }

    void PagesThroughThousandsOfRowsWithoutLossOrRepeat()
    {
        JournalFile file;
        QCOMPARE(file.Problem(), QString());
        // Three events a second: pages end in the middle of a second.
        std::vector<journal::Event> events;
        // Integer division puts events 0 to 2 at 09:00:00, 3 to 5 a second later, and so on. Event
        // 2499 is alone at 09:13:53, so the first row is certain without comparing ids.
        for (int i = 0; i < 2500; ++i)
            events.push_back(MakeEvent(EventKind::Other, At(9, 0, 0) + (i / 3) * 1000, 1 + i % 16,
                                       QStringLiteral("Событие %1").arg(i)));
        QVERIFY(file.Insert(events));

        journal::Reader reader(file.Config());
        JournalModel model(&reader, journal_test::CameraName);
        model.SetRefreshInterval(0);
        QVERIFY(model.canFetchMore(QModelIndex()));
        model.fetchMore(QModelIndex());
        // Exactly one page: a model that went on to the next page unasked would fail here or at
        // the check that more can be fetched.
        QTRY_COMPARE(model.rowCount(), JournalModel::kPageSize);
        QVERIFY(model.canFetchMore(QModelIndex()));
        QCOMPARE(Cell(model, 0, JournalModel::ColumnText), QStringLiteral("Событие 2499"));

        QVERIFY(LoadAll(model));
        QCOMPARE(model.rowCount(), 2500);
        QVERIFY(model.AllLoaded());
        QVERIFY(NewestFirst(model));
        // Each text is unique, so 2500 rows with 2500 different texts means that no event was lost
        // or repeated at a page boundary.
        std::set<QString> texts;
        for (int row = 0; row < model.rowCount(); ++row)
            texts.insert(model.EventAt(row).text);
        QCOMPARE(texts.size(), std::size_t(2500));
    }

    void ShowsCellsAsPlainText_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("camera");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<QString>("ackBy");
        // Only the last four columns; the time and server are the same for every case and are put
        // in front by the test itself.
        QTest::addColumn<QStringList>("cells"); // camera, kind, text / plate, acknowledged
        const auto add = [](const char* name, EventKind kind, int camera, const QString& text, const QString& plate,
                            const QString& ackBy, const QStringList& cells) {
            QTest::newRow(name) << int(kind) << camera << text << plate << ackBy << cells;
        };
        const QString alarm = QStringLiteral("Тревога детектора движения");
        add("named camera, acknowledged alarm", EventKind::MotionBegins, 5, alarm, "", "Пост 2",
            {"5 — Коридор", "Тревога", alarm, "Пост 2, 15.03 00:00:05"});
        add("plate over its text", EventKind::Plate, 7, "Распознан номер", "А123ВС77", "",
            {"7 — Главный вход", "Номер", "А123ВС77", ""});
        add("camera without a name", EventKind::PicturesStop, 3, "Нет видео", "", "",
            {"3", "Нет видео", "Нет видео", ""});
        add("server event", EventKind::ServerDisconnected, 0, "Сервер не отвечает", "", "",
            {"", "Сервер отключен", "Сервер не отвечает", ""});
        add("server's text of tagged fields: its text", EventKind::Other, 1, "<W>1</W><C>0</C><S>door opened</S>", "",
            "", {"1 — Вход", "Событие", "door opened", ""});
        add("server's tagged text without a text field: whole", EventKind::Other, 3, "<W>5</W><C>2</C>", "", "",
            {"3", "Событие", "<W>5</W><C>2</C>", ""});
        // Each control character becomes one space, so \r\n gives two, and the escape character
        // adds a second space after the one already there. Markup and quotes stay as they are.
        add("markup, control characters and quotes", EventKind::Other, 9,
            "<b>x</b>\tстрока\r\nвторая \"кавычки\" 'и' \x1b[31m", "", "<i>Пост</i>\n3",
            {"9 — Склад", "Событие", "<b>x</b> строка  вторая \"кавычки\" 'и'  [31m", "<i>Пост</i> 3, 15.03 00:00:05"});
    }

    void ShowsCellsAsPlainText()
    {
        QFETCH(int, kind);
        QFETCH(int, camera);
        QFETCH(QString, text);
        QFETCH(QString, plate);
        QFETCH(QString, ackBy);
        QFETCH(QStringList, cells);
        JournalFile file;
        QCOMPARE(file.Problem(), QString());
        const journal::Event event = MakeEvent(static_cast<EventKind>(kind), At(23, 59, 58), camera, text, plate);
        QVERIFY(file.Insert({event}));
        // 23:59:59 plus six seconds is 00:00:05 on 15.03, so the acknowledgement must show its own
        // date and not the event's. It is recorded before the model loads because no refresh would
        // bring it in later.
        if (!ackBy.isEmpty())
            QVERIFY(file.Acknowledge(event, ackBy, At(23, 59, 59) + 6000));

        journal::Reader reader(file.Config());
        JournalModel model(&reader, journal_test::CameraName);
        model.SetRefreshInterval(0);
        QVERIFY(LoadAll(model));
        QCOMPARE(model.rowCount(), 1);
        QStringList shown;
        // Going through every column makes an added, missing or reordered one fail the comparison
        // below.
        for (int column = 0; column < model.columnCount(); ++column)
            shown << Cell(model, 0, column);
        QCOMPARE(shown, QStringList({"14.03.2026 23:59:58", "192.168.0.10:5001"}) + cells);
        // The full text in a tooltip: escaped, so markup shows as written.
        const QString tip = model.index(0, JournalModel::ColumnText).data(Qt::ToolTipRole).toString();
        // The tooltip keeps what the cell leaves out: for the tagged text the cell shows "door
        // opened", while the tooltip must hold the whole string with its tags escaped.
        QVERIFY(tip.contains((plate.isEmpty() ? text : plate).toHtmlEscaped()));
    }

    void RefreshMergesNewRowsAndAcknowledgementsInPlace()
    {
        JournalFile file;
        QCOMPARE(file.Problem(), QString());
        std::vector<journal::Event> events;
        // Ten seconds apart, from 09:00:00 to 09:49:50. The late event at 09:20:05 therefore
        // belongs between numbers 120 and 121, well inside the loaded rows.
        for (int i = 0; i < 300; ++i)
            events.push_back(MakeEvent(EventKind::MotionBegins, At(9, 0, 0) + i * 10000, 1 + i % 8,
                                       QStringLiteral("Тревога %1").arg(i)));
        QVERIFY(file.Insert(events));

        journal::Reader reader(file.Config());
        JournalModel model(&reader, journal_test::CameraName);
        model.SetRefreshInterval(0);
        QVERIFY(LoadAll(model));
        QCOMPARE(model.rowCount(), 300);
        // Row 150 holds alarm 149, at 09:24:50. The new newest row pushes it to 151, and the late
        // one lands below it. The persistent index follows only if the model announces its
        // insertions properly.
        const QPersistentModelIndex watched = model.index(150, 0);
        const journal::Event acknowledged = model.EventAt(150);

        // Attached after LoadAll, so that rows inserted by paging are not counted.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Recorded since (another connection): a new newest row, a row that
        // arrived late with an older time, and an acknowledgement.
        QVERIFY(file.Insert({MakeEvent(EventKind::Plate, At(10, 0, 0), 7, QString(), QStringLiteral("А123ВС77")),
                             MakeEvent(EventKind::Other, At(9, 20, 5), 2, QStringLiteral("Запоздавшее событие"))}));
        QVERIFY(file.Acknowledge(acknowledged, QStringLiteral("Пост 2"), At(10, 0, 1)));

        model.SetRefreshInterval(20);
        QTRY_COMPARE(model.rowCount(), 302);
        // Waited for separately, since the new rows and the acknowledgement need not arrive in the
        // same refresh.
        QTRY_COMPARE(model.EventAt(watched.row()).ackBy, QStringLiteral("Пост 2"));
        model.SetRefreshInterval(0);

        QCOMPARE(resets.count(), 0);
        // One signal for each new row: they are not adjacent, so a single inserted range cannot
        // cover both.
        QCOMPARE(inserted.count(), 2);
        QVERIFY(!changed.isEmpty());
        QCOMPARE(Cell(model, 0, JournalModel::ColumnText), QStringLiteral("А123ВС77"));
        QCOMPARE(model.EventAt(watched.row()).id, acknowledged.id);
        QCOMPARE(Cell(model, watched.row(), JournalModel::ColumnAcknowledged),
                 QStringLiteral("Пост 2, 14.03 10:00:01"));
        QVERIFY(NewestFirst(model));
        const std::vector<journal::Event> stored = file.All();
        // Must come before the loop: a shorter list ends the test here instead of being indexed
        // past its end. The loop then holds the merged order against the store's own.
        QCOMPARE(stored.size(), std::size_t(302));
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.EventAt(row).id, stored[static_cast<std::size_t>(row)].id);
    }
};

QTEST_MAIN(JournalModelTest)
#include "JournalModelTest.moc"
