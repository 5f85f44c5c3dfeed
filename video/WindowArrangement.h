#pragma once

// Laying the open camera windows out side by side on a screen.

#include <QRect>

class DialogCameraViewManager;
class QWidget;

namespace window_arrangement {

// The available area of the screen that shows `window` (the primary
// screen's without one).
QRect ScreenAreaOf(const QWidget* window);

// Puts the open camera windows, in camera-number order, each into a cell of
// a grid on `area`, sized to show its picture at the picture's aspect (the
// video area's shape before a picture came) as large as the cell leaves
// room for, its frame and panels included. `side` 0: the grid that shows
// all the pictures largest (grid_layout::BestGrid); else a grid of side ×
// side cells, and the windows beyond its cells stay where they are. A
// maximised, full-screen or minimised window placed in a cell is made a
// normal window first.
void ArrangeWindows(DialogCameraViewManager& windows, const QRect& area, int side = 0);

} // namespace window_arrangement
