#include "CameraGraphicsItem.h"

#include "config/CameraStates.h"
#include "map/IconPixmapCache.h"

#include <QCursor>
#include <QDebug>
#include <QFontMetrics>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTransform>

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

namespace {

// The rings' widest pen (the highlight's) reaches half its width beyond the
// inscribed circle, antialiasing a pixel more, and painting at whole pixels
// moves it by up to half a pixel.
constexpr qreal kRingReach = 4;
// Antialiasing and smooth transformation spill a pixel past what they draw,
// with half a pixel more at whole pixels; the label's glyphs may overhang its
// box a little more.
constexpr qreal kSpill = 2;
constexpr qreal kLabelSpill = 2;
// The state ring's pen.
constexpr int kRingPen = 3;

// The painter's scale is 1: the item's scale undoes the view's, as it does
// for the icons on the map, which keep their size on screen.
bool AtScreenSize(const QTransform& world)
{
    return world.type() <= QTransform::TxScale && std::abs(world.m11() - 1) < 1e-9 && std::abs(world.m22() - 1) < 1e-9;
}

QFont LabelFont()
{
    return QFont("Verdana", 11);
}

} // namespace

QPoint TurnedPixmapOffset(double angle, int w, int h)
{
    const double a = angle * M_PI / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    return QPoint(static_cast<int>(c * w / 2 + s * h / 2 - w / 2.0), static_cast<int>(c * h / 2 - s * w / 2 - h / 2.0));
}

QRectF TurnedPixmapBounds(double angle, int w, int h)
{
    QTransform turn;
    turn.rotate(angle);
    return turn.mapRect(QRectF(TurnedPixmapOffset(angle, w, h), QSizeF(w, h)));
}

CameraGraphicsItem::CameraGraphicsItem(IconPixmapCache& renders, const QPixmap& icon, const MapCamera& camera,
                                       int indicationMode, QGraphicsItem* parent)
    : QGraphicsItem(parent), m_renders(&renders), m_camera(camera), m_icon(icon), m_indicationMode(indicationMode)
{
    RenderIcon();
    m_label = QString("%1").arg(m_camera.OrloNumber);
    UpdateBounds();
}

QRectF CameraGraphicsItem::IconRect() const
{
    if (m_rendered.isNull())
        return QRectF(0, 0, 32, 32);
    return QRectF(0, 0, m_rendered.width(), m_rendered.height());
}

QRectF CameraGraphicsItem::boundingRect() const
{
    return m_bounds;
}

QPainterPath CameraGraphicsItem::shape() const
{
    QPainterPath path;
    path.addRect(IconRect());
    return path;
}

void CameraGraphicsItem::UpdateBounds()
{
    const int w = m_rendered.width();
    const int h = m_rendered.height();
    const QRectF icon = IconRect();
    QRectF painted = icon.adjusted(-kRingReach, -kRingReach, kRingReach, kRingReach);
    if (!m_rendered.isNull())
        painted |= TurnedPixmapBounds(m_camera.angle, w, h).adjusted(-kSpill, -kSpill, kSpill, kSpill);
    // The label is measured in edit mode only: a map of thousands of icons
    // is loaded outside it.
    if (m_editMode) {
        const QFontMetrics metrics(LabelFont());
        const int tw = metrics.horizontalAdvance(m_label);
        m_labelBox = QRect((w - tw) / 2, 0, tw + 1, metrics.height() + 3);
        painted |= QRectF(m_labelBox).adjusted(-kLabelSpill, -kLabelSpill, kLabelSpill, kLabelSpill);
    }
    // Centred on the icon square: its centre is the icon's.
    const QPointF centre = icon.center();
    const qreal dx = std::max(centre.x() - painted.left(), painted.right() - centre.x());
    const qreal dy = std::max(centre.y() - painted.top(), painted.bottom() - centre.y());
    m_bounds = QRectF(centre.x() - dx, centre.y() - dy, 2 * dx, 2 * dy);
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
    // The ring is kept as the icon is: a ring the cache let go stays here.
    m_ring = m_indicationMode == 0 && !m_rendered.isNull() ? m_renders->Ring(m_rendered.size(), RingColor(), kRingPen)
                                                           : QPixmap();
}

QColor CameraGraphicsItem::RingColor() const
{
    QColor ring = StateColor(m_state);
    ring.setAlpha(100);
    return ring;
}

void CameraGraphicsItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_dirty) {
        m_dirty = false;
        RenderIcon();
    }
    const int w = m_rendered.width();
    const int h = m_rendered.height();

    // At screen size the icon is painted at whole pixels, and its state ring
    // is copied from the cache instead of stroked.
    const QTransform world = painter->worldTransform();
    const bool atScreenSize = AtScreenSize(world) && !m_rendered.isNull();
    if (atScreenSize)
        painter->setWorldTransform(QTransform::fromTranslate(std::round(world.dx()), std::round(world.dy())));

    if (!m_rendered.isNull()) {
        // Turned about the icon's centre (w/2, h/2).
        painter->save();
        painter->rotate(m_camera.angle);
        painter->drawPixmap(TurnedPixmapOffset(m_camera.angle, w, h), m_rendered);
        painter->restore();
    }

    if (m_indicationMode == 0) {
        if (atScreenSize && !m_ring.isNull()) {
            const int m = IconPixmapCache::kRingMargin;
            painter->drawPixmap(-m, -m, m_ring);
        } else {
            painter->setPen(QPen(RingColor(), kRingPen));
            painter->setBrush(Qt::NoBrush);
            painter->drawEllipse(QRect(0, 0, w - 1, h - 1));
        }
    }
    if (m_highlightOn) {
        painter->setPen(QPen(m_highlightColor, 4));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRect(0, 0, w - 1, h - 1));
    }
    if (m_editMode) {
        painter->setFont(LabelFont());
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 195));
        painter->drawRect(m_labelBox);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(Qt::black);
        painter->drawText(m_labelBox.x() + 1, m_labelBox.height() - 4, m_label);
    }
    if (atScreenSize)
        painter->setWorldTransform(world);
}

bool CameraGraphicsItem::SetState(int state)
{
    if (state == m_state)
        return false;
    m_state = state;
    m_dirty = true;
    update();
    return true;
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
    UpdateBounds();
    // The icon is scaled about its centre: a new size moves the centre.
    setTransformOriginPoint(IconRect().center());
    update();
}

void CameraGraphicsItem::SetIconPixmap(const QPixmap& icon)
{
    prepareGeometryChange();
    m_icon = icon;
    RenderIcon();
    m_dirty = false;
    UpdateBounds();
    setTransformOriginPoint(IconRect().center());
}

void CameraGraphicsItem::SetIndicationMode(int mode)
{
    m_indicationMode = mode;
    m_dirty = true;
    update();
}

void CameraGraphicsItem::SetEditMode(bool on)
{
    if (on == m_editMode)
        return;
    // The label shows in edit mode and may be wider than the icon.
    prepareGeometryChange();
    m_editMode = on;
    UpdateBounds();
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
