// The camera windows' manager: the archive controls, the PTZ commands and
// the full picture of a live window, done by the parts beside it, and what
// the shared archive player asks of the windows.

#include "DialogCameraViewManager.h"

#include "decoding/TOrloFrame.h"
#include "serverlink/IOrloServerManager.h"
#include "video/CameraTelemetry.h"
#include "video/DialogCameraView.h"
#include "video/ShownSizes.h"
#include "video/Snapshot.h"

// The archive controls and the PTZ commands, done by the parts beside the
// manager.

int DialogCameraViewManager::ArchiveToggle(int camera, bool on)
{
    // The player switches before the shown-size tracker is told, so the tracker hears of a
    // subscription that has already changed. The value handed back is the state the calling window
    // is to show, 0 meaning that it keeps its own.
    const int state = m_archive.Toggle(camera, on);
    // Back to live, the camera was subscribed live again.
    if (on)
        m_shownSizes->LiveUnsubscribed(camera);
    else if (m_link)
        m_shownSizes->LiveSubscribed(camera);
    return state;
}

// Gives a null image when there is no link, when the link answers anything but kOk, or when the
// frame can't be converted. The time is written only along with a usable image, so on failure the
// caller's variable keeps its old value; a null time pointer is accepted.
QImage DialogCameraViewManager::FullLivePicture(int camera, double* time)
{
    TOrloFrame frame;
    if (!m_link || m_link->GetLatestLivePicture(camera, frame) != link_result::kOk)
        return QImage();
    QImage image = snapshot::FromLinkFrame(frame);
    if (time && !image.isNull())
        *time = frame.time;
    return image;
}

int DialogCameraViewManager::ArchivePlayForward(int camera)
{
    return m_archive.Play(camera, true);
}

int DialogCameraViewManager::ArchivePlayBackward(int camera)
{
    return m_archive.Play(camera, false);
}

int DialogCameraViewManager::ArchivePause(int camera)
{
    return m_archive.Pause(camera);
}

int DialogCameraViewManager::ArchiveSeek(double time, bool forward)
{
    return m_archive.Seek(time, forward);
}

bool DialogCameraViewManager::ArchiveMoveTo(double time, bool pause)
{
    return pause ? m_archive.PauseAt(time) : m_archive.MoveTo(time);
}

bool DialogCameraViewManager::ArchiveStep(bool forward)
{
    return m_archive.Step(forward);
}

void DialogCameraViewManager::OnNewArchiveInfo(double from, double to)
{
    m_archive.OnNewInfo(from, to);
    // The player must have the new bounds first: a window opened in the archive before they were
    // known waits for this call to be paused at its moment.
    PauseAtPendingMoment();
}

void DialogCameraViewManager::OnNewArchiveState(int state)
{
    m_archive.OnNewState(state);
}

void DialogCameraViewManager::SwitchAllToLive()
{
    // OpenCameras hands back a list of its own, so m_mutex isn't held here. It must not be, as
    // EmitStateToWindows below locks it and a std::mutex can't be locked twice by one thread.
    for (int camera : OpenCameras())
        ArchiveToggle(camera, false);
    // The states returned by the toggles above were dropped, so the windows are told here. Camera
    // numbers start at 1, so 0 excepts no window.
    EmitStateToWindows(ArchiveLive, 0);
}

int DialogCameraViewManager::Telemetry(int camera, int command)
{
    // m_telemetry is used without a null check here and in the two speed methods, so it has to
    // exist whenever they can be called.
    return m_telemetry->Command(camera, command);
}

int DialogCameraViewManager::SetTelemetrySpeed(int camera, int axis, int value)
{
    return m_telemetry->SetSpeed(camera, axis, value);
}

int DialogCameraViewManager::GetTelemetrySpeed(int camera, int axis, int* value)
{
    return m_telemetry->GetSpeed(camera, axis, value);
}

// What the archive player asks of the windows.

int DialogCameraViewManager::FirstArchiveState()
{
    // The first window in record order that is in the archive decides: with states 4, 3, 1 the
    // answer is 3. Live windows are passed over, and 0 means that no window is in the archive.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records) {
        const int state = r.window->State();
        if (state == ArchiveForward || state == ArchiveBackward || state == ArchivePaused)
            return state;
    }
    return 0;
}

void DialogCameraViewManager::EmitStateToWindows(int state, int exceptCamera)
{
    // The lock is held while the windows are called, here and in the two methods below, so what
    // they run must not come back to a manager method that locks m_mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        if (r.camera != exceptCamera)
            r.window->ShowArchiveState(state);
}

void DialogCameraViewManager::EmitDatesToWindows(double begin, double end)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        r.window->ShowArchiveDates(begin, end);
}

void DialogCameraViewManager::EmitDatesAndCursorToWindows(double begin, double end, double cursor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records) {
        r.window->ShowArchiveDates(begin, end);
        r.window->ShowArchiveCurrent(cursor);
    }
}

void DialogCameraViewManager::ArchiveInfoPolled(double begin, double end)
{
    // Only a signal is sent, so neither the player nor a window is touched here. Under Qt's
    // automatic connection a receiver living in another thread gets it in its own thread, which
    // matters as polls run on the pool.
    emit SignalNewArchiveInfo(begin, end);
}

void DialogCameraViewManager::ArchiveModePolled(int mode)
{
    emit SignalNewArchiveState(mode);
}
