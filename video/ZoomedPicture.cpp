#include "ZoomedPicture.h"

#include "video/PictureZoom.h"
#include "video/Snapshot.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <cmath>

namespace zoomed_picture {

namespace {

// The inset sits this far inside the picture's edge, below the top band.
constexpr int kInsetMargin = 6;
constexpr int kTopBand = 20;
// Its smallest useful size.
constexpr int kInsetMinWidth = 40;
constexpr int kInsetMinHeight = 30;

const QColor kInsetFrame(255, 255, 255);
const QColor kInsetPart(255, 215, 0);

} // namespace

void Paint(QPainter& painter, const QRect& target, const QImage& frame, const PictureZoom& zoom)
{
    if (frame.isNull() || target.isEmpty())
        return;
    const QRectF part = zoom.SourcePart();
    const QRectF exact(part.left() * frame.width(), part.top() * frame.height(), part.width() * frame.width(),
                       part.height() * frame.height());
    // Whole pixels around the part are cut out and turned; the exact part
    // is then taken out of the turned cut.
    const QRect cut = exact.toAlignedRect() & frame.rect();
    if (cut.isEmpty())
        return;
    const QRectF inCut((exact.left() - cut.left()) / cut.width(), (exact.top() - cut.top()) / cut.height(),
                       exact.width() / cut.width(), exact.height() / cut.height());
    const QImage turned = snapshot::Transformed(frame.copy(cut), zoom.Rotate(), zoom.MirrorH(), zoom.MirrorV());
    const QRectF shown = zoom.ShownFromSource(inCut);
    painter.drawImage(QRectF(target), turned,
                      QRectF(shown.left() * turned.width(), shown.top() * turned.height(),
                             shown.width() * turned.width(), shown.height() * turned.height()));
}

QRect InsetRect(const QRect& target)
{
    const int width = target.width() * 2 / 5;
    const int height = target.height() * 2 / 5;
    if (width < kInsetMinWidth || height < kInsetMinHeight || target.height() < kTopBand + 2 * kInsetMargin + height)
        return QRect();
    return QRect(target.right() + 1 - kInsetMargin - width, target.top() + kTopBand + kInsetMargin, width, height);
}

void PaintInset(QPainter& painter, const QRect& target, const QImage& frame, const PictureZoom& zoom)
{
    const QRect inset = InsetRect(target);
    if (inset.isEmpty() || frame.isNull())
        return;
    // Scaled down unturned first: only the small picture is turned.
    const bool quarter = zoom.Rotate() == 1 || zoom.Rotate() == 3;
    const QSize unturned = quarter ? inset.size().transposed() : inset.size();
    const QImage small = snapshot::Transformed(frame.scaled(unturned, Qt::IgnoreAspectRatio, Qt::FastTransformation),
                                               zoom.Rotate(), zoom.MirrorH(), zoom.MirrorV());
    painter.save();
    painter.drawImage(inset, small);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kInsetFrame, 1));
    painter.drawRect(inset.adjusted(0, 0, -1, -1));
    const QRectF part = zoom.ShownPart();
    const auto at = [](int from, int length, double fraction) {
        return from + static_cast<int>(std::lround(fraction * length));
    };
    // A one-pixel pen draws a rectangle's right and bottom edges on its
    // last column and row.
    const int left = at(inset.left(), inset.width(), part.left());
    const int top = at(inset.top(), inset.height(), part.top());
    const int right = at(inset.left(), inset.width(), part.right()) - 1;
    const int bottom = at(inset.top(), inset.height(), part.bottom()) - 1;
    const QRect outline(left, top, right - left, bottom - top);
    painter.setPen(QPen(kInsetPart, 1));
    painter.drawRect(outline);
    painter.restore();
}

} // namespace zoomed_picture
