/*
 * Fills a dock with servers and their cameras and turns the user's choices there into actions.
 * Observe merges what the link and the settings tell through m_listing, whose memory lasts between
 * calls, and hands the result to the dock. The dock's signals come back as an opened camera window
 * or a mark on the map, and its toggle action keeps the shown state in the settings. The main
 * window must outlive the object, because the destructor still works on its menu, docks and view.
 */
#include "CameraList.h"

#include "app/Loktara.h"
#include "app/LoktaraForm.h"
#include "app/SettingsStore.h"
#include "cameralist/CameraListDock.h"
#include "map/SceneView.h"
#include "video/DialogCameraView.h"
#include "video/DialogCameraViewManager.h"

#include <QAction>
#include <QMenu>

namespace controller {

CameraList::CameraList(Loktara* mainWindow, std::shared_ptr<IOrloServerManager> link, DialogCameraViewManager* windows,
                       SettingsStore& settings)
    : m_mainWindow(mainWindow), m_link(std::move(link)), m_windows(windows), m_settings(settings)
{
    m_dock = new cameralist::CameraListDock(mainWindow);
    mainWindow->addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    const bool shown = settings.Settings().CameraListShown != 0;
    m_dock->setVisible(shown);
    m_action = m_dock->toggleViewAction();
    // Set before toggled is connected, so restoring the remembered state is not taken for a change
    // by the user.
    m_action->setChecked(shown);
    mainWindow->Form().menuApp->insertAction(mainWindow->Form().actionAppSettings, m_action);
    connect(m_action, &QAction::toggled, this, &CameraList::Shown);
    connect(m_dock, &cameralist::CameraListDock::SignalOpenCamera, this, &CameraList::Open);
    connect(m_dock, &cameralist::CameraListDock::SignalCurrentCamera, mainWindow->View(), &SceneView::MarkListedCamera);
    // Without states the link is not asked for names: the dock starts with the settings' servers
    // and no cameras.
    Observe({}, {}, false);
}

CameraList::~CameraList()
{
    if (m_action) {
        // Taking the dock out of the main window hides it and can uncheck the action. Disconnected
        // first, or closing the program would be remembered as hiding the list.
        disconnect(m_action, nullptr, this, nullptr);
        m_mainWindow->Form().menuApp->removeAction(m_action);
    }
    if (m_dock) {
        disconnect(m_dock, nullptr, nullptr, nullptr);
        m_mainWindow->removeDockWidget(m_dock);
        delete m_dock;
    }
    m_mainWindow->View()->MarkListedCamera(0);
}

void CameraList::Observe(const std::vector<ServerStateInfo>& states, const std::vector<CameraStatusInfo>& statuses,
                         bool showDetectorAlarms)
{
    std::vector<CameraNameInfo> names;
    if (!states.empty() && m_link->GetCameraNames(names) != 0)
        names.clear(); // the names known before stay
    m_dock->SetServers(m_listing.List(m_settings.Settings().Servers, states, statuses, names, showDetectorAlarms));
}

void CameraList::Open(int camera, const ServerRecord& server)
{
    m_windows->ShowCameraWindow(camera, m_mainWindow);
    if (const std::shared_ptr<DialogCameraView> window = m_windows->Window(camera)) {
        window->raise();
        window->activateWindow();
    }
    // The window knows its server at once: the status tick asks the link
    // for it otherwise.
    ServerEntry entry;
    entry.text = server.Address + ":" + std::to_string(server.Port);
    entry.server = server;
    m_windows->SetCameraServerInfo(camera, entry);
}

void CameraList::Shown(bool shown)
{
    int& remembered = m_settings.Settings().CameraListShown;
    if (remembered == (shown ? 1 : 0))
        return;
    remembered = shown ? 1 : 0;
    m_settings.RequestSave();
}

} // namespace controller
