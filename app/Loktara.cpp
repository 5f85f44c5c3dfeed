/*
 * Passes the operator's clicks on as signals and shows the state it is told, without touching maps
 * or cameras itself. The setters store a flag and call UpdateActions, which brings menu entries
 * and toolbar buttons in line; its first call also creates the buttons. A new map list comes up
 * with no button checked, so SetCurrentMap has to follow SetMapList.
 */
#include "Loktara.h"

#include "app/LoktaraForm.h"
#include "app/ServerSummary.h"
#include "video/DesktopWindows.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

Loktara::Loktara(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), m_ui(std::make_unique<Ui_LoktaraClass>())
{
    // Has to come first: everything below uses the objects it creates.
    m_ui->setupUi(this);
    setWindowIcon(QIcon(":/Loktara/icons/loktara.png"));
    // The form's NoContextMenu would leave a right click to the main window, whose own menu can
    // hide toolbars; PreventContextMenu stops it at the bar.
    m_ui->mainToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_ui->mapsToolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    connect(m_ui->actionAppTopToolbar, &QAction::toggled, this, &Loktara::SlotAppTopToolbar);
    connect(m_ui->actionAppSettings, &QAction::triggered, this, &Loktara::SlotAppSettings);
    connect(m_ui->actionAppExit, &QAction::triggered, this, &Loktara::SlotAppExit);
    connect(m_ui->actionMapAdd, &QAction::triggered, this, &Loktara::SlotMapAdd);
    connect(m_ui->actionMapEdit, &QAction::triggered, this, &Loktara::SlotMapEdit);
    connect(m_ui->actionCamsEdit, &QAction::toggled, this, &Loktara::SlotMapToggleCamerasEditMode);
    // One connection on the bar serves the map buttons, including those SetMapList adds later.
    connect(m_ui->mapsToolBar, &QToolBar::actionTriggered, this, &Loktara::SlotMapsToolbarMapChange);

    m_journalProblem = new QLabel(this);
    m_journalProblem->setObjectName(QStringLiteral("labelJournalProblem"));
    m_journalProblem->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_journalProblem->hide();
    m_ui->statusBar->addPermanentWidget(m_journalProblem);
    // With many servers the status text is cut off at the window's edge:
    // the count keeps a server that is down further along in sight.
    m_serverSummary = new controller::ServerSummaryButton(this);
    m_ui->statusBar->addPermanentWidget(m_serverSummary);
    // The camera windows and dialogs it owns stay in sight when the operator
    // clicks it.
    desktop::KeepOwnedWindowsAbove();
}

void Loktara::SetJournalDock(QDockWidget* dock)
{
    // A first dock starts hidden; a replacement takes over the visibility of the one before it.
    bool shown = false;
    if (m_journalDock) {
        shown = m_journalDock->isVisible();
        // The action belongs to the old dock, so it leaves the menu before that dock is deleted.
        m_ui->menuApp->removeAction(m_journalAction);
        removeDockWidget(m_journalDock);
        m_journalDock->deleteLater();
    }
    m_journalDock = dock;
    m_journalAction = nullptr;
    if (!dock)
        return;
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    dock->setVisible(shown);
    m_journalAction = dock->toggleViewAction();
    m_journalAction->setText(tr("Журнал событий"));
    m_journalAction->setShortcut(QKeySequence(Qt::Key_F3));
    // F3 works while another window of the program is active too, not just this one.
    m_journalAction->setShortcutContext(Qt::ApplicationShortcut);
    m_ui->menuApp->insertAction(m_ui->actionAppSettings, m_journalAction);
    // Opened from the menu or with F3, the journal takes the keyboard: what
    // is typed next is a search.
    connect(m_journalAction, &QAction::triggered, dock, [dock](bool shown) {
        // Here shown is the action's new check state, so an F3 that closes the journal moves no
        // focus.
        if (shown)
            dock->setFocus(Qt::ShortcutFocusReason);
    });
}

void Loktara::ShowJournalProblem(const QString& problem)
{
    m_journalProblem->setText(problem);
    m_journalProblem->setVisible(!problem.isEmpty());
}

QString Loktara::JournalProblem() const
{
    // isHidden tells the label's own state; isVisible would also be false while the main window is
    // not on screen, and a problem would seem gone.
    return m_journalProblem->isHidden() ? QString() : m_journalProblem->text();
}

// Defined here, where Ui_LoktaraClass is complete: the unique_ptr could not delete it from the
// header's forward declaration.
Loktara::~Loktara() = default;

SceneView* Loktara::View() const
{
    return m_ui->graphicsView;
}

// Buttons stand in the order make is called. They are actions separate from the menu's, so
// UpdateActions has to keep both in step, though shared commands end in the same slots.
void Loktara::CreateTopActions()
{
    QToolBar* bar = m_ui->mainToolBar;
    auto make = [bar](const QString& text, const char* icon) {
        auto* action = new QAction(QIcon(QString(":/Loktara/icons/") + icon), text, bar);
        bar->addAction(action);
        return action;
    };
    m_top.addMap = make(tr("Добавить карту"), "map-add-icon.png");
    connect(m_top.addMap, &QAction::triggered, this, &Loktara::SlotMapAdd);
    m_top.editMap = make(tr("Настройка карты"), "map-edit-icon.png");
    connect(m_top.editMap, &QAction::triggered, this, &Loktara::SlotMapEdit);
    m_top.editCameras = make(tr("Настройка камер"), "cctv-camera-icon.png");
    m_top.editCameras->setCheckable(true);
    connect(m_top.editCameras, &QAction::toggled, this, &Loktara::SlotMapToggleCamerasEditMode);
    bar->addSeparator();
    m_top.resetZoom = make(tr("Сбросить зум"), "magnifying_glass.png");
    connect(m_top.resetZoom, &QAction::triggered, this, &Loktara::SlotRefreshZoom);
    bar->addSeparator();
    m_top.showHideWindows = make(tr("Показать/скрыть окна"), "preferences_system_windows.png");
    connect(m_top.showHideWindows, &QAction::triggered, this, &Loktara::SlotHideShowWindows);
    m_top.closeWindows = make(tr("Закрыть окна"), "preferences_system_windows_close.png");
    connect(m_top.closeWindows, &QAction::triggered, this, &Loktara::SlotCloseWindows);
}

void Loktara::UpdateActions()
{
    if (!m_top.addMap)
        CreateTopActions();

    m_ui->mainToolBar->setVisible(m_topToolbarShown);
    m_ui->actionAppTopToolbar->setChecked(m_topToolbarShown);

    // Adding a map is left out, as it needs no map loaded.
    for (QAction* action : {m_ui->actionMapEdit, m_ui->actionCamsEdit, m_top.editMap, m_top.editCameras,
                            m_top.resetZoom, m_top.showHideWindows, m_top.closeWindows})
        action->setEnabled(m_mapLoaded);

    // setChecked emits toggled only on a change. After a click that checks the menu entry,
    // SetCamerasEditChecked(true) changes just the toolbar button, which sends
    // SignalEnableCameraEditMode(true) once more; a further call with true changes nothing, and
    // the signals end there.
    m_ui->actionCamsEdit->setChecked(m_camerasEditChecked);
    m_top.editCameras->setChecked(m_camerasEditChecked);
}

void Loktara::SetTopToolbarShown(bool shown)
{
    m_topToolbarShown = shown;
    UpdateActions();
}

void Loktara::SetCamerasEditChecked(bool checked)
{
    // Stored before UpdateActions, so that a call coming back through the toggled signals already
    // finds the new value.
    m_camerasEditChecked = checked;
    UpdateActions();
}

void Loktara::SetCurrentMap(const QString& path)
{
    for (QAction* action : m_ui->mapsToolBar->actions()) {
        if (action->isSeparator() || action->data().type() != QVariant::String)
            continue;
        // A click on the button of the map already shown unchecks it; this checks it again.
        // setChecked does not trigger the action, so no map is loaded from here. Paths must match
        // exactly as text.
        action->setChecked(action->data().toString() == path);
    }
    m_mapLoaded = !path.isEmpty();
    setWindowTitle(path.isEmpty() ? QString("Loktara") : QFileInfo(path).completeBaseName());
    UpdateActions();
}

void Loktara::SetMapList(const QList<QPair<QString, QString>>& maps)
{
    QToolBar* bar = m_ui->mapsToolBar;
    // actions() returns a copy of the list, so removing from the bar inside the loop is fine.
    for (QAction* action : bar->actions()) {
        bar->removeAction(action);
        // Deleted later because the list may be rebuilt while a clicked button's signal is still
        // being handled.
        if (action->parent() == bar)
            action->deleteLater();
    }
    for (const auto& map : maps) {
        auto* action = new QAction(map.first, bar);
        action->setData(map.second);
        action->setCheckable(true);
        bar->addAction(action);
    }
}

void Loktara::ShowServerSummary(const controller::ServerSummary& summary)
{
    m_serverSummary->Show(summary);
}

void Loktara::ShowStatusText(const QString& text)
{
    m_ui->statusBar->showMessage(text);
}

void Loktara::SlotCloseWindows()
{
    emit SignalCloseAllCameraWindows();
}

void Loktara::SlotHideShowWindows()
{
    emit SignalHideShowAllCameraWindows();
}

void Loktara::SlotRefreshZoom()
{
    emit SignalResetZoom();
}

void Loktara::SlotMapAdd()
{
    emit SignalAddMap();
}

void Loktara::SlotMapEdit()
{
    emit SignalEditLoadedMap();
}

void Loktara::SlotMapToggleCamerasEditMode(bool checked)
{
    emit SignalEnableCameraEditMode(checked);
}

void Loktara::SlotMapsToolbarMapChange(QAction* src)
{
    emit SignalLoadMap(src->text(), src->data().toString());
}

void Loktara::SlotAppTopToolbar(bool checked)
{
    emit SignalEnableTopToolbar(checked);
}

void Loktara::SlotAppSettings()
{
    emit SignalShowAppSettings();
}

void Loktara::SlotAppExit()
{
    // Slots connected directly finish before the event loop is told to end.
    emit SignalAppExit();
    QApplication::exit(0);
}
