// The window manager's shared archive player, its polls, and the PTZ
// commands of the PTZ dialog.

#include "DialogCameraViewManager.h"

#include "serverlink/IOrloServerManager.h"
#include "utils/ThreadPool.h"
#include "video/CameraViewRelay.h"
#include "video/DialogCameraView.h"

#include <QDebug>

namespace {

constexpr unsigned kArchiveInfoPeriodMs = 10000;
constexpr unsigned kArchiveModePeriodMs = 1000;

void ArchiveInfoPoll(utils::ThreadPool* pool, std::shared_ptr<IOrloServerManager> link, bool repeat)
{
    if (link) {
        double begin = 0, end = 0;
        if (link->GetArchiveRange(0, &begin, &end) == 0)
            CameraViewRelay::Instance().EmitArchiveInfo(begin, end);
    }
    if (repeat)
        pool->PostDelayed(kArchiveInfoPeriodMs, [pool, link] { ArchiveInfoPoll(pool, link, true); });
}

void ArchiveModePoll(utils::ThreadPool* pool, std::shared_ptr<IOrloServerManager> link)
{
    if (link) {
        int mode = 0;
        if (link->GetArchiveMode(&mode) == 0)
            CameraViewRelay::Instance().EmitArchiveState(mode);
    }
    pool->PostDelayed(kArchiveModePeriodMs, [pool, link] { ArchiveModePoll(pool, link); });
}

} // namespace

void DialogCameraViewManager::PostArchiveInfoPoll(bool repeat)
{
    utils::ThreadPool* pool = VideoTaskPool();
    if (!pool)
        return;
    std::shared_ptr<IOrloServerManager> link = m_link;
    if (repeat)
        pool->PostDelayed(kArchiveInfoPeriodMs, [pool, link] { ArchiveInfoPoll(pool, link, true); });
    else
        pool->Post([pool, link] { ArchiveInfoPoll(pool, link, false); });
}

void DialogCameraViewManager::PostArchiveModePoll()
{
    utils::ThreadPool* pool = VideoTaskPool();
    if (!pool)
        return;
    std::shared_ptr<IOrloServerManager> link = m_link;
    pool->PostDelayed(kArchiveModePeriodMs, [pool, link] { ArchiveModePoll(pool, link); });
}

void DialogCameraViewManager::PostTelemetryCheck(int camera)
{
    utils::ThreadPool* pool = VideoTaskPool();
    if (!pool)
        return;
    std::shared_ptr<IOrloServerManager> link = m_link;
    pool->Post([link, camera] {
        int result = -1;
        if (link)
            result = link->CameraTeleDefault(camera, 0);
        CameraViewRelay::Instance().EnableTelemetry(camera, result == 0);
    });
}

void DialogCameraViewManager::EmitStateToWindows(int state, int exceptCamera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const WindowRecord& r : m_records)
        if (r.camera != exceptCamera)
            emit r.window->SignalNewArchiveState(state);
}

int DialogCameraViewManager::ArchiveToggle(int camera, bool on)
{
    if (m_link) {
        m_link->UnsubscribeArchive(camera, &FrameConsumer, this);
        m_link->UnsubscribeLive(camera, &FrameConsumer, this);
    }
    if (!on) {
        if (m_link) {
            m_link->UnsubscribeArchive(camera, &FrameConsumer, this);
            m_link->SubscribeLive(camera, nullptr, 0, 25, &FrameConsumer, this);
        }
        return ArchiveLive;
    }
    int running = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const WindowRecord& r : m_records) {
            const int state = r.window->State();
            if (state == ArchiveForward || state == ArchiveBackward || state == ArchivePaused) {
                running = state;
                break;
            }
        }
    }
    int result;
    if (running != 0) {
        PostArchiveInfoPoll(false);
        result = running;
    } else {
        if (m_link) {
            m_link->PauseArchive(true);
            m_link->OpenArchive(0, true);
            double begin = 0, end = 0;
            m_link->GetArchiveRange(0, &begin, &end);
            bool valid;
            double cursor;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_archiveBegin = begin;
                m_archiveEnd = end;
                valid = begin > 0 && end > 0 && begin < end;
                if (valid && m_archiveCursor == 0)
                    m_archiveCursor = end;
                cursor = m_archiveCursor;
            }
            if (valid) {
                m_link->SetArchiveDirection(false);
                m_link->SeekArchive(0, end, false);
                std::lock_guard<std::mutex> lock(m_mutex);
                for (const WindowRecord& r : m_records) {
                    emit r.window->SignalNewArchiveDates(begin, end);
                    emit r.window->SignalNewArchiveCurrent(cursor);
                }
            }
        }
        result = ArchivePaused;
    }
    if (m_link) {
        m_link->SubscribeArchive(camera, nullptr, 0, &FrameConsumer, this);
        m_link->UnsubscribeLive(camera, &FrameConsumer, this);
    }
    return result;
}

int DialogCameraViewManager::ArchivePlayForward(int camera)
{
    if (m_link) {
        m_link->PauseArchive(true);
        m_link->SeekArchive(0, ArchiveCursor(), true);
        m_link->SetArchiveDirection(true);
        m_link->PauseArchive(false);
    }
    EmitStateToWindows(ArchiveForward, camera);
    return ArchiveForward;
}

int DialogCameraViewManager::ArchivePlayBackward(int camera)
{
    if (m_link) {
        m_link->PauseArchive(true);
        m_link->SeekArchive(0, ArchiveCursor(), false);
        m_link->SetArchiveDirection(false);
        m_link->PauseArchive(false);
    }
    EmitStateToWindows(ArchiveBackward, camera);
    return ArchiveBackward;
}

int DialogCameraViewManager::ArchivePause(int camera)
{
    if (m_link)
        m_link->PauseArchive(true);
    EmitStateToWindows(ArchivePaused, camera);
    return ArchivePaused;
}

int DialogCameraViewManager::ArchiveSeek(double time, bool forward)
{
    if (m_link)
        m_link->PauseArchive(true);
    EmitStateToWindows(ArchivePaused, 0);
    if (m_link)
        m_link->SeekArchive(0, time, forward);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_archiveCursor = time;
    return 0;
}

void DialogCameraViewManager::OnNewArchiveInfo(double from, double to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_archiveBegin = from;
    m_archiveEnd = to;
    for (const WindowRecord& r : m_records)
        emit r.window->SignalNewArchiveDates(from, to);
}

void DialogCameraViewManager::OnNewArchiveState(int state)
{
    if (state == 4)
        EmitStateToWindows(ArchivePaused, 0);
}

void DialogCameraViewManager::SwitchAllToLive()
{
    for (int camera : OpenCameras())
        ArchiveToggle(camera, false);
    EmitStateToWindows(ArchiveLive, 0);
}

int DialogCameraViewManager::Telemetry(int camera, int command)
{
    if (!m_link)
        return 0;
    switch (command) {
    case 1: m_link->CameraTeleDefault(camera, 17); return 0;
    case 2: m_link->CameraTeleDefault(camera, 18); return 0;
    case 3: m_link->CameraTeleDefault(camera, 19); return 0;
    case 4: m_link->CameraTeleDefault(camera, 20); return 0;
    case 5: m_link->CameraTeleDefault(camera, 1); return 0;
    case 10: {
        const int result = m_link->CameraTeleDefault(camera, 0);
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
    if (axis == 1)
        m_link->SetHorizontalSpeed(camera, value);
    else if (axis == 2)
        m_link->SetVerticalSpeed(camera, value);
    return 0;
}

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
