/*
 * Exercises the main window on its own, without a controller behind it. Each test builds its own
 * Loktara, pushes state in through setters such as SetMapList and SetCurrentMap, and reads the
 * outcome back from the form's actions, toolbars and title. What the user does is imitated by
 * triggering actions or pressing keys, and signal spies count what the window reports outward. The
 * tests share no members, so none depends on what another left behind.
 */
#include "app/Loktara.h"
#include "app/LoktaraForm.h"

#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class LoktaraWindowTest : public QObject
{
    Q_OBJECT

private slots:
    // The window is never shown here, so the size checked is the one its construction gives it.
    // The Russian texts are compared literally and change together with the form.
    void FormObjectsAndTexts()
    {
        Loktara window;
        QCOMPARE(window.objectName(), QString("LoktaraClass"));
        QCOMPARE(window.size(), QSize(949, 864));
        QCOMPARE(window.font().family(), QString("Verdana"));
        Ui_LoktaraClass& ui = window.Form();
        QCOMPARE(ui.menuApp->title(), QString("Программа"));
        QCOMPARE(ui.menuMap->title(), QString("Карта"));
        QStringList appMenu;
        // Separators become "-" so that one list comparison covers the texts, their order and the
        // grouping.
        for (QAction* a : ui.menuApp->actions())
            appMenu << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(appMenu, QStringList({"Панель инструментов", "Настройки программы", "-", "Выход"}));
        QStringList mapMenu;
        for (QAction* a : ui.menuMap->actions())
            mapMenu << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(mapMenu, QStringList({"Добавить карту", "-", "Настройка карты", "Настройка камер"}));
        QCOMPARE(window.toolBarArea(ui.mainToolBar), Qt::TopToolBarArea);
        QCOMPARE(window.toolBarArea(ui.mapsToolBar), Qt::LeftToolBarArea);
        QCOMPARE(ui.mapsToolBar->windowTitle(), QString("toolBar"));
        QCOMPARE(ui.mainToolBar->contextMenuPolicy(), Qt::PreventContextMenu);
        QCOMPARE(ui.mapsToolBar->contextMenuPolicy(), Qt::PreventContextMenu);
        QVERIFY(!ui.mainToolBar->isMovable());
        QCOMPARE(ui.mainToolBar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        // The view is looked up by both type and object name under the central widget, then
        // compared by pointer: View() must return that very object, not a second one.
        QCOMPARE(window.centralWidget()->findChild<SceneView*>("graphicsView"), window.View());
    }

    void ActionsAndTitleWithAndWithoutAMap()
    {
        Loktara window;
        window.SetTopToolbarShown(true);
        const Loktara::TopActions& top = window.ToolbarActions();
        QStringList toolbar;
        for (QAction* a : window.Form().mainToolBar->actions())
            toolbar << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(toolbar, QStringList({"Добавить карту", "Настройка карты", "Настройка камер", "-", "Сбросить зум", "-",
                                       "Показать/скрыть окна", "Закрыть окна"}));
        QVERIFY(!top.addMap->icon().isNull());

        // Two menu entries and five toolbar actions that need a current map. The two "add map"
        // actions are left out because they must work without one, as checked just below.
        const QList<QAction*> mapActions = {window.Form().actionMapEdit,
                                            window.Form().actionCamsEdit,
                                            top.editMap,
                                            top.editCameras,
                                            top.resetZoom,
                                            top.showHideWindows,
                                            top.closeWindows};
        for (QAction* a : mapActions)
            QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
        QVERIFY(top.addMap->isEnabled());
        QVERIFY(window.Form().actionMapAdd->isEnabled());
        QCOMPARE(window.windowTitle(), QString("Loktara"));

        window.SetMapList({{"Этаж 1", "/maps/Этаж 1.xml"}, {"Склад", "/maps/Склад.xml"}});
        // The current map is chosen by path, while the title shows its name: "/maps/Склад.xml" is
        // the second pair in the list, so the title becomes "Склад" and button 1 is the checked
        // one.
        window.SetCurrentMap("/maps/Склад.xml");
        for (QAction* a : mapActions)
            QVERIFY2(a->isEnabled(), qPrintable(a->text()));
        QCOMPARE(window.windowTitle(), QString("Склад"));
        const QList<QAction*> maps = window.Form().mapsToolBar->actions();
        QCOMPARE(maps.size(), 2);
        QVERIFY(!maps[0]->isChecked());
        QVERIFY(maps[1]->isChecked());

        // The comparison is case-sensitive.
        window.SetCurrentMap("/maps/склад.xml");
        QVERIFY(!maps[1]->isChecked());
        // An empty path means no current map: the title falls back to the program's name and the
        // map actions are disabled again.
        window.SetCurrentMap(QString());
        QCOMPARE(window.windowTitle(), QString("Loktara"));
        QVERIFY(!top.resetZoom->isEnabled());
    }

    void ToolbarAndEditCheckState()
    {
        Loktara window;
        // A child widget counts as visible only when its window is shown, so without this the
        // toolbar's isVisible() would stay false.
        window.show();
        QSignalSpy toolbar(&window, &Loktara::SignalEnableTopToolbar);
        window.SetTopToolbarShown(true);
        QVERIFY(window.Form().mainToolBar->isVisible());
        QVERIFY(window.Form().actionAppTopToolbar->isChecked());
        window.SetTopToolbarShown(false);
        QVERIFY(!window.Form().mainToolBar->isVisible());
        QCOMPARE(toolbar.count(), 2); // the check follows and is reported

        // Camera editing has an entry in the menu and a button on the toolbar; one call has to
        // keep both in step.
        window.SetCamerasEditChecked(true);
        QVERIFY(window.Form().actionCamsEdit->isChecked());
        QVERIFY(window.ToolbarActions().editCameras->isChecked());
    }

    void MapButtonsAndCommandsBecomeSignals()
    {
        Loktara window;
        window.SetTopToolbarShown(true);
        QSignalSpy load(&window, &Loktara::SignalLoadMap);
        QSignalSpy add(&window, &Loktara::SignalAddMap);
        QSignalSpy reset(&window, &Loktara::SignalResetZoom);
        QSignalSpy exitSpy(&window, &Loktara::SignalAppExit);
        window.SetMapList({{"A", "/m/A.xml"}, {"B", "/m/B.xml"}});
        // Index 1 is the second pair of the list, so the signal must carry "B" and then its path.
        window.Form().mapsToolBar->actions()[1]->trigger();
        QCOMPARE(load.count(), 1);
        QCOMPARE(load.first(), QList<QVariant>({"B", "/m/B.xml"}));
        window.ToolbarActions().addMap->trigger();
        window.Form().actionMapAdd->trigger();
        // One from the toolbar's action and one from the menu's: both lead to the same signal.
        QCOMPARE(add.count(), 2);
        // Resetting the zoom is enabled only while a map is current, so one is set first.
        window.SetCurrentMap("/m/A.xml");
        window.ToolbarActions().resetZoom->trigger();
        QCOMPARE(reset.count(), 1);

        // A new list replaces the old one.
        window.SetMapList({});
        QVERIFY(window.Form().mapsToolBar->actions().isEmpty());

        // The trigger is queued to run inside the event loop, because a quit requested before
        // exec() would have no effect. That exec() returns at all, and with 0, shows that the
        // action ends the program.
        QTimer::singleShot(0, window.Form().actionAppExit, &QAction::trigger);
        QCOMPARE(QCoreApplication::exec(), 0);
        QCOMPARE(exitSpy.count(), 1);
    }

    // The journal window: in the program menu before the settings, F3
    // shows and hides it, and shown it takes the keyboard; a new one takes
    // the old one's place. Its trouble is said on the status bar.
    void JournalDockAndItsProblem()
    {
        Loktara window;
        window.show();
        // Keyboard focus and the F3 shortcut need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* dock = new QDockWidget(QStringLiteral("Журнал событий"));
        auto* search = new QLineEdit(dock);
        dock->setWidget(search);
        // Focus given to the dock passes on to the search field, so the field having focus shows
        // that the window gave it to the dock.
        dock->setFocusProxy(search);
        window.SetJournalDock(dock);
        QCOMPARE(window.dockWidgetArea(dock), Qt::BottomDockWidgetArea);
        QVERIFY(dock->isHidden());
        QStringList appMenu;
        for (QAction* a : window.Form().menuApp->actions())
            appMenu << (a->isSeparator() ? "-" : a->text());
        QCOMPARE(appMenu, QStringList({"Панель инструментов", "Журнал событий", "Настройки программы", "-", "Выход"}));
        QTest::keyClick(&window, Qt::Key_F3);
        QVERIFY(dock->isVisible());
        // Focus may arrive only after further events are processed, hence the retry instead of a
        // plain check.
        QTRY_VERIFY(search->hasFocus());
        QTest::keyClick(&window, Qt::Key_F3);
        QVERIFY(dock->isHidden());

        // Leaves the old dock shown, so that the replacement has a visible state to inherit.
        QTest::keyClick(&window, Qt::Key_F3);
        auto* replacement = new QDockWidget;
        window.SetJournalDock(replacement);
        QVERIFY(replacement->isVisible());
        int journalEntries = 0;
        // Counts the entries instead of looking for one: an entry left over from the old dock
        // would give 2. The replacement was made without a title, yet its entry must still carry
        // the usual text.
        for (QAction* a : window.Form().menuApp->actions())
            journalEntries += a->text() == QStringLiteral("Журнал событий") ? 1 : 0;
        QCOMPARE(journalEntries, 1);
        QCOMPARE(window.JournalDock(), replacement);

        QVERIFY(window.JournalProblem().isEmpty());
        window.ShowJournalProblem(QStringLiteral("Журнал недоступен: Connection refused"));
        auto* label = window.findChild<QLabel*>(QStringLiteral("labelJournalProblem"));
        QVERIFY(label && label->isVisible());
        QCOMPARE(window.JournalProblem(), QStringLiteral("Журнал недоступен: Connection refused"));
        // An empty text means the trouble is over, and the label is hidden again.
        window.ShowJournalProblem(QString());
        QVERIFY(label->isHidden());
    }
};

// Supplies main() with an application object and runs the slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(LoktaraWindowTest)
#include "LoktaraWindowTest.moc"
