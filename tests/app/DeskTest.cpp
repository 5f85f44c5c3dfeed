/*
 * Drives the operator's main window with key presses, menu triggers and camera clicks, then checks
 * the windows, menus and settings.xml that result. Before each test, init writes a map and
 * settings into a temporary folder, gives the program a fake server link and shows the window;
 * only then is the controller built, which reads that folder. StartProgram replaces the controller
 * on the same window and folder, which is how a restart is played. Layout tests compare three
 * things with one another: the windows on screen, the names listed in the menu and the settings
 * read back from disk.
 */
#include "app/Controller.h"
#include "app/DeskDialogs.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "app/ProgramComponents.h"
#include "app/Startup.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/SceneView.h"
#include "video/DesktopWindows.h"
#include "utils/OleTime.h"
#include "video/DialogCameraView.h"
#include "video/GridLayout.h"
#include "video/IDialogCameraViewManager.h"
#include "video/PictureZoom.h"
#include "video/WidgetCamWindow.h"

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QtTest>

#include <map>
#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

// A layout the test saves, and one of a camera no server carries.
const QString kEntrance = QStringLiteral("Вход");
const QString kElsewhere = QStringLiteral("Чужая");

// Matches the whole visible text exactly and gives null when nothing matches. Callers trigger the
// result at once, so a label changed in the program must be changed in these tests too.
QAction* ActionOf(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

QStringList Texts(QMenu* menu)
{
    QStringList texts;
    // A visible separator becomes "-" and a hidden one an empty string, so the list shows the menu
    // as the operator sees its dividing lines.
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? (a->isVisible() ? "-" : "") : a->text());
    // A null QString equals an empty one, so this drops the hidden separators.
    texts.removeAll(QString());
    return texts;
}

// Searches the whole tree below the owner and skips dialogs that exist but are hidden, so a null
// result means that none is on screen.
template <typename Dialog> Dialog* OpenDialog(QWidget* owner)
{
    for (Dialog* d : owner->findChildren<Dialog*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

} // namespace

// The operator's desk on the main window: the "Окна" menu lays the camera
// windows out (all, or Ctrl+1 .. Ctrl+4), saves the open windows as a named
// layout in settings.xml and opens it again in place of the windows open
// then, also after a restart; F1 shows every key, "О программе" the
// libraries and the data folder.
class DeskTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function and before each row of a data-driven one, so no test sees the
    // windows or layouts of another.
    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
        // The camera numbers skip 4, so a camera's number and its place in the list differ from
        // the fourth one on: camera 5 is the fourth window of a grid.
        MapRecord map = test_support::Map(
            "Site", "plan.svg", {Server("b-host", 5001, "pw-map")},
            {Camera(1, 10, 20), Camera(2, 30, 20), Camera(3, 50, 20), Camera(5, 70, 20), Camera(6, 90, 20)});
        QVERIFY(SettingsManager::WriteMapFile(m_dir->File("maps/Site.xml"), &map));
        GeneralSettings settings;
        settings.Name = "Site";
        // This camera number and address appear nowhere in the map above. The rectangle is
        // compared again in LayoutOfACameraNoServerCarries, so change both together.
        LayoutWindow unknown;
        unknown.Camera = 40;
        unknown.Address = "gone-host";
        unknown.Port = 5009;
        unknown.X = 20;
        unknown.Y = 30;
        unknown.Width = 320;
        unknown.Height = 260;
        settings.Layouts = {{kElsewhere.toStdString(), {unknown}}};
        // Both files must be on disk before StartProgram, because the controller is given just the
        // folder's path.
        QVERIFY(SettingsManager::WriteSettings(m_dir->File("settings.xml"), settings));

        m_link = std::make_shared<test_support::FakeServerLink>();
        m_link->SetStates({test_support::ServerState("b-host", 5001, kStateConnected, 1, 8)});
        m_window = std::make_unique<Loktara>();
        m_window->resize(800, 600);
        m_window->show();
        StartProgram();
    }
    void cleanup()
    {
        // The controller holds the window and its view by plain pointer, so it goes first. The
        // folder goes last, after everything that may still use its files.
        m_controller.reset();
        m_window.reset();
        m_link.reset();
        m_dir.reset();
    }

    void KeysPageListsEveryKey()
    {
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        KeysDialog* dialog = nullptr;
        // The page is looked for until it is visible, since it may not be on screen when the key
        // press returns.
        QTRY_VERIFY((dialog = OpenDialog<KeysDialog>(m_window.get())) != nullptr);
        QCOMPARE(dialog->windowTitle(), QString("Клавиши"));
        auto* table = dialog->findChild<QTableWidget*>();
        QVERIFY(table);
        std::map<QString, QString> shown;
        for (int row = 0; row < table->rowCount(); ++row) {
            const QString action = table->item(row, 1)->text();
            // Column 0 holds the key and column 1 its action; a row without an action fails with
            // the key named.
            QVERIFY2(!action.isEmpty(), qPrintable(table->item(row, 0)->text()));
            shown[table->item(row, 0)->text()] = action;
        }
        for (const char* key : {"F1", "F3", "F11", "Escape", "Ctrl+W", "Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Пробел",
                                "Влево / Вправо", "Shift+Влево / Shift+Вправо", "Ctrl+колесо мыши",
                                "Перетаскивание левой кнопкой", "Ctrl+двойной щелчок", "Ctrl+S", "Ctrl+E", "Insert"})
            QVERIFY2(shown.count(QString::fromUtf8(key)), key);
        // One action is checked word for word, which shows that the two columns are paired as the
        // loop above read them.
        QCOMPARE(shown["F11"], QString("Полноэкранный режим окна камеры"));
        // Every key the desk's menus answer to is on the page.
        for (QMenu* menu : {WindowsMenu(), m_window->Form().menuApp})
            for (QAction* a : menu->actions())
                if (!a->shortcut().isEmpty())
                    QVERIFY2(shown.count(a->shortcut().toString()), qPrintable(a->shortcut().toString()));
        // Asked again, the open page is raised rather than doubled.
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        // findChildren also counts hidden dialogs, so a second page would be noticed even if it
        // were not showing.
        QCOMPARE(m_window->findChildren<KeysDialog*>().size(), 1);
    }

    void AboutListsTheLibrariesAndTheDataFolder()
    {
        QStringList menu = Texts(m_window->Form().menuApp);
        // If "Выход" were missing, indexOf would give -1 and the second comparison would fail as
        // well, so this line checks that both entries exist and stand in that order.
        QVERIFY2(menu.indexOf("О программе") >= 0 && menu.indexOf("О программе") < menu.indexOf("Выход"),
                 qPrintable(menu.join('|')));
        ActionOf(m_window->Form().menuApp, "О программе")->trigger();
        AboutDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = OpenDialog<AboutDialog>(m_window.get())) != nullptr);
        QCOMPARE(dialog->windowTitle(), QString("О программе"));
        auto* text = dialog->findChild<QPlainTextEdit*>();
        QVERIFY(text->isReadOnly());
        // The text is read-only yet can be selected with the mouse, so it can be copied out.
        QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
        // Some expected strings carry a value, such as the Qt version or the folder's absolute
        // path. Others are labels alone, because the version behind them depends on the library in
        // use; for SQLite just the leading "3." is fixed.
        const QString shown = text->toPlainText();
        for (const QString& line :
             {QString("Loktara: ") + startup::ProgramVersion(), QString("Qt: ") + qVersion(), QString("libavcodec: "),
              QString("libjpeg-turbo: "), QString("libyuv: "), QString("libsodium: "), QString("SQLite: 3."),
              QString("QSQLITE"), QString("Клиент PostgreSQL: "),
              QString("Папка данных: ") + QDir(m_dir->Path()).absolutePath()})
            QVERIFY2(shown.contains(line), qPrintable(line + " not in:\n" + shown));
    }

    void ComponentsAllHaveAVersion()
    {
        const std::vector<about::Component> components = about::ProgramComponents();
        QVERIFY(components.size() >= 8);
        for (const about::Component& c : components) {
            QVERIFY(!c.name.isEmpty());
            // A version made of blanks counts as missing, and the failure names the component.
            QVERIFY2(!c.version.trimmed().isEmpty(), qPrintable(c.name));
        }
    }

    void GridKeysAndArrange_data()
    {
        // Side 0 means the menu command, which picks its own grid; 1 to 4 mean Ctrl with that
        // digit and a square grid of that side.
        QTest::addColumn<int>("side");
        QTest::newRow("Разложить окна") << 0;
        QTest::newRow("Ctrl+1") << 1;
        QTest::newRow("Ctrl+2") << 2;
        QTest::newRow("Ctrl+3") << 3;
        QTest::newRow("Ctrl+4") << 4;
    }
    void GridKeysAndArrange()
    {
        QFETCH(int, side);
        // Listed by rising number, while the loop below opens the cameras in another order. The
        // cell check further down therefore passes only if windows are placed by camera number and
        // not by order of opening.
        const int cameras[] = {1, 2, 3, 5, 6};
        for (int camera : {6, 2, 5, 1, 3})
            m_controller->SlotCameraLeftClick(camera);
        QTRY_COMPARE(gui_test::CameraWindows(m_window.get()).size(), std::size_t(5));
        // Frames are noted before the command, since windows that find no cell must still be
        // exactly there afterwards.
        std::map<int, QRect> before;
        for (int camera : cameras)
            before[camera] = gui_test::CameraWindow(m_window.get(), camera)->frameGeometry();

        // The digit keys follow one another in Qt's key codes, so side 3 gives Key_0 + 3, which is
        // Key_3.
        if (side == 0)
            ActionOf(WindowsMenu(), "Разложить окна")->trigger();
        else
            QTest::keyClick(m_window.get(), Qt::Key(Qt::Key_0 + side), Qt::ControlModifier);

        // Beside the menu bar and the toolbars, which stay reachable.
        const QRect area = desktop::FreeArea(m_window.get());
        QMenuBar* menuBar = m_window->Form().menuBar;
        // Mapped to screen coordinates, so that it can be compared with the free area and the
        // window frames.
        const QRect menus(menuBar->mapToGlobal(QPoint(0, 0)), menuBar->size());
        QVERIFY(!menus.intersects(area));
        // The menu command does not tell which grid it chose, so that grid is worked out from
        // where the first two windows landed.
        const grid_layout::Grid grid = side == 0 ? GridHolding(area) : grid_layout::Grid{side, side};
        // Fails when GridHolding found no fitting grid and returned an empty one; without this
        // check the loop would just compare each window with its old place.
        QVERIFY(grid.Cells() > 0);
        for (int i = 0; i < 5; ++i) {
            const QRect frame = gui_test::CameraWindow(m_window.get(), cameras[i])->frameGeometry();
            // With Ctrl+1 there is one cell, so camera 1 is placed and the other four stay. With
            // Ctrl+2 there are four cells for cameras 1, 2, 3 and 5, and camera 6 stays. With
            // Ctrl+3 and Ctrl+4 all five are placed.
            if (i >= grid.Cells())
                QCOMPARE(frame, before[cameras[i]]); // left where it was
            else
                QVERIFY2(grid_layout::Cell(grid, area, i).contains(frame), qPrintable(QString::number(cameras[i])));
            // Checked for the windows left in place too: neither kind may cover the menu bar.
            QVERIFY2(!frame.intersects(menus), qPrintable(QString::number(cameras[i])));
        }
    }

    void LayoutRoundTrip()
    {
        m_controller->SlotCameraLeftClick(2);
        m_controller->SlotCameraLeftClick(3);
        DialogCameraView* two = nullptr;
        DialogCameraView* three = nullptr;
        // The window must have its camera's information, not merely exist, before its archive and
        // zoom are set.
        QTRY_VERIFY((two = gui_test::CameraWindow(m_window.get(), 2)) && two->HasInfo());
        QTRY_VERIFY((three = gui_test::CameraWindow(m_window.get(), 3)) && three->HasInfo());
        two->setGeometry(52, 61, 300, 210);
        three->setGeometry(402, 301, 330, 240);
        three->SetArchive(true);
        // The values are the factor and then the centre across and down, as the checks at the end
        // of this test read them.
        three->SetZoom({2.5, 0.3, 0.6});
        // A window system may apply a new size later, so the sizes are awaited before the
        // rectangles are noted.
        QTRY_COMPARE(two->size(), QSize(300, 210));
        QTRY_COMPARE(three->size(), QSize(330, 240));
        // For a window, pos() counts the frame and size() does not. The same mixed pair is
        // compared after the restart, so the two rectangles agree only if each is built this way.
        const std::map<int, QRect> saved = {{2, QRect(two->pos(), two->size())},
                                            {3, QRect(three->pos(), three->size())}};

        SaveLayoutAs(kEntrance);
        // The layout from init keeps its place and the new one is added after it, which is why the
        // disk check below looks at index 1.
        QCOMPARE(LayoutsListed(), QStringList({kElsewhere, kEntrance}));
        // On disk already, as another program reads it.
        GeneralSettings onDisk;
        QVERIFY(SettingsManager::ReadSettings(m_dir->File("settings.xml"), onDisk));
        QCOMPARE(int(onDisk.Layouts.size()), 2);
        QCOMPARE(int(onDisk.Layouts[1].Windows.size()), 2);

        // After a restart, with other windows open (and one moved).
        StartProgram();
        // The new controller has just the folder to learn the names from, so this shows that the
        // layouts came from settings.xml.
        QCOMPARE(LayoutsListed(), QStringList({kElsewhere, kEntrance}));
        m_controller->SlotCameraLeftClick(5);
        QTRY_VERIFY(gui_test::CameraWindow(m_window.get(), 5));
        // Camera 2's window may or may not have outlived the old controller. If it did, it is
        // moved away, so that a correct position later can only come from the layout.
        if (DialogCameraView* w = gui_test::CameraWindow(m_window.get(), 2))
            w->setGeometry(10, 10, 200, 150);
        ActionOf(WindowsMenu(), kEntrance)->trigger();

        const std::map<int, DialogCameraView*> open = gui_test::CameraWindows(m_window.get());
        // Camera 5 is not in the layout, so its window must be gone. This is checked without
        // waiting: the replacement is complete when the menu command returns.
        QCOMPARE(int(open.size()), 2);
        for (const auto& [camera, rect] : saved) {
            DialogCameraView* w = gui_test::CameraWindow(m_window.get(), camera);
            QVERIFY2(w, qPrintable(QString::number(camera)));
            QTRY_COMPARE(QRect(w->pos(), w->size()), rect);
            QTRY_VERIFY(w->HasInfo());
        }
        QCOMPARE(gui_test::CameraWindow(m_window.get(), 2)->State(), int(ArchiveLive));
        // Only "not live" is asked here, as the layout was saved in archive mode without choosing
        // a moment; the exact state is checked in the next test.
        QVERIFY(gui_test::CameraWindow(m_window.get(), 3)->State() != ArchiveLive);
        // The zoomed picture comes back zoomed on the same part; the other
        // one shows the whole picture.
        const ZoomView zoomed = gui_test::CameraWindow(m_window.get(), 3)->Zoom();
        QCOMPARE(zoomed.factor, 2.5);
        QVERIFY(qAbs(zoomed.centreX - 0.3) < 1e-6);
        QVERIFY(qAbs(zoomed.centreY - 0.6) < 1e-6);
        QCOMPARE(gui_test::CameraWindow(m_window.get(), 2)->Zoom().factor, 1.0);
    }

    // A window saved in the archive comes back in the archive, paused at
    // the moment it showed, beside a live one; when the archive's bounds
    // are not known yet at opening, it goes there once they are.
    void LayoutInTheArchiveComesBackAtItsMoment()
    {
        // Times are counted in days, so an hour is 1/24 and a second 1/86400. The archive runs
        // from 09:00 to 10:00, and the moment, 1234 seconds in, is 09:20:34.
        const double from = 46000.0 + 9.0 / 24;
        const double to = from + 1.0 / 24;
        const double moment = from + 1234.0 / 86400;
        m_link->SetArchiveRange(from, to);
        m_controller->SlotCameraLeftClick(2);
        m_controller->SlotCameraLeftClick(3);
        DialogCameraView* three = nullptr;
        QTRY_VERIFY((three = gui_test::CameraWindow(m_window.get(), 3)) && three->HasInfo());
        three->SetArchive(true);
        auto* field = three->findChild<QLineEdit*>("dateTimeArchiveGoTo");
        QVERIFY(field && field->isEnabled());
        // The moment passes through text here, so it is compared below with a tolerance of one and
        // a half milliseconds and not for equality.
        field->setText(QString::fromStdString(utils::FormatOleTime(moment)));
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(std::abs(three->ArchiveCurrent() - moment) < 1.5 * utils::kOleMillisecond);

        SaveLayoutAs(kEntrance);
        GeneralSettings onDisk;
        QVERIFY(SettingsManager::ReadSettings(m_dir->File("settings.xml"), onDisk));
        QCOMPARE(int(onDisk.Layouts.size()), 2);
        // The saved time is optional: present for camera 3, which was in the archive, and absent
        // for camera 2, which was live.
        for (const LayoutWindow& w : onDisk.Layouts[1].Windows)
            QCOMPARE(bool(w.ArchiveTime), w.Camera == 3);

        // Bounds of 0 and 0 stand for an archive whose extent is not known yet. The second round
        // opens the same layout in that condition.
        for (bool boundsKnown : {true, false}) {
            m_link->SetArchiveRange(boundsKnown ? from : 0, boundsKnown ? to : 0);
            StartProgram();
            // Counted after the restart, so seeks made earlier in the test are not taken for the
            // one the layout should cause.
            const std::size_t seeks = m_link->ArchiveSeeks().size();
            ActionOf(WindowsMenu(), kEntrance)->trigger();
            DialogCameraView* restored = gui_test::CameraWindow(m_window.get(), 3);
            QVERIFY(restored);
            // The window is already paused when the command returns, even in the round where it
            // has no bounds to go by.
            QCOMPARE(restored->State(), int(ArchivePaused));
            QCOMPARE(gui_test::CameraWindow(m_window.get(), 2)->State(), int(ArchiveLive));
            if (!boundsKnown) {
                // Pending events are run first, so that a seek already queued would show up in the
                // count.
                QVERIFY(gui_test::RunPostedEvents());
                QCOMPARE(m_link->ArchiveSeeks().size(), seeks); // nowhere to go yet
                // The bounds become known only now. The wait below allows 15 seconds, longer than
                // one polling interval, so the next poll falls within it.
                m_link->SetArchiveRange(from, to);
            }
            // Polled every 10 seconds while not known.
            QTRY_VERIFY_WITH_TIMEOUT(std::abs(restored->ArchiveCurrent() - moment) < 1.5 * utils::kOleMillisecond,
                                     15000);
            // The window's own time is not enough: the link must have been asked to seek, last of
            // all to that same moment.
            QVERIFY(m_link->ArchiveSeeks().size() > seeks);
            QVERIFY(std::abs(m_link->ArchiveSeeks().back() - moment) < 1.5 * utils::kOleMillisecond);
            QCOMPARE(restored->State(), int(ArchivePaused));
        }
    }

    void LayoutOfACameraNoServerCarries()
    {
        m_controller->SlotCameraLeftClick(1);
        QTRY_VERIFY(gui_test::CameraWindow(m_window.get(), 1));
        ActionOf(WindowsMenu(), kElsewhere)->trigger();
        const std::map<int, DialogCameraView*> open = gui_test::CameraWindows(m_window.get());
        // Camera 1's window was replaced even though the layout's own camera cannot be found.
        QCOMPARE(int(open.size()), 1);
        DialogCameraView* window = gui_test::CameraWindow(m_window.get(), 40);
        QVERIFY(window);
        // The window opens at its saved place all the same; that the camera is missing is told
        // inside it, by the text checked next.
        QCOMPARE(QRect(window->pos(), window->size()), QRect(20, 30, 320, 260));
        QTRY_COMPARE(window->Video()->NoPictureText(), QString("Камера не найдена на серверах"));
    }

    void RemovingALayout()
    {
        QMenu* remove = WindowsMenu()->findChild<QMenu*>("menuRemoveLayout");
        QVERIFY(remove && remove->isEnabled());
        // The submenu holds nothing but layout names, without a separator or other command.
        QCOMPARE(Texts(remove), QStringList({kElsewhere}));
        ActionOf(remove, kElsewhere)->trigger();
        // LayoutsListed is empty only if the menu's last entry is a separator, shown or hidden.
        // Commands after it would be taken for layouts.
        QVERIFY(LayoutsListed().isEmpty());
        QVERIFY(!remove->isEnabled());
        GeneralSettings onDisk;
        QVERIFY(SettingsManager::ReadSettings(m_dir->File("settings.xml"), onDisk));
        QVERIFY(onDisk.Layouts.empty());
    }

private:
    // The program (again) on the same main window and folder.
    void StartProgram()
    {
        // The old controller must be gone before the new one is built. With the assignment alone,
        // make_unique would run first and two controllers would share the window for a moment.
        m_controller.reset();
        m_controller =
            std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), m_link);
        // The map item appears some time after construction, and the tests click cameras of that
        // map.
        QTRY_VERIFY(m_window->View()->MapItem() != nullptr);
    }
    QMenu* WindowsMenu() const
    {
        // The menu is looked up on each call, so no pointer to it is kept across a restart. The
        // match is on the title, and null means that no such menu exists.
        for (QAction* a : m_window->Form().menuBar->actions())
            if (a->menu() && a->text() == "Окна")
                return a->menu();
        return nullptr;
    }
    // "Сохранить раскладку…", answered with the name.
    void SaveLayoutAs(const QString& name)
    {
        // The handler is set up before the command is triggered, because the modal dialog keeps
        // trigger() from returning until something answers it.
        gui_test::HandleNextModal([name](QWidget* modal) {
            auto* input = qobject_cast<QInputDialog*>(modal);
            QVERIFY(input);
            input->setTextValue(name);
            input->accept();
        });
        ActionOf(WindowsMenu(), "Сохранить раскладку…")->trigger();
    }
    // The layouts listed below the last separator of the menu.
    QStringList LayoutsListed() const
    {
        QStringList names;
        for (QAction* a : WindowsMenu()->actions()) {
            // Each separator empties the list, so what remains is what follows the last one.
            // Entries A, separator, B, separator, C give just C.
            if (a->isSeparator())
                names.clear();
            else
                names << a->text();
        }
        return names;
    }
    // The grid of 5 windows whose cells hold the first two.
    grid_layout::Grid GridHolding(const QRect& area) const
    {
        const QRect first = gui_test::CameraWindow(m_window.get(), 1)->frameGeometry();
        const QRect second = gui_test::CameraWindow(m_window.get(), 2)->frameGeometry();
        // Rows are 5 divided by the columns, rounded up: 1 to 5 columns give 5, 3, 2, 2 and 1
        // rows. The first grid that fits the windows of cameras 1 and 2 is taken, and the caller
        // then checks the other three against it.
        for (int columns = 1; columns <= 5; ++columns) {
            const grid_layout::Grid grid{columns, (5 + columns - 1) / columns};
            if (grid_layout::Cell(grid, area, 0).contains(first) && grid_layout::Cell(grid, area, 1).contains(second))
                return grid;
        }
        // An empty grid means that none fitted; the caller tests for it through Cells().
        return grid_layout::Grid{};
    }

    // Members are destroyed in reverse order of declaration, the controller first and the folder
    // last, just as cleanup does it. Keep this order.
    std::unique_ptr<test_support::TempFolder> m_dir;
    std::shared_ptr<test_support::FakeServerLink> m_link;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(DeskTest)
#include "DeskTest.moc"
