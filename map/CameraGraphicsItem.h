#pragma once

#include "config/CameraStates.h"
#include "config/MapRecord.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QString>

class IconPixmapCache;

// The colour of a camera state code (camera_state::Code); any other code is
// grey.
QColor StateColor(int state);

// Where an icon's pixmap of w x h is drawn in a painter turned by the angle
// (degrees, about the item's origin) so that its centre stays at the centre
// of the w x h square at the origin.
QPoint TurnedPixmapOffset(double angle, int w, int h);
// The rectangle that pixmap covers once turned, in the item's coordinates.
QRectF TurnedPixmapBounds(double angle, int w, int h);

// One camera icon on the map: the icon for the camera's type, scaled, tinted
// and rotated as its record says, with a state ring, a highlight ring and, in
// edit mode, the camera number. The scaled and tinted icon comes from the
// map's cache, shared with the icons that look the same; the cache outlives
// the item.
//
// The icon square (IconRect) is the icon before it is turned: the item is
// placed, scaled about and clicked by it. What is painted (the turned icon,
// the rings, the label) may reach beyond it: boundingRect covers all of it,
// centred on the square, so that a view repainting only what changed leaves
// no traces.
class CameraGraphicsItem : public QGraphicsItem
{
public:
    CameraGraphicsItem(IconPixmapCache& renders, const QPixmap& icon, const MapCamera& camera, int indicationMode,
                       QGraphicsItem* parent = nullptr);

    // The icon square: (0, 0) to the rendered icon's size (32 x 32 without
    // an icon).
    QRectF IconRect() const;
    QRectF boundingRect() const override;
    // The icon square: the area that is clicked and hovered.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int CameraNumber() const { return m_camera.OrloNumber; }
    MapCamera CameraRecord() const { return m_camera; }
    int State() const { return m_state; }
    int IndicationMode() const { return m_indicationMode; }
    bool EditMode() const { return m_editMode; }
    bool HighlightOn() const { return m_highlightOn; }

    // True when the state changed (and the icon with it).
    bool SetState(int state);
    void SetCamera(const MapCamera& camera);
    void SetIconPixmap(const QPixmap& icon);
    void SetIndicationMode(int mode);
    void SetEditMode(bool on);
    void SetHighlight(const QColor& color, bool on);

    // The base icon scaled and tinted as the record and the state say, and
    // in the ring mode the state ring, from the cache (see the .cpp).
    void RenderIcon();
    // The icon as it is drawn before it is turned: shared with the icons of
    // the same look.
    const QPixmap& RenderedIcon() const { return m_rendered; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // The colour every opaque pixel of the icon is given, with the opacity.
    QColor Tint() const;
    // The state ring's colour, faint.
    QColor RingColor() const;
    // The label's box and the painted bounds, from the rendered icon, the
    // angle, the label and the edit mode; called after prepareGeometryChange.
    void UpdateBounds();

    IconPixmapCache* m_renders;
    QString m_label;
    MapCamera m_camera;
    QPixmap m_icon;
    QPixmap m_rendered;
    // The state ring from the cache, in the ring mode.
    QPixmap m_ring;
    bool m_highlightOn = false;
    bool m_editMode = false;
    QColor m_highlightColor;
    // The label's white box (the text inside it), as painted in edit mode.
    QRect m_labelBox;
    QRectF m_bounds;
    bool m_dirty = false;
    int m_state = camera_state::kNotWorking;
    int m_indicationMode = 0;
};
