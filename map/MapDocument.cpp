/*
 * Keeps one map record together with its file path and background provider. Load fills the record
 * and remembers the path, ImagePath resolves the image against that path, and CreateProvider
 * builds the background from both, so Load has to come first.
 */
#include "MapDocument.h"

#include "config/LocalText.h"
#include "config/MapNames.h"
#include "config/SettingsManager.h"
#include "map/GraphicsItemProvider.h"

#include <QFileInfo>

using namespace scene_provider;

MapDocument::MapDocument() = default;
// Defined here, where the provider's type is complete: the header only declares it, and unique_ptr
// needs the full type to delete it.
MapDocument::~MapDocument() = default;

bool MapDocument::Load(const QString& path)
{
    m_filePath = path;
    m_loaded = SettingsManager::ReadMapFile(path, &m_map, &m_damage);
    return m_loaded;
}

bool MapDocument::Save(const QString& path) const
{
    return SettingsManager::WriteMapFile(path, &m_map);
}

QString MapDocument::ImagePath() const
{
    // Only an image inside the map file's directory is read.
    return MapImagePath(QFileInfo(m_filePath).absolutePath(), m_map.Path);
}

IGraphicsItemProvider* MapDocument::CreateProvider()
{
    std::unique_ptr<IGraphicsItemProvider> provider;
    switch (m_map.Source) {
    case SourceSvgFile: provider = std::make_unique<GIProviderSVG>(ImagePath()); break;
    case SourceImageFile: provider = std::make_unique<GIProviderRaster>(ImagePath()); break;
    case SourceZemlo5:
        provider = std::make_unique<GIProviderZM5>(FromLocal8Bit(m_map.Server), FromLocal8Bit(m_map.Key), m_map.Port,
                                                   m_map.lon1, m_map.lat1, m_map.lon2, m_map.lat2);
        break;
    default: break;
    }
    // The old provider is destroyed here, so pointers returned earlier become invalid.
    m_provider = std::move(provider);
    return m_provider.get();
}
