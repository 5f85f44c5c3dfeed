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

} // namespace

IconPixmapCache::IconPixmapCache(int byteLimit) : m_pixmaps(byteLimit) {}

IconPixmapCache::~IconPixmapCache() = default;

bool IconPixmapCache::Look::operator==(const Look& other) const
{
    return icon == other.icon && scaleBits == other.scaleBits && tint == other.tint;
}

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
    const qint64 bytes = static_cast<qint64>(rendered.width()) * rendered.height() * rendered.depth() / 8;
    if (bytes <= m_pixmaps.maxCost())
        m_pixmaps.insert(look, new QPixmap(rendered), static_cast<int>(bytes));
    return rendered;
}
