#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class Loktara;
class QAction;
class QMenu;

// The desk's commands on the main window: the "Окна" menu (the windows
// laid out in a grid, Ctrl+1 .. Ctrl+4, the saved layouts: save, open,
// delete) and in the program menu "Клавиши" (F1) and "О программе". The
// keys work from any of the program's windows. Window commands become
// signals for the controller; the two dialogs open here. Made by the
// controller, which may be made again on the same window.
class DeskMenus : public QObject
{
    Q_OBJECT

public:
    // dataFolder: where settings.xml is, shown in "О программе".
    DeskMenus(Loktara* window, const QString& dataFolder);
    // Takes its menu and actions off the main window.
    ~DeskMenus() override;

    // The saved layouts' names, in the order listed.
    void SetLayoutNames(const QStringList& names);
    QMenu* WindowsMenu() const;

    // Open the dialogs (not modal: one each, raised when open already).
    void ShowKeys();
    void ShowAbout();

signals:
    // side 0: every open window in the grid that suits them; 1 .. 4: the
    // first by camera number in a grid of side × side cells.
    void SignalArrange(int side);
    void SignalSaveLayout(const QString& name);
    void SignalOpenLayout(const QString& name);
    void SignalRemoveLayout(const QString& name);

private:
    void AskLayoutName();
    QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& key);

    Loktara* m_window;
    QString m_dataFolder;
    QPointer<QMenu> m_windowsMenu;
    QMenu* m_removeMenu;
    QAction* m_layoutsSeparator;
    QStringList m_names;
};
