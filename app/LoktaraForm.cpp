/*
 * Builds the main window's actions, map view, menus, toolbars and status bar, and gives them their
 * texts. setupUi creates the objects first, then arranges the menus, and calls retranslateUi last,
 * since that needs the actions, menus and maps toolbar to exist. Map buttons, top toolbar buttons
 * and the journal entry are not made here; Loktara adds them at run time.
 */
#include "LoktaraForm.h"

#include <QCoreApplication>

void Ui_LoktaraClass::setupUi(QMainWindow* window)
{
    // A name the caller has already given the window is kept.
    if (window->objectName().isEmpty())
        window->setObjectName(QString::fromUtf8("LoktaraClass"));
    window->resize(949, 864);
    QFont font;
    font.setFamily(QString::fromUtf8("Verdana"));
    font.setPointSize(10);
    // Widgets created below inherit this font unless they set their own.
    window->setFont(font);

    actionAppExit = Action(window, "actionAppExit");
    actionAppSettings = Action(window, "actionAppSettings");
    actionMapAdd = Action(window, "actionMapAdd");
    actionMapEdit = Action(window, "actionMapEdit");
    // Disabled until Loktara::UpdateActions finds a map loaded, as is actionCamsEdit below.
    actionMapEdit->setEnabled(false);
    actionCamsEdit = Action(window, "actionCamsEdit");
    // Only a checkable action emits toggled, which Loktara connects to for this entry and for
    // actionAppTopToolbar.
    actionCamsEdit->setCheckable(true);
    actionCamsEdit->setEnabled(false);
    actionAppTopToolbar = Action(window, "actionAppTopToolbar");
    actionAppTopToolbar->setCheckable(true);

    centralWidget = new QWidget(window);
    centralWidget->setObjectName(QString::fromUtf8("centralWidget"));
    horizontalLayout_2 = new QHBoxLayout(centralWidget);
    horizontalLayout_2->setSpacing(0);
    // With no margins or spacing the map view reaches the edges of the central area.
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->setObjectName(QString::fromUtf8("horizontalLayout_2"));
    graphicsView = new SceneView(centralWidget);
    graphicsView->setObjectName(QString::fromUtf8("graphicsView"));
    horizontalLayout_2->addWidget(graphicsView);
    window->setCentralWidget(centralWidget);

    menuBar = new QMenuBar(window);
    menuBar->setObjectName(QString::fromUtf8("menuBar"));
    menuBar->setGeometry(QRect(0, 0, 949, 21));
    menuApp = new QMenu(menuBar);
    menuApp->setObjectName(QString::fromUtf8("menuApp"));
    menuMap = new QMenu(menuBar);
    menuMap->setObjectName(QString::fromUtf8("menuMap"));
    window->setMenuBar(menuBar);

    mainToolBar = new QToolBar(window);
    mainToolBar->setObjectName(QString::fromUtf8("mainToolBar"));
    // The operator cannot drag this bar; mapsToolBar below keeps the movable default.
    mainToolBar->setMovable(false);
    mainToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    mainToolBar->setContextMenuPolicy(Qt::NoContextMenu);
    window->addToolBar(Qt::TopToolBarArea, mainToolBar);

    statusBar = new QStatusBar(window);
    statusBar->setObjectName(QString::fromUtf8("statusBar"));
    window->setStatusBar(statusBar);

    mapsToolBar = new QToolBar(window);
    mapsToolBar->setObjectName(QString::fromUtf8("mapsToolBar"));
    mapsToolBar->setContextMenuPolicy(Qt::NoContextMenu);
    mapsToolBar->setLayoutDirection(Qt::LeftToRight);
    window->addToolBar(Qt::LeftToolBarArea, mapsToolBar);

    menuBar->addAction(menuApp->menuAction());
    menuBar->addAction(menuMap->menuAction());
    // The order of these calls is the order in the menu. SetJournalDock inserts its entry before
    // actionAppSettings, giving toolbar, journal, settings, separator, exit.
    menuApp->addAction(actionAppTopToolbar);
    menuApp->addAction(actionAppSettings);
    menuApp->addSeparator();
    menuApp->addAction(actionAppExit);
    menuMap->addAction(actionMapAdd);
    menuMap->addSeparator();
    menuMap->addAction(actionMapEdit);
    menuMap->addAction(actionCamsEdit);

    retranslateUi(window);
    // Connects slots named on_object_signal by object name, so it runs after the names are set.
    // Loktara declares no such slots and makes its connections in its constructor.
    QMetaObject::connectSlotsByName(window);
}

// Sets texts only, so it can run again after a language change; the window title then goes back to
// "Loktara" until SetCurrentMap sets the map's name.
void Ui_LoktaraClass::retranslateUi(QMainWindow* window)
{
    window->setWindowTitle(QString::fromUtf8("Loktara"));
    actionAppExit->setText(QCoreApplication::translate("LoktaraClass", "Выход"));
    actionAppSettings->setText(QCoreApplication::translate("LoktaraClass", "Настройки программы"));
    actionMapAdd->setText(QCoreApplication::translate("LoktaraClass", "Добавить карту"));
    actionMapEdit->setText(QCoreApplication::translate("LoktaraClass", "Настройка карты"));
    actionCamsEdit->setText(QCoreApplication::translate("LoktaraClass", "Настройка камер"));
    actionAppTopToolbar->setText(QCoreApplication::translate("LoktaraClass", "Панель инструментов"));
    menuApp->setTitle(QCoreApplication::translate("LoktaraClass", "Программа"));
    menuMap->setTitle(QCoreApplication::translate("LoktaraClass", "Карта"));
    mapsToolBar->setWindowTitle(QString::fromUtf8("toolBar"));
}

// The window owns the action, which has no text until retranslateUi.
QAction* Ui_LoktaraClass::Action(QMainWindow* window, const char* name)
{
    auto* action = new QAction(window);
    action->setObjectName(QString::fromUtf8(name));
    return action;
}
