/*
 * Learns about windows from outside Qt: the state and geometry questions run xwininfo or xprop
 * through Run and pick the answer out of the printed text, while the stacking order is read over a
 * separate xcb connection. A utility that does not start or overruns its deadline yields empty
 * output, so the answers fall back to zeros, empty strings or false and no error is raised.
 */
#include "DesktopSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <set>

#ifdef LOKTARA_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace desktop_test {

namespace {

constexpr int kRunDeadlineMs = 10000;

// The number after "label" in an xwininfo report.
int Field(const QString& report, const QString& label)
{
    // The label is escaped so that it matches literally, and the sign is optional because a window
    // may lie left of or above the origin.
    const QRegularExpression field(QRegularExpression::escape(label) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = field.match(report);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

#ifdef LOKTARA_HAVE_XCB

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// The window's children, bottom first.
std::vector<xcb_window_t> Children(xcb_connection_t* c, xcb_window_t window)
{
    std::vector<xcb_window_t> children;
    const std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr), &std::free);
    // There is no reply when the window has gone in the meantime; it then counts as childless.
    if (!tree)
        return children;
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    children.assign(first, first + xcb_query_tree_children_length(tree.get()));
    return children;
}

void AddDescendants(xcb_connection_t* c, xcb_window_t window, std::set<xcb_window_t>& into)
{
    // The window itself goes in too, so a top-level window without a frame is found at its own
    // level.
    into.insert(window);
    for (xcb_window_t child : Children(c, window))
        AddDescendants(c, child, into);
}

#endif

} // namespace

bool WindowManagerExpected()
{
    return qEnvironmentVariable("LOKTARA_TEST_WINDOW_MANAGER") != QLatin1String("none");
}

RunResult Run(const QStringList& command)
{
    RunResult result;
    QProcess process;
    process.start(command.first(), command.mid(1));
    // Also false when the program could not be started; the result then keeps ok = false and no
    // output.
    if (!process.waitForFinished(kRunDeadlineMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A non-zero exit clears ok but still hands over what was printed.
    result.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    result.output = QString::fromLocal8Bit(process.readAllStandardOutput());
    return result;
}

QString XWindowState::ToString() const
{
    return QStringLiteral("%1, WM_STATE %2%3")
        .arg(viewable ? "viewable" : "not viewable", wmState.isEmpty() ? "unset" : wmState,
             hidden ? ", _NET_WM_STATE_HIDDEN" : "");
}

XWindowState StateOf(WId window)
{
    const QString id = QString::number(window);
    XWindowState state;
    state.viewable = Run({"xwininfo", "-id", id}).output.contains(QLatin1String("Map State: IsViewable"));
    const QString properties = Run({"xprop", "-id", id, "WM_STATE", "_NET_WM_STATE"}).output;
    const QRegularExpressionMatch wm = QRegularExpression(QStringLiteral("window state: (\\w+)")).match(properties);
    if (wm.hasMatch())
        state.wmState = wm.captured(1);
    state.hidden = properties.contains(QLatin1String("_NET_WM_STATE_HIDDEN"));
    return state;
}

QRect ClientOf(WId window)
{
    const QString report = Run({"xwininfo", "-id", QString::number(window)}).output;
    return QRect(Field(report, "Absolute upper-left X"), Field(report, "Absolute upper-left Y"), Field(report, "Width"),
                 Field(report, "Height"));
}

QRect FrameOf(WId window)
{
    const QRect client = ClientOf(window);
    const QString extents = Run({"xprop", "-id", QString::number(window), "_NET_FRAME_EXTENTS"}).output;
    // With extents 1, 1, 20, 1 a 400x300 client at 50,60 gives a frame of 402x321 at 49,40.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(extents);
    if (!m.hasMatch())
        return client;
    // left, right, top, bottom
    return client.adjusted(-m.captured(1).toInt(), -m.captured(3).toInt(), m.captured(2).toInt(),
                           m.captured(4).toInt());
}

std::vector<int> StackPositions(const QList<WId>& windows)
{
    std::vector<int> positions(static_cast<std::size_t>(windows.size()), -1);
#ifdef LOKTARA_HAVE_XCB
    int screenNumber = 0;
    const Connection connection(xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    // xcb_connect gives back an object even when it fails, so the error has to be asked for as
    // well.
    if (!connection || xcb_connection_has_error(connection.get()))
        return positions;
    xcb_connection_t* c = connection.get();
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    // The iterator cannot be indexed, so it is stepped to the display's default screen; rem at 0
    // means there is no such screen.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return positions;
    const std::vector<xcb_window_t> stack = Children(c, screens.data->root);
    // A client may sit deep inside a frame, so each root child is searched with its whole subtree.
    // If the second root child holds the window, its position is 1.
    for (std::size_t level = 0; level < stack.size(); ++level) {
        std::set<xcb_window_t> held;
        AddDescendants(c, stack[level], held);
        for (int i = 0; i < windows.size(); ++i)
            if (held.count(static_cast<xcb_window_t>(windows[i])))
                positions[static_cast<std::size_t>(i)] = static_cast<int>(level);
    }
#endif
    return positions;
}

QRect ScreenGeometry()
{
    return QGuiApplication::primaryScreen()->geometry();
}

QString Describe(const QRect& rect)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(rect.width()).arg(rect.height()).arg(rect.x()).arg(rect.y());
}

} // namespace desktop_test
