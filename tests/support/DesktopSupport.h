#pragma once

// Helpers for the tests that run on a virtual X display with a window
// manager or none (tests/support/run-on-virtual-display): what the X server
// and the window manager say of a window, asked with the X utilities.

#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace desktop_test {

// True unless the test runs without a window manager
// (LOKTARA_TEST_WINDOW_MANAGER=none).
bool WindowManagerExpected();

struct RunResult
{
    bool ok = false; // ran and exited with 0
    QString output;  // standard output
};

// Runs a program to its end (within a deadline).
RunResult Run(const QStringList& command);

// A client window as the X server and the window manager see it.
struct XWindowState
{
    bool viewable = false; // mapped, and its ancestors too
    QString wmState;       // WM_STATE: "Normal", "Iconic", or empty when not set
    bool hidden = false;   // _NET_WM_STATE holds _NET_WM_STATE_HIDDEN
    QString ToString() const;
};

XWindowState StateOf(WId window);

// The client window on the screen, and the frame the window manager put
// around it (its _NET_FRAME_EXTENTS; the client itself when it has none).
QRect ClientOf(WId window);
QRect FrameOf(WId window);

// Where each window lies in the X server's stacking order (XQueryTree of the
// root window, bottom first): the position among the root's children of the
// one that is the window or holds it (a window manager's frame); -1 for a
// window not found.
std::vector<int> StackPositions(const QList<WId>& windows);

QRect ScreenGeometry();
QString Describe(const QRect& rect);

} // namespace desktop_test
