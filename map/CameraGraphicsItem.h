#pragma once

#include "config/CameraStates.h"
#include "config/MapRecord.h"

#include <QColor>
#include <QGraphicsItem>
#include <QPixmap>
#include <QString>

class IconPixmapCache;

// The colour of a camera state code (camera_state::Code); any other code is
// grey.
QColor StateColor(int state);

// One camera icon on the map: the icon for the camera's type, scaled, tinted
// and rotated as its record says, with a state ring, a highlight ring and, in
// edit mode, the camera number. The scaled and tinted icon comes from the
// map's cache, shared with the icons that look the same; the cache outlives
// the item.
class CameraGraphicsItem : public QGraphicsItem
{
public:
    CameraGraphicsItem(IconPixmapCache& renders, const QPixmap& icon, const MapCamera& camera, int indicationMode,
                       QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    int CameraNumber() const { return m_camera.OrloNumber; }
    MapCamera CameraRecord() const { return m_camera; }
    int State() const { return m_state; }
    int IndicationMode() const { return m_indicationMode; }
    bool EditMode() const { return m_editMode; }
    bool HighlightOn() const { return m_highlightOn; }

    void SetState(int state);
    void SetCamera(const MapCamera& camera);
    void SetIconPixmap(const QPixmap& icon);
    void SetIndicationMode(int mode);
    void SetEditMode(bool on);
    void SetHighlight(const QColor& color, bool on);

    // The base icon scaled and tinted as the record and the state say, from
    // the cache (see the .cpp).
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

    IconPixmapCache* m_renders;
    QString m_label;
    MapCamera m_camera;
    QPixmap m_icon;
    QPixmap m_rendered;
    bool m_highlightOn = false;
    bool m_editMode = false;
    QColor m_highlightColor;
    bool m_dirty = false;
    int m_state = camera_state::kNotWorking;
    int m_indicationMode = 0;
};
