#pragma once

#include <QPixmap>
#include <QString>

class QGraphicsItem;
class QGraphicsPixmapItem;
class QGraphicsSvgItem;

namespace scene_provider {

// Makes the background item of a map. The item is created with the provider;
// once the map view has put it into its scene, the scene owns it, so the
// provider never deletes it.
class IGraphicsItemProvider
{
public:
    virtual ~IGraphicsItemProvider() = default;
    // The background item, or null when the provider has none.
    virtual QGraphicsItem* GetItem() = 0;
};

// An SVG drawing at its natural size at the scene origin.
class GIProviderSVG : public IGraphicsItemProvider
{
public:
    explicit GIProviderSVG(const QString& imagePath);
    QGraphicsItem* GetItem() override;

private:
    QGraphicsSvgItem* m_item;
};

// A raster image at the scene origin, in image pixels. A file that does not
// load gives an item with a null pixmap (an empty background).
class GIProviderRaster : public IGraphicsItemProvider
{
public:
    explicit GIProviderRaster(const QString& imagePath);
    QGraphicsItem* GetItem() override;

private:
    QPixmap m_pixmap;
    QGraphicsPixmapItem* m_item;
};

// A map-server background: it is given the server, its key and the map's
// corner coordinates, and draws nothing.
class GIProviderZM5 : public IGraphicsItemProvider
{
public:
    GIProviderZM5(const QString& server, const QString& key, int port, double lon1, double lat1, double lon2,
                  double lat2);
    QGraphicsItem* GetItem() override;

private:
    QPixmap m_pixmap;
};

} // namespace scene_provider
