#include "DesktopWindows.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cstdlib>
#include <memory>

#ifdef LOKTARA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace desktop {

namespace {

const QRect kNoScreen(0, 0, 1920, 1080);

#ifdef LOKTARA_HAVE_XCB

template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply> ReplyPtr<Reply> Owned(Reply* reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

// The window named by a window's property of type WINDOW; 0 when it has none.
xcb_window_t WindowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property)
{
    const auto reply = Owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A window manager following the freedesktop hints names a check window on
// the root window, and the check window names itself: a name left behind by
// a manager that has gone points to a window that no longer exists.
bool X11WindowManagerRunning()
{
    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, &screenNumber),
                                                                                  &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()))
        return false;
    xcb_connection_t* c = connection.get();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return false;
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    const auto atom = Owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kCheck - 1, kCheck), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_window_t check = WindowProperty(c, screens.data->root, atom->atom);
    return check != 0 && WindowProperty(c, check, atom->atom) == check;
}

#endif

QMargins Difference(const QRect& outer, const QRect& inner)
{
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

} // namespace

QRect PrimaryScreenGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : kNoScreen;
}

QRect AvailableArea(const QRect& frame)
{
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : kNoScreen;
}

QMargins OwnFrameMargins(const QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible())
        return QMargins();
    return Difference(window->frameGeometry(), window->geometry());
}

QMargins FrameMargins(const QWidget* window)
{
    if (!window)
        return QMargins();
    const QMargins own = OwnFrameMargins(window);
    if (!own.isNull() || !window->parentWidget())
        return own;
    return OwnFrameMargins(window->parentWidget()->window());
}

bool WindowManagerRunning()
{
    const QString platform = QGuiApplication::platformName();
#ifdef LOKTARA_HAVE_XCB
    if (platform == QLatin1String("xcb"))
        return X11WindowManagerRunning();
#endif
    static const char* const kWithoutWindowManager[] = {"offscreen", "minimal", "vnc", "linuxfb", "eglfs"};
    for (const char* name : kWithoutWindowManager)
        if (platform == QLatin1String(name))
            return false;
    return true;
}

void SetMinimised(QWidget* window, bool minimised, bool windowManager)
{
    const Qt::WindowStates state = window->windowState();
    window->setWindowState(minimised ? (state | Qt::WindowMinimized) : (state & ~Qt::WindowMinimized));
    if (minimised && !windowManager)
        window->hide();
    else if (!minimised && window->isHidden())
        window->show();
}

} // namespace desktop
