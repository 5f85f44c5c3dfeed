// The controller's map management and settings commands: adding, editing,
// renaming and deleting maps with the map dialog, and the settings dialog.

#include "app/Controller.h"

#include "app/CameraWindowNotes.h"
#include "app/Loktara.h"
#include "config/LocalText.h"
#include "config/MapNames.h"
#include "map/DialogAppSettings.h"
#include "map/DialogMapEdit.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"
#include "serverlink/IOrloServerManager.h"
#include "utils/ThreadPool.h"
#include "video/DialogCameraViewManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include <algorithm>

namespace controller {

void Controller::SlotShowAppSettings()
{
    const std::vector<ServerRecord> before = m_settings.Servers;
    DialogAppSettings dialog(m_settings, 0, m_mainWindow);
    if (dialog.exec() != 1)
        return;
    m_windowManager->SetDefaultWindowSize(m_settings.Width, m_settings.Height);
    m_windowManager->SetArchiveControlsEnabled(m_settings.EnableArchiveControls != 0);
    m_view->SetIndicationMode(m_settings.Type);
    ApplyChangedPasswords(before);
    SaveSettingsNow();
}

void Controller::ApplyChangedPasswords(const std::vector<ServerRecord>& before)
{
    bool mapChanged = false;
    for (const ServerRecord& s : m_settings.Servers) {
        const bool untouched = std::any_of(before.begin(), before.end(), [&s](const ServerRecord& b) {
            return b == s && b.Username == s.Username; // (== compares address and port)
        });
        if (untouched)
            continue;
        const auto key = ServerKey(s.Address, s.Port);
        const auto changes = [&](const ServerRecord& r) {
            return ServerKey(r.Address, r.Port) == key && r.Username != s.Username;
        };
        bool linked = false;
        for (ServerRecord& active : m_activeServers)
            if (changes(active)) {
                active.Username = s.Username;
                linked = true;
            }
        if (m_currentMap && m_mapShown)
            for (ServerRecord& server : m_currentMap->Map().Servers)
                if (changes(server)) {
                    server.Username = s.Username;
                    mapChanged = true;
                }
        for (auto [camera, entry] : m_windowManager->OpenWindowServers())
            if (changes(entry.server)) {
                entry.server.Username = s.Username;
                m_windowManager->SetCameraServerInfo(camera, entry);
            }
        if (linked) {
            std::shared_ptr<IOrloServerManager> link = m_link;
            m_taskPool->Post([link, s] { link->SetServerPassword(s.Address, s.Port, s.Username); });
        }
    }
    if (mapChanged)
        SaveCurrentMap();
}

void Controller::SlotAddMap()
{
    m_view->SetEditMode(false);
    m_mainWindow->SetCamerasEditChecked(false);
    auto added = std::make_unique<MapDocument>();
    DialogMapEdit dialog(added->Map(), m_settings, m_mapsDirectory, true, m_mainWindow);
    const int result = dialog.exec();
    // The dialog may have changed the server list.
    SlotSessionChanged();
    if (result == DialogMapEdit::Saved) {
        const QString path = MapFilePath(m_mapsDirectory, added->Map().Name);
        if (!path.isEmpty() && added->Save(path)) {
            RefreshMapList();
            LoadMap(path, true);
        } else {
            ReportMapNotSaved(added->Map().Name, path);
        }
    }
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

void Controller::SlotEditMap()
{
    m_view->SetEditMode(false);
    m_mainWindow->SetCamerasEditChecked(false);
    if (m_currentMap && !m_currentMapPath.isEmpty()) {
        const QString oldName = QFileInfo(m_currentMapPath).completeBaseName();
        // The image the map had before the dialog, which may choose another.
        const std::string oldImage = m_currentMap->Map().Path;
        MapRecord& map = m_currentMap->Map();
        DialogMapEdit dialog(map, m_settings, m_mapsDirectory, false, m_mainWindow);
        const int result = dialog.exec();
        SlotSessionChanged();
        if (result == DialogMapEdit::Saved) {
            // The map is written under its new name before the old name's
            // files go, so a map that cannot be written is not lost.
            const QString path = MapFilePath(m_mapsDirectory, map.Name);
            m_view->CollectCameras(map.Cameras);
            if (path.isEmpty() || !m_currentMap->Save(path)) {
                ReportMapNotSaved(map.Name, path);
            } else {
                if (map.Name != ToLocal8Bit(oldName))
                    RemoveMapFiles(oldName, oldImage, true);
                m_view->ClearScene();
                RefreshMapList();
                LoadMap(path, false);
            }
        } else if (result == DialogMapEdit::DeleteMap || result == DialogMapEdit::DeleteMapAndImage) {
            RemoveMapFiles(oldName, oldImage, result == DialogMapEdit::DeleteMapAndImage);
            m_view->ClearScene();
            m_currentMap.reset();
            m_currentMapPath.clear();
            m_mapShown = false;
            RefreshMapList();
        }
    }
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

void Controller::ReportMapNotSaved(const std::string& name, const QString& path)
{
    QMessageBox::warning(m_mainWindow, "Loktara",
                         QString("Не удалось сохранить карту \"%1\" в файл %2").arg(FromLocal8Bit(name), path),
                         QMessageBox::Ok);
}

// Removes exactly the map's own files: "<name>.xml" and, when asked, its image
// when that is the copy the map dialog made for it ("<name>.<suffix>" in the
// maps directory). Names are compared as they are, never used as a pattern,
// so no character of a name can reach another map's files.
void Controller::RemoveMapFiles(const QString& name, const std::string& image, bool withImage)
{
    const QString mapFile = m_mapsDirectory + name + ".xml";
    if (QFileInfo(mapFile).isFile() && !QFile::remove(mapFile))
        qDebug().noquote() << "Controller: could not delete" << mapFile;
    if (!withImage || image.empty())
        return;
    const QString imagePath = MapImagePath(m_mapsDirectory, image);
    const QFileInfo imageFile(imagePath);
    if (imagePath.isEmpty() || !imageFile.isFile() || imageFile.completeBaseName() != name ||
        QDir(imageFile.absolutePath()) != QDir(m_mapsDirectory))
        return;
    if (!QFile::remove(imagePath))
        qDebug().noquote() << "Controller: could not delete" << imagePath;
}

} // namespace controller
