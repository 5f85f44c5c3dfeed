#pragma once

#include "config/GeneralSettings.h"

#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Loktara;
class MapDocument;
class SceneView;

namespace controller {

// Ties the program together: owns the configuration and the shown map,
// answers the main window's and the map view's signals, keeps the maps
// toolbar in step with the maps directory and writes the configuration back
// when it is destroyed.
class Controller : public QObject
{
    Q_OBJECT

public:
    // baseDirectory holds settings.xml and maps/; empty means the directory
    // of the executable.
    Controller(Loktara* mainWindow, SceneView* view, const QString& baseDirectory = QString());
    ~Controller() override;

    const GeneralSettings& Settings() const { return m_settings; }
    const MapDocument* CurrentMap() const { return m_currentMap.get(); }
    const QString& CurrentMapPath() const { return m_currentMapPath; }
    bool MapShown() const { return m_mapShown; }
    const QString& SettingsPath() const { return m_settingsPath; }
    const QString& MapsDirectory() const { return m_mapsDirectory; }

    // Loads a map file and shows it; false when it cannot be read.
    bool LoadMap(const QString& path, bool saveCurrent, const std::vector<ServerRecord>* extraServers = nullptr);
    void UnloadMap(bool save);

signals:
    void SignalNewServerStatusText(const QString& status);

public slots:
    void SlotShowHideTopToolbar(bool show);
    void SlotExit();
    void SlotEnableCamerasEditMode(bool enable);
    void SlotLoadMap(QString name, QString path);
    void SlotResetZoom();
    void SlotLoadLatestMap();

private:
    void ImportServers();
    void RefreshMapList();
    bool EnsureMapsDirectory() const;
    void StoreSession();

    Loktara* m_mainWindow;
    SceneView* m_view;
    std::unique_ptr<MapDocument> m_currentMap;
    bool m_mapShown = false;
    QString m_settingsPath;
    QString m_mapsDirectory;
    QString m_currentMapPath;
    GeneralSettings m_settings;
};

} // namespace controller
