#pragma once

#include <QImage>

// What camera windows and PTZ dialogs ask of the window manager. Camera
// arguments are 1-based camera numbers.
class IDialogCameraViewManager
{
public:
    virtual ~IDialogCameraViewManager() = default;
    virtual int Reserved(int) = 0;
    // The archive state the calling window is to show (0: keep its state).
    virtual int ArchiveToggle(int camera, bool on) = 0;
    virtual int ArchivePlayForward(int camera) = 0;
    virtual int ArchivePlayBackward(int camera) = 0;
    virtual int ArchivePause(int camera) = 0;
    virtual int ArchiveSeek(double time, bool forward) = 0;
    // Moves every archive window to `time` (kept within the archive):
    // paused there with the recorded picture at or before it, or (pause
    // false) keeping the play state. False while the archive's bounds are
    // not known.
    virtual bool ArchiveMoveTo(double time, bool pause) = 0;
    // One recorded picture forward or back while the archive is paused;
    // false otherwise.
    virtual bool ArchiveStep(bool forward) = 0;
    virtual int Telemetry(int camera, int command) = 0;
    virtual int SetTelemetrySpeed(int camera, int axis, int value) = 0;
    virtual int GetTelemetrySpeed(int camera, int axis, int* value) = 0;
    // The camera's latest live picture at its full size (32-bit pixels,
    // unturned) and its time, for a snapshot of a window whose picture
    // comes reduced; a null image when there is none.
    virtual QImage FullLivePicture(int /*camera*/, double* /*time*/) { return QImage(); }
};

// The commands of Telemetry: move while the button is held, stop, or ask
// whether the camera takes PTZ commands; Telemetry gives 0 when the server
// confirmed the command (for the check: the camera takes them).
enum PtzCommand
{
    kPtzUp = 1,
    kPtzDown = 2,
    kPtzLeft = 3,
    kPtzRight = 4,
    kPtzStop = 5,
    kPtzCheck = 10,
};

// The axes of SetTelemetrySpeed and GetTelemetrySpeed.
enum PtzAxis
{
    kPtzHorizontal = 1,
    kPtzVertical = 2,
};

// The play state of a camera window.
enum ArchiveState
{
    ArchiveForward = 1,
    ArchiveBackward = 2,
    ArchivePaused = 3,
    ArchiveLive = 4,
};
