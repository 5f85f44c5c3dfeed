#pragma once

#include <QList>
#include <QMainWindow>
#include <QPair>
#include <QString>

#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class SceneView;
class Ui_LoktaraClass;

namespace controller {
struct ServerSummary;
class ServerSummaryButton;
} // namespace controller

// The main window: the map view in the middle, the program and map menus,
// the top toolbar with the map and window commands, the maps toolbar on the
// left and the status bar. Commands become signals for the controller, which
// tells the window what to show.
class Loktara : public QMainWindow
{
    Q_OBJECT

public:
    explicit Loktara(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~Loktara() override;

    SceneView* View() const;

    void SetTopToolbarShown(bool shown);
    void SetCamerasEditChecked(bool checked);
    // Checks the map button of that file, unchecks the others, enables the
    // map actions when a map is shown and sets the title.
    void SetCurrentMap(const QString& path);
    // (name, path) of every map, in order.
    void SetMapList(const QList<QPair<QString, QString>>& maps);
    void ShowStatusText(const QString& text);
    // The event journal's window: docked at the bottom, hidden at first,
    // shown and hidden with "Журнал событий" in the program menu (F3).
    // A dock given before is replaced.
    void SetJournalDock(QDockWidget* dock);
    QDockWidget* JournalDock() const { return m_journalDock; }
    // Why the journal cannot be written, on the right of the status bar in
    // red; empty hides it.
    void ShowJournalProblem(const QString& problem);
    QString JournalProblem() const;
    // The servers at a glance, at the right of the status bar.
    void ShowServerSummary(const controller::ServerSummary& summary);
    controller::ServerSummaryButton* ServerSummaryButton() const { return m_serverSummary; }

    // The form, for the program's own tests and the controller.
    Ui_LoktaraClass& Form() const { return *m_ui; }
    struct TopActions
    {
        QAction* addMap = nullptr;
        QAction* editMap = nullptr;
        QAction* editCameras = nullptr;
        QAction* resetZoom = nullptr;
        QAction* showHideWindows = nullptr;
        QAction* closeWindows = nullptr;
    };
    const TopActions& ToolbarActions() const { return m_top; }

signals:
    void SignalAppExit();
    void SignalShowAppSettings();
    void SignalEnableTopToolbar(bool enable);
    void SignalCloseAllCameraWindows();
    void SignalHideShowAllCameraWindows();
    void SignalResetZoom();
    void SignalEnableCameraEditMode(bool enable);
    void SignalLoadMap(QString name, QString path);
    void SignalAddMap();
    void SignalEditLoadedMap();

private slots:
    void SlotCloseWindows();
    void SlotHideShowWindows();
    void SlotRefreshZoom();
    void SlotMapAdd();
    void SlotMapEdit();
    void SlotMapToggleCamerasEditMode(bool checked);
    void SlotMapsToolbarMapChange(QAction* src);
    void SlotAppTopToolbar(bool checked);
    void SlotAppSettings();
    void SlotAppExit();

private:
    void UpdateActions();
    void CreateTopActions();

    std::unique_ptr<Ui_LoktaraClass> m_ui;
    bool m_topToolbarShown = false;
    bool m_camerasEditChecked = false;
    bool m_mapLoaded = false;
    TopActions m_top;
    QDockWidget* m_journalDock = nullptr;
    QAction* m_journalAction = nullptr;
    QLabel* m_journalProblem = nullptr;
    controller::ServerSummaryButton* m_serverSummary = nullptr;
};
