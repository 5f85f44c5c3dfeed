/*
 * Answers questions about servers and cameras by reading the server table with the link lock held.
 * Apart from the login outcome, each query passes a lambda to Locked, which runs it once the lock
 * is taken and otherwise returns kFailed. Results are written to the caller's variables inside the
 * lambda, so nothing of the table is read after the lock is gone.
 */
#include "LinkQueries.h"

#include "serverlink/LinkLock.h"
#include "serverlink/ServerTable.h"

#include <mutex>

LinkQueries::LinkQueries(const ServerTable& servers, platform::CriticalSection& lock) : m_servers(servers), m_lock(lock)
{
}

template <typename Query> int LinkQueries::Locked(Query query)
{
    return CallLocked(m_lock, link_lock::kGuiTries, link_result::kFailed, query);
}

int LinkQueries::GetServerStates(std::vector<ServerStateInfo>& out)
{
    return Locked([&] {
        m_servers.States(out);
        return link_result::kOk;
    });
}

int LinkQueries::GetServerCameraRanges(std::vector<ServerCameraRange>& out)
{
    return Locked([&] {
        m_servers.CameraRanges(out);
        return link_result::kOk;
    });
}

int LinkQueries::IsCameraAvailable(int camera, bool* available)
{
    return Locked([&] {
        const bool result = m_servers.IsCameraAvailable(camera);
        // Optional, as are the other plain pointer results below except the camera status: null
        // means the caller does not want the value.
        if (available)
            *available = result;
        return link_result::kOk;
    });
}

int LinkQueries::GetCameraStatus(int camera, CameraStatusInfo* out)
{
    return Locked(
        [&] { return out && m_servers.CameraStatus(camera, *out) ? link_result::kOk : link_result::kFailed; });
}

int LinkQueries::GetCameraStatuses(std::vector<CameraStatusInfo>& out)
{
    return Locked([&] {
        m_servers.CameraStatuses(out);
        return link_result::kOk;
    });
}

int LinkQueries::GetCameraName(int camera, std::string& name)
{
    // Cleared first, so that no failure leaves the name of another camera behind.
    name.clear();
    // Needs no lock: valid numbers run from 1 to kCameraIndices, both included.
    if (camera < 1 || camera > orlo_limits::kCameraIndices)
        return link_result::kBadArgument;
    return Locked([&] { return m_servers.CameraName(camera, name); });
}

int LinkQueries::GetCameraNames(std::vector<CameraNameInfo>& out)
{
    return Locked([&] {
        m_servers.CameraNames(out);
        return link_result::kOk;
    });
}

int LinkQueries::GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth)
{
    return Locked([&] {
        // The record belongs to the link, so its fields are copied out while the lock is held. If
        // there is none, host, password and the numbers stay untouched.
        const LinkedServer* s = m_servers.CameraServer(camera);
        if (!s)
            return link_result::kFailed;
        host = s->host;
        password = s->password;
        if (port)
            *port = s->port;
        if (bandwidth)
            *bandwidth = s->bandwidth;
        return link_result::kOk;
    });
}

int LinkQueries::GetCameraServerHandle(int camera, int* handle)
{
    return Locked([&] {
        // The table searches by 0-based index, so camera 1 looks up index 0. Only a result above 0
        // counts as a handle.
        const int found = m_servers.FindCameraServer(camera - 1, nullptr);
        if (found <= 0)
            return link_result::kFailed;
        if (handle)
            *handle = found;
        return link_result::kOk;
    });
}

bool LinkQueries::GetLoginOutcome(int serverIndex, LoginOutcome* outcome, int* loginResult, TServerData* data)
{
    // For diagnostics: waits for the lock as long as it takes.
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    // A reference, not a copy: it may be used only while the lock is held, here to the end of the
    // method.
    const std::vector<LinkedServer>& servers = m_servers.Servers();
    // The bounds are tested before the element is read; the order of the conditions matters.
    if (serverIndex < 0 || serverIndex >= static_cast<int>(servers.size()) || !servers[serverIndex].dataValid)
        return false;
    if (outcome)
        *outcome = servers[serverIndex].loginOutcome;
    if (loginResult)
        *loginResult = servers[serverIndex].loginResult;
    if (data)
        *data = servers[serverIndex].serverData;
    return true;
}
