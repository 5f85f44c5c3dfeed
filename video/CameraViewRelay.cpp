/*
 * Forwards archive signals, frames and telemetry switches to the installed window manager. The
 * pointer is set and used under one mutex, which is not recursive, so code reached from a
 * forwarded call must not enter the relay again on the same thread.
 */
#include "CameraViewRelay.h"

#include "video/DialogCameraViewManager.h"

CameraViewRelay& CameraViewRelay::Instance()
{
    static CameraViewRelay relay;
    return relay;
}

void CameraViewRelay::SetManager(DialogCameraViewManager* manager)
{
    // Waits for a forwarded call in progress, so once this returns the previous manager is no
    // longer in use through the relay.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_manager = manager;
}

int CameraViewRelay::EmitArchiveInfo(double from, double to)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_manager)
        return -1;
    emit m_manager->SignalNewArchiveInfo(from, to);
    return 0;
}

int CameraViewRelay::EmitArchiveState(int state)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_manager)
        return -1;
    emit m_manager->SignalNewArchiveState(state);
    return 0;
}

int CameraViewRelay::DeliverFrame(int camera, double time, QImage& image, bool copy)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_manager)
        return -1;
    return m_manager->DeliverFrame(camera, time, image, copy);
}

int CameraViewRelay::EnableTelemetry(int camera, bool on)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_manager)
        return -1;
    return m_manager->EnableTelemetry(camera, on);
}
