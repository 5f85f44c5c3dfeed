/*
 * Renders tinted camera icons and state rings on demand and keeps them in two QCache objects, each
 * with its own byte limit. Rendered and Ring work alike: they make a key of what the pixels depend
 * on, return the kept pixmap when there is one, and otherwise render, store a copy if it fits and
 * return the result. Pixmaps are returned by value, so one that the cache drops later stays valid
 * for its holder.
 */
#include "IconPixmapCache.h"

#include <QPainter>

#include <cstring>

namespace {

QPixmap RenderIconPixmap(const QPixmap& icon, float scale, const QColor& tint)
{
    const qreal factor = static_cast<qreal>(scale);
    QPixmap rendered =
        icon.isNull() ? QPixmap() : icon.transformed(QTransform::fromScale(factor, factor), Qt::FastTransformation);
    if (rendered.isNull())
        return rendered;
    // SourceIn keeps the icon's own shape (its transparency) and gives every
    // opaque pixel the colour.
    QPainter painter(&rendered);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(rendered.rect(), tint);
    return rendered;
}

QPixmap RenderRing(const QSize& icon, const QColor& color, int penWidth)
{
    const int m = IconPixmapCache::kRingMargin;
    // A 32x32 icon gets a 38x38 pixmap with the ellipse in a 31x31 rectangle at (3, 3); the margin
    // holds the outer part of the pen's stroke.
    QPixmap ring(icon.width() + 2 * m, icon.height() + 2 * m);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, penWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QRect(m, m, icon.width() - 1, icon.height() - 1));
    return ring;
}

qint64 Bytes(const QPixmap& pixmap)
{
    // The cast comes first so that the product is taken in 64 bits; 128x128 at 32 bits a pixel is
    // 65536 bytes.
    return static_cast<qint64>(pixmap.width()) * pixmap.height() * pixmap.depth() / 8;
}

} // namespace

// The rings are few (a colour for each state, a size for each icon size):
// a quarter of the bound is room enough.
IconPixmapCache::IconPixmapCache(int byteLimit) : m_pixmaps(byteLimit), m_rings(byteLimit / 4) {}

IconPixmapCache::~IconPixmapCache() = default;

bool IconPixmapCache::Look::operator==(const Look& other) const
{
    return icon == other.icon && scaleBits == other.scaleBits && tint == other.tint;
}

bool IconPixmapCache::RingLook::operator==(const RingLook& other) const
{
    return icon == other.icon && color == other.color && penWidth == other.penWidth;
}

uint qHash(const IconPixmapCache::RingLook& look, uint seed)
{
    uint hash = qHash(look.icon.width(), seed);
    hash = hash * 31 + qHash(look.icon.height(), seed);
    hash = hash * 31 + qHash(look.color, seed);
    return hash * 31 + qHash(look.penWidth, seed);
}

// Mixes the same fields that operator== compares: equal looks must hash alike, or a kept pixmap
// would not be found.
uint qHash(const IconPixmapCache::Look& look, uint seed)
{
    uint hash = qHash(look.icon, seed);
    hash = hash * 31 + qHash(look.scaleBits, seed);
    return hash * 31 + qHash(look.tint, seed);
}

QPixmap IconPixmapCache::Rendered(const QPixmap& icon, float scale, const QColor& tint)
{
    if (icon.isNull())
        return QPixmap();
    // The scale's own bits: two scales that differ at all may round to
    // different sizes.
    Look look;
    look.icon = icon.cacheKey();
    std::memcpy(&look.scaleBits, &scale, sizeof look.scaleBits);
    look.tint = tint.rgba();
    if (const QPixmap* kept = m_pixmaps.object(look))
        return *kept;
    const QPixmap rendered = RenderIconPixmap(icon, scale, tint);
    const qint64 bytes = Bytes(rendered);
    // A pixmap larger than the whole cache is returned without being kept; passing the check also
    // means that the cost fits in an int.
    if (bytes <= m_pixmaps.maxCost())
        m_pixmaps.insert(look, new QPixmap(rendered), static_cast<int>(bytes));
    return rendered;
}

QPixmap IconPixmapCache::Ring(const QSize& icon, const QColor& color, int penWidth)
{
    // Only the size of the icon counts, so different icons of one size share a ring.
    const RingLook look{icon, color.rgba(), penWidth};
    if (const QPixmap* kept = m_rings.object(look))
        return *kept;
    const QPixmap ring = RenderRing(icon, color, penWidth);
    const qint64 bytes = Bytes(ring);
    if (bytes <= m_rings.maxCost())
        m_rings.insert(look, new QPixmap(ring), static_cast<int>(bytes));
    return ring;
}
