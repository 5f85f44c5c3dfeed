/*
 * Finds open camera windows by searching a main window's child widgets afresh on each call, so
 * nothing is cached between calls.
 */
#include "CameraWindows.h"

#include "video/DialogCameraView.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace gui_test {

std::map<int, DialogCameraView*> CameraWindows(QWidget* owner)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::map<int, DialogCameraView*> windows;
    // Two windows on one camera share a key, so the one found later replaces the earlier.
    for (DialogCameraView* window : owner->findChildren<DialogCameraView*>())
        windows[window->CurrentSettings().Camera] = window;
    return windows;
}

DialogCameraView* CameraWindow(QWidget* owner, int camera)
{
    const std::map<int, DialogCameraView*> windows = CameraWindows(owner);
    const auto it = windows.find(camera);
    return it == windows.end() ? nullptr : it->second;
}

} // namespace gui_test
