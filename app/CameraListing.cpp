/*
 * Builds the camera list afresh at each call from the settings, the link's states and the camera
 * statuses. Two maps outlast the call: the last known camera range of a server and the last known
 * name of a camera. Entries there are added or overwritten but not removed, so a server that drops
 * out keeps its cameras, without a fresh state.
 */
#include "CameraListing.h"

#include "app/OrloAvtoHelper.h"
#include "config/LocalText.h"

#include <algorithm>
#include <set>

namespace controller {

namespace {

// A connected server that reports no cameras (first camera 0) fails this too, so its remembered
// range is not overwritten with an empty one.
bool Connected(const ServerStateInfo& s)
{
    return s.state == kStateConnected && !s.loginRefused && s.firstCamera > 0;
}

} // namespace

std::vector<cameralist::ListedServer> CameraListing::List(const std::vector<ServerRecord>& known,
                                                          const std::vector<ServerStateInfo>& states,
                                                          const std::vector<CameraStatusInfo>& statuses,
                                                          const std::vector<CameraNameInfo>& names,
                                                          bool showDetectorAlarms)
{
    for (const CameraNameInfo& n : names)
        m_names[n.camera] = FromLocal8Bit(n.name);

    std::vector<ServerRecord> servers;
    std::set<std::pair<std::string, int>> listed;
    auto add = [&](const ServerRecord& s) {
        // The key ignores letter case, so Host:7000 and host:7000 make one entry. The first record
        // added wins, which is why the settings' servers go in before the link's.
        if (listed.insert(ServerKey(s.Address, s.Port)).second)
            servers.push_back(s);
    };
    for (const ServerRecord& s : known)
        add(s);
    for (const ServerStateInfo& s : states) {
        ServerRecord record;
        record.Address = s.host;
        record.Username = s.password;
        record.Port = s.port;
        add(record);
    }

    std::vector<cameralist::ListedServer> list;
    for (const ServerRecord& s : servers) {
        cameralist::ListedServer entry;
        entry.server = s;
        const auto key = ServerKey(s.Address, s.Port);
        const auto state = std::find_if(states.begin(), states.end(), [&key](const ServerStateInfo& info) {
            return ServerKey(info.host, info.port) == key;
        });
        const bool connected = state != states.end() && Connected(*state);
        if (connected)
            m_ranges[key] = {state->firstCamera, state->lastCamera};
        const auto range = m_ranges.find(key);
        if (range != m_ranges.end()) {
            // Both ends count: a range of 5 to 8 gives the four cameras 5, 6, 7 and 8.
            for (int camera = range->second.first; camera <= range->second.second; ++camera) {
                cameralist::ListedCamera c;
                c.number = camera;
                const auto name = m_names.find(camera);
                if (name != m_names.end())
                    c.name = name->second;
                const auto status = std::find_if(statuses.begin(), statuses.end(),
                                                 [camera](const CameraStatusInfo& st) { return st.camera == camera; });
                // A status may be at hand for a camera whose server is not connected; it is passed
                // over, and the state keeps its default.
                if (connected && status != statuses.end())
                    c.state = avto::CameraStateCode(*status, showDetectorAlarms);
                entry.cameras.push_back(c);
            }
        }
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace controller
