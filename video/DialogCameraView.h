#pragma once

#include "config/GeneralSettings.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QString>

#include <atomic>
#include <memory>

class DialogCameraTele;
class IDialogCameraViewManager;
class QTimer;
class Ui_DialogCameraView;
class WidgetCamWindow;

Q_DECLARE_METATYPE(CameraWindowSettings)

// The video window of one camera: the picture (live or from the archive
// player), a panel with mirror, rotate and PTZ buttons, and a panel with the
// archive dates, slider and play buttons. Created and owned only by the
// window manager, through which it makes every archive and PTZ request.
class DialogCameraView : public QDialog
{
    Q_OBJECT

public:
    DialogCameraView(const CameraWindowSettings& settings, int camera, int defaultWidth, int defaultHeight,
                     bool archiveControls, IDialogCameraViewManager* manager, QWidget* parent);
    ~DialogCameraView() override;

    // Any thread.
    void SetFrame(QImage& image, int camera, int state, double time, bool copy);
    CameraWindowSettings CurrentSettings();
    int State() const { return m_state; }
    bool HasInfo() const { return m_hasInfo; }
    int Camera() const { return m_camera; }

    Ui_DialogCameraView& Form() const { return *m_ui; }
    // The PTZ dialog while the telemetry button is down, else null.
    DialogCameraTele* Tele() const { return m_tele.get(); }
    WidgetCamWindow* Video() const;
    double ArchiveFrom() const { return m_from; }
    double ArchiveTo() const { return m_to; }
    double ArchiveCurrent() const { return m_archiveCurrent; }
    double LiveCurrent() const { return m_liveCurrent; }

signals:
    void SignalMouseClick(QPoint p);
    void SignalClosing(CameraWindowSettings settings);
    void SignalEnableTelemetry(bool on);
    void SignalNewArchiveState(int state);
    void SignalNewArchiveDates(double from, double to);
    void SignalNewArchiveCurrent(double current);
    void SignalNewLiveCurrent(double current);
    void SignalNewInfo(QString info);
    void SignalNewBottomText(QString info, uint durationMs);
    // What the video area says until the first picture comes.
    // A fault (something wrong, not a picture on its way) is also said on a
    // stale picture.
    void SignalNewNoPictureText(QString text, bool fault = false);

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
    void SlotOnEnableTelemetry(bool on);
    void SlotOnNewArchiveState(int state);
    void SlotOnNewArchiveDates(double from, double to);
    void SlotOnNewArchiveCurrent(double current);
    void SlotOnNewLiveCurrent(double current);
    void SlotOnNewInfo(QString info);
    void SlotOnNewBottomText(QString text, uint durationMs);
    void SlotOnNewNoPictureText(QString text, bool fault);
    void SlotArchiveToggle(bool on);
    void SlotArchivePlayBackwards(bool on);
    void SlotArchivePlayPause(bool on);
    void SlotArchivePlayForward(bool on);
    void SlotArchiveSliderMove(int pos);
    void SlotArchiveSliderValueChanged(int pos);
    void SlotArchiveSliderPressed();
    void SlotArchiveSliderReleased();
    void SlotRotateClicked();
    void SlotMirrorHToggled(bool on);
    void SlotMirrorVToggled(bool on);
    void SlotTelemetryClicked(bool on);
    void SlotOnTimerUpdateDates();
    void SlotShowControlsToggled(bool on);
    void SlotOnMouseClick(QPoint p);

private:
    void ApplyState(int state);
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
    std::shared_ptr<DialogCameraTele> m_tele;
    QPoint m_lastGlobal;
    QPoint m_pressLocal;
    bool m_pressed = false;
    double m_from = 0;
    double m_to = 0;
    double m_archiveCurrent = 0;
    double m_liveCurrent = 0;
    int m_camera;
    std::atomic<int> m_state{4};
    bool m_sliderHeld = false;
    int m_wheelWidth = 0;
    int m_wheelHeight = 0;
    double m_wheelAspect = 0;
    int m_defaultWidth;
    int m_defaultHeight;
    bool m_archiveControls;
    int m_lastSliderValue = 99999999;
    bool m_lastForward = false;
    bool m_hasInfo = false;
    QTimer* m_timer = nullptr;
    // Until the window manager has framed the window, its frame is only
    // guessed: the window is kept on the screen once more then.
    bool m_fitWhenFramed = true;
};
