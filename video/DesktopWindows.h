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

// Where camera windows go beside the main window `window`: the available
// area of the screen it is on, less the strips at the area's top and left
// that its menu bar, toolbars and panels (the camera list) take, so that its
// menus, window commands and camera list stay reachable. The whole available area for a window
// that is no main window, or when those strips would leave too little.
QRect FreeArea(const QWidget* window);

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

// Puts a top-level window above the program's other windows, as the
// program's own decision (a pop-up), and then, with `dialogsAbove`, the
// program's open dialogs back above it, so that a window popping up does not
// hide a dialog the operator works in. A window manager ignores a window's
// own request to be raised: it is asked as a pager asks it, on X11 with
// _NET_RESTACK_WINDOW. A window not yet on the screen is raised once it is
// (a window manager puts a window that opens without the keyboard below the
// window that has it).
void Raise(QWidget* window, bool dialogsAbove);

// Keeps every window that belongs to another (camera windows, dialogs,
// message boxes: a top-level window with an owner) above the windows of the
// program that belong to none (the main window), as the desktops that know
// owned windows do: a click on the main window no longer buries them. Each
// still minimises alone. On X11 such a window is marked transient for the
// program's window group (WM_TRANSIENT_FOR naming the root window), which
// window managers keep above the group's other windows without tying its
// minimising to them; a window marked transient for its owner instead would
// take the owner and every other owned window with it when minimised.
// Applies to the windows shown from then on, for the whole program; once
// is enough. Nothing to do elsewhere.
void KeepOwnedWindowsAbove();

} // namespace desktop
