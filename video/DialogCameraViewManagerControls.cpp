// The window manager's archive controls, forwarded to the shared archive
// player, the window set the player works on, and the PTZ commands of the PTZ
// dialog.

#include "DialogCameraViewManager.h"

#include "serverlink/IOrloServerManager.h"
#include "utils/ThreadPool.h"
#include "video/CameraViewRelay.h"
#include "video/DialogCameraView.h"

#include <QDebug>

// Asks the link on a pool thread whether the camera takes PTZ commands, so the caller doesn't wait
// for the server. Without a pool nothing is asked and no answer is sent.
void DialogCameraViewManager::PostTelemetryCheck(int camera)
{
    utils::ThreadPool* pool = VideoTaskPool();
    if (!pool)
        return;
    // The task captures this local copy and not the manager: capturing m_link would really capture
    // this. The link thus stays alive until the task is done, even if the manager goes first.
    std::shared_ptr<IOrloServerManager> link = m_link;
    pool->Post([link, camera] {
        // Starts as a failure, so a null link is reported as a camera without PTZ; 0 from the link
        // is the one result that enables it.
        int result = -1;
        if (link)
            result = link->CameraTeleDefault(camera, kTeleProbe);
        // The answer goes through the relay by camera number, since the task holds no pointer to
        // the manager or a window.
        CameraViewRelay::Instance().EnableTelemetry(camera, result == 0);
    });
}

int DialogCameraViewManager::FirstArchiveState()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The search stops at the first window playing forward, playing backward or paused, so the
    // order of the records decides when windows differ. A result of 0 can't be mistaken for a
    // state, as those start at 1.
    for (const WindowRecord& r : m_records) {
        const int state = r.window->State();
        if (state == ArchiveForward || state == ArchiveBackward || state == ArchivePaused)
            return state;
    }
    return 0;
}

void DialogCameraViewManager::EmitStateToWindows(int state, int exceptCamera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Slots connected directly run inside the emit, with m_mutex still held. They must not call a
    // manager method that locks it, or the thread would block on itself; the same holds for the
    // two methods below.
    for (const WindowRecord& r : m_records)
        if (r.camera != exceptCamera)
            emit r.window->SignalNewArchiveState(state);
}

void DialogCameraViewManager::EmitDatesToWindows(double begin, double end)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        emit r.window->SignalNewArchiveDates(begin, end);
}

void DialogCameraViewManager::EmitDatesAndCursorToWindows(double begin, double end, double cursor)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records) {
        // The bounds go out before the cursor, so a window that handles them in order places the
        // cursor within the new range.
        emit r.window->SignalNewArchiveDates(begin, end);
        emit r.window->SignalNewArchiveCurrent(cursor);
    }
}

int DialogCameraViewManager::ArchiveToggle(int camera, bool on)
{
    return m_archive.Toggle(camera, on);
}

int DialogCameraViewManager::ArchivePlayForward(int camera)
{
    return m_archive.PlayForward(camera);
}

int DialogCameraViewManager::ArchivePlayBackward(int camera)
{
    return m_archive.PlayBackward(camera);
}

int DialogCameraViewManager::ArchivePause(int camera)
{
    return m_archive.Pause(camera);
}

int DialogCameraViewManager::ArchiveSeek(double time, bool forward)
{
    return m_archive.Seek(time, forward);
}

void DialogCameraViewManager::OnNewArchiveInfo(double from, double to)
{
    m_archive.OnNewInfo(from, to);
}

void DialogCameraViewManager::OnNewArchiveState(int state)
{
    m_archive.OnNewState(state);
}

void DialogCameraViewManager::SwitchAllToLive()
{
    // The loop runs over a returned list with m_mutex free, which EmitStateToWindows needs
    // afterwards.
    for (int camera : OpenCameras())
        ArchiveToggle(camera, false);
    EmitStateToWindows(ArchiveLive, 0);
}

int DialogCameraViewManager::Telemetry(int camera, int command)
{
    if (!m_link)
        return 0;
    // For commands 1 to 5 the link's answer isn't passed on and 0 is returned; command 10 alone
    // hands back the link's own result. Unknown commands send nothing.
    switch (command) {
    case 1: m_link->CameraTeleDefault(camera, kTeleUp); return 0;
    case 2: m_link->CameraTeleDefault(camera, kTeleDown); return 0;
    case 3: m_link->CameraTeleDefault(camera, kTeleLeft); return 0;
    case 4: m_link->CameraTeleDefault(camera, kTeleRight); return 0;
    case 5: m_link->CameraTeleDefault(camera, kTeleStop); return 0;
    case 10: {
        const int result = m_link->CameraTeleDefault(camera, kTeleProbe);
        qDebug().nospace() << "TeleTest " << camera << "   = " << result;
        return result;
    }
    default: return 0;
    }
}

int DialogCameraViewManager::SetTelemetrySpeed(int camera, int axis, int value)
{
    if (!m_link)
        return 0;
    // The numbers are those of PtzAxis: 1 horizontal, 2 vertical. Another axis changes nothing,
    // and the result is 0 either way.
    if (axis == 1)
        m_link->SetHorizontalSpeed(camera, value);
    else if (axis == 2)
        m_link->SetVerticalSpeed(camera, value);
    return 0;
}

// The return value is 0 in every case and doesn't tell whether a speed was read. Without a link,
// or with an axis other than 1 and 2, *value is left as it was, so the caller should set it
// beforehand.
int DialogCameraViewManager::GetTelemetrySpeed(int camera, int axis, int* value)
{
    if (!m_link)
        return 0;
    if (axis == 1)
        m_link->GetHorizontalSpeed(camera, value);
    else if (axis == 2)
        m_link->GetVerticalSpeed(camera, value);
    return 0;
}
