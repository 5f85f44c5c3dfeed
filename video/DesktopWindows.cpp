#include "DesktopWindows.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QToolBar>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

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

// A connection of its own to the display, with the root window of its
// default screen (0 when there is none).
struct Display
{
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection{nullptr, &xcb_disconnect};
    xcb_window_t root = 0;
};

Display OpenDisplay()
{
    Display display;
    int screenNumber = 0;
    display.connection.reset(xcb_connect(nullptr, &screenNumber));
    if (!display.connection || xcb_connection_has_error(display.connection.get()))
        return display;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display.connection.get()));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (screens.rem)
        display.root = screens.data->root;
    return display;
}

// The connection the program's requests to the window manager go through,
// one for all, so that the server takes them in the order they were made.
// GUI thread only.
const Display& Requests()
{
    static Display display;
    if (!display.root || xcb_connection_has_error(display.connection.get()))
        display = OpenDisplay();
    return display;
}

// A window manager following the freedesktop hints names a check window on
// the root window, and the check window names itself: a name left behind by
// a manager that has gone points to a window that no longer exists.
bool X11WindowManagerRunning()
{
    const Display display = OpenDisplay();
    if (!display.root)
        return false;
    xcb_connection_t* c = display.connection.get();
    static const char kCheck[] = "_NET_SUPPORTING_WM_CHECK";
    const auto atom = Owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kCheck - 1, kCheck), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_window_t check = WindowProperty(c, display.root, atom->atom);
    return check != 0 && WindowProperty(c, check, atom->atom) == check;
}

// WM_TRANSIENT_FOR naming the root window: transient for the window's
// group (the program's windows), not for one window of it.
void MarkTransientForGroup(WId window)
{
    const Display& display = Requests();
    if (!display.root)
        return;
    xcb_connection_t* c = display.connection.get();
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window), XCB_ATOM_WM_TRANSIENT_FOR,
                        XCB_ATOM_WINDOW, 32, 1, &display.root);
    xcb_flush(c);
}

// Asks the window manager to put the window on top, as a pager does
// (source indication 2: the window managers heed no other).
void RestackAbove(WId window)
{
    const Display& display = Requests();
    if (!display.root)
        return;
    xcb_connection_t* c = display.connection.get();
    static const char kRestack[] = "_NET_RESTACK_WINDOW";
    const auto atom = Owned(xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kRestack - 1, kRestack), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return;
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = atom->atom;
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_WINDOW_NONE;
    message.data.data32[2] = XCB_STACK_MODE_ABOVE;
    xcb_send_event(c, 0, display.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(c);
}

#endif

// The name of the mark an owned window carries while it is marked
// transient for its group.
const char kMarkedForGroup[] = "loktaraTransientForGroup";

// Marks every owned window transient for the program's group once the X
// server has mapped it: Qt writes WM_TRANSIENT_FOR itself as it maps a
// window (and clears it for a plain window), so the mark follows its first
// exposure after each time it is shown.
class OwnedWindowStacking : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type != QEvent::Expose && type != QEvent::Hide) || !watched->isWindowType())
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (type == QEvent::Hide) {
            window->setProperty(kMarkedForGroup, QVariant());
            return false;
        }
        if (!Owned(*window) || !window->isExposed() || window->property(kMarkedForGroup).toBool())
            return false;
        window->setProperty(kMarkedForGroup, true);
#ifdef LOKTARA_HAVE_XCB
        MarkTransientForGroup(window->winId());
#endif
        return false;
    }

private:
    // A top-level window of the kinds a window manager frames, with an
    // owner.
    static bool Owned(const QWindow& window)
    {
        const Qt::WindowType kind = window.type();
        return window.isTopLevel() && window.transientParent() &&
               (kind == Qt::Window || kind == Qt::Dialog || kind == Qt::Tool);
    }
};

const char kStackingName[] = "loktaraOwnedWindowStacking";

void RaiseNow(QWidget* window)
{
    window->raise();
#ifdef LOKTARA_HAVE_XCB
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        RestackAbove(window->winId());
#endif
}

// Raises a window at its first exposure, then goes.
class RaiseWhenExposed : public QObject
{
public:
    RaiseWhenExposed(QWidget* window, bool dialogsAbove)
        : QObject(window), m_window(window), m_dialogsAbove(dialogsAbove)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            Raise(m_window, m_dialogsAbove);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_dialogsAbove;
};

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

QRect FreeArea(const QWidget* window)
{
    const QWidget* top = window ? window->window() : nullptr;
    const QScreen* screen = top ? top->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : kNoScreen;
    const auto* main = qobject_cast<const QMainWindow*>(top);
    if (!main || !main->isVisible())
        return available;
    QRect free = available;
    const auto keepAbove = [&free](const QWidget* w) {
        if (w && w->isVisible())
            free.setTop(std::max(free.top(), w->mapToGlobal(QPoint(0, w->height())).y()));
    };
    const auto keepLeftOf = [&free](const QWidget* w) {
        if (w && w->isVisible())
            free.setLeft(std::max(free.left(), w->mapToGlobal(QPoint(w->width(), 0)).x()));
    };
    keepAbove(main->menuWidget());
    for (QToolBar* bar : main->findChildren<QToolBar*>()) {
        if (bar->isFloating())
            continue;
        const Qt::ToolBarArea where = main->toolBarArea(bar);
        if (where == Qt::TopToolBarArea)
            keepAbove(bar);
        else if (where == Qt::LeftToolBarArea)
            keepLeftOf(bar);
    }
    for (QDockWidget* dock : main->findChildren<QDockWidget*>()) {
        if (dock->isFloating())
            continue;
        const Qt::DockWidgetArea where = main->dockWidgetArea(dock);
        if (where == Qt::TopDockWidgetArea)
            keepAbove(dock);
        else if (where == Qt::LeftDockWidgetArea)
            keepLeftOf(dock);
    }
    // A main window far down or right on its screen: its strips would leave
    // the windows too little room.
    if (free.width() < available.width() / 2 || free.height() < available.height() / 2)
        return available;
    return free;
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

void Raise(QWidget* window, bool dialogsAbove)
{
    QWindow* handle = window->windowHandle();
    if (handle && !handle->isExposed()) {
        // Once the window manager has put it on the screen.
        auto* pending = new RaiseWhenExposed(window, dialogsAbove);
        handle->installEventFilter(pending);
        return;
    }
    RaiseNow(window);
    if (!dialogsAbove)
        return;
    for (QWidget* dialog : QApplication::topLevelWidgets())
        if (dialog != window && dialog->isVisible() && dialog->windowType() == Qt::Dialog &&
            !(dialog->windowState() & Qt::WindowMinimized))
            RaiseNow(dialog);
}

void KeepOwnedWindowsAbove()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application || QGuiApplication::platformName() != QLatin1String("xcb") ||
        application->findChild<QObject*>(QLatin1String(kStackingName), Qt::FindDirectChildrenOnly))
        return;
    auto* stacking = new OwnedWindowStacking(application);
    stacking->setObjectName(QLatin1String(kStackingName));
    application->installEventFilter(stacking);
}

} // namespace desktop
