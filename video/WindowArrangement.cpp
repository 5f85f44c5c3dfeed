#include "WindowArrangement.h"

#include "video/DesktopWindows.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"
#include "video/GridLayout.h"
#include "video/WidgetCamWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <vector>

namespace window_arrangement {

namespace {

// A picture's aspect is known once one was painted; this small it is not.
constexpr double kNoAspect = 0.01;

// What the window puts around its video area: the window manager's frame
// and the window's own buttons and panels.
QMargins Decoration(DialogCameraView& window)
{
    const QWidget* video = window.Video();
    const QRect inside(video->mapTo(&window, QPoint(0, 0)), video->size());
    const QMargins own(inside.left(), inside.top(), window.width() - inside.right() - 1,
                       window.height() - inside.bottom() - 1);
    return own + desktop::FrameMargins(&window);
}

grid_layout::Shape ShapeOf(DialogCameraView& window)
{
    grid_layout::Shape shape;
    const WidgetCamWindow* video = window.Video();
    if (video->ImageAspect() > kNoAspect)
        shape.aspect = video->ImageAspect();
    else if (video->width() > 0 && video->height() > 0)
        shape.aspect = static_cast<double>(video->width()) / video->height();
    shape.decoration = Decoration(window);
    return shape;
}

} // namespace

QRect ScreenAreaOf(const QWidget* window)
{
    const QScreen* screen = window ? window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : desktop::AvailableArea(QRect());
}

void ArrangeWindows(DialogCameraViewManager& windows, const QRect& area, int side)
{
    std::vector<int> cameras = windows.OpenCameras();
    std::sort(cameras.begin(), cameras.end());
    if (side > 0 && cameras.size() > static_cast<std::size_t>(side * side))
        cameras.resize(static_cast<std::size_t>(side * side));
    std::vector<std::shared_ptr<DialogCameraView>> placed;
    std::vector<grid_layout::Shape> shapes;
    for (int camera : cameras) {
        std::shared_ptr<DialogCameraView> window = windows.Window(camera);
        if (!window)
            continue;
        // Its normal size and frame are what the grid sets.
        if (window->windowState() != Qt::WindowNoState)
            window->setWindowState(Qt::WindowNoState);
        window->show();
        shapes.push_back(ShapeOf(*window));
        placed.push_back(std::move(window));
    }
    const grid_layout::Grid grid = side > 0 ? grid_layout::Grid{side, side} : grid_layout::BestGrid(shapes, area);
    const std::vector<QRect> frames = grid_layout::Place(shapes, grid, area);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        DialogCameraView& window = *placed[i];
        // One request for place and size: a move and a resize apart may
        // reach the window system in either order, the later undoing the
        // earlier.
        window.setGeometry(frames[i].marginsRemoved(desktop::FrameMargins(&window)));
    }
}

} // namespace window_arrangement
