/*
 * Works out where a camera window goes and how large it becomes, from its arguments alone, with no
 * state kept between calls. WheelZoom picks a size change for the video area, limits it and shifts
 * the position to hold the point under the cursor. It then hands the result to FitWindowOnScreen,
 * which adds the frame margins, lets FitOnScreen do the fitting and takes the margins off again.
 * The last values a step returns are input for the next step.
 */
#include "WindowGeometry.h"

#include <algorithm>

namespace window_geometry {

namespace {

// The start of a span of `length` inside [low, low + room): moved in as
// little as it takes; a span longer than the room starts at low.
int FitSpan(int start, int length, int low, int room)
{
    // A longer span has to return here, because std::clamp needs a lower bound that is not above
    // the upper one.
    if (length >= room)
        return low;
    return std::clamp(start, low, low + room - length);
}

} // namespace

QRect FitOnScreen(const QRect& frame, const QRect& area, const QSize& minimum)
{
    if (area.isEmpty())
        return frame;
    // The size is settled before the position, which depends on it. The outer max lets the minimum
    // win over the area; the default QSize() is -1 by -1 and so sets no limit.
    const int width = std::max(std::min(frame.width(), area.width()), minimum.width());
    const int height = std::max(std::min(frame.height(), area.height()), minimum.height());
    return QRect(FitSpan(frame.x(), width, area.x(), area.width()), FitSpan(frame.y(), height, area.y(), area.height()),
                 width, height);
}

QRect FitWindowOnScreen(const QRect& window, const QMargins& frame, const QRect& area, const QSize& minimumClient)
{
    const QSize extra(frame.left() + frame.right(), frame.top() + frame.bottom());
    // An invalid minimum has to stay invalid: margins added to its -1 could turn it into a real
    // limit.
    const QSize minimum = minimumClient.isValid() ? minimumClient + extra : QSize();
    const QRect fitted = FitOnScreen(QRect(window.topLeft(), window.size() + extra), area, minimum);
    return QRect(fitted.topLeft(), fitted.size() - extra);
}

WheelZoomStep WheelZoom(const WheelZoomInput& in)
{
    WheelZoomStep step;
    if (in.clientSize.width() < 1 || in.clientSize.height() < 1 || in.defaultSize.width() < 1 ||
        in.defaultSize.height() < 1)
        return step;
    step.valid = true;

    const double aspDef = static_cast<double>(in.defaultSize.width()) / in.defaultSize.height();
    const double vw = in.videoSize.width();
    const double vh = std::max(in.videoSize.height(), 1);
    const double aspVW = vw / vh;
    const double aspImg = in.imageAspect;

    double dx, dy, minW, minH;
    if (aspImg <= 0.01) {
        // Nothing painted yet: steps of 200 pixels at the video area's aspect.
        dx = in.zoomIn ? 200 : -200;
        dy = dx / aspVW;
        minW = in.defaultSize.width();
        minH = in.defaultSize.height();
    } else {
        // The smallest size is the default box cut to the picture's aspect: 400 x 300 with an
        // aspect of 2 gives 400 x 200.
        if (aspDef >= aspImg) {
            minW = static_cast<int>(in.defaultSize.height() * aspImg);
            minH = in.defaultSize.height();
        } else {
            minW = in.defaultSize.width();
            minH = static_cast<int>(in.defaultSize.width() / aspImg);
        }
        // The picture as it is shown in the video area.
        double iw, ih;
        if (aspVW >= aspImg) {
            ih = vh;
            iw = static_cast<int>(vh * aspImg);
        } else {
            iw = vw;
            ih = static_cast<int>(vw / aspImg);
        }
        // Growing fills the empty bars beside the picture first. In an 800 x 600 area a picture of
        // aspect 2 shows as 800 x 400; the next size, 1000 x 500, needs 200 more in width and
        // nothing in height. Shrinking starts from the picture too, so it drops the bars and gives
        // 600 x 300.
        if (in.zoomIn) {
            const double nw = iw + 200;
            const double nh = static_cast<int>(ih + 200 / aspImg);
            dx = nw > vw ? nw - vw : 0;
            dy = nh > vh ? nh - vh : 0;
        } else {
            dx = (iw - 200) - vw;
            dy = static_cast<int>(ih - 200 / aspImg) - vh;
        }
    }
    double newW = vw + dx;
    double newH = vh + dy;

    const QRect& screen = in.screenArea;
    if (in.zoomIn) {
        const double availW = screen.width() - 20;
        const double availH = screen.height() - in.toggleHeight - 40 - in.panelsHeight;
        // Each limit recomputes the other side at the video area's aspect, and dx and dy as well,
        // because the cursor shift below uses them. The height check comes second and sees the
        // width already limited.
        if (availW < newW) {
            newW = availW;
            newH = availW / aspVW;
            dx = availW - vw;
            dy = dx / aspVW;
        }
        if (availH < newH) {
            newH = availH;
            newW = availH * aspVW;
            dy = availH - vh;
            dx = dy * aspVW;
        }
    } else if (newW < minW || newH < minH) {
        newW = minW;
        newH = minH;
        dx = minW - vw;
        dy = minH - vh;
    }

    // The point under the cursor stays under it.
    const double cx = std::clamp<double>(in.cursor.x(), 0, vw);
    const double cy = std::clamp<double>(in.cursor.y(), 0, vh);
    // With the cursor halfway across and dx at 200, the window moves left by 100.
    const double newX = in.windowPos.x() - cx * dx / vw;
    const double newY = in.windowPos.y() - cy * dy / vh;

    // At an unchanged aspect both sides must differ from the remembered values to cause a resize.
    // One match leaves the window alone, but the values are still updated below.
    if (aspImg != in.lastAspect ||
        (static_cast<int>(newW) != in.lastWidth && static_cast<int>(newH) != in.lastHeight)) {
        const double windowHeight = newH + in.toggleHeight + in.panelsHeight;
        const QRect wanted(static_cast<int>(newX), static_cast<int>(newY), static_cast<int>(newW),
                           static_cast<int>(windowHeight));
        step.resize = true;
        step.geometry = FitWindowOnScreen(wanted, in.frame, screen);
        step.lastHeight = static_cast<int>(windowHeight);
    } else {
        step.lastHeight = static_cast<int>(newH);
    }
    step.lastWidth = static_cast<int>(newW);
    step.lastAspect = aspImg;
    return step;
}

} // namespace window_geometry
