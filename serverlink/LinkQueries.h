#pragma once

#include "serverlink/IOrloServerManager.h"

#include <string>
#include <vector>

class ServerTable;
enum class LoginOutcome;

namespace platform {
class CriticalSection;
}

// The link's queries: server states, camera ranges, statuses, names and
// servers, answered from the server table. Each tries the link lock for
// about 175 ms and gives up with -1 rather than keep the GUI waiting.
// Camera numbers are 1-based.
class LinkQueries
{
public:
    LinkQueries(const ServerTable& servers, platform::CriticalSection& lock);

    int GetServerStates(std::vector<ServerStateInfo>& out);
    int GetServerCameraRanges(std::vector<ServerCameraRange>& out);
    int IsCameraAvailable(int camera, bool* available);
    int GetCameraStatus(int camera, CameraStatusInfo* out);
    int GetCameraStatuses(std::vector<CameraStatusInfo>& out);
    int GetCameraName(int camera, std::string& name);
    int GetCameraNames(std::vector<CameraNameInfo>& out);
    int GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth);
    int GetCameraServerHandle(int camera, int* handle);
    // What a server answered at login, for diagnostics: false when the
    // server is not listed or has not been logged in to.
    bool GetLoginOutcome(int serverIndex, LoginOutcome* outcome, int* loginResult, TServerData* data);

private:
    // The query's result with the lock held, or -1 when it cannot be taken.
    template <typename Query> int Locked(Query query);

    const ServerTable& m_servers;
    platform::CriticalSection& m_lock;
};
