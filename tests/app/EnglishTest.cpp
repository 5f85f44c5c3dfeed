/*
 * Collects the texts of the program's windows with the English translation installed and fails
 * when a Cyrillic letter is left in one of them. The translator is installed once, before init
 * builds the first window, and is removed after the last test. For each test init writes a small
 * map and settings in Latin letters, shows the main window and starts a controller on a fake
 * server link. The tests open docks, dialogs or a camera window and hand them to RussianTexts,
 * whose helpers gather the offending texts; these become the failure message.
 */
#include "app/Controller.h"
#include "app/DeskDialogs.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "app/Startup.h"
#include "config/GeneralSettings.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"

#include "support/CameraWindows.h"
#include "support/FakeServerLink.h"
#include "support/GuiTestSupport.h"
#include "support/Records.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDockWidget>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

#include <memory>

using test_support::Camera;
using test_support::Server;

namespace {

// One Cyrillic letter is enough to report a text. The entry names the class and object name of its
// owner, so that the widget can be found from the failure message.
void AddText(QStringList& texts, const QObject* owner, const QString& text)
{
    static const QRegularExpression cyrillic(QStringLiteral("[\\x{0400}-\\x{04FF}]"));
    if (text.contains(cyrillic))
        texts << QStringLiteral("%1 (%2): %3").arg(owner->metaObject()->className(), owner->objectName(), text);
}

// Goes down into submenus by calling itself. Qt derives a missing tooltip from the action's text,
// so one untranslated action may be listed twice; that only lengthens the message, since the tests
// ask whether the list is empty.
void AddActions(QStringList& texts, const QWidget* widget)
{
    for (const QAction* a : widget->actions()) {
        AddText(texts, a, a->text());
        AddText(texts, a, a->toolTip());
        if (a->menu())
            AddActions(texts, a->menu());
    }
}

void AddHeaders(QStringList& texts, const QAbstractItemView* view)
{
    // A view may have no model set, and then it has no headers to read.
    const QAbstractItemModel* model = view->model();
    if (!model)
        return;
    // Only column titles are read. Cells are left out, since they can hold the operator's data.
    for (int c = 0; c < model->columnCount(); ++c)
        AddText(texts, view, model->headerData(c, Qt::Horizontal).toString());
}

// Every text a window and its parts show (titles, labels, buttons, menus,
// tooltips, placeholders, list items, column headers) that is written in
// Cyrillic letters.
QStringList RussianTexts(QWidget* window)
{
    QStringList texts;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren leaves out the window itself, whose title and own actions count too.
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        // Other widgets do not show their window title; docks, which show it even while docked,
        // are handled separately below.
        if (w->isWindow())
            AddText(texts, w, w->windowTitle());
        AddText(texts, w, w->toolTip());
        AddActions(texts, w);
        if (auto* label = qobject_cast<QLabel*>(w))
            AddText(texts, w, label->text());
        // QAbstractButton is the common base of push buttons, tool buttons, check boxes and radio
        // buttons, so this one cast covers them.
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            AddText(texts, w, button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w))
            AddText(texts, w, group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            AddText(texts, w, edit->placeholderText());
        if (auto* dock = qobject_cast<QDockWidget*>(w))
            AddText(texts, w, dock->windowTitle());
        // Every item is read, not just the current one, because the others show once the list is
        // opened.
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i)
                AddText(texts, w, combo->itemText(i));
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                AddText(texts, w, tabs->tabText(i));
        if (auto* view = qobject_cast<QAbstractItemView*>(w))
            AddHeaders(texts, view);
        if (auto* bar = qobject_cast<QMenuBar*>(w))
            AddActions(texts, bar);
    }
    return texts;
}

} // namespace

// The program with its English translation installed, as "--lang en" runs
// it: the main window, its menus and docks, the dialogs and a camera window
// show no Russian text. Only the operator's own data (here all in Latin
// letters) is shown as entered.
class EnglishTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString tried;
        // The variable tried is filled during the search and printed if no translation is found.
        m_translation = startup::LoadTranslation(
            QStringLiteral("en"), startup::TranslationFolders(QStringLiteral(LOKTARA_RUNTIME_DIR)), &tried);
        QVERIFY2(m_translation, qPrintable(tried));
        // Must come before init creates a window: a text translated while a widget is built is not
        // changed by a translator installed later, unless the widget handles that change itself.
        QCoreApplication::installTranslator(m_translation.get());
    }
    // Taken out of the application while the object still exists; the member is destroyed later,
    // with the test object.
    void cleanupTestCase() { QCoreApplication::removeTranslator(m_translation.get()); }

    void init()
    {
        m_dir = std::make_unique<test_support::TempFolder>();
        QVERIFY(test_support::MakeMapsFolder(*m_dir, "plan.svg"));
        // Names here stay in Latin letters, because a Cyrillic one would be reported as an
        // untranslated text.
        MapRecord map = test_support::Map("Site", "plan.svg", {Server("b-host", 5001, "pw-map")},
                                          {Camera(1, 10, 20), Camera(2, 30, 20)});
        QVERIFY(SettingsManager::WriteMapFile(m_dir->File("maps/Site.xml"), &map));
        GeneralSettings settings;
        settings.Name = "Site";
        QVERIFY(SettingsManager::WriteSettings(m_dir->File("settings.xml"), settings));

        m_link = std::make_shared<test_support::FakeServerLink>();
        m_link->SetStates({test_support::ServerState("b-host", 5001, kStateConnected, 1, 8)});
        m_window = std::make_unique<Loktara>();
        m_window->resize(1000, 700);
        m_window->show();
        m_controller =
            std::make_unique<controller::Controller>(m_window.get(), m_window->View(), m_dir->Path(), m_link);
        QTRY_VERIFY(m_window->View()->MapItem() != nullptr);
    }
    void cleanup()
    {
        // The controller works on the window through a plain pointer, so it is destroyed before
        // it.
        m_controller.reset();
        m_window.reset();
        m_link.reset();
        m_dir.reset();
    }

    void MainWindowMenusAndDocks()
    {
        QTest::keyClick(m_window.get(), Qt::Key_F3); // the journal's dock
        // The dock has to exist before the texts are gathered, or its title and contents would
        // escape the check.
        QTRY_VERIFY(!m_window->findChildren<QDockWidget*>().isEmpty());
        const QStringList russian = RussianTexts(m_window.get());
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join('\n')));
        // An empty list could also come from menus without text, so one title is compared with its
        // English wording.
        QCOMPARE(m_window->Form().menuApp->title(), QString("Program"));
    }

    void Dialogs()
    {
        QTest::keyClick(m_window.get(), Qt::Key_F1);
        QTRY_VERIFY(m_window->findChild<KeysDialog*>() != nullptr);
        QStringList russian = RussianTexts(m_window->findChild<KeysDialog*>());

        // The settings dialog is modal: looked at, then cancelled.
        QTimer::singleShot(0, this, [&russian] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            russian << RussianTexts(dialog);
            // Without this the modal dialog would stay open and the test would hang in the slot
            // below.
            dialog->close();
        });
        m_controller->SlotShowAppSettings();
        // Judges both dialogs at once: the keys page gathered first and the settings added by the
        // timer.
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join('\n')));
    }

    void CameraWindow()
    {
        m_controller->SlotCameraLeftClick(1);
        // The gui_test prefix is needed, since this test function has the same name as the helper.
        QTRY_VERIFY(gui_test::CameraWindow(m_window.get(), 1) != nullptr);
        const QStringList russian = RussianTexts(gui_test::CameraWindow(m_window.get(), 1));
        QVERIFY2(russian.isEmpty(), qPrintable(russian.join('\n')));
    }

private:
    // Declared first and so destroyed last, after the windows that use its texts.
    std::unique_ptr<QTranslator> m_translation;
    std::unique_ptr<test_support::TempFolder> m_dir;
    std::shared_ptr<test_support::FakeServerLink> m_link;
    std::unique_ptr<Loktara> m_window;
    std::unique_ptr<controller::Controller> m_controller;
};

QTEST_MAIN(EnglishTest)
#include "EnglishTest.moc"
