#pragma once

#include "config/GeneralSettings.h"
#include "video/Snapshot.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

#include <memory>

class CameraArchivePanel;
class DialogCameraTele;
class IDialogCameraViewManager;
class QTimer;
class Ui_DialogCameraView;
class WidgetCamWindow;
struct ZoomView;

namespace window_geometry {
struct WheelZoomInput;
struct WheelZoomStep;
} // namespace window_geometry

Q_DECLARE_METATYPE(CameraWindowSettings)

// The video window of one camera: the picture (live or from the archive
// player), a panel with mirror, rotate and PTZ buttons, and a panel with the
// archive dates, slider and play buttons (a CameraArchivePanel). Moved by
// dragging, zoomed with the wheel, full screen on a double click, always
// kept on its screen. Created and owned only by the window manager, through
// which it makes every archive and PTZ request.
class DialogCameraView : public QDialog
{
    Q_OBJECT

public:
    DialogCameraView(const CameraWindowSettings& settings, int camera, int defaultWidth, int defaultHeight,
                     bool archiveControls, IDialogCameraViewManager* manager, QWidget* parent);
    ~DialogCameraView() override;

    // Any thread: the picture, and what the window manager tells the
    // window. Off the GUI thread, what is told is applied there soon after.
    void SetFrame(QImage& image, int camera, int state, double time, bool copy);
    // Whether the camera takes PTZ commands: the telemetry button.
    void EnableTelemetry(bool on);
    // The archive player's state, for a window in the archive (a live window
    // ignores it).
    void ShowArchiveState(int state);
    void ShowArchiveDates(double from, double to);
    void ShowArchiveCurrent(double current);
    void ShowLiveCurrent(double current);
    // The camera's server, in the title after the camera's number.
    void ShowServerInfo(const QString& info);
    // A text on the bottom line for that long; an alert in red.
    void ShowBottomText(const QString& text, uint durationMs, bool alert = false);
    // What the video area says until the first picture comes. A fault
    // (something wrong, not a picture on its way) is also said on a stale
    // picture.
    void ShowNoPictureText(const QString& text, bool fault = false);
    // The play state (an ArchiveState).
    int State() const;
    // GUI thread: enters (on) or leaves the archive as the "Архив" button
    // does; nothing when the window is there already.
    void SetArchive(bool on);
    // GUI thread: while the camera's alarm waits to be acknowledged, the
    // window shows the button that acknowledges it.
    void SetAlarmPending(bool pending);

    // GUI thread: where snapshots go and who records them.
    void SetSnapshotTarget(const snapshot::Target& target);
    // GUI thread: saves the picture on the screen as the snapshot button and
    // Ctrl+S do, and says on the bottom line where it went or why not.
    snapshot::Saved TakeSnapshot();

    CameraWindowSettings CurrentSettings();
    // GUI thread: the zoom into the picture (kept with the window's
    // settings), as Ctrl with the wheel sets it.
    ZoomView Zoom() const;
    void SetZoom(const ZoomView& view);
    // Whether the window was told its server.
    bool HasInfo() const { return m_hasInfo; }
    int Camera() const { return m_camera; }

    Ui_DialogCameraView& Form() const { return *m_ui; }
    // The PTZ dialog while the telemetry button is down, else null.
    DialogCameraTele* Tele() const { return m_tele.get(); }
    WidgetCamWindow* Video() const;
    double ArchiveFrom() const;
    double ArchiveTo() const;
    double ArchiveCurrent() const;
    double LiveCurrent() const;

signals:
    // A press and release on the same point of the window.
    void SignalMouseClick(QPoint p);
    void SignalClosing(CameraWindowSettings settings);
    // The operator acknowledged the camera's alarm (the button is hidden).
    void SignalAcknowledgeAlarm(int camera);
    // The operator asked to export a piece of the recording around `time`
    // (an OLE date of the server's wall clock): the window is in the archive.
    void SignalExportClip(int camera, double time);
    // The operator zoomed into the picture or moved the part shown.
    void SignalZoomChanged();
    // How large the window shows its picture may have changed (see
    // WidgetCamWindow::ShownSize).
    void SignalShownSizeChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void SlotRotateClicked();
    void SlotMirrorHToggled(bool on);
    void SlotMirrorVToggled(bool on);
    void SlotTelemetryClicked(bool on);
    void SlotOnTimer();
    void SlotShowControlsToggled(bool on);
    void SlotAcknowledgeAlarmClicked();
    void SlotSnapshotClicked();
    void SlotExportClipClicked();

private:
    // Runs the call in the GUI thread: at once when called there, else
    // queued.
    template <typename Call> void InGuiThread(Call call);
    void SetTitle(const QString& info);
    // What one wheel step starts from, and what it does.
    window_geometry::WheelZoomInput WheelZoomFrom(bool zoomIn);
    void ApplyWheelZoom(const window_geometry::WheelZoomStep& step);
    void ApplyTransform();
    void Close();
    QPoint TelePosition() const;
    int ControlsHeight(bool withBottom) const;
    // Moves (and, where it cannot fit, shrinks) the window so that all of
    // it, frame included as far as it is known, lies on its screen's
    // available area.
    void KeepOnScreen();
    // The PTZ dialog is shown exactly while its window is shown and not
    // minimised: it is a window of its own, which the window manager does
    // not hide with this one.
    void ShowTeleWithWindow();

    std::unique_ptr<Ui_DialogCameraView> m_ui;
    CameraWindowSettings m_settings;
    IDialogCameraViewManager* m_manager;
    CameraArchivePanel* m_archive;
    std::shared_ptr<DialogCameraTele> m_tele;
    QPoint m_lastGlobal;
    QPoint m_pressLocal;
    bool m_pressed = false;
    int m_camera;
    // What the last wheel step left (see window_geometry::WheelZoomInput).
    int m_wheelWidth = 0;
    int m_wheelHeight = 0;
    double m_wheelAspect = 0;
    int m_defaultWidth;
    int m_defaultHeight;
    bool m_archiveControls;
    bool m_hasInfo = false;
    QString m_serverInfo;
    snapshot::Target m_snapshotTarget;
    QTimer* m_timer = nullptr;
    // Until the window manager has framed the window, its frame is only
    // guessed: the window is kept on the screen once more then.
    bool m_fitWhenFramed = true;
};
