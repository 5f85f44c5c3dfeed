/*
 * Keeps one map open at a time, moving it between its XML file, a document in memory and the map
 * view. Choosing, adding and saving an edited map all end in LoadMap, which drops the old document
 * before it reads the new file. The document, its path and the shown flag belong together: an
 * empty path marks a document that must not be written. Camera changes live in the view, so saving
 * the open map starts by collecting them from there.
 */
#include "MapSession.h"

#include "app/CameraWindowNotes.h"
#include "app/Loktara.h"
#include "config/LocalText.h"
#include "config/MapNames.h"
#include "config/SettingsManager.h"
#include "map/DialogMapEdit.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"
#include "video/DialogCameraViewManager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

namespace controller {

namespace {

// A folder that does not exist gives an empty list, so callers loop over nothing. Subfolders are
// not searched, and the toolbar receives the names in this case-blind order.
QFileInfoList MapFiles(const QString& directory)
{
    return QDir(directory).entryInfoList(QStringList{"*.xml"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Lives as long as the program, so LoadMap can pass it by reference when no extra servers were
// given.
const std::vector<ServerRecord> kNoServers;

} // namespace

// The pointers and the settings reference are borrowed and must outlive this object. mapsDirectory
// has to end in a separator, because RemoveMapFiles joins it to a file name by plain
// concatenation.
MapSession::MapSession(Loktara* mainWindow, SceneView* view, DialogCameraViewManager* windows,
                       GeneralSettings& settings, const QString& mapsDirectory)
    : m_mainWindow(mainWindow), m_view(view), m_windows(windows), m_settings(settings), m_mapsDirectory(mapsDirectory)
{
}

// Defaulted here rather than in the header because unique_ptr needs the complete MapDocument to
// delete it. Destruction saves nothing, so changes to keep must be written before.
MapSession::~MapSession() = default;

// The pointer leads into the open document and dangles once LoadMap, UnloadMap or a deletion in
// EditMap drops that document.
const MapRecord* MapSession::CurrentMap() const
{
    return m_currentMap ? &m_currentMap->Map() : nullptr;
}

bool MapSession::EnsureMapsDirectory() const
{
    QDir dir(m_mapsDirectory);
    if (!dir.exists())
        QDir().mkpath(m_mapsDirectory);
    // Asks the disk again instead of using mkpath's result, so a folder that appeared by other
    // means counts too.
    return dir.exists();
}

void MapSession::ImportServers()
{
    if (!EnsureMapsDirectory())
        return;
    for (const QFileInfo& file : MapFiles(m_mapsDirectory)) {
        MapRecord map;
        // A file that cannot be read is skipped, and the import goes on with the next.
        if (SettingsManager::ReadMapFile(file.absoluteFilePath(), &map))
            m_settings.Servers.insert(m_settings.Servers.end(), map.Servers.begin(), map.Servers.end());
    }
    // Done once after the last file, since a server may stand in several maps and in the settings
    // already.
    SortAndRemoveDuplicates(m_settings.Servers);
}

void MapSession::RefreshMapList()
{
    EnsureMapsDirectory();
    QList<QPair<QString, QString>> maps;
    // completeBaseName cuts just the last suffix: "yard.north.xml" is listed as "yard.north".
    for (const QFileInfo& file : MapFiles(m_mapsDirectory))
        maps.append({file.completeBaseName(), file.absoluteFilePath()});
    m_mainWindow->SetMapList(maps);
}

void MapSession::UnloadMap(bool save)
{
    if (!m_currentMap)
        return;
    // A map that failed to load has no file to write.
    if (save && !m_currentMapPath.isEmpty()) {
        // Must come before ClearScene, which takes away the items the camera positions are read
        // from.
        m_view->CollectCameras(m_currentMap->Map().Cameras);
        m_view->ClearScene();
        // A failed save is reported, but the map is closed all the same.
        if (!m_currentMap->Save(m_currentMapPath))
            ReportMapNotSaved(m_currentMap->Map().Name, m_currentMapPath);
    } else {
        m_view->ClearScene();
    }
    m_currentMap.reset();
    m_currentMapPath.clear();
}

bool MapSession::LoadMap(const QString& path, bool saveCurrent, const std::vector<ServerRecord>* extraServers)
{
    m_windows->SwitchAllToLive();
    if (m_settings.RemoveOnMapChange != 0)
        m_windows->CloseAll();
    // The old map goes before the new file is read, so a load that fails leaves no map on the
    // view.
    UnloadMap(saveCurrent);
    m_currentMap = std::make_unique<MapDocument>();
    // The document of a failed load is kept, as its damage count is read next and CurrentMap may
    // still be asked for its record. The empty path keeps it from being saved.
    if (!m_currentMap->Load(path)) {
        m_mapShown = false;
        m_currentMapPath.clear();
        if (m_currentMap->Damage().cameras > 0)
            ReportMapDamaged(path, m_currentMap->Damage().cameras);
        return false;
    }
    // The map's name becomes a file name (the latest map): a name that could
    // lead out of the maps directory keeps the map from being shown, and so
    // from being remembered or saved.
    std::string why;
    const std::string& name = m_currentMap->Map().Name;
    if (!name.empty() && !IsSafeMapName(name, &why)) {
        qDebug().noquote() << "Controller: the map" << path
                           << "is not shown: its name is refused:" << QString::fromStdString(why);
        m_currentMap.reset();
        m_mapShown = false;
        m_currentMapPath.clear();
        return false;
    }
    m_currentMapPath = path;
    m_view->LoadScene(m_currentMap->Map(), m_currentMap->CreateProvider());
    m_view->ResetZoom();
    m_mapShown = true;
    // Sent last, so that listeners find the path, the scene and the shown flag already in place.
    emit SignalMapShown(m_currentMap->Map(), extraServers ? *extraServers : kNoServers);
    return true;
}

void MapSession::ChooseMap(const QString& path)
{
    qDebug() << "Controller::SlotLoadMap" << path;
    m_view->SetEditMode(false);
    m_mainWindow->SetCamerasEditChecked(false);
    LoadMap(path, true);
    // Takes the path from the member, not the argument: after a failed load it is empty, and the
    // toolbar does not point at a map that is not open.
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

bool MapSession::SetCameraEditing(bool enable)
{
    if (m_mapShown)
        m_view->SetEditMode(enable);
    else
        enable = false;
    // The check mark is set from the outcome, so a request to edit with no map shown unchecks the
    // button again.
    m_mainWindow->SetCamerasEditChecked(enable);
    return enable;
}

void MapSession::AddMap()
{
    m_view->SetEditMode(false);
    m_mainWindow->SetCamerasEditChecked(false);
    // The dialog fills a separate document, so cancelling leaves the open map as it was.
    auto added = std::make_unique<MapDocument>();
    DialogMapEdit dialog(added->Map(), m_settings, m_mapsDirectory, true, m_mainWindow);
    const int result = dialog.exec();
    // The dialog may have changed the server list.
    emit SignalSessionChanged();
    if (result == DialogMapEdit::Saved) {
        const QString path = MapFilePath(m_mapsDirectory, added->Map().Name);
        if (!path.isEmpty() && added->Save(path)) {
            // The list is rebuilt before the current map is set below, so the new entry is there
            // to be selected. LoadMap then reads the new map back from its file and writes the one
            // being left.
            RefreshMapList();
            LoadMap(path, true);
        } else {
            ReportMapNotSaved(added->Map().Name, path);
        }
    }
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

void MapSession::EditMap()
{
    m_view->SetEditMode(false);
    m_mainWindow->SetCamerasEditChecked(false);
    if (m_currentMap && !m_currentMapPath.isEmpty()) {
        // Taken from the file, because the dialog works on the open record itself and may change
        // the name there.
        const QString oldName = QFileInfo(m_currentMapPath).completeBaseName();
        // The image the map had before the dialog, which may choose another.
        const std::string oldImage = m_currentMap->Map().Path;
        MapRecord& map = m_currentMap->Map();
        DialogMapEdit dialog(map, m_settings, m_mapsDirectory, false, m_mainWindow);
        const int result = dialog.exec();
        emit SignalSessionChanged();
        if (result == DialogMapEdit::Saved) {
            // The map is written under its new name before the old name's
            // files go, so a map that cannot be written is not lost.
            const QString path = MapFilePath(m_mapsDirectory, map.Name);
            m_view->CollectCameras(map.Cameras);
            if (path.isEmpty() || !m_currentMap->Save(path)) {
                ReportMapNotSaved(map.Name, path);
            } else {
                // With an unchanged name this would delete the file just written. Renaming "yard"
                // to "gate" writes gate.xml first and then removes yard.xml.
                if (map.Name != ToLocal8Bit(oldName))
                    RemoveMapFiles(oldName, oldImage, true);
                m_view->ClearScene();
                RefreshMapList();
                // Must not save the map being left: m_currentMapPath still holds the old path, and
                // writing there would bring a renamed map's old file back. The call also destroys
                // the document that map refers to.
                LoadMap(path, false);
            }
        } else if (result == DialogMapEdit::DeleteMap || result == DialogMapEdit::DeleteMapAndImage) {
            RemoveMapFiles(oldName, oldImage, result == DialogMapEdit::DeleteMapAndImage);
            m_view->ClearScene();
            m_currentMap.reset();
            // Without a path, no later save can recreate the deleted file.
            m_currentMapPath.clear();
            m_mapShown = false;
            RefreshMapList();
        }
    }
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

bool MapSession::SaveCurrentMap()
{
    // False means either nothing to save or a failed write; a message appears in the second case
    // alone.
    if (!m_currentMap || m_currentMapPath.isEmpty() || !m_mapShown)
        return false;
    m_view->CollectCameras(m_currentMap->Map().Cameras);
    if (m_currentMap->Save(m_currentMapPath))
        return true;
    ReportMapNotSaved(m_currentMap->Map().Name, m_currentMapPath);
    return false;
}

void MapSession::ApplyPassword(const ServerRecord& server)
{
    if (!m_currentMap || !m_mapShown)
        return;
    const auto key = ServerKey(server.Address, server.Port);
    bool changed = false;
    // Goes through the whole list, as several records may share one address and port. Records that
    // already agree do not count as a change.
    for (ServerRecord& s : m_currentMap->Map().Servers)
        if (ServerKey(s.Address, s.Port) == key && s.Username != server.Username) {
            s.Username = server.Username;
            changed = true;
        }
    // One write after the loop covers all changed records, and it stores the cameras as they now
    // stand on screen too.
    if (changed)
        SaveCurrentMap();
}

void MapSession::ReportMapNotSaved(const std::string& name, const QString& path)
{
    // Both values go into a single arg call, which fills the places in one pass: a map name
    // containing "%2" is not taken for a placeholder.
    QMessageBox::warning(m_mainWindow, "Loktara",
                         tr("Не удалось сохранить карту \"%1\" в файл %2").arg(FromLocal8Bit(name), path),
                         QMessageBox::Ok);
}

void MapSession::ReportMapDamaged(const QString& path, int cameras)
{
    QMessageBox::warning(m_mainWindow, "Loktara",
                         tr("Файл карты %1 повреждён: число камер в нём (%2) больше, чем может быть на карте (%3). "
                            "Карта не открыта.")
                             .arg(path, QString::number(cameras), QString::number(camera_limits::kCamerasMax)),
                         QMessageBox::Ok);
}

// Removes exactly the map's own files: "<name>.xml" and, when asked, its image
// when that is the copy the map dialog made for it ("<name>.<suffix>" in the
// maps directory). Names are compared as they are, never used as a pattern,
// so no character of a name can reach another map's files.
void MapSession::RemoveMapFiles(const QString& name, const std::string& image, bool withImage)
{
    const QString mapFile = m_mapsDirectory + name + ".xml";
    // A file that is already gone is no error. A failed delete leaves a debug line, and the image
    // is still dealt with.
    if (QFileInfo(mapFile).isFile() && !QFile::remove(mapFile))
        qDebug().noquote() << "Controller: could not delete" << mapFile;
    if (!withImage || image.empty())
        return;
    const QString imagePath = MapImagePath(m_mapsDirectory, image);
    const QFileInfo imageFile(imagePath);
    // For the map "yard", yard.png in the maps folder passes; yard.old.png (base name "yard.old")
    // and a yard.png in another folder are kept.
    if (imagePath.isEmpty() || !imageFile.isFile() || imageFile.completeBaseName() != name ||
        QDir(imageFile.absolutePath()) != QDir(m_mapsDirectory))
        return;
    if (!QFile::remove(imagePath))
        qDebug().noquote() << "Controller: could not delete" << imagePath;
}

} // namespace controller
