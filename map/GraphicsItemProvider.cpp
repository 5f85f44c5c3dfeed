/*
 * Creates the SVG or raster background item in the provider's constructor; each GetItem call
 * returns that same pointer, or null for the map server.
 */
#include "GraphicsItemProvider.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsSvgItem>

namespace scene_provider {

GIProviderSVG::GIProviderSVG(const QString& imagePath) : m_item(new QGraphicsSvgItem(imagePath)) {}

QGraphicsItem* GIProviderSVG::GetItem()
{
    return m_item;
}

// The item is built from m_pixmap, so m_pixmap must stay declared before m_item.
GIProviderRaster::GIProviderRaster(const QString& imagePath)
    : m_pixmap(imagePath), m_item(new QGraphicsPixmapItem(m_pixmap))
{
}

QGraphicsItem* GIProviderRaster::GetItem()
{
    return m_item;
}

GIProviderZM5::GIProviderZM5(const QString&, const QString&, int, double, double, double, double) {}

QGraphicsItem* GIProviderZM5::GetItem()
{
    return nullptr;
}

} // namespace scene_provider
