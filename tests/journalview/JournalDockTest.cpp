/*
 * Drives the journal dock through its own widgets and compares what the table, the state line and
 * the dock's signals show with a small set of events stored beforehand. Before a test runs, a new
 * journal file is filled, a main window with the dock is opened on it and the rows are waited for;
 * afterwards the window goes first and the file second. The helpers reach the dock's parts by
 * type, object name or visible text, so renaming a widget breaks tests here. Rows arrive through
 * the event loop, so a check that depends on a load waits with the QTRY macros, and plain
 * comparisons follow once the state is settled. Menus and modal dialogs block the call that opens
 * them, so their handlers are set up before the click.
 */
#include "JournalFixture.h"
#include "support/GuiTestSupport.h"

#include "journal/JournalReader.h"
#include "journalview/ColumnWidths.h"
#include "journalview/JournalDock.h"
#include "journalview/JournalModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <ctime>
#include <memory>

using journal::EventKind;
using journal_test::At;
using journal_test::JournalFile;
using journal_test::MakeEvent;
using journalview::JournalDock;
using journalview::JournalModel;

namespace {

// Takes the first QTableView found among the dock's descendants, at whatever depth, so the
// journal's table has to be the one found first.
QTableView* Table(const JournalDock& dock)
{
    return dock.findChild<QTableView*>();
}

// The cast gives null if another model, such as a sorting proxy, is put between the table and the
// journal. Because there is none, a row number of the model is also a row number of the table,
// which the tests rely on when they select and click.
JournalModel* Model(const JournalDock& dock)
{
    return qobject_cast<JournalModel*>(Table(dock)->model());
}

// The label is used without a check for null, so its object name must stay journalState.
QString StateLine(const JournalDock& dock)
{
    return dock.findChild<QLabel*>(QStringLiteral("journalState"))->text();
}

// Matches the whole visible text; null when no button carries it, which the callers do not check.
QPushButton* Button(const JournalDock& dock, const QString& text)
{
    for (QPushButton* button : dock.findChildren<QPushButton*>())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Finds a child by object name and type together: a widget with the right name but another class
// also gives null.
template <typename Widget> Widget* Field(const JournalDock& dock, const char* name)
{
    return dock.findChild<Widget*>(QString::fromLatin1(name));
}

// The rows shown, each by its time of day (every event of the morning has
// its own).
QStringList ShownTimes(const JournalDock& dock)
{
    const JournalModel& model = *Model(dock);
    QStringList times;
    // The last eight characters of the cell are HH:mm:ss. An event stored at 08:25:00.500 is
    // therefore listed as 08:25:00, so milliseconds have to be checked through the signals
    // instead.
    for (int row = 0; row < model.rowCount(); ++row)
        times << model.index(row, JournalModel::ColumnTime).data().toString().right(8);
    return times;
}

// Who acknowledged the event shown with that id; empty when nobody did or
// it is not shown.
QString AcknowledgedBy(const JournalModel& model, qint64 id)
{
    // Looked up by id because rows that come in above change the row numbers between two calls.
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.EventAt(row).id == id)
            return model.EventAt(row).ackBy;
    return QString();
}

// Gives -1 for a time that is not shown; with two rows of the same time it gives the upper one.
int RowAt(const JournalDock& dock, const QString& time)
{
    return ShownTimes(dock).indexOf(time);
}

void TypeInto(QLineEdit* edit, const QString& text)
{
    // Replaces whatever was in the field, and an empty text just clears it. Return is not pressed
    // here: the caller either presses it or waits until the dock applies the text by itself.
    edit->clear();
    // Key by key, as typed (Cyrillic too, which keyClicks cannot type).
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The dock as the program shows it: below the map in a main window.
std::unique_ptr<QMainWindow> MakeWindow(const journal::StoreConfig& config, int width = 1000)
{
    auto window = std::make_unique<QMainWindow>();
    auto* map = new QWidget(window.get());
    // Kept low so that the dock can take most of the window's 700 pixels: the layout test asks for
    // 620, and 620 + 60 still fit.
    map->setMinimumHeight(60);
    window->setCentralWidget(map);
    // The window becomes the dock's parent and deletes it, so callers hold the dock by a plain
    // pointer valid only as long as the window.
    window->addDockWidget(Qt::BottomDockWidgetArea, new JournalDock(config, journal_test::CameraName));
    window->resize(width, 700);
    window->show();
    return window;
}

JournalDock* DockOf(const QMainWindow& window)
{
    return window.findChild<JournalDock*>();
}

} // namespace

// The journal window as the operator uses it, on a real journal file: the
// filter bar, the refresh under a selection, acknowledging, opening the
// archive, the export, and the journal's state line.
class JournalDockTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A zone far from UTC: the time range must select by the times as
        // stored and shown.
        qputenv("TZ", "LKT-10");
        // The C library rereads TZ here. POSIX counts offsets westward, so LKT-10 is a zone ten
        // hours ahead of UTC.
        tzset();
    }

    // Gives the test its own journal, so that what one test inserts or acknowledges is not seen by
    // the next. It returns only when the 14 rows of the morning are in the table, so tests can
    // look up rows and make signal spies without counting the first load.
    void init()
    {
        m_file = std::make_unique<JournalFile>();
        QCOMPARE(m_file->Problem(), QString());
        const std::vector<journal::Event> morning = journal_test::Morning();
        QVERIFY(m_file->Insert(morning));
        QVERIFY(m_file->Acknowledge(morning[6], QStringLiteral("Пост 2"), At(8, 21, 0)));
        m_window = MakeWindow(m_file->Config());
        m_dock = DockOf(*m_window);
        QTRY_COMPARE(Model(*m_dock)->rowCount(), int(morning.size()));
    }

    // The window, and the dock with it, is destroyed while the journal it was opened on still
    // exists; m_dock would dangle after that and is cleared.
    void cleanup()
    {
        m_window.reset();
        m_dock = nullptr;
        m_file.reset();
    }

    void FiltersThroughTheBar_data()
    {
        QTest::addColumn<QString>("from"); // empty: the box is off
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("cameras");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QString>("searchIn");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const QList<int> any;
        const QList<int> platesAndServersDown{int(EventKind::Plate), int(EventKind::ServerDisconnected)};
        const QList<int> plates{int(EventKind::Plate)};
        // Turns the UTF-8 literals, Cyrillic among them, into the QStrings of the columns. An
        // empty literal leaves that filter unset.
        const auto add = [](const char* name, const char* from, const char* to, const char* cameras,
                            const QList<int>& kinds, const char* searchIn, const char* search,
                            const QStringList& shown) {
            QTest::newRow(name) << QString::fromUtf8(from) << QString::fromUtf8(to) << QString::fromUtf8(cameras)
                                << kinds << QString::fromUtf8(searchIn) << QString::fromUtf8(search) << shown;
        };
        // The upper end takes in its whole second: the box is set to 08:25:00, yet the event of
        // 08:25:00.500 must be listed.
        add("time range, both ends included", "08:10:00", "08:25:00", "", any, "Номер", "",
            {"08:25:00", "08:20:00", "08:15:00", "08:12:00", "08:10:00"});
        add("from a time on", "08:40:00", "", "", any, "Номер", "", {"08:50:00", "08:45:00", "08:40:00"});
        // Stray spaces are allowed and the range is expanded, so this entry stands for cameras 1,
        // 2 and 5.
        add("camera list", "", "", " 1-2,  5", any, "Номер", "",
            {"08:45:00", "08:40:00", "08:20:00", "08:05:20", "08:05:00"});
        add("kinds", "", "", "", platesAndServersDown, "Номер", "", {"08:45:00", "08:30:00", "08:12:00", "08:10:00"});
        add("plate typed in Latin letters", "", "", "", any, "Номер", "a123", {"08:10:00"});
        // Letter case and spaces do not count: this must find the stored plate В456ОР99.
        add("plate part with a space", "", "", "", any, "Номер", "в 456", {"08:12:00"});
        add("text part", "", "", "", any, "Текст", "склада", {"08:15:00"});
        add("a plate is not searched as text", "", "", "", any, "Текст", "А123ВС77", {});
        // The filters narrow each other. Camera 7 has plates at 08:12:00 and 08:10:00, but
        // В456ОР99 has no 1 in it, and the plate of 08:45:00 is one second past the upper end.
        add("all together", "08:00:00", "08:44:59", "2, 7", plates, "Номер", "1", {"08:10:00"});
    }

    // Sets the filters as an operator would, then compares the whole list of rows in order, so a
    // row too many fails as well as a row missing.
    void FiltersThroughTheBar()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, cameras);
        QFETCH(QList<int>, kinds);
        QFETCH(QString, searchIn);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        const JournalDock& dock = *m_dock;
        // An empty time unchecks the box and leaves that end of the range open. The value is given
        // in UTC because in the zone set by initTestCase 08:10:00 local time would be 22:10:00 UTC
        // of the day before.
        const auto setTime = [&dock](const char* box, const char* edit, const QString& time) {
            Field<QCheckBox>(dock, box)->setChecked(!time.isEmpty());
            if (!time.isEmpty())
                Field<QDateTimeEdit>(dock, edit)
                    ->setDateTime(
                        QDateTime(QDate(2026, 3, 14), QTime::fromString(time, QStringLiteral("HH:mm:ss")), Qt::UTC));
        };
        setTime("journalFromOn", "journalFrom", from);
        setTime("journalToOn", "journalTo", to);
        TypeInto(Field<QLineEdit>(dock, "journalCameras"), cameras);
        // Triggering a menu entry switches its kind, and the entry's data holds the EventKind as a
        // number. With an empty list nothing is triggered and events of all kinds pass.
        for (QAction* action : Field<QPushButton>(dock, "journalKinds")->menu()->actions())
            if (kinds.contains(action->data().toInt()))
                action->trigger();
        auto* searchField = Field<QLineEdit>(dock, "journalSearch");
        // Chosen before the text is typed, so that the text is searched for in the right column
        // from the start.
        Field<QComboBox>(dock, "journalSearchIn")->setCurrentText(searchIn);
        TypeInto(searchField, search);
        // Return applies the filter at once instead of after the typing pause.
        QTest::keyClick(searchField, Qt::Key_Return);
        // Once everything is loaded the list is final, so the next comparison needs no retries and
        // cannot pass on a list that is still filling.
        QTRY_VERIFY(Model(dock)->AllLoaded());
        QCOMPARE(ShownTimes(dock), shown);
        QTRY_COMPARE(StateLine(dock), QStringLiteral("Загружено строк: %1").arg(shown.size()));
    }

    // Four keys are typed without Return. The dock has to wait for a pause and reset its model
    // once, not once per key.
    void TypingQueriesOnceAfterAPause()
    {
        QSignalSpy reloads(Model(*m_dock), &QAbstractItemModel::modelReset);
        TypeInto(Field<QLineEdit>(*m_dock, "journalSearch"), QStringLiteral("e001"));
        QTRY_COMPARE(ShownTimes(*m_dock), QStringList{"08:45:00"});
        // Gives a second reload that may already be queued the chance to run before the resets are
        // counted.
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(reloads.count(), 1);
    }

    // One bad item rejects the whole entry: 1-3 and 9 are valid, yet they are not applied either.
    // The tooltip names the bad item, the style sheet marks the field, and the rows stay as they
    // were.
    void BadCameraEntryIsShownAndNotApplied()
    {
        QSignalSpy reloads(Model(*m_dock), &QAbstractItemModel::modelReset);
        auto* cameras = Field<QLineEdit>(*m_dock, "journalCameras");
        TypeInto(cameras, QStringLiteral("1-3, 7x, 9"));
        QTest::keyClick(cameras, Qt::Key_Return);
        QVERIFY(cameras->toolTip().contains(QStringLiteral("«7x»")));
        QVERIFY(!cameras->styleSheet().isEmpty());
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(reloads.count(), 0);
        QCOMPARE(ShownTimes(*m_dock).size(), 14);

        // A corrected entry removes the mark and filters again; camera 9 has a single event that
        // morning.
        TypeInto(cameras, QStringLiteral("9"));
        QTest::keyClick(cameras, Qt::Key_Return);
        QVERIFY(cameras->styleSheet().isEmpty());
        QTRY_COMPARE(ShownTimes(*m_dock), QStringList{"08:15:00"});
    }

    // Rows recorded since come in above; while the operator is at the rows
    // (scrolled down, a row selected, the pointer over one) what is under
    // the pointer and the selection stay where they are, and
    // "Новых событий: N" scrolls to the new rows.
    void NewRowsLeaveTheRowsInViewWhereTheyAre_data()
    {
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("pointerOver");
        QTest::addColumn<bool>("follows"); // the new rows come into view at once
        // Scrolling, a selection or the pointer over a row is each enough to hold the view; the
        // new rows are followed only in the last case, where none of the three applies.
        QTest::newRow("scrolled down") << true << false << false << false;
        QTest::newRow("scrolled down, a row selected") << true << true << false << false;
        QTest::newRow("at the top, a row selected") << false << true << false << false;
        QTest::newRow("at the top, the pointer over a row") << false << false << true << false;
        QTest::newRow("at the top, left alone: the new rows come into view") << false << false << false << true;
    }

    // Notes which event lies under a fixed spot and which one is selected, lets two newer events
    // and an acknowledgement arrive, then looks at the same spot again. It uses a journal and
    // window of its own because it needs far more rows than fit in view. The file is declared
    // before the window and so outlives it.
    void NewRowsLeaveTheRowsInViewWhereTheyAre()
    {
        QFETCH(bool, scrolled);
        QFETCH(bool, selected);
        QFETCH(bool, pointerOver);
        QFETCH(bool, follows);
        JournalFile file;
        std::vector<journal::Event> alarms;
        // Ten seconds apart from 09:00:00, so the last alarm is at 10:23:10 and the events stored
        // later for 11:59:00 and 12:00:00 belong above them all. The cameras go round from 1 to 8.
        for (int i = 0; i < 500; ++i)
            alarms.push_back(MakeEvent(EventKind::MotionBegins, At(9, 0, 0) + i * 10000, 1 + i % 8,
                                       QStringLiteral("Тревога детектора движения")));
        QVERIFY(file.Insert(alarms));
        const std::unique_ptr<QMainWindow> window = MakeWindow(file.Config());
        JournalDock* dock = DockOf(*window);
        JournalModel& model = *Model(*dock);
        QTableView& table = *Table(*dock);
        // The interval stays at 0 while the starting view is set up and while the result is
        // compared, and is 20 only while the new rows are awaited. A refresh in between would move
        // what is being measured.
        model.SetRefreshInterval(0);
        QVERIFY(journal_test::LoadAll(model));
        QCOMPARE(model.rowCount(), 500);
        // The pointer is taken off the window, since one that happened to rest on the table would
        // count as the operator being at the rows.
        QCursor::setPos(window->frameGeometry().bottomRight() + QPoint(200, 200));

        window->resizeDocks({dock}, {500}, Qt::Vertical);
        QVERIFY(gui_test::RunPostedEvents());
        if (scrolled)
            table.scrollTo(model.index(240, 0), QAbstractItemView::PositionAtTop);
        // The fourth row in view, one below the spot used next, so the selected event and the
        // event under the spot differ: rows 3 and 2 at the top, 243 and 242 when scrolled.
        if (selected)
            table.selectRow(table.rowAt(0) + 3);
        // A spot of the table, held in the window's coordinates: the table
        // itself must not move either.
        const QPoint spot = table.visualRect(model.index(table.rowAt(0) + 2, JournalModel::ColumnKind)).center();
        const QPoint spotInWindow = table.viewport()->mapTo(window.get(), spot);
        if (pointerOver)
            QCursor::setPos(table.viewport()->mapToGlobal(spot));
        QVERIFY(gui_test::RunPostedEvents());
        // Checks the setup itself: the fourth row must be entirely in view, or the spot and the
        // selection would prove nothing.
        QVERIFY(table.viewport()->rect().contains(table.visualRect(model.index(table.rowAt(0) + 3, 0))));
        QCOMPARE(table.rowAt(0) == 0, !scrolled);
        // Copied by value, since the model's rows change before it is compared.
        const journal::Event underSpot = model.EventAt(table.indexAt(spot).row());
        // 0 when nothing is selected; it is compared only in the cases with a selection.
        const qint64 selectedId = selected ? model.EventAt(table.selectionModel()->selectedRows().first().row()).id : 0;
        QPushButton* newRows = Field<QPushButton>(*dock, "journalNewRows");
        QVERIFY(newRows);
        QVERIFY(!newRows->isVisible());

        // Another station stores two new events and acknowledges the alarm
        // under the spot.
        const journal::Event newest =
            MakeEvent(EventKind::Plate, At(12, 0, 0), 7, QString(), QStringLiteral("А123ВС77"));
        QVERIFY(file.Insert({MakeEvent(EventKind::MotionBegins, At(11, 59, 0), 3, QStringLiteral("Тревога")), newest}));
        // The refresh therefore has to change a row already in view besides adding two above it.
        QVERIFY(file.Acknowledge(underSpot, QStringLiteral("Пост 2"), At(12, 0, 5)));
        model.SetRefreshInterval(20);
        QTRY_COMPARE(model.rowCount(), 502);
        // Waited for apart from the row count, so that refreshing is stopped only after both
        // changes are in.
        QTRY_COMPARE(AcknowledgedBy(model, underSpot.id), QStringLiteral("Пост 2"));
        model.SetRefreshInterval(0);
        QVERIFY(gui_test::RunPostedEvents());
        QCOMPARE(model.EventAt(0).plate, newest.plate);

        // With the operator away from the rows the table stays at its top, where the new rows are,
        // and no button is needed to reach them.
        if (follows) {
            QCOMPARE(table.rowAt(0), 0);
            QVERIFY(!newRows->isVisible());
            return;
        }
        // The spot is mapped back from the window's coordinates. If the button that appears pushed
        // the table down, the result would differ from the spot noted before.
        const QPoint spotNow = table.viewport()->mapFrom(window.get(), spotInWindow);
        QCOMPARE(spotNow, spot);
        // The same event, though its row number grew by two: row 2 is now row 4, or 242 is now
        // 244.
        QCOMPARE(model.EventAt(table.indexAt(spot).row()).id, underSpot.id);
        if (selected) {
            const QModelIndexList selection = table.selectionModel()->selectedRows();
            QCOMPARE(selection.size(), 1);
            const journal::Event shown = model.EventAt(selection.first().row());
            QCOMPARE(shown.id, selectedId);
            // The buttons act on the selected event, wherever its row went.
            QSignalSpy asked(dock, &JournalDock::SignalExportClip);
            QTest::mouseClick(Field<QPushButton>(*dock, "pushButtonExportClip"), Qt::LeftButton);
            QCOMPARE(asked.count(), 1);
            QCOMPARE(asked.first().at(0).toInt(), shown.camera);
            QCOMPARE(asked.first().at(1).toLongLong(), shown.timeMs);
        }
        QVERIFY(newRows->isVisible());
        // Counts the two inserted events; the acknowledged alarm was already in the table and does
        // not add to the number.
        QCOMPARE(newRows->text(), QStringLiteral("Новых событий: 2"));
        // True for one data row only, so the picture is written once. The folder is made first
        // because saving an image does not create it.
        if (selected && !scrolled) {
            QDir().mkpath(QStringLiteral(LOKTARA_SCREENS_DIR));
            QVERIFY(dock->grab().save(QStringLiteral(LOKTARA_SCREENS_DIR "/journal-dock-new-rows.png")));
        }

        // The button takes the operator to the newest row and then has nothing left to announce.
        QTest::mouseClick(newRows, Qt::LeftButton);
        QCOMPARE(table.rowAt(0), 0);
        QVERIFY(!newRows->isVisible());
    }

    // A row's context menu acts on the event clicked, even when rows come
    // in above it while the menu is open.
    void MenuActsOnTheEventClickedWhateverArrives()
    {
        // The menu runs its own event loop inside sendEvent below, so a timer does the work
        // meanwhile: it waits for the menu, inserts two alarms, waits until 14 + 2 rows are shown
        // and only then chooses the entry.
        JournalModel& model = *Model(*m_dock);
        QTableView* table = Table(*m_dock);
        QSignalSpy asked(m_dock, &JournalDock::SignalExportClip);
        const int row = RowAt(*m_dock, QStringLiteral("08:10:00")); // a plate of camera 7
        bool inserted = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (!qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                return;
            // The timer fires every 10 ms, so the flag keeps the alarms from being inserted again
            // at each tick.
            if (!inserted) {
                inserted = true;
                // Alarms of another camera arrive while the menu is open.
                m_file->Insert({MakeEvent(EventKind::MotionBegins, At(9, 0, 0), 5, QStringLiteral("Тревога")),
                                MakeEvent(EventKind::MotionBegins, At(9, 0, 10), 5, QStringLiteral("Тревога"))});
                model.SetRefreshInterval(20);
                return;
            }
            // Choosing earlier would prove nothing, as the rows would not have moved yet.
            if (model.rowCount() < 16)
                return;
            poll.stop();
            gui_test::ChooseFromNextMenu(QString("Экспорт фрагмента…"));
        });
        poll.start(10);
        const QRect cell = table->visualRect(model.index(row, JournalModel::ColumnText));
        QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(), table->viewport()->mapToGlobal(cell.center()));
        // Returns after the menu has closed, so the signal can be checked right away.
        QApplication::sendEvent(table->viewport(), &click);
        QCOMPARE(model.rowCount(), 16);
        QCOMPARE(asked.count(), 1);
        // The number of the clicked row now belongs to the event formerly two rows higher, camera
        // 9 at 08:15:00. A menu that kept the row number instead of the event would report that
        // one.
        QCOMPARE(asked.first().at(0).toInt(), 7);
        QCOMPARE(asked.first().at(1).toLongLong(), At(8, 10, 0));
    }

    // Only the beginning of an alarm that nobody has acknowledged can be acknowledged; the other
    // rows each break one part of that rule.
    void AcknowledgesOnlyAlarmsNotYetAcknowledged_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("motion alarm") << "08:05:00" << true;
        QTest::newRow("acknowledged alarm") << "08:20:00" << false;
        QTest::newRow("end of an alarm") << "08:05:20" << false;
        QTest::newRow("plate") << "08:10:00" << false;
        QTest::newRow("server down") << "08:30:00" << false;
    }

    // The button follows the selected row, and the signal carries the whole event, so its fields
    // are compared one by one with what was stored.
    void AcknowledgesOnlyAlarmsNotYetAcknowledged()
    {
        QFETCH(QString, time);
        QFETCH(bool, enabled);
        std::vector<journal::Event> emitted;
        connect(m_dock, &JournalDock::SignalAcknowledge, this,
                [&emitted](const journal::Event& event) { emitted.push_back(event); });
        QPushButton* acknowledge = Button(*m_dock, QStringLiteral("Подтвердить"));
        QVERIFY(!acknowledge->isEnabled()); // nothing selected yet
        Table(*m_dock)->selectRow(RowAt(*m_dock, time));
        QCOMPARE(acknowledge->isEnabled(), enabled);
        if (!enabled)
            return;
        QTest::mouseClick(acknowledge, Qt::LeftButton);
        QCOMPARE(emitted.size(), std::size_t(1));
        const journal::Event& event = emitted.front();
        QCOMPARE(event.timeMs, At(8, 5, 0));
        QCOMPARE(event.camera, 5);
        QCOMPARE(event.kind, EventKind::MotionBegins);
        QCOMPARE(event.server, QStringLiteral("192.168.0.10:5001"));
        QCOMPARE(event.text, QStringLiteral("Тревога детектора движения"));
        // Once is enough; the table shows who acknowledged at its refresh.
        QVERIFY(!acknowledge->isEnabled());
    }

    void DoubleClickOpensTheCamerasArchive_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<int>("camera"); // 0: nothing to open
        QTest::addColumn<qint64>("timeMs");
        QTest::newRow("plate") << "08:10:00" << 7 << At(8, 10, 0);
        // The table shows this event as 08:25:00, but the archive must be opened at the stored
        // 08:25:00.500.
        QTest::newRow("camera without a name, to the millisecond") << "08:25:00" << 3 << At(8, 25, 0) + 500;
        QTest::newRow("server event") << "08:30:00" << 0 << qint64(0);
    }

    void DoubleClickOpensTheCamerasArchive()
    {
        QFETCH(QString, time);
        QFETCH(int, camera);
        QFETCH(qint64, timeMs);
        QSignalSpy opened(m_dock, &JournalDock::SignalOpenArchive);
        QTableView* table = Table(*m_dock);
        // Shows that the double click reached the table, so that no signal for a server event
        // means the dock declined it and not that the click missed.
        QSignalSpy clicked(table, &QTableView::doubleClicked);
        const QRect cell = table->visualRect(Model(*m_dock)->index(RowAt(*m_dock, time), JournalModel::ColumnKind));
        // The view reports a double click only on the index pressed before it; without this single
        // click the next call would be taken for a mere press.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(opened.count(), camera == 0 ? 0 : 1);
        if (camera == 0)
            return;
        QCOMPARE(opened.first().at(0).toInt(), camera);
        QCOMPARE(opened.first().at(1).toLongLong(), timeMs);
    }

    // "Экспорт фрагмента…", from the button under the table and from a
    // row's context menu, for the events that have a camera.
    void ExportsAClipOfTheRowsCamera_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("fromMenu");
        QTest::addColumn<int>("camera"); // 0: nothing to export
        QTest::addColumn<qint64>("timeMs");
        QTest::newRow("plate, button") << "08:10:00" << false << 7 << At(8, 10, 0);
        QTest::newRow("plate, menu") << "08:10:00" << true << 7 << At(8, 10, 0);
        QTest::newRow("to the millisecond, menu") << "08:25:00" << true << 3 << At(8, 25, 0) + 500;
        QTest::newRow("server event, button") << "08:30:00" << false << 0 << qint64(0);
        QTest::newRow("server event, menu") << "08:30:00" << true << 0 << qint64(0);
    }

    // Both ways to the export must agree: the same camera, time and server for an event with a
    // camera, and no signal for one without.
    void ExportsAClipOfTheRowsCamera()
    {
        QFETCH(QString, time);
        QFETCH(bool, fromMenu);
        QFETCH(int, camera);
        QFETCH(qint64, timeMs);
        QSignalSpy asked(m_dock, &JournalDock::SignalExportClip);
        QPushButton* button = Field<QPushButton>(*m_dock, "pushButtonExportClip");
        QVERIFY(button);
        QCOMPARE(button->text(), QString("Экспорт фрагмента…"));
        QVERIFY(!button->isEnabled()); // nothing selected yet
        QTableView* table = Table(*m_dock);
        const int row = RowAt(*m_dock, time);
        if (fromMenu) {
            // The menu's entry is there, greyed for an event without a
            // camera; an enabled one is chosen, else the menu is closed.
            bool entryEnabled = false;
            QTimer poll;
            // Ticks until the menu is up, then acts once. Closing the menu when the entry is not
            // enabled is what lets sendEvent below return.
            connect(&poll, &QTimer::timeout, this, [&] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu)
                    return;
                // Stopped before the entry is chosen, or a further tick could find the menu still
                // open and choose again.
                poll.stop();
                for (QAction* action : menu->actions())
                    if (action->text() == QString("Экспорт фрагмента…"))
                        entryEnabled = action->isEnabled();
                if (entryEnabled)
                    gui_test::ChooseFromNextMenu(QString("Экспорт фрагмента…"));
                else
                    menu->close();
            });
            poll.start(10);
            const QRect cell = table->visualRect(Model(*m_dock)->index(row, JournalModel::ColumnText));
            QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                                    table->viewport()->mapToGlobal(cell.center()));
            QApplication::sendEvent(table->viewport(), &click);
            QCOMPARE(entryEnabled, camera != 0);
        } else {
            table->selectRow(row);
            QCOMPARE(button->isEnabled(), camera != 0);
            // Clicked even when disabled: a disabled button emits nothing, which the count below
            // confirms for server events.
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(asked.count(), camera == 0 ? 0 : 1);
        if (camera == 0)
            return;
        QCOMPARE(asked.first().at(0).toInt(), camera);
        QCOMPARE(asked.first().at(1).toLongLong(), timeMs);
        QCOMPARE(asked.first().at(2).toString(), QString("192.168.0.10:5001"));
    }

    // The file is split by the separator chosen with its type in the save
    // dialog, the locale's one unless the operator picks the other.
    void ExportsTheFilteredRows_data()
    {
        QTest::addColumn<QString>("chosen"); // empty: as the dialog offers
        QTest::newRow("the locale's separator") << QString();
        QTest::newRow("semicolons chosen") << QStringLiteral(";");
        QTest::newRow("commas chosen") << QStringLiteral(",");
    }

    // Filters to cameras 5 and 7, exports through the save dialog and reads the file back, so the
    // separator, the encoding, the row order and the columns are checked as written to disk.
    void ExportsTheFilteredRows()
    {
        QFETCH(QString, chosen);
        auto* cameras = Field<QLineEdit>(*m_dock, "journalCameras");
        TypeInto(cameras, QStringLiteral("5, 7"));
        QTest::keyClick(cameras, Qt::Key_Return);
        QTRY_COMPARE(ShownTimes(*m_dock).size(), 4);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("журнал утра.csv"));
        const QString typeOf = QStringLiteral("CSV, разделитель «%1» (*.csv)");
        QString offered;
        // Has to be set up before the click, because the dialog blocks the click until it is
        // closed.
        gui_test::HandleNextModal([&](QWidget* modal) {
            // Some other modal window is closed rather than left open, so the test fails at the
            // state line instead of hanging.
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (!dialog) {
                modal->close();
                return;
            }
            // Read before anything is chosen, to learn which separator the dialog offers by
            // itself.
            offered = dialog->selectedNameFilter();
            if (!chosen.isEmpty())
                dialog->selectNameFilter(typeOf.arg(chosen));
            dialog->selectFile(path);
            // QFileDialog::accept is protected, but the same virtual function is public in
            // QDialog, so the call goes through the base class.
            static_cast<QDialog*>(dialog)->accept(); // as its "Сохранить" does
        });
        QTest::mouseClick(Button(*m_dock, QStringLiteral("Экспорт в CSV")), Qt::LeftButton);
        QTRY_COMPARE(StateLine(*m_dock),
                     QStringLiteral("Экспортировано строк: 4 — %1").arg(QDir::toNativeSeparators(path)));
        // The expected separator is worked out from the system's locale, so the test holds on
        // machines with different settings.
        const QChar locales = journal::CsvSeparatorFor(QLocale::system());
        QCOMPARE(offered, typeOf.arg(locales));
        const QChar separator = chosen.isEmpty() ? locales : chosen.at(0);

        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QByteArray bytes = csv.readAll();
        // The file opens with the three bytes of the UTF-8 byte order mark, which are skipped
        // before decoding.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Splitting at the line feed and dropping carriage returns accepts either line ending, and
        // the empty piece after the last line is skipped. One header and four rows make five
        // lines.
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString& line : lines)
            line.remove(QLatin1Char('\r'));
        QCOMPARE(lines.size(), 5);
        const auto joined = [separator](const QStringList& fields) { return fields.join(separator); };
        QCOMPARE(lines[0], joined({"Время", "Сервер", "Камера", "Название камеры", "Событие", "Текст", "Номер",
                                   "Подтвердил", "Время подтверждения", "Исходный текст"}));
        // Newest first, as in the table: 08:12:00 comes right after the header and 08:05:00 is
        // last.
        QVERIFY(
            lines[1].startsWith(joined({"14.03.2026 08:12:00", "192.168.0.10:5001", "7", "Главный вход", "Номер"})));
        QVERIFY(lines[1].contains(QStringLiteral("В456ОР99")));
        QVERIFY(lines[4].startsWith(joined({"14.03.2026 08:05:00", "192.168.0.10:5001", "5", "Коридор", "Тревога"})));
    }

    void NamesAJournalItCannotReach()
    {
        const journal::StoreConfig config = journal_test::UnreachableJournal();
        const std::unique_ptr<QMainWindow> window = MakeWindow(config);
        JournalDock* dock = DockOf(*window);
        // Given more time than the macro's usual five seconds, as a connection attempt may take
        // longer to fail.
        QTRY_VERIFY_WITH_TIMEOUT(StateLine(*dock).startsWith(QStringLiteral("Журнал недоступен: ")), 15000);
        // Something must follow the prefix, so the operator learns the reason and not just the
        // fact.
        QVERIFY(StateLine(*dock).size() > QStringLiteral("Журнал недоступен: ").size());
        // The reason is put on screen, so the password from the configuration must not appear in
        // it.
        QVERIFY(!StateLine(*dock).contains(config.password));
        QVERIFY(dock->findChild<QLabel*>(QStringLiteral("journalState"))->styleSheet().contains("color"));
        QCOMPARE(Model(*dock)->rowCount(), 0);
    }

    void ShowsTheRecordersProblemAsPlainText()
    {
        auto* state = m_dock->findChild<QLabel*>(QStringLiteral("journalState"));
        // In QLabel's default automatic format the tags of the message would be rendered as bold
        // text instead of being shown.
        QCOMPARE(state->textFormat(), Qt::PlainText);
        m_dock->SetStoreProblem(QStringLiteral("<b>нет места на диске</b>"));
        QCOMPARE(state->text(), QStringLiteral("Журнал недоступен: <b>нет места на диске</b>"));
        // An empty problem ends the trouble: the line goes back to the row count and loses its
        // warning style.
        m_dock->SetStoreProblem(QString());
        QCOMPARE(state->text(), QStringLiteral("Загружено строк: 14"));
        QVERIFY(state->styleSheet().isEmpty());
    }

    void SharesTheWidthAmongColumns_data()
    {
        QTest::addColumn<int>("available");
        QTest::addColumn<QList<int>>("widths");
        // Columns of (least, wanted): fixed, elastic, elastic, the rest;
        // spare room to the third, then the fourth, then the second.
        QTest::newRow("room for all") << 1000 << QList<int>{100, 150, 120, 630};
        // The least widths add up to 430, leaving 130. The third column takes 70 to reach 120, the
        // fourth 30 to reach 230, and the second gets the last 30 of the 70 it wants: 80 + 30 =
        // 110.
        QTest::newRow("room for some") << 560 << QList<int>{100, 110, 120, 230};
        // Below 430 no column shrinks under its least width, so the sum exceeds the room
        // available.
        QTest::newRow("too narrow") << 300 << QList<int>{100, 80, 50, 200};
    }

    void SharesTheWidthAmongColumns()
    {
        QFETCH(int, available);
        QFETCH(QList<int>, widths);
        const std::vector<journalview::ColumnFit> columns = {{100, 100}, {80, 150}, {50, 120}, {200, 230}};
        // The list gives the order, counted from 0, in which columns are brought up to their
        // wanted width; the last argument is the column that takes what is left after that. At
        // 1000 the wanted widths use 600, and 230 + 400 = 630.
        const std::vector<int> fitted = journalview::FitColumnWidths(available, columns, {2, 3, 1}, 3);
        QCOMPARE(QList<int>(fitted.begin(), fitted.end()), widths);
    }

    void LaysOutTheBarAndColumnsAtItsWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1000;
        QTest::newRow("narrow") << 600;
    }

    // Checks geometry and not content: the filter fields must be whole and apart, and the columns
    // wide enough, at both window widths. It also saves a picture of each.
    void LaysOutTheBarAndColumnsAtItsWidth()
    {
        QFETCH(int, width);
        // A busier morning: the plates and alarms of the next hour too.
        std::vector<journal::Event> more;
        const QStringList plates = {"А123ВС77", "О777ОО199", "Т340КМ50", "Н902УХ777", "С015АР78"};
        // Two and a half minutes apart, from 09:00:00 to 09:57:30. Of three events in a row the
        // first is a plate, the second begins an alarm and the third ends one; the five plates are
        // used in turn.
        for (int i = 0; i < 24; ++i) {
            const qint64 time = At(9, 0, 0) + i * 150000;
            if (i % 3 == 0)
                more.push_back(MakeEvent(EventKind::Plate, time, 7, QStringLiteral("Распознан номер"),
                                         plates[i / 3 % plates.size()]));
            else
                more.push_back(MakeEvent(i % 3 == 1 ? EventKind::MotionBegins : EventKind::MotionEnds, time, 1 + i % 9,
                                         QStringLiteral("Тревога детектора движения")));
        }
        // A server's own event, as its protocol gives it.
        more.push_back(MakeEvent(EventKind::Other, At(9, 58, 0), 1,
                                 QStringLiteral("<W>1</W><C>0</C><T>14.03.2026 09:58:00</T><S>door opened</S>")));
        QVERIFY(m_file->Insert(more));
        // Index 22 leaves 1 when divided by 3, so it is the beginning of an alarm, at 09:55:00,
        // acknowledged 70 seconds later.
        QVERIFY(m_file->Acknowledge(more[22], QStringLiteral("Пост 2"), At(9, 56, 10)));
        m_window->resize(width, 700);
        m_window->resizeDocks({m_dock}, {620}, Qt::Vertical);
        // Asks for the new rows now instead of waiting for the model's own refresh.
        Model(*m_dock)->Refresh();
        QTRY_COMPARE(Model(*m_dock)->rowCount(), 14 + int(more.size()));
        QVERIFY(gui_test::RunPostedEvents());

        // Every field of the filter bar whole, inside the bar, none over another.
        QWidget* bar = Field<QWidget>(*m_dock, "journalCameras")->parentWidget()->parentWidget();
        QList<QWidget*> fields;
        for (const char* name : {"journalFromOn", "journalFrom", "journalToOn", "journalTo", "journalCameras",
                                 "journalKinds", "journalSearchIn", "journalSearch"})
            fields << Field<QWidget>(*m_dock, name);
        for (int i = 0; i < fields.size(); ++i) {
            // The fields may have different parents, so their places are comparable only after
            // mapping to the bar.
            const QRect place(fields[i]->mapTo(bar, QPoint(0, 0)), fields[i]->size());
            QVERIFY2(bar->rect().contains(place), qPrintable(fields[i]->objectName()));
            QVERIFY2(place.width() >= fields[i]->minimumSizeHint().width(), qPrintable(fields[i]->objectName()));
            // Starts after i, so each pair is compared once and no field with itself.
            for (int j = i + 1; j < fields.size(); ++j) {
                const QRect other(fields[j]->mapTo(bar, QPoint(0, 0)), fields[j]->size());
                QVERIFY2(!place.intersects(other), qPrintable(fields[i]->objectName() + " " + fields[j]->objectName()));
            }
        }
        // The columns of short texts show them whole.
        QTableView& table = *Table(*m_dock);
        const JournalModel& model = *Model(*m_dock);
        // Checked over all the loaded rows, with 8 pixels to spare, because one longer text would
        // be enough to be cut off.
        for (int column :
             {int(JournalModel::ColumnTime), int(JournalModel::ColumnKind), int(JournalModel::ColumnAcknowledged)})
            for (int row = 0; row < model.rowCount(); ++row) {
                const QString text = model.index(row, column).data().toString();
                QVERIFY2(table.fontMetrics().horizontalAdvance(text) + 8 <= table.columnWidth(column),
                         qPrintable(text));
            }

        // The whole row seen: no column beyond the table's right edge.
        const int right = table.columnViewportPosition(JournalModel::ColumnAcknowledged) +
                          table.columnWidth(JournalModel::ColumnAcknowledged);
        // Required of the wide window only; at 600 the first condition is already true and columns
        // may reach past the edge.
        QVERIFY2(width < 1000 || right <= table.viewport()->width(), qPrintable(QString::number(right)));

        // Event 19 of the loop above, the beginning of an alarm nobody has acknowledged, so the
        // picture shows a selected row that can still be acknowledged.
        table.selectRow(RowAt(*m_dock, QStringLiteral("09:47:30")));
        QDir().mkpath(QStringLiteral(LOKTARA_SCREENS_DIR));
        QVERIFY(m_dock->grab().save(QStringLiteral(LOKTARA_SCREENS_DIR "/journal-dock-%1.png").arg(width)));

        // A new filter reloads the rows, not the columns.
        QList<int> widths;
        // Taken before the filter changes. Widths fitted anew at each reload would make the
        // columns jump while the operator types.
        for (int column = 0; column < model.columnCount(); ++column)
            widths << table.columnWidth(column);
        auto* cameras = Field<QLineEdit>(*m_dock, "journalCameras");
        TypeInto(cameras, QStringLiteral("1-9"));
        QTest::keyClick(cameras, Qt::Key_Return);
        QTRY_VERIFY(model.AllLoaded());
        for (int column = 0; column < model.columnCount(); ++column)
            QCOMPARE(table.columnWidth(column), widths[column]);
    }

private:
    // Members are destroyed in reverse order, so keeping the file declared first makes the window
    // go before it here too.
    std::unique_ptr<JournalFile> m_file;
    std::unique_ptr<QMainWindow> m_window;
    // Not owned: it belongs to m_window and is valid only between init and cleanup.
    JournalDock* m_dock = nullptr;
};

// Supplies main() with the QApplication that widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(JournalDockTest)
#include "JournalDockTest.moc"
