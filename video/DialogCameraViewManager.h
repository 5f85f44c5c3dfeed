#pragma once

#include "config/GeneralSettings.h"
#include "video/IDialogCameraViewManager.h"
#include "video/ServerEntry.h"
#include "video/SharedArchivePlayer.h"
#include "video/Snapshot.h"
#include "video/WindowPlacement.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

class CameraTelemetry;
class DialogCameraView;
class ShownSizes;
class IOrloServerManager;
class QWidget;

namespace utils {
class ThreadPool;
}

// Whether a live window's camera still sends pictures: what the program
// records when a camera stops or resumes sending them. Judged by what the
// link receives, not by what the window paints: a window that nobody sees
// (hidden, minimised, covered) gets no pictures decoded, yet the link keeps
// receiving its camera's.
struct PictureFlow
{
    int camera = 0;
    // Neither the window nor the link got a picture of the camera for
    // WidgetCamWindow::kStaleMs.
    bool stale = false;
    // The last picture's own time (an OLE date), else when it came.
    double lastPictureTime = 0;
};

// The owner of all camera windows: opens, arranges, hides and closes them
// (at most one per camera), subscribes their cameras at the server link,
// hands every frame to its window and tells the windows what they show.
// Beside it work the shared archive player (the archive controls), the
// camera telemetry (the PTZ commands) and the window placement (where
// windows open, what is remembered of them), with a task pool of its own
// for the polls and checks they make on the link.
//
// Frames come from the link's threads with the manager as the consumer's
// context. The manager ends every subscription before it goes, and the link
// calls no consumer once its unsubscribe has returned: no frame reaches a
// window, or the manager, after that.
class DialogCameraViewManager : public QObject, public IDialogCameraViewManager, private ArchiveWindows
{
    Q_OBJECT

public:
    DialogCameraViewManager(QObject* parent, std::shared_ptr<IOrloServerManager> link);
    ~DialogCameraViewManager() override;

    virtual double ArchiveCursor() const;

    // IDialogCameraViewManager
    int Reserved(int) override;
    int ArchiveToggle(int camera, bool on) override;
    int ArchivePlayForward(int camera) override;
    int ArchivePlayBackward(int camera) override;
    int ArchivePause(int camera) override;
    int ArchiveSeek(double time, bool forward) override;
    bool ArchiveMoveTo(double time, bool pause) override;
    bool ArchiveStep(bool forward) override;
    int Telemetry(int camera, int command) override;
    int SetTelemetrySpeed(int camera, int axis, int value) override;
    int GetTelemetrySpeed(int camera, int axis, int* value) override;
    QImage FullLivePicture(int camera, double* time) override;

    void SetDefaultWindowSize(int width, int height);
    void SetArchiveControlsEnabled(bool enabled);
    void SetWindowSettings(const std::vector<CameraWindowSettings>& settings);
    // Opens the camera's window, or closes it; a minimised one is brought
    // into sight instead. `parent` is the main window: new windows open in
    // a cascade beside its menus (desktop::FreeArea).
    void ToggleCameraWindow(int camera, QWidget* parent);
    // Opens the camera's window, or brings it into sight (a pop-up): restored
    // when minimised, shown, and raised above the other camera windows, the
    // program's open dialogs staying above it. Never closes it.
    void ShowCameraWindow(int camera, QWidget* parent);
    // Opens or shows the camera's window as ShowCameraWindow does, raised,
    // and puts it in the archive paused at `time` (an OLE date; 0: the
    // archive's end), as its "Архив" button and the archive slider would.
    // The shared player shows one moment: unless `keepOthers`, other
    // windows in the archive go back to live; kept, they move to that
    // moment with it. While the archive's bounds are not known the window
    // waits in the archive, and is moved once they are. False, and the
    // window live, while the archive controls are off.
    bool ShowCameraWindowInArchive(int camera, double time, QWidget* parent, bool keepOthers = false);
    int SetCameraServerInfo(int camera, const ServerEntry& entry);
    std::vector<int> OpenCameras();
    std::vector<int> CamerasWithoutInfo();
    std::vector<std::pair<int, ServerEntry>> OpenWindowServers();
    // A text on the bottom line of the camera's window for that long; an
    // alert (a plate of the watch list) is painted in red.
    void ShowBottomText(int camera, const QString& text, int durationMs, bool alert = false);
    // Why a camera's window has no picture: shown until its first picture
    // comes; a fault is also said on a picture that has gone stale.
    void ShowNoPictureText(int camera, const QString& text, bool fault = false);
    // GUI thread: while the camera's alarm is pending, its window (one
    // opened later too) shows the button that acknowledges it.
    void SetAlarmPending(int camera, bool pending);
    // GUI thread: every open window in live mode that has shown a picture,
    // in the order the windows were opened.
    std::vector<PictureFlow> LivePictureFlows() const;
    // GUI thread: where the windows save their snapshots and who records
    // each one saved (a window opened later too).
    void SetSnapshotTarget(const snapshot::Target& target);
    void HideShowAll();
    void SwitchAllToLive();
    void CloseAll();
    std::vector<CameraWindowSettings> CollectWindowSettings();

    // Any thread: a frame for the camera's window (1 when it has one), and
    // the answer to its PTZ check (-1 without a window).
    int DeliverFrame(int camera, double time, QImage& image, bool copy);
    int EnableTelemetry(int camera, bool on);

    // The link's frame consumer; the context is the manager. Takes 24-bit
    // frames and, once the manager has told the link how large a window
    // shows its camera, 32-bit ones reduced to about that size.
    static int FrameConsumer(int camera, double time, int width, int height, int byteCount, int format,
                             const unsigned char* data, void* context);

    // For the program's own tests: the window of a camera, or null.
    std::shared_ptr<DialogCameraView> Window(int camera);
    int DefaultWidth() const;
    int DefaultHeight() const;

signals:
    void SignalNewArchiveInfo(double from, double to);
    void SignalNewArchiveState(int state);
    // A window was opened or closed, moved or resized, zoomed, or learnt its server:
    // what the configuration remembers of the windows changed. May be
    // emitted from any thread.
    void SignalWindowsChanged();
    // The operator acknowledged the camera's alarm with its window's button;
    // the alarm is no longer pending.
    void SignalAcknowledgeAlarm(int camera);
    // A window in the archive asked to export a piece of its camera's
    // recording around `time` (an OLE date).
    void SignalExportClip(int camera, double time);

public slots:
    void OnNewArchiveInfo(double from, double to);
    void OnNewArchiveState(int state);
    void SlotOnCameraViewClosing(CameraWindowSettings settings);

private slots:
    void SlotOnAlarmAcknowledged(int camera);

protected:
    // Watches the windows' moves and resizes.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct WindowRecord
    {
        std::shared_ptr<DialogCameraView> window;
        int camera = 0;
        ServerEntry entry;
    };

    // Where a window opened in the archive is to be paused, until the
    // archive's bounds are known (camera 0: nowhere).
    struct ArchiveMoment
    {
        int camera = 0;
        double time = 0;
    };

    void OpenOrShow(int camera, QWidget* parent, bool mayClose);
    // Shows the window and puts it above the other camera windows (without
    // taking the keyboard from where the operator works), the open dialogs
    // staying above it.
    void BringIntoSight(DialogCameraView& window);
    // Pauses the archive at the pending moment once the bounds are known,
    // or drops it when its window has left the archive.
    void PauseAtPendingMoment();
    std::shared_ptr<DialogCameraView> CreateCameraWindow(const CameraWindowSettings& settings, int camera,
                                                         QWidget* parent);
    int RemoveRecord(int camera);
    // Ends the camera's live and archive subscriptions.
    void Unsubscribe(int camera);
    void UnsubscribeAll();
    // Calls the window of the camera, if any, with the lock held; false
    // without a window.
    template <typename Call> bool WithWindow(int camera, Call call);

    // ArchiveWindows
    int FirstArchiveState() override;
    void EmitStateToWindows(int state, int exceptCamera) override;
    void EmitDatesToWindows(double begin, double end) override;
    void EmitDatesAndCursorToWindows(double begin, double end, double cursor) override;
    void ArchiveInfoPolled(double begin, double end) override;
    void ArchiveModePolled(int mode) override;

    mutable std::mutex m_mutex;
    bool m_archiveControls = true;
    std::vector<WindowRecord> m_records;
    // The cameras whose alarm waits to be acknowledged.
    std::set<int> m_alarmsPending;
    ArchiveMoment m_archiveMoment;
    snapshot::Target m_snapshotTarget;
    std::shared_ptr<IOrloServerManager> m_link;
    WindowPlacement m_placement;
    // The archive polls and the PTZ checks; ended first when the manager
    // goes, as its tasks use the parts below.
    std::unique_ptr<utils::ThreadPool> m_pool;
    SharedArchivePlayer m_archive;
    std::unique_ptr<CameraTelemetry> m_telemetry;
    // Tells the link how large each live window shows its camera.
    std::unique_ptr<ShownSizes> m_shownSizes;
};
