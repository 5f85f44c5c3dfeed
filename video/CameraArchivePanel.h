#pragma once

#include <QObject>

#include <atomic>

class IDialogCameraViewManager;
class Ui_DialogCameraView;

namespace archive_slider {

// Where a move of the archive slider seeks.
struct Seek
{
    double time = 0;
    bool forward = false;
};

// The seek for a slider (minimum..maximum) over the archive [from, to] set
// to `position`: the time there, and the direction of the move from
// `lastPosition` (`lastForward` when it did not move), always forward at
// the minimum and backward at the maximum.
Seek SeekAt(double from, double to, int minimum, int maximum, int position, int lastPosition, bool lastForward);

// The slider position that shows an archive time.
int PositionOf(double from, double to, int minimum, int maximum, double time);

} // namespace archive_slider

// The archive side of a camera window: the window's play state (live, or the
// shared archive player's forward, backward or paused), what the window
// manager told of the archive (its bounds and cursor) and the time of the
// last live picture, and the play buttons, the position slider and the time
// labels of the window's bottom panel. Requests go to the window manager.
// GUI thread, but for State().
class CameraArchivePanel : public QObject
{
    Q_OBJECT

public:
    CameraArchivePanel(Ui_DialogCameraView& ui, int camera, IDialogCameraViewManager* manager, QObject* parent);

    // Any thread.
    int State() const { return m_state.load(); }

    // What the manager tells: a state for a window in the archive (a live
    // window ignores it), the archive's bounds (ignored when they make no
    // range), its cursor, the time of the last live picture.
    void ShowState(int state);
    void ShowDates(double from, double to);
    void ShowArchiveCurrent(double current) { m_archiveCurrent = current; }
    void ShowLiveCurrent(double current) { m_liveCurrent = current; }
    // The time labels and the slider position as they are now.
    void UpdateLabels();
    // Enters (on) or leaves the archive as the "Архив" button does; nothing
    // when the window is there already.
    void SetArchive(bool on);

    // The operator's moves in the archive, as its buttons and keys make
    // them; each does nothing while the window is live.
    // Pauses a playing archive, or plays a paused one on in the direction
    // it last played (forward at first).
    void TogglePlay();
    // One recorded picture forward or back, while paused: false otherwise.
    bool Step(bool forward);
    // The archive cursor moved by that many seconds (back when negative),
    // playing or paused as it was.
    bool Shift(double seconds);
    // Every archive window paused at `time` (an OLE date). Gives what the
    // operator is to be told: empty when the archive went there, else that
    // nothing is recorded then (and where it went instead, when it did).
    QString GoTo(double time);

    double From() const { return m_from; }
    double To() const { return m_to; }
    double ArchiveCurrent() const { return m_archiveCurrent; }
    double LiveCurrent() const { return m_liveCurrent; }

signals:
    // The window's play state was shown (an ArchiveState).
    void StateShown(int state);
    // The time labels were brought up to date (every tick of the window's
    // timer).
    void LabelsUpdated();

private:
    void Apply(int state);
    // Applies the state the manager answers with (0: none).
    void ApplyAnswer(int state);
    void OnToggle(bool on);
    void OnSliderValueChanged(int position);

    Ui_DialogCameraView& m_ui;
    const int m_camera;
    IDialogCameraViewManager* m_manager;
    std::atomic<int> m_state;
    double m_from = 0;
    double m_to = 0;
    double m_archiveCurrent = 0;
    double m_liveCurrent = 0;
    bool m_sliderHeld = false;
    int m_lastSliderValue;
    bool m_lastForward = false;
    // The direction the archive last played in.
    bool m_playedForward = true;
};
