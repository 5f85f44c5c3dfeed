// The server link's queries: server states, camera ranges, statuses, names
// and servers. Each tries the link lock for about 175 ms and gives up with
// -1 rather than keep the GUI waiting.

#include "OrloLinker.h"

#include "serverlink/FramePath.h"

#include "serverlink/LinkLock.h"

// Asks the frame path directly, without the link lock and so without the wait that the queries
// below can have.
bool OrloLinker::CompressedVideoUndecodable()
{
    return m_frames->CompressedVideoUndecodable();
}

bool OrloLinker::CompressedVideoUndecodable(int camera)
{
    // Cameras are numbered from 1 here and from 0 in the frame path: camera 1 is asked about as 0.
    return m_frames->CompressedVideoUndecodable(camera - 1);
}

// When the lock is not had, out is left as it was, so a caller must not take old content for an
// answer.
int OrloLinker::GetServerStates(std::vector<ServerStateInfo>& out)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    m_servers.States(out);
    return link_result::kOk;
}

int OrloLinker::GetServerCameraRanges(std::vector<ServerCameraRange>& out)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    m_servers.CameraRanges(out);
    return link_result::kOk;
}

// kOk means that the question was answered, not that the camera is available; the answer itself
// goes to *available, which may be null.
int OrloLinker::IsCameraAvailable(int camera, bool* available)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    const bool result = m_servers.IsCameraAvailable(camera);
    if (available)
        *available = result;
    return link_result::kOk;
}

int OrloLinker::GetCameraStatus(int camera, CameraStatusInfo* out)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    // A null out and a busy lock give the same result, and so does a camera the server table
    // cannot report on.
    if (!lock || !out)
        return link_result::kFailed;
    return m_servers.CameraStatus(camera, *out) ? link_result::kOk : link_result::kFailed;
}

int OrloLinker::GetCameraStatuses(std::vector<CameraStatusInfo>& out)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    m_servers.CameraStatuses(out);
    return link_result::kOk;
}

int OrloLinker::GetCameraName(int camera, std::string& name)
{
    // Cleared before anything can fail, so a bad number or a busy lock leaves an empty name rather
    // than an earlier one.
    name.clear();
    if (camera < 1 || camera > orlo_limits::kCameraIndices)
        return link_result::kBadArgument;
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    return m_servers.CameraName(camera, name);
}

int OrloLinker::GetCameraNames(std::vector<CameraNameInfo>& out)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    m_servers.CameraNames(out);
    return link_result::kOk;
}

int OrloLinker::GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    // The entry stays in the server table's hands, so its fields are copied while the lock is
    // still held.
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
}

int OrloLinker::GetCameraServerHandle(int camera, int* handle)
{
    TriedLock lock(m_lock, link_lock::kGuiTries);
    if (!lock)
        return link_result::kFailed;
    // The search takes a 0-based index, so camera 5 is looked up as 4; a result of 0 or less means
    // no server, and handle is then left alone.
    const int found = m_servers.FindCameraServer(camera - 1, nullptr);
    if (found <= 0)
        return link_result::kFailed;
    if (handle)
        *handle = found;
    return link_result::kOk;
}
