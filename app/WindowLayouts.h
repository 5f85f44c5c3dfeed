#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DeskMenus;
class DialogCameraViewManager;
class QWidget;

namespace controller {

class ServerCoordinator;
class SettingsStore;

// The camera windows laid out on the main window's screen beside its menu
// bar and toolbars, and the saved
// layouts: the open windows kept under a name in settings.xml (each with
// its server, geometry and mode) and opened again in place of the windows
// open then. Driven by the desk's menus, whose list of layouts it keeps.
class WindowLayouts : public QObject
{
    Q_OBJECT

public:
    WindowLayouts(DeskMenus& menus, DialogCameraViewManager& windows, ServerCoordinator& servers,
                  SettingsStore& settings, QWidget* mainWindow);

    // side 0: every open window in the grid that suits them; 1 .. 4: the
    // first by camera number in side × side cells, the rest left as they are.
    void Arrange(int side);
    // The open windows saved under the name (replacing a layout of that
    // name), written to settings.xml at once.
    void Save(const QString& name);
    // The other camera windows close and the layout's open where and as
    // they were saved; a window whose server is not among the link's asks
    // the link which server carries its camera. False for an unknown name.
    bool Open(const QString& name);
    void Remove(const QString& name);
    QStringList Names() const;

private:
    void ListNames();

    DeskMenus& m_menus;
    DialogCameraViewManager& m_windows;
    ServerCoordinator& m_servers;
    SettingsStore& m_settings;
    QWidget* m_mainWindow;
};

} // namespace controller
