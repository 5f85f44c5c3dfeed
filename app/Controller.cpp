#include "Controller.h"

#include "app/Loktara.h"
#include "config/LocalText.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace controller {

namespace {

QFileInfoList MapFiles(const QString& directory)
{
    return QDir(directory).entryInfoList(QStringList{"*.xml"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

Controller::Controller(Loktara* mainWindow, SceneView* view, const QString& baseDirectory)
    : m_mainWindow(mainWindow), m_view(view)
{
    const QString base = baseDirectory.isEmpty() ? QCoreApplication::applicationDirPath() : baseDirectory;
    m_settingsPath = base + "/settings.xml";
    m_mapsDirectory = base + "/maps/";

    SettingsManager::ReadSettings(m_settingsPath, m_settings);
    ImportServers();

    m_view->SetIndicationMode(m_settings.Type);
    m_mainWindow->SetTopToolbarShown(m_settings.Show != 0);
    RefreshMapList();

    connect(m_mainWindow, &Loktara::SignalAppExit, this, &Controller::SlotExit);
    connect(m_mainWindow, &Loktara::SignalEnableTopToolbar, this, &Controller::SlotShowHideTopToolbar);
    connect(m_mainWindow, &Loktara::SignalResetZoom, this, &Controller::SlotResetZoom);
    connect(m_mainWindow, &Loktara::SignalEnableCameraEditMode, this, &Controller::SlotEnableCamerasEditMode);
    connect(m_mainWindow, &Loktara::SignalLoadMap, this, &Controller::SlotLoadMap);

    if (m_settings.LoadLatestMap != 0)
        QTimer::singleShot(0, this, &Controller::SlotLoadLatestMap);
}

Controller::~Controller()
{
    StoreSession();
    UnloadMap(true);
    SettingsManager::WriteSettings(m_settingsPath, m_settings);
}

bool Controller::EnsureMapsDirectory() const
{
    QDir dir(m_mapsDirectory);
    if (!dir.exists())
        QDir().mkdir(m_mapsDirectory);
    return dir.exists();
}

void Controller::ImportServers()
{
    if (!EnsureMapsDirectory())
        return;
    for (const QFileInfo& file : MapFiles(m_mapsDirectory)) {
        MapRecord map;
        if (SettingsManager::ReadMapFile(file.absoluteFilePath(), &map))
            m_settings.Servers.insert(m_settings.Servers.end(), map.Servers.begin(), map.Servers.end());
    }
    SortAndRemoveDuplicates(m_settings.Servers);
}

void Controller::RefreshMapList()
{
    EnsureMapsDirectory();
    QList<QPair<QString, QString>> maps;
    for (const QFileInfo& file : MapFiles(m_mapsDirectory))
        maps.append({file.completeBaseName(), file.absoluteFilePath()});
    m_mainWindow->SetMapList(maps);
}

void Controller::UnloadMap(bool save)
{
    if (!m_currentMap)
        return;
    if (save) {
        m_view->CollectCameras(m_currentMap->Map().Cameras);
        m_view->ClearScene();
        m_currentMap->Save(m_currentMapPath);
    } else {
        m_view->ClearScene();
    }
    m_currentMap.reset();
    m_currentMapPath.clear();
}

bool Controller::LoadMap(const QString& path, bool saveCurrent, const std::vector<ServerRecord>* extraServers)
{
    UnloadMap(saveCurrent);
    m_currentMap = std::make_unique<MapDocument>();
    if (!m_currentMap->Load(path)) {
        m_mapShown = false;
        m_currentMapPath.clear();
        return false;
    }
    m_currentMapPath = path;
    m_view->LoadScene(m_currentMap->Map(), m_currentMap->CreateProvider());
    m_view->ResetZoom();
    m_mapShown = true;
    (void)extraServers; // the servers of the map and of open windows go to the server link
    return true;
}

void Controller::SlotLoadMap(QString, QString path)
{
    qDebug() << "Controller::SlotLoadMap" << path;
    m_view->SetEditMode(false);
    m_mainWindow->SetCamerasEditChecked(false);
    LoadMap(path, true);
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

void Controller::SlotLoadLatestMap()
{
    if (m_settings.Name.empty())
        return;
    const QString path = m_mapsDirectory + FromLocal8Bit(m_settings.Name) + ".xml";
    std::vector<ServerRecord> extra;
    for (const WindowOnScreen& window : m_settings.WindowsOnScreen)
        extra.push_back(window.Server);
    SortAndRemoveDuplicates(extra);
    LoadMap(path, false, &extra);
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

void Controller::SlotShowHideTopToolbar(bool show)
{
    m_settings.Show = show ? 1 : 0;
    m_mainWindow->SetTopToolbarShown(show);
}

void Controller::SlotExit()
{
    // The main window ends the event loop itself; the configuration is
    // written when the controller is destroyed.
}

void Controller::SlotEnableCamerasEditMode(bool enable)
{
    if (m_mapShown)
        m_view->SetEditMode(enable);
    else
        enable = false;
    m_mainWindow->SetCamerasEditChecked(enable);
}

void Controller::SlotResetZoom()
{
    m_view->ResetZoom();
}

void Controller::StoreSession()
{
    m_settings.Name.clear();
    m_settings.WindowsOnScreen.clear();
    if (m_currentMap)
        m_settings.Name = m_currentMap->Map().Name;
}

} // namespace controller
