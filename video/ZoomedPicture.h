#pragma once

// Painting a camera picture zoomed in: the part shown filling the picture's
// area, and a small view of the whole picture in a corner with the part
// shown framed on it.

class PictureZoom;
class QImage;
class QPainter;
class QRect;

namespace zoomed_picture {

// The part of the frame (unturned) that the zoom shows, turned and mirrored
// as the zoom says, scaled into `target`. Only the part is turned, not the
// whole frame.
void Paint(QPainter& painter, const QRect& target, const QImage& frame, const PictureZoom& zoom);

// Where the view of the whole picture goes: the top-right corner of the
// target, below the top band, two fifths of its width and height; empty
// when that would be too small to see.
QRect InsetRect(const QRect& target);

// The whole picture in InsetRect, framed, with the part shown outlined.
void PaintInset(QPainter& painter, const QRect& target, const QImage& frame, const PictureZoom& zoom);

} // namespace zoomed_picture
