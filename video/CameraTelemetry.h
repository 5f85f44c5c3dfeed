#pragma once

#include <functional>
#include <memory>

class IOrloServerManager;

namespace utils {
class ThreadPool;
}

// The PTZ side of the camera windows: the commands of the PTZ dialog, sent
// to the link with the speeds stored there, the speeds themselves, and the
// check whether a camera takes PTZ commands, made on the window manager's
// task pool (its answer comes on the pool's thread).
class CameraTelemetry
{
public:
    // Gets a camera's answer to the check.
    using Answer = std::function<void(int camera, bool available)>;

    CameraTelemetry(std::shared_ptr<IOrloServerManager> link, utils::ThreadPool& pool, Answer answer);

    void PostCheck(int camera);
    // IDialogCameraViewManager's Telemetry (the link's answer: 0 when the
    // server confirmed the command), SetTelemetrySpeed and GetTelemetrySpeed
    // (0).
    int Command(int camera, int command);
    int SetSpeed(int camera, int axis, int value);
    int GetSpeed(int camera, int axis, int* value);

private:
    std::shared_ptr<IOrloServerManager> m_link;
    utils::ThreadPool& m_pool;
    Answer m_answer;
};
