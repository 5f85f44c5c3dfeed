#pragma once

// Finding the program's camera windows the way a user sees them: the
// windows of a main window, by camera.

#include <map>

class DialogCameraView;
class QWidget;

namespace gui_test {

// The camera windows that are open under `owner` (the main window they
// belong to), by camera number. Windows that were closed are gone: their
// deferred deletion is carried out first.
std::map<int, DialogCameraView*> CameraWindows(QWidget* owner);
// One of them, or null.
DialogCameraView* CameraWindow(QWidget* owner, int camera);

} // namespace gui_test
