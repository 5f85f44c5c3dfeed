#include "CameraGraphicsItem.h"

#include "config/CameraStates.h"
#include "map/IconPixmapCache.h"

#include <QCursor>
#include <QDebug>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

QColor StateColor(int state)
{
    switch (state) {
    case camera_state::kNotWorking: return QColor(120, 120, 120);
    case camera_state::kWorking: return QColor(40, 160, 0);
    case camera_state::kInAlarm: return QColor(220, 25, 0);
    case camera_state::kMarked: return QColor(20, 20, 220);
    default: return QColor(Qt::gray);
    }
}

CameraGraphicsItem::CameraGraphicsItem(IconPixmapCache& renders, const QPixmap& icon, const MapCamera& camera,
                                       int indicationMode, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_renders(&renders), m_camera(camera), m_icon(icon), m_indicationMode(indicationMode)
{
    RenderIcon();
    m_label = QString("%1").arg(m_camera.OrloNumber);
}

QRectF CameraGraphicsItem::boundingRect() const
{
    if (m_rendered.isNull())
        return QRectF(0, 0, 32, 32);
    return QRectF(0, 0, m_rendered.width(), m_rendered.height());
}

QColor CameraGraphicsItem::Tint() const
{
    const int alpha = static_cast<int>(m_camera.alpha * 255.0f);
    QColor color((m_camera.color >> 16) & 0xFF, (m_camera.color >> 8) & 0xFF, m_camera.color & 0xFF);
    if (m_indicationMode == 1)
        color = StateColor(m_state);
    color.setAlpha(std::clamp(alpha, 0, 255));
    return color;
}

// Icons of one look (base icon, scale, tint) share one rendered pixmap: a
// map of thousands of cameras holds a handful of pixmaps, not one each.
void CameraGraphicsItem::RenderIcon()
{
    m_rendered = m_renders->Rendered(m_icon, m_camera.scale, Tint());
}

void CameraGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_dirty) {
        m_dirty = false;
        RenderIcon();
    }
    const int w = m_rendered.width();
    const int h = m_rendered.height();

    if (!m_rendered.isNull()) {
        // Rotate about the icon's centre (w/2, h/2).
        const double a = m_camera.angle * M_PI / 180.0;
        const double c = std::cos(a);
        const double s = std::sin(a);
        painter->save();
        painter->rotate(m_camera.angle);
        painter->drawPixmap(static_cast<int>(c * w / 2 + s * h / 2 - w / 2.0),
                            static_cast<int>(c * h / 2 - s * w / 2 - h / 2.0), m_rendered);
        painter->restore();
    }

    if (m_indicationMode == 0) {
        QColor ring = StateColor(m_state);
        ring.setAlpha(100);
        painter->setPen(QPen(ring, 3));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRect(0, 0, w - 1, h - 1));
    }
    if (m_highlightOn) {
        painter->setPen(QPen(m_highlightColor, 4));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRect(0, 0, w - 1, h - 1));
    }
    if (m_editMode) {
        const QFont font("Verdana", 11);
        painter->setFont(font);
        const QFontMetrics metrics(font);
        const int tw = metrics.horizontalAdvance(m_label);
        const int th = metrics.height();
        const int x = (w - tw) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 195));
        painter->drawRect(x, 0, tw + 1, th + 3);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(Qt::black);
        painter->drawText(x + 1, th - 1, m_label);
    }
}

void CameraGraphicsItem::SetState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    m_dirty = true;
    update(boundingRect());
}

void CameraGraphicsItem::SetCamera(const MapCamera& camera)
{
    prepareGeometryChange();
    m_camera = camera;
    m_label = QString("%1").arg(m_camera.OrloNumber);
    m_dirty = true;
    // The size may change with the scale: render now so that the bounding
    // rectangle is right before the next paint.
    RenderIcon();
    m_dirty = false;
    // The icon is scaled about its centre: a new size moves the centre.
    setTransformOriginPoint(boundingRect().center());
    update();
}

void CameraGraphicsItem::SetIconPixmap(const QPixmap& icon)
{
    prepareGeometryChange();
    m_icon = icon;
    RenderIcon();
    m_dirty = false;
    setTransformOriginPoint(boundingRect().center());
}

void CameraGraphicsItem::SetIndicationMode(int mode)
{
    m_indicationMode = mode;
    m_dirty = true;
    update();
}

void CameraGraphicsItem::SetEditMode(bool on)
{
    m_editMode = on;
}

void CameraGraphicsItem::SetHighlight(const QColor& color, bool on)
{
    if (on == m_highlightOn && color == m_highlightColor)
        return;
    m_highlightColor = color;
    m_highlightOn = on;
    update();
}

void CameraGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mousePressEvent(event);
}

void CameraGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseMoveEvent(event);
}

void CameraGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    QGraphicsItem::mouseReleaseEvent(event);
    qDebug() << "CameraGraphicsItem::mouseReleaseEvent";
    setCursor(Qt::OpenHandCursor);
}
