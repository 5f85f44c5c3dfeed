#pragma once

// What camera windows need to know of the desktop they are shown on: the
// screens, the frame a window manager draws around a window, whether a
// window manager runs at all, and minimising where none does.

#include <QMargins>
#include <QRect>

class QWidget;

namespace desktop {

// The primary screen's geometry; 1920 x 1080 at (0, 0) when there is no
// screen.
QRect PrimaryScreenGeometry();

// The available area (the screen without panels and docks) of the screen
// that holds the centre of `frame`, else of the primary screen; 1920 x 1080
// at (0, 0) when there is no screen.
QRect AvailableArea(const QRect& frame);

// The frame the window manager has put around a shown top-level window;
// none while it has not framed it (or never does).
QMargins OwnFrameMargins(const QWidget* window);

// The frame the window manager puts around `window`, as far as it can be
// known: its own once it is framed, else that of the window it belongs to
// (its parent's window), which the same manager decorates alike.
QMargins FrameMargins(const QWidget* window);

// True when a window manager runs that iconifies windows on request. On
// X11 one following the freedesktop window-manager hints announces itself
// on the root window; without a display server of windows (the offscreen
// platform) there is none; on other desktops there always is one.
bool WindowManagerRunning();

// Minimises (or restores) a top-level window: sets (or clears) the
// minimised bit of its window state, which a window manager carries out.
// With none running nothing would iconify the window: it is then hidden
// while minimised. Restoring shows a hidden window again.
void SetMinimised(QWidget* window, bool minimised, bool windowManager);

} // namespace desktop
