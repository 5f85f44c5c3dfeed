#pragma once

#include <QCache>
#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QtGlobal>

// The rendered pixmaps of a map's camera icons, one for every look: the base
// icon scaled and tinted is rendered once and handed to every icon that
// looks the same. The look is what the rendered pixels depend on: the base
// icon (its cache key), the scale and the tint with its opacity; an icon's
// angle, rings and label are drawn when it is painted and are no part of it.
//
// The cache is bounded in bytes: past the bound the looks asked for least
// recently are dropped. An icon keeps the pixmap it was given (Qt shares the
// pixels between copies), so a dropped look stays on the icons showing it and
// is rendered again only when asked for again.
//
// It holds the state rings too: a ring drawn once for every size and colour
// is copied onto the icons at whole pixels, many times faster than stroking
// an antialiased ellipse for each.
class IconPixmapCache
{
public:
    // Room for 256 icons of 128x128 at full size, far more looks than a map
    // shows (types, sizes, colours and states).
    static constexpr int kDefaultByteLimit = 16 * 1024 * 1024;

    explicit IconPixmapCache(int byteLimit = kDefaultByteLimit);
    ~IconPixmapCache();
    IconPixmapCache(const IconPixmapCache&) = delete;
    IconPixmapCache& operator=(const IconPixmapCache&) = delete;

    // The icon scaled by `scale` (nearest pixel) with every pixel given the
    // tint and keeping its own transparency; null for a null icon.
    QPixmap Rendered(const QPixmap& icon, float scale, const QColor& tint);

    // How far a ring's pixmap reaches beyond the icon square on every side.
    static constexpr int kRingMargin = 3;
    // A ring of that pen on the ellipse QRect(0, 0, w - 1, h - 1) of an icon
    // of w x h, antialiased, on a transparent pixmap kRingMargin larger on
    // every side (its origin is the icon's (-kRingMargin, -kRingMargin)).
    QPixmap Ring(const QSize& icon, const QColor& color, int penWidth);

    struct Look
    {
        qint64 icon = 0;
        quint32 scaleBits = 0;
        QRgb tint = 0;
        bool operator==(const Look& other) const;
    };

    struct RingLook
    {
        QSize icon;
        QRgb color = 0;
        int penWidth = 0;
        bool operator==(const RingLook& other) const;
    };

private:
    QCache<Look, QPixmap> m_pixmaps;
    QCache<RingLook, QPixmap> m_rings;
};

uint qHash(const IconPixmapCache::Look& look, uint seed = 0);
uint qHash(const IconPixmapCache::RingLook& look, uint seed = 0);
