#pragma once

// The geometry of camera windows, as plain functions of sizes and areas:
// keeping a window on the screen and the steps of the wheel zoom.

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace window_geometry {

// Where a window whose frame (title bar and borders included) is `frame`
// goes so that all of it lies in `area`: moved in as little as it takes and,
// where it is larger than the area, shrunk to it, but never below
// `minimum` (a frame size); a frame that cannot fit keeps its top-left
// corner, and so its title bar, in the area. An empty area changes nothing.
QRect FitOnScreen(const QRect& frame, const QRect& area, const QSize& minimum = QSize());

// The same for a window known by its position (the frame's top-left
// corner, as a window's pos() gives it) and client size, with the frame
// margins around the client area. The result holds the new position and
// the new client size.
QRect FitWindowOnScreen(const QRect& window, const QMargins& frame, const QRect& area,
                        const QSize& minimumClient = QSize());

// What one wheel step of a camera window starts from.
struct WheelZoomInput
{
    bool zoomIn = true;
    QPoint windowPos;       // the frame's top-left corner
    QSize clientSize;       // the window's client size
    QSize videoSize;        // the video area
    QSize defaultSize;      // the default window size
    double imageAspect = 0; // the aspect last painted; <= 0.01 when nothing was painted
    QPoint cursor;          // the cursor, in the video area's coordinates
    QRect screenArea;       // the available area of the window's screen
    QMargins frame;         // the window's frame, as far as it is known
    int toggleHeight = 0;   // the panel toggle button
    int panelsHeight = 0;   // the panels while they are shown, else 0
    // What the previous step left: the video width and height (the window
    // height after a step that resized) and the image aspect.
    int lastWidth = 0;
    int lastHeight = 0;
    double lastAspect = 0;
};

// What the step does.
struct WheelZoomStep
{
    // False when the window or the default size is empty: nothing changes
    // and nothing is remembered.
    bool valid = false;
    // Whether the window is moved and resized to `geometry` (position of
    // the frame and client size).
    bool resize = false;
    QRect geometry;
    // What the next step compares with.
    int lastWidth = 0;
    int lastHeight = 0;
    double lastAspect = 0;
};

// One wheel step: the window grows (or shrinks) by 200 pixels of picture
// width at the picture's aspect, anchored at the cursor, not smaller than
// the default box fitted to the picture and not larger than the screen,
// and is then kept on the screen.
WheelZoomStep WheelZoom(const WheelZoomInput& in);

} // namespace window_geometry
