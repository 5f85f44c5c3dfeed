#include "Controller.h"

#include "app/Loktara.h"
#include "app/OrloAvtoHelper.h"
#include "app/Startup.h"
#include "config/LocalText.h"
#include "config/MapNames.h"
#include "config/MapRecord.h"
#include "config/SettingsManager.h"
#include "map/MapDocument.h"
#include "map/SceneView.h"
#include "serverlink/OrloLinker.h"
#include "utils/ThreadPool.h"
#include "video/DialogCameraViewManager.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>

namespace controller {

namespace {

// Window moves and resizes come in bursts: they are written together.
constexpr int kSettingsSaveDelayMs = 500;

QFileInfoList MapFiles(const QString& directory)
{
    return QDir(directory).entryInfoList(QStringList{"*.xml"}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

} // namespace

Controller::Controller(Loktara* mainWindow, SceneView* view, const QString& baseDirectory,
                       std::shared_ptr<IOrloServerManager> link)
    : Controller(mainWindow, view,
                 startup::DataLocation::InFolder(baseDirectory.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                         : baseDirectory),
                 std::move(link))
{
}

Controller::Controller(Loktara* mainWindow, SceneView* view, const startup::DataLocation& location,
                       std::shared_ptr<IOrloServerManager> link)
    : m_mainWindow(mainWindow), m_view(view), m_link(std::move(link))
{
    m_taskPool = std::make_unique<utils::ThreadPool>(1);
    if (!m_link)
        m_link = std::make_shared<OrloLinker>(1);
    m_platePoller = std::make_shared<avto::OrloAvtoHelper>(m_link);
    m_platePoller->SetRunning(true);
    m_windowManager = std::make_unique<DialogCameraViewManager>(m_mainWindow, m_link);

    m_settingsPath = location.settingsFile;
    m_mapsDirectory = location.mapsDirectory;

    // A settings file that exists but cannot be read is kept aside before it
    // is overwritten at exit.
    m_settingsDamaged = !SettingsManager::ReadSettings(m_settingsPath, m_settings) && QFileInfo::exists(m_settingsPath);
    ImportServers();

    m_windowManager->SetDefaultWindowSize(m_settings.Width, m_settings.Height);
    m_windowManager->SetArchiveControlsEnabled(m_settings.EnableArchiveControls != 0);
    m_view->SetIndicationMode(m_settings.Type);
    m_windowManager->SetWindowSettings(m_settings.CameraWindowSettings);
    m_mainWindow->SetTopToolbarShown(m_settings.Show != 0);
    RefreshMapList();

    connect(m_mainWindow, &Loktara::SignalAppExit, this, &Controller::SlotExit);
    connect(m_mainWindow, &Loktara::SignalShowAppSettings, this, &Controller::SlotShowAppSettings);
    connect(m_mainWindow, &Loktara::SignalEnableTopToolbar, this, &Controller::SlotShowHideTopToolbar);
    connect(m_mainWindow, &Loktara::SignalCloseAllCameraWindows, this, &Controller::SlotCloseCameraWindows);
    connect(m_mainWindow, &Loktara::SignalHideShowAllCameraWindows, this, &Controller::SlotHideShowCameraWindows);
    connect(m_mainWindow, &Loktara::SignalResetZoom, this, &Controller::SlotResetZoom);
    connect(m_mainWindow, &Loktara::SignalEnableCameraEditMode, this, &Controller::SlotEnableCamerasEditMode);
    connect(m_mainWindow, &Loktara::SignalLoadMap, this, &Controller::SlotLoadMap);
    connect(m_mainWindow, &Loktara::SignalAddMap, this, &Controller::SlotAddMap);
    connect(m_mainWindow, &Loktara::SignalEditLoadedMap, this, &Controller::SlotEditMap);
    m_cameraStatusTimer = new QTimer(this);
    connect(m_cameraStatusTimer, &QTimer::timeout, this, &Controller::SlotOnTimerRefreshCameraStatus);
    m_cameraStatusTimer->start(1000);
    m_serverStatusTimer = new QTimer(this);
    connect(m_serverStatusTimer, &QTimer::timeout, this, &Controller::SlotOnTimerServerStatus);
    m_serverStatusTimer->start(5000);
    // What the user changed is on disk soon after, not only at exit.
    m_settingsSaveTimer = new QTimer(this);
    m_settingsSaveTimer->setSingleShot(true);
    m_settingsSaveTimer->setInterval(kSettingsSaveDelayMs);
    connect(m_settingsSaveTimer, &QTimer::timeout, this, &Controller::SaveSettingsNow);
    connect(m_windowManager.get(), &DialogCameraViewManager::SignalWindowsChanged, this,
            &Controller::SlotSessionChanged, Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCamerasChanged, this, &Controller::SlotMapCamerasChanged, Qt::QueuedConnection);
    // Emitted by the status task on the task thread: delivered queued.
    connect(this, &Controller::SignalNewServerStatusText, this, &Controller::SlotNewServerStatusText);
    connect(m_view, &SceneView::SignalCameraLeftClick, this, &Controller::SlotCameraLeftClick, Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCloseCameraWindows, this, &Controller::SlotCloseCameraWindows,
            Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalShowHideCameraWindows, this, &Controller::SlotHideShowCameraWindows,
            Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCameraPreview, this, &Controller::SlotCameraPreview, Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCameraPreviewClosed, this, &Controller::SlotCameraPreviewClosed,
            Qt::QueuedConnection);
    connect(m_view, &SceneView::SignalCameraParamsChanged, this, &Controller::SlotCameraParamsChanged,
            Qt::QueuedConnection);

    if (m_settings.LoadLatestMap != 0)
        QTimer::singleShot(0, this, &Controller::SlotLoadLatestMap);
}

Controller::~Controller()
{
    // The hover preview's frames stop before the controller (their context)
    // goes away.
    if (m_previewCamera != 0)
        m_link->UnsubscribeLive(m_previewCamera, &Controller::PreviewFrameCallback, this);
    StoreSession();
    disconnect(m_cameraStatusTimer, nullptr, this, nullptr);
    disconnect(m_serverStatusTimer, nullptr, this, nullptr);
    m_settingsSaveTimer->stop();
    disconnect(m_settingsSaveTimer, nullptr, this, nullptr);
    disconnect(m_windowManager.get(), nullptr, this, nullptr);
    PostDisconnectTask();
    // A task still talking to a slow server must not hold up quitting.
    m_link->BeginShutdown();
    m_taskPool.reset();
    UnloadMap(true);
    WriteSettingsFile(true);
    m_windowManager.reset();
    m_platePoller->SetRunning(false);
    m_platePoller.reset();
    m_link.reset();
}

void Controller::KeepDamagedSettings()
{
    if (!m_settingsDamaged)
        return;
    const QString copy = m_settingsPath + ".damaged";
    QFile::remove(copy);
    if (QFile::rename(m_settingsPath, copy))
        qDebug().noquote() << "Controller: settings.xml could not be read; kept as" << copy;
    else
        qDebug().noquote() << "Controller: settings.xml could not be read and could not be kept as" << copy;
    m_settingsDamaged = false;
}

bool Controller::EnsureMapsDirectory() const
{
    QDir dir(m_mapsDirectory);
    if (!dir.exists())
        QDir().mkpath(m_mapsDirectory);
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
    // A map that failed to load has no file to write.
    if (save && !m_currentMapPath.isEmpty()) {
        m_view->CollectCameras(m_currentMap->Map().Cameras);
        m_view->ClearScene();
        if (!m_currentMap->Save(m_currentMapPath))
            ReportMapNotSaved(m_currentMap->Map().Name, m_currentMapPath);
    } else {
        m_view->ClearScene();
    }
    m_currentMap.reset();
    m_currentMapPath.clear();
}

bool Controller::LoadMap(const QString& path, bool saveCurrent, const std::vector<ServerRecord>* extraServers)
{
    m_windowManager->SwitchAllToLive();
    if (m_settings.RemoveOnMapChange != 0)
        m_windowManager->CloseAll();
    UnloadMap(saveCurrent);
    m_currentMap = std::make_unique<MapDocument>();
    if (!m_currentMap->Load(path)) {
        m_mapShown = false;
        m_currentMapPath.clear();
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
    RebuildPopupLists(m_currentMap->Map());
    m_mapShown = true;
    ConfigureServers(m_currentMap->Map().Servers, extraServers);
    // The latest map is remembered.
    SlotSessionChanged();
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
    const QString path = MapFilePath(m_mapsDirectory, m_settings.Name);
    if (path.isEmpty())
        return; // the name is refused (the debug line says why)
    std::vector<ServerRecord> extra;
    for (const WindowOnScreen& window : m_settings.WindowsOnScreen)
        if (!window.Server.Address.empty())
            extra.push_back(window.Server);
    SortAndRemoveDuplicates(extra);
    LoadMap(path, false, &extra);
    for (const WindowOnScreen& window : m_settings.WindowsOnScreen) {
        m_windowManager->ToggleCameraWindow(window.Camera, m_mainWindow);
        ServerEntry entry;
        entry.text = window.Server.Address + ":" + std::to_string(window.Server.Port);
        entry.server = window.Server;
        m_windowManager->SetCameraServerInfo(window.Camera, entry);
    }
    m_mainWindow->SetCurrentMap(m_currentMapPath);
}

void Controller::SlotShowHideTopToolbar(bool show)
{
    m_settings.Show = show ? 1 : 0;
    m_mainWindow->SetTopToolbarShown(show);
    SlotSessionChanged();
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

void Controller::SlotCloseCameraWindows()
{
    m_windowManager->CloseAll();
}

void Controller::SlotHideShowCameraWindows()
{
    m_windowManager->HideShowAll();
}

void Controller::StoreSession()
{
    m_settings.Name.clear();
    m_settings.WindowsOnScreen.clear();
    if (m_currentMap && m_windowManager) {
        m_settings.Name = m_currentMap->Map().Name;
        // A window whose server was never found has no server to remember.
        for (const auto& [camera, entry] : m_windowManager->OpenWindowServers())
            if (!entry.server.Address.empty())
                m_settings.WindowsOnScreen.push_back({camera, entry.server});
    }
}

void Controller::SlotSessionChanged()
{
    // Not restarted by every change: a window dragged for long is still
    // written twice a second.
    if (!m_settingsSaveTimer->isActive())
        m_settingsSaveTimer->start();
}

void Controller::SaveSettingsNow()
{
    m_settingsSaveTimer->stop();
    StoreSession();
    WriteSettingsFile(false);
}

bool Controller::WriteSettingsFile(bool atQuit)
{
    m_settings.CameraWindowSettings = m_windowManager->CollectWindowSettings();
    KeepDamagedSettings();
    if (SettingsManager::WriteSettings(m_settingsPath, m_settings)) {
        m_settingsFailureShown = false;
        return true;
    }
    qWarning().noquote() << "Controller: settings could not be written to" << m_settingsPath;
    if (atQuit || !m_settingsFailureShown) {
        m_settingsFailureShown = true;
        QMessageBox::warning(m_mainWindow, "Loktara",
                             QString("Не удалось сохранить настройки в файл %1").arg(m_settingsPath), QMessageBox::Ok);
    }
    return false;
}

void Controller::SlotMapCamerasChanged()
{
    SaveCurrentMap();
}

bool Controller::SaveCurrentMap()
{
    if (!m_currentMap || m_currentMapPath.isEmpty() || !m_mapShown)
        return false;
    m_view->CollectCameras(m_currentMap->Map().Cameras);
    if (m_currentMap->Save(m_currentMapPath))
        return true;
    ReportMapNotSaved(m_currentMap->Map().Name, m_currentMapPath);
    return false;
}

} // namespace controller
