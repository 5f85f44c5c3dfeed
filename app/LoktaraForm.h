/*
 * Gives access to the actions and widgets of the main window through plain pointers, which setupUi
 * fills in and which are of no use before it has run.
 */
#pragma once

// The main window's form: its objects, texts and properties.

#include "map/SceneView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>

class Ui_LoktaraClass
{
public:
    // These pointers own nothing: the window or one of its widgets is the parent and deletes the
    // objects.
    QAction* actionAppExit;
    QAction* actionAppSettings;
    QAction* actionMapAdd;
    QAction* actionMapEdit;
    QAction* actionCamsEdit;
    QAction* actionAppTopToolbar;
    QWidget* centralWidget;
    QHBoxLayout* horizontalLayout_2;
    SceneView* graphicsView;
    QMenuBar* menuBar;
    QMenu* menuApp;
    QMenu* menuMap;
    QToolBar* mainToolBar;
    QStatusBar* statusBar;
    QToolBar* mapsToolBar;

    void setupUi(QMainWindow* window);
    void retranslateUi(QMainWindow* window);

private:
    static QAction* Action(QMainWindow* window, const char* name);
};
