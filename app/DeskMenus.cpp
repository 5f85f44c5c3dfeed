/*
 * Adds the window and layout commands to the main window's menu bar and two dialog commands to its
 * program menu. AddAction makes each command's action; those of the windows menu end in a signal,
 * while the dialog commands go through ShowOnce. The tail of the windows menu, after
 * m_layoutsSeparator, belongs to SetLayoutNames, which rebuilds it on each call. An entry added
 * there by other code would be removed with the old names.
 */
#include "DeskMenus.h"

#include "app/DeskDialogs.h"
#include "app/Loktara.h"
#include "app/LoktaraForm.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>

namespace {

// One dialog of a kind at a time, raised when asked for again.
template <typename Dialog, typename Make> void ShowOnce(QWidget* parent, Make make)
{
    // The open dialog is found by its type among the parent's direct children, so no pointer to it
    // is kept. This works only if make() gives the dialog that same parent.
    if (Dialog* open = parent->findChild<Dialog*>(QString(), Qt::FindDirectChildrenOnly)) {
        open->raise();
        open->activateWindow();
        return;
    }
    Dialog* dialog = make();
    // Without this a closed dialog would stay as a hidden child, and the next request would find
    // and raise it without showing it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

} // namespace

DeskMenus::DeskMenus(Loktara* window, const QString& dataFolder) : m_window(window), m_dataFolder(dataFolder)
{
    Ui_LoktaraClass& ui = window->Form();
    m_windowsMenu = new QMenu(tr("Окна"), ui.menuBar);
    m_windowsMenu->setObjectName(QStringLiteral("menuWindows"));
    ui.menuBar->addMenu(m_windowsMenu);
    connect(AddAction(m_windowsMenu, tr("Разложить окна"), QKeySequence()), &QAction::triggered, this,
            [this] { emit SignalArrange(0); });
    const QString grids[] = {tr("Одно окно"), tr("Сетка 2×2"), tr("Сетка 3×3"), tr("Сетка 4×4")};
    // side is captured by value and also picks the key: side 2 takes grids[1] and Key_0 + 2, that
    // is Ctrl+2.
    for (int side = 1; side <= 4; ++side)
        connect(AddAction(m_windowsMenu, grids[side - 1], QKeySequence(Qt::CTRL | (Qt::Key_0 + side))),
                &QAction::triggered, this, [this, side] { emit SignalArrange(side); });
    m_windowsMenu->addSeparator();
    connect(AddAction(m_windowsMenu, tr("Сохранить раскладку…"), QKeySequence()), &QAction::triggered, this,
            &DeskMenus::AskLayoutName);
    m_removeMenu = m_windowsMenu->addMenu(tr("Удалить раскладку"));
    m_removeMenu->setObjectName(QStringLiteral("menuRemoveLayout"));
    m_layoutsSeparator = m_windowsMenu->addSeparator();
    // Needs the submenu and the separator made above; with no names yet it disables the one and
    // hides the other.
    SetLayoutNames({});

    // Before the separator above "Выход".
    const QList<QAction*> appActions = ui.menuApp->actions();
    const int exit = appActions.indexOf(ui.actionAppExit);
    // With "Выход" at index 5 and a separator at 4, both actions go in before index 4. The test
    // exit > 0 covers an action that is first or not found (-1), where there is nothing before it
    // to look at.
    QAction* before = exit > 0 && appActions[exit - 1]->isSeparator() ? appActions[exit - 1] : ui.actionAppExit;
    QAction* keys = AddAction(nullptr, tr("Клавиши"), QKeySequence(Qt::Key_F1));
    QAction* about = AddAction(nullptr, tr("О программе"), QKeySequence());
    ui.menuApp->insertAction(before, keys);
    ui.menuApp->insertAction(before, about);
    connect(keys, &QAction::triggered, this, &DeskMenus::ShowKeys);
    connect(about, &QAction::triggered, this, &DeskMenus::ShowAbout);
}

// The QPointer is null if the menu bar has already destroyed the menu, and deleting null does
// nothing.
DeskMenus::~DeskMenus()
{
    // The program menu's actions are its children and go with it.
    delete m_windowsMenu.data();
}

QMenu* DeskMenus::WindowsMenu() const
{
    return m_windowsMenu.data();
}

QAction* DeskMenus::AddAction(QMenu* menu, const QString& text, const QKeySequence& key)
{
    // The parent decides the lifetime: an action of a menu goes with that menu, one without a menu
    // goes with this object.
    auto* action = new QAction(text, menu ? static_cast<QObject*>(menu) : this);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        // From the camera windows too.
        action->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (menu)
        menu->addAction(action);
    return action;
}

void DeskMenus::SetLayoutNames(const QStringList& names)
{
    m_names = names;
    // A copy of the list, so removing actions below does not shift the indices. After the
    // constructor the separator is at index 8, and the names start at 9.
    const QList<QAction*> actions = m_windowsMenu->actions();
    for (int i = actions.indexOf(m_layoutsSeparator) + 1; i < actions.size(); ++i) {
        m_windowsMenu->removeAction(actions[i]);
        // Deletion waits for the event loop, so an action whose triggered signal is still being
        // handled is not destroyed under it.
        actions[i]->deleteLater();
    }
    m_removeMenu->clear();
    for (const QString& name : names) {
        connect(AddAction(m_windowsMenu, name, QKeySequence()), &QAction::triggered, this,
                [this, name] { emit SignalOpenLayout(name); });
        connect(AddAction(m_removeMenu, name, QKeySequence()), &QAction::triggered, this,
                [this, name] { emit SignalRemoveLayout(name); });
    }
    m_removeMenu->setEnabled(!names.isEmpty());
    m_layoutsSeparator->setVisible(!names.isEmpty());
}

void DeskMenus::AskLayoutName()
{
    bool ok = false;
    const QString name = QInputDialog::getText(m_window, tr("Сохранить раскладку"), tr("Название раскладки:"),
                                               QLineEdit::Normal, QString(), &ok)
                             .trimmed();
    // Cancelling leaves ok false, and a name of blanks only is empty once trimmed; neither sends a
    // signal.
    if (ok && !name.isEmpty())
        emit SignalSaveLayout(name);
}

void DeskMenus::ShowKeys()
{
    ShowOnce<KeysDialog>(m_window, [this] { return new KeysDialog(m_window); });
}

void DeskMenus::ShowAbout()
{
    ShowOnce<AboutDialog>(m_window, [this] { return new AboutDialog(m_dataFolder, m_window); });
}
