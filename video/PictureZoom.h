#pragma once

// The zoom into a camera window's picture, as plain geometry: which part of
// the picture a window shows and where a point of the window lies on the
// picture. A picture is turned by quarter turns clockwise and then mirrored
// before it is shown (see snapshot::Transformed); the zoom is about the
// picture as shown, while its centre is kept in the frame's own
// coordinates, so that turning or mirroring the picture keeps the same part
// of the scene in view.
//
// Coordinates on a picture are fractions of its width and height: (0, 0) is
// its top-left corner, (1, 1) its bottom-right one.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// The zoom factor and the centre of the part shown, in the frame's own
// coordinates (before it is turned and mirrored). The default shows the
// whole picture.
struct ZoomView
{
    double factor = 1;
    double centreX = 0.5;
    double centreY = 0.5;
};

class PictureZoom
{
public:
    static constexpr double kMinFactor = 1;
    static constexpr double kMaxFactor = 8;
    // One notch of the wheel (an angle delta of 120) multiplies the factor
    // by this much.
    static constexpr double kNotchFactor = 1.25;

    PictureZoom() = default;
    PictureZoom(const ZoomView& view, int rotate, bool mirrorH, bool mirrorV);

    // The factor held within kMinFactor..kMaxFactor (anything else, NaN
    // included, as 1) and the centre so that the part shown lies on the
    // picture.
    void SetView(const ZoomView& view);
    ZoomView View() const;
    double Factor() const;
    bool Zoomed() const;
    // Quarter turns clockwise (out of 0..3: none) and the mirrors.
    void SetTransform(int rotate, bool mirrorH, bool mirrorV);
    int Rotate() const;
    bool MirrorH() const;
    bool MirrorV() const;

    // The part shown: of the picture as shown, and of the frame.
    QRectF ShownPart() const;
    QRectF SourcePart() const;

    // A point of the frame as shown, and back.
    QPointF ShownFromSource(const QPointF& source) const;
    QPointF SourceFromShown(const QPointF& shown) const;
    // A rectangle of the frame as shown.
    QRectF ShownFromSource(const QRectF& source) const;

    // With the picture painted into `target` (window coordinates): the
    // point of the frame under a window point, and the window point of a
    // point of the frame.
    QPointF WindowToSource(const QPointF& window, const QRectF& target) const;
    QPointF SourceToWindow(const QPointF& source, const QRectF& target) const;

    // Zooms to `factor` (held to the bounds) keeping the point of the
    // picture under `window` (held inside the target) where it is, unless
    // the part shown would then leave the picture.
    void ZoomAbout(double factor, const QPointF& window, const QRectF& target);
    // The factor after a wheel turn of `angleDelta` (120 a notch) from
    // `factor`, held to the bounds.
    static double WheelFactor(double factor, int angleDelta);
    // The picture follows the cursor moved by `delta` (window pixels), as
    // far as the part shown stays on the picture.
    void PanBy(const QPointF& delta, const QRectF& target);
    // The whole picture again.
    void Reset();

private:
    void Clamp();
    double Half() const;
    // The centre of the part shown, on the picture as shown.
    QPointF ShownCentre() const;

    double m_factor = 1;
    QPointF m_centre{0.5, 0.5};
    int m_rotate = 0;
    bool m_mirrorH = false;
    bool m_mirrorV = false;
};
