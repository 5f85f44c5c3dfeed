#pragma once

#include "config/GeneralSettings.h"
#include "config/MapRecord.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class DialogCameraViewManager;
class Loktara;
class MapDocument;
class SceneView;

namespace controller {

// The shown map and the maps folder: loading a map into the map view,
// adding, editing, renaming and deleting maps with the map dialog, keeping
// the maps toolbar in step with the folder, and writing the map's file when
// its cameras change, when it is left and at quit. A file that cannot be
// written is said.
class MapSession : public QObject
{
    Q_OBJECT

public:
    // settings: the program's settings, whose server list the map dialog
    // offers (and may change); windows: the camera windows, turned back to
    // live (or closed) before another map is shown.
    MapSession(Loktara* mainWindow, SceneView* view, DialogCameraViewManager* windows, GeneralSettings& settings,
               const QString& mapsDirectory);
    ~MapSession() override;

    // Makes the maps folder when it is missing; false when it cannot be made.
    bool EnsureMapsDirectory() const;
    // The servers of every map file, merged into the settings' server list.
    void ImportServers();
    // The maps toolbar lists the map files of the folder.
    void RefreshMapList();

    // Loads a map file and shows it; false when it cannot be read (a damaged
    // file is said in a message) or its name could lead out of the maps
    // folder. The map left is written first when saveCurrent is set.
    bool LoadMap(const QString& path, bool saveCurrent, const std::vector<ServerRecord>* extraServers = nullptr);
    // Takes the map off the view; with save, its file is written first.
    void UnloadMap(bool save);
    // A map chosen in the maps toolbar.
    void ChooseMap(const QString& path);
    // The map dialog, for a new map and for the shown one.
    void AddMap();
    void EditMap();
    // Camera editing on the map view, only while a map is shown; gives
    // whether it is on.
    bool SetCameraEditing(bool enable);
    // Writes the shown map with its cameras as they are on screen.
    bool SaveCurrentMap();
    // A server's password changed in the settings: the shown map's copy
    // follows (and the map's file is written).
    void ApplyPassword(const ServerRecord& server);

    bool MapShown() const { return m_mapShown; }
    // The record of the map document in use, shown or not (a map that
    // failed to load leaves an empty one); null when there is none.
    const MapRecord* CurrentMap() const;
    const QString& CurrentMapPath() const { return m_currentMapPath; }
    const QString& MapsDirectory() const { return m_mapsDirectory; }

signals:
    // A map was shown, with the extra servers asked for.
    void SignalMapShown(const MapRecord& map, const std::vector<ServerRecord>& extraServers);
    // Something settings.xml remembers may have changed (the latest map,
    // the server list through the map dialog).
    void SignalSessionChanged();

private:
    void ReportMapNotSaved(const std::string& name, const QString& path);
    void ReportMapDamaged(const QString& path, int cameras);
    void RemoveMapFiles(const QString& name, const std::string& image, bool withImage);

    Loktara* m_mainWindow;
    SceneView* m_view;
    DialogCameraViewManager* m_windows;
    GeneralSettings& m_settings;
    QString m_mapsDirectory;
    std::unique_ptr<MapDocument> m_currentMap;
    QString m_currentMapPath;
    bool m_mapShown = false;
};

} // namespace controller
