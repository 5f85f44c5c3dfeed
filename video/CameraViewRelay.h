#pragma once

#include <QImage>

#include <mutex>

namespace utils {
class ThreadPool;
}

class DialogCameraViewManager;

// The one way worker threads reach the window manager: every call holds the
// relay's mutex and is forwarded only while a manager is installed (-1
// otherwise).
class CameraViewRelay
{
public:
    static CameraViewRelay& Instance();

    void SetManager(DialogCameraViewManager* manager);

    int EmitArchiveInfo(double from, double to);
    int EmitArchiveState(int state);
    int DeliverFrame(int camera, double time, QImage& image, bool copy);
    int EnableTelemetry(int camera, bool on);

private:
    std::mutex m_mutex;
    DialogCameraViewManager* m_manager = nullptr;
};

// The process-wide video task pool (one thread) of the window manager: the
// archive polls and the PTZ availability checks. Null when no manager runs.
utils::ThreadPool* VideoTaskPool();
