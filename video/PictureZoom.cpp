/*
 * Keeps which part of a picture is shown, as a factor and a centre, and converts points between
 * window, shown picture and source frame. The centre is stored in fractions of the unturned
 * source, so turning or mirroring keeps the same spot in view. Zooming and panning work in shown
 * coordinates, turn the result back into source ones and then clamp it, so the part shown stays
 * within the picture.
 */
#include "PictureZoom.h"

#include <algorithm>
#include <cmath>

namespace {

double Within(double value, double lowest, double highest)
{
    return std::min(std::max(value, lowest), highest);
}

} // namespace

PictureZoom::PictureZoom(const ZoomView& view, int rotate, bool mirrorH, bool mirrorV)
{
    SetTransform(rotate, mirrorH, mirrorV);
    SetView(view);
}

void PictureZoom::SetView(const ZoomView& view)
{
    // NaN would pass through Within unchanged, as its comparisons are false, so values that aren't
    // finite are replaced first. Infinity therefore gives the smallest factor, not the largest.
    m_factor = std::isfinite(view.factor) ? Within(view.factor, kMinFactor, kMaxFactor) : kMinFactor;
    m_centre =
        QPointF(std::isfinite(view.centreX) ? view.centreX : 0.5, std::isfinite(view.centreY) ? view.centreY : 0.5);
    Clamp();
}

ZoomView PictureZoom::View() const
{
    ZoomView view;
    view.factor = m_factor;
    view.centreX = m_centre.x();
    view.centreY = m_centre.y();
    return view;
}

double PictureZoom::Factor() const
{
    return m_factor;
}

bool PictureZoom::Zoomed() const
{
    return m_factor > kMinFactor;
}

void PictureZoom::SetTransform(int rotate, bool mirrorH, bool mirrorV)
{
    // A turn outside 0 to 3 counts as unturned. The view needs no change, since its centre doesn't
    // depend on the turn.
    m_rotate = (rotate >= 0 && rotate <= 3) ? rotate : 0;
    m_mirrorH = mirrorH;
    m_mirrorV = mirrorV;
}

int PictureZoom::Rotate() const
{
    return m_rotate;
}

bool PictureZoom::MirrorH() const
{
    return m_mirrorH;
}

bool PictureZoom::MirrorV() const
{
    return m_mirrorV;
}

double PictureZoom::Half() const
{
    return 0.5 / m_factor;
}

// The part shown is a square of side 1/factor in picture fractions (the
// picture keeps its aspect); turning and mirroring map the band
// half..1-half of either axis onto itself, so the centre is held in the
// frame's coordinates as well as in the shown ones.
void PictureZoom::Clamp()
{
    // At factor 2 half is 0.25, so a centre of 0.9 becomes 0.75 and the part shown ends exactly at
    // 1. At factor 1 the one centre left is 0.5; a factor below 1 would leave no valid band.
    const double half = Half();
    m_centre = QPointF(Within(m_centre.x(), half, 1 - half), Within(m_centre.y(), half, 1 - half));
}

QPointF PictureZoom::ShownFromSource(const QPointF& source) const
{
    const double x = source.x(), y = source.y();
    QPointF shown;
    // The turn comes before the mirrors, and SourceFromShown relies on that order. With a turn of
    // 1 the source's top left (0, 0) goes to (1, 0), the top right: a quarter turn clockwise.
    switch (m_rotate) {
    case 1: shown = QPointF(1 - y, x); break;
    case 2: shown = QPointF(1 - x, 1 - y); break;
    case 3: shown = QPointF(y, 1 - x); break;
    default: shown = source; break;
    }
    if (m_mirrorH)
        shown.setX(1 - shown.x());
    if (m_mirrorV)
        shown.setY(1 - shown.y());
    return shown;
}

QPointF PictureZoom::SourceFromShown(const QPointF& shown) const
{
    // Undoes the mirrors first and the turn second, the reverse of ShownFromSource. With a turn of
    // 1, (0.2, 0.3) is shown at (0.7, 0.2) and comes back as (0.2, 0.3).
    const double u = m_mirrorH ? 1 - shown.x() : shown.x();
    const double v = m_mirrorV ? 1 - shown.y() : shown.y();
    switch (m_rotate) {
    case 1: return QPointF(v, 1 - u);
    case 2: return QPointF(1 - u, 1 - v);
    case 3: return QPointF(1 - v, u);
    default: return QPointF(u, v);
    }
}

QRectF PictureZoom::ShownFromSource(const QRectF& source) const
{
    // Turning or mirroring can swap the corners, which would give a negative width or height
    // without normalized.
    return QRectF(ShownFromSource(source.topLeft()), ShownFromSource(source.bottomRight())).normalized();
}

QPointF PictureZoom::ShownCentre() const
{
    return ShownFromSource(m_centre);
}

QRectF PictureZoom::ShownPart() const
{
    const double half = Half();
    const QPointF c = ShownCentre();
    return QRectF(c.x() - half, c.y() - half, 2 * half, 2 * half);
}

QRectF PictureZoom::SourcePart() const
{
    const double half = Half();
    return QRectF(m_centre.x() - half, m_centre.y() - half, 2 * half, 2 * half);
}

// The target must have a width and height above zero, as they are divisors. Nothing is clamped, so
// a point outside the target gives one outside the part shown.
QPointF PictureZoom::WindowToSource(const QPointF& window, const QRectF& target) const
{
    const QRectF part = ShownPart();
    const QPointF shown(part.left() + (window.x() - target.left()) / target.width() * part.width(),
                        part.top() + (window.y() - target.top()) / target.height() * part.height());
    return SourceFromShown(shown);
}

QPointF PictureZoom::SourceToWindow(const QPointF& source, const QRectF& target) const
{
    // The inverse of WindowToSource: a source point out of view lands outside the target.
    const QRectF part = ShownPart();
    const QPointF shown = ShownFromSource(source);
    return QPointF(target.left() + (shown.x() - part.left()) / part.width() * target.width(),
                   target.top() + (shown.y() - part.top()) / part.height() * target.height());
}

void PictureZoom::ZoomAbout(double factor, const QPointF& window, const QRectF& target)
{
    if (target.width() <= 0 || target.height() <= 0)
        return;
    // A point beside the picture zooms about the nearest spot on its edge.
    const QPointF at(Within(window.x(), target.left(), target.right()),
                     Within(window.y(), target.top(), target.bottom()));
    // Has to be read before m_factor changes, because WindowToSource uses the part shown at the
    // old factor.
    const QPointF anchor = ShownFromSource(WindowToSource(at, target));
    m_factor = std::isfinite(factor) ? Within(factor, kMinFactor, kMaxFactor) : kMinFactor;
    // The anchor keeps its place in the target: the part shown starts that
    // far before it.
    const double side = 2 * Half();
    // Going from factor 1 to 2 at a quarter of the target's width: the anchor is 0.25 and side
    // 0.5, so the part starts at 0.125 and its centre is 0.375. The clamp below may shift the
    // anchor near the picture's edges.
    const QPointF topLeft(anchor.x() - (at.x() - target.left()) / target.width() * side,
                          anchor.y() - (at.y() - target.top()) / target.height() * side);
    m_centre = SourceFromShown(topLeft + QPointF(side / 2, side / 2));
    Clamp();
}

double PictureZoom::WheelFactor(double factor, int angleDelta)
{
    // A usual wheel notch is 120 units. The power makes two steps of 60 equal one of 120, and a
    // turn back undoes a turn forward unless a limit was reached.
    const double next = factor * std::pow(kNotchFactor, angleDelta / 120.0);
    return Within(next, kMinFactor, kMaxFactor);
}

void PictureZoom::PanBy(const QPointF& delta, const QRectF& target)
{
    if (target.width() <= 0 || target.height() <= 0)
        return;
    const double side = 2 * Half();
    // Subtracted so that the picture follows the drag: at factor 2, 200 pixels to the right on a
    // target 800 wide move the centre 0.125 to the left.
    const QPointF shown =
        ShownCentre() - QPointF(delta.x() / target.width() * side, delta.y() / target.height() * side);
    m_centre = SourceFromShown(shown);
    Clamp();
}

void PictureZoom::Reset()
{
    // The turn and the mirrors are kept; the factor and the centre alone go back.
    m_factor = kMinFactor;
    m_centre = QPointF(0.5, 0.5);
}
