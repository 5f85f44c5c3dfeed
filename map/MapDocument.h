#pragma once

#include "config/MapRecord.h"
#include "config/SettingsManager.h"

#include <QString>

#include <memory>

namespace scene_provider {
class IGraphicsItemProvider;
}

// The map on display: its record, the file it came from and the provider of
// its background.
class MapDocument
{
public:
    MapDocument();
    ~MapDocument();
    MapDocument(const MapDocument&) = delete;
    MapDocument& operator=(const MapDocument&) = delete;

    // Reads the map file into the record; returns and remembers the result.
    bool Load(const QString& path);
    // What made the last Load refuse its file as damaged (none when it
    // did not).
    const MapFileDamage& Damage() const { return m_damage; }
    bool Save(const QString& path) const;

    MapRecord& Map() { return m_map; }
    const MapRecord& Map() const { return m_map; }
    bool IsLoaded() const { return m_loaded; }
    const QString& FilePath() const { return m_filePath; }

    // Makes the provider for the map's Source, the image resolved against the
    // map file's own directory; replaces the previous provider. Null for a
    // Source without a background.
    scene_provider::IGraphicsItemProvider* CreateProvider();
    scene_provider::IGraphicsItemProvider* Provider() const { return m_provider.get(); }

    // Where the map's image is looked for.
    QString ImagePath() const;

private:
    bool m_loaded = false;
    MapFileDamage m_damage;
    QString m_filePath;
    MapRecord m_map;
    std::unique_ptr<scene_provider::IGraphicsItemProvider> m_provider;
};
