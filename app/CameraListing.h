#pragma once

#include "app/CameraWindowNotes.h"
#include "cameralist/CameraListModel.h"
#include "serverlink/IOrloServerManager.h"

#include <QString>

#include <map>
#include <vector>

namespace controller {

// What the camera list shows, from what the link tells: every known server
// (the settings' servers, then those only the link holds) with the cameras
// it carries, their names and their states as the map's icons would show
// them. A server that is not connected keeps the cameras and names it had
// when it was, drawn not working; one never connected has none.
class CameraListing
{
public:
    std::vector<cameralist::ListedServer> List(const std::vector<ServerRecord>& known,
                                               const std::vector<ServerStateInfo>& states,
                                               const std::vector<CameraStatusInfo>& statuses,
                                               const std::vector<CameraNameInfo>& names, bool showDetectorAlarms);

private:
    ServerCameras m_ranges;
    std::map<int, QString> m_names;
};

} // namespace controller
