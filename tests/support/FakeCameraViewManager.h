#pragma once

// A window manager for camera window and PTZ dialog tests: answers as the
// real one would and records what it was asked.

#include "config/GeneralSettings.h"
#include "video/IDialogCameraViewManager.h"

#include <map>
#include <tuple>
#include <utility>
#include <vector>

namespace test_support {

// The settings of a camera window as the tests open one: 400x300 at 50,60.
inline CameraWindowSettings WindowSettings(int camera, int rotate = 0)
{
    CameraWindowSettings s;
    s.Camera = camera;
    s.X = 50;
    s.Y = 60;
    s.Width = 400;
    s.Height = 300;
    s.Rotate = rotate;
    return s;
}

class FakeCameraViewManager : public IDialogCameraViewManager
{
public:
    int Reserved(int) override { return 0; }
    int ArchiveToggle(int, bool on) override { return on ? toggleAnswer : ArchiveLive; }
    int ArchivePlayForward(int) override { return ArchiveForward; }
    int ArchivePlayBackward(int) override { return ArchiveBackward; }
    int ArchivePause(int) override { return ArchivePaused; }
    int ArchiveSeek(double time, bool forward) override
    {
        seeks.push_back({time, forward});
        return 0;
    }
    bool ArchiveMoveTo(double time, bool pause) override
    {
        moves.push_back({time, pause});
        return moveAnswer;
    }
    bool ArchiveStep(bool forward) override
    {
        steps.push_back(forward);
        return true;
    }
    int Telemetry(int camera, int command) override
    {
        telemetry.push_back({camera, command});
        return telemetryAnswer;
    }
    int SetTelemetrySpeed(int camera, int axis, int value) override
    {
        speedsSet.emplace_back(camera, axis, value);
        speeds[{camera, axis}] = value;
        return 0;
    }
    // Like the server link: a speed never set (or 0) is 20 from then on.
    int GetTelemetrySpeed(int camera, int axis, int* value) override
    {
        int& speed = speeds[{camera, axis}];
        if (speed == 0)
            speed = 20;
        *value = speed;
        return 0;
    }

    int toggleAnswer = ArchivePaused;
    std::vector<std::pair<double, bool>> seeks;
    bool moveAnswer = true;
    std::vector<std::pair<double, bool>> moves;       // time, paused
    std::vector<bool> steps;                          // forward
    int telemetryAnswer = 0;                          // 0: the command confirmed
    std::vector<std::pair<int, int>> telemetry;       // camera, command
    std::vector<std::tuple<int, int, int>> speedsSet; // camera, axis, value
    std::map<std::pair<int, int>, int> speeds;        // by camera and axis
};

} // namespace test_support
