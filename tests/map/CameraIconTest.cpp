// Camera icons rendered through the map's shared cache: every look paints
// the same pixels as an icon that rendered its own pixmap did, icons of one
// look share one pixmap, and a change of state gives the new look.

#include "support/Records.h"

#include "config/CameraStates.h"
#include "map/CameraGraphicsItem.h"
#include "map/CameraItems.h"
#include "map/IconPixmapCache.h"

#include <QFontMetrics>
#include <QGraphicsRectItem>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>

using test_support::Camera;

namespace {

struct Look
{
    MapCamera camera;
    int mode = 0;
    int state = camera_state::kNotWorking;
    bool highlight = false;
    bool edit = false;
};

QPixmap BaseIcon(unsigned type)
{
    return QPixmap(type == 1 ? ":/Loktara/icons/cam_pc.png" : ":/Loktara/icons/cam_p.png");
}

// How an icon was painted when each one rendered its own pixmap, kept here
// as the reference the shared pixmaps are held to.
void PaintAsBefore(QPainter* painter, const Look& look)
{
    const MapCamera& camera = look.camera;
    const qreal scale = static_cast<qreal>(camera.scale);
    QPixmap rendered = BaseIcon(camera.type).transformed(QTransform::fromScale(scale, scale), Qt::FastTransformation);
    const int alpha = static_cast<int>(camera.alpha * 255.0f);
    QColor color((camera.color >> 16) & 0xFF, (camera.color >> 8) & 0xFF, camera.color & 0xFF);
    if (look.mode == 1)
        color = StateColor(look.state);
    color.setAlpha(std::clamp(alpha, 0, 255));
    {
        QPainter tint(&rendered);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(rendered.rect(), color);
    }

    const int w = rendered.width();
    const int h = rendered.height();
    const double a = camera.angle * M_PI / 180.0;
    const double c = std::cos(a);
    const double s = std::sin(a);
    painter->save();
    painter->rotate(camera.angle);
    painter->drawPixmap(static_cast<int>(c * w / 2 + s * h / 2 - w / 2.0),
                        static_cast<int>(c * h / 2 - s * w / 2 - h / 2.0), rendered);
    painter->restore();
    if (look.mode == 0) {
        QColor ring = StateColor(look.state);
        ring.setAlpha(100);
        painter->setPen(QPen(ring, 3));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRect(0, 0, w - 1, h - 1));
    }
    if (look.highlight) {
        painter->setPen(QPen(QColor(255, 160, 0), 4));
        painter->setBrush(Qt::NoBrush);
        painter->drawEllipse(QRect(0, 0, w - 1, h - 1));
    }
    if (look.edit) {
        const QString label = QString::number(camera.OrloNumber);
        const QFont font("Verdana", 11);
        painter->setFont(font);
        const QFontMetrics metrics(font);
        const int tw = metrics.horizontalAdvance(label);
        const int th = metrics.height();
        const int x = (w - tw) / 2;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 195));
        painter->drawRect(x, 0, tw + 1, th + 3);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(Qt::black);
        painter->drawText(x + 1, th - 1, label);
    }
}

// A canvas painted as the map view paints: smooth and antialiased, the item
// at a position that is not a whole pixel.
const QPointF kAt(45.5, 40.25);

template <typename Paint> QImage Canvas(const QPointF& at, Paint paint)
{
    QImage image(220, 220, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(at);
    paint(&painter);
    return image;
}

QImage PaintedItem(CameraGraphicsItem* item)
{
    return Canvas(kAt, [item](QPainter* painter) { item->paint(painter, nullptr, nullptr); });
}

// At screen size an icon is painted at whole pixels: the nearest to where
// it is.
QImage PaintedAsBefore(const Look& look)
{
    return Canvas(QPointF(std::round(kAt.x()), std::round(kAt.y())),
                  [&look](QPainter* painter) { PaintAsBefore(painter, look); });
}

MapCamera Icon(int number, unsigned type, float scale, int angle, unsigned color, float alpha)
{
    MapCamera camera = Camera(number, 0, 0);
    camera.type = type;
    camera.scale = scale;
    camera.angle = angle;
    camera.color = color;
    camera.alpha = alpha;
    return camera;
}

} // namespace

Q_DECLARE_METATYPE(Look)

class CameraIconTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { m_map = std::make_unique<QGraphicsRectItem>(0, 0, 1000, 1000); }
    void cleanup()
    {
        m_items.Clear();
        m_map.reset();
    }

    // Each row differs from an earlier one in one thing that changes the
    // pixels, and all rows go through one cache: a look that took another's
    // pixmap would paint wrong.
    void PaintsAsBefore_data()
    {
        QTest::addColumn<Look>("look");
        const auto row = [](const char* name, MapCamera camera, int mode, int state, bool highlight, bool edit) {
            QTest::newRow(name) << Look{camera, mode, state, highlight, edit};
        };
        using namespace camera_state;
        row("ring, plain icon", Icon(1, 0, 0.3f, 0, 0x10CC10, 1.0f), 0, kWorking, false, false);
        row("ring, in alarm", Icon(2, 0, 0.3f, 0, 0x10CC10, 1.0f), 0, kInAlarm, false, false);
        row("icon with a circle", Icon(3, 1, 0.3f, 0, 0x10CC10, 1.0f), 0, kWorking, false, false);
        row("turned", Icon(4, 1, 0.3f, 37, 0x10CC10, 1.0f), 0, kWorking, false, false);
        row("turned back, larger", Icon(5, 1, 0.55f, -135, 0x10CC10, 1.0f), 0, kMarked, false, false);
        row("full size, upside down", Icon(6, 0, 1.0f, 180, 0x10CC10, 1.0f), 0, kNotWorking, false, false);
        row("another colour", Icon(7, 0, 0.3f, 0, 0xFF8000, 1.0f), 0, kWorking, false, false);
        row("faint", Icon(8, 0, 0.3f, 0, 0xFF8000, 0.2f), 0, kWorking, false, false);
        row("tint, working", Icon(9, 0, 0.3f, 90, 0xFF8000, 1.0f), 1, kWorking, false, false);
        row("tint, in alarm", Icon(10, 0, 0.3f, 90, 0xFF8000, 1.0f), 1, kInAlarm, false, false);
        row("tint, marked, faint", Icon(11, 0, 0.3f, 90, 0xFF8000, 0.6f), 1, kMarked, false, false);
        row("no state shown", Icon(12, 1, 0.3f, -45, 0x2040FF, 1.0f), 2, kInAlarm, false, false);
        row("highlighted", Icon(13, 1, 0.3f, -45, 0x2040FF, 1.0f), 0, kWorking, true, false);
        row("edit mode label", Icon(14, 0, 0.3f, 10, 0x10CC10, 1.0f), 0, kWorking, false, true);
        row("label wider than the icon", Icon(9876, 0, 0.2f, 0, 0x10CC10, 1.0f), 1, kInAlarm, true, true);
    }
    void PaintsAsBefore()
    {
        QFETCH(Look, look);
        m_items.SetIndicationMode(look.mode);
        CameraGraphicsItem* item = m_items.Add(look.camera, m_map.get());
        m_items.SetState(look.camera.OrloNumber, look.state);
        m_items.SetEditMode(look.edit);
        item->SetHighlight(QColor(255, 160, 0), look.highlight);
        QCOMPARE(PaintedItem(item), PaintedAsBefore(look));
    }

    // Two icons of one look hold one pixmap whatever their numbers, places
    // and angles; a change of state in the tint mode gives the icon the new
    // look and leaves the other as it was.
    void IconsOfOneLookShareOnePixmap()
    {
        m_items.SetIndicationMode(1);
        CameraGraphicsItem* first = m_items.Add(Icon(1, 0, 0.5f, 30, 0x10CC10, 1.0f), m_map.get());
        CameraGraphicsItem* second = m_items.Add(Icon(2, 0, 0.5f, -60, 0x10CC10, 1.0f), m_map.get());
        CameraGraphicsItem* larger = m_items.Add(Icon(3, 0, 0.6f, 30, 0x10CC10, 1.0f), m_map.get());
        second->setPos(300, 200);
        QVERIFY(!first->RenderedIcon().isNull());
        QCOMPARE(second->RenderedIcon().cacheKey(), first->RenderedIcon().cacheKey());
        QVERIFY(larger->RenderedIcon().cacheKey() != first->RenderedIcon().cacheKey());

        m_items.SetState(1, camera_state::kInAlarm);
        const QImage alarm = PaintedItem(first);
        QCOMPARE(alarm, PaintedAsBefore({first->CameraRecord(), 1, camera_state::kInAlarm, false, false}));
        PaintedItem(second);
        QVERIFY(second->RenderedIcon().cacheKey() != first->RenderedIcon().cacheKey());
        m_items.SetState(2, camera_state::kInAlarm);
        PaintedItem(second);
        QCOMPARE(second->RenderedIcon().cacheKey(), first->RenderedIcon().cacheKey());
    }

    // Past its bound the cache lets the oldest look go: asked for again, it
    // is rendered anew, with the same pixels.
    void LooksPastTheBoundAreRenderedAgain()
    {
        const QPixmap icon = BaseIcon(0);
        IconPixmapCache cache(128 * 128 * 4);
        const QPixmap green = cache.Rendered(icon, 1.0f, QColor(0, 200, 0));
        QCOMPARE(cache.Rendered(icon, 1.0f, QColor(0, 200, 0)).cacheKey(), green.cacheKey());
        cache.Rendered(icon, 1.0f, QColor(200, 0, 0));
        const QPixmap again = cache.Rendered(icon, 1.0f, QColor(0, 200, 0));
        QVERIFY(again.cacheKey() != green.cacheKey());
        QCOMPARE(again.toImage(), green.toImage());
    }

private:
    CameraItems m_items;
    std::unique_ptr<QGraphicsRectItem> m_map;
};

QTEST_MAIN(CameraIconTest)
#include "CameraIconTest.moc"
