#pragma once

#include "app/CameraListing.h"
#include "cameralist/CameraListDock.h"

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class DialogCameraViewManager;
class IOrloServerManager;
class Loktara;
class QAction;

namespace controller {

class SettingsStore;

// The camera list dock of the main window ("Камеры" in the program menu):
// shown or hidden as settings.xml remembers it, filled at every status tick
// (the states) from the link (cameras and names) and the settings (the
// servers); a camera picked there is ringed on the map, and one chosen
// opens its window with its server.
class CameraList : public QObject
{
    Q_OBJECT

public:
    CameraList(Loktara* mainWindow, std::shared_ptr<IOrloServerManager> link, DialogCameraViewManager* windows,
               SettingsStore& settings);
    // The dock leaves the main window.
    ~CameraList() override;

    cameralist::CameraListDock* Dock() const { return m_dock; }

    // What a status tick read of the link.
    void Observe(const std::vector<ServerStateInfo>& states, const std::vector<CameraStatusInfo>& statuses,
                 bool showDetectorAlarms);

private:
    void Open(int camera, const ServerRecord& server);
    void Shown(bool shown);

    Loktara* m_mainWindow;
    std::shared_ptr<IOrloServerManager> m_link;
    DialogCameraViewManager* m_windows;
    SettingsStore& m_settings;
    CameraListing m_listing;
    QPointer<cameralist::CameraListDock> m_dock;
    QPointer<QAction> m_action;
};

} // namespace controller
