#include "OrloLinker.h"

#include "serverlink/FramePath.h"
#include "serverlink/LinkLock.h"
#include "serverlink/LinkThread.h"
#include "serverlink/OrloDllFrameSync.h"
#include "serverlink/OrloModule.h"
#include "serverlink/PtzSpeeds.h"
#include "serverlink/ServerConnections.h"
#include "serverlink/WireText.h"

#include <mutex>

namespace {

std::unique_ptr<OrloDllModule> MakeModule(int kind, const std::string& libraryDirectory)
{
    std::unique_ptr<OrloDllModule> module;
    if (kind == 2)
        module = std::make_unique<OrloDllCustomLibModule>();
    else
        module = std::make_unique<OrloDllModule>(libraryDirectory);
    module->Load();
    return module;
}

} // namespace

OrloLinker::OrloLinker(int moduleKind, const std::string& libraryDirectory, int threadEndWaitMs)
    : m_module(MakeModule(moduleKind, libraryDirectory)), m_libraryLoaded(m_module->IsLoaded()),
      m_frames(std::make_unique<FramePath>(m_servers, m_module.get())), m_speeds(std::make_unique<PtzSpeeds>()),
      m_connections(std::make_unique<ServerConnections>(m_servers, *m_frames, m_module.get(), m_stop)),
      m_worker(std::make_unique<OrloDllFrameSync>())
{
    if (m_libraryLoaded)
        m_worker->SetSource(m_module.get(), this);
    m_thread = std::make_unique<LinkThread>(*m_connections, *m_frames, m_lock, m_stop, threadEndWaitMs);
}

OrloLinker::~OrloLinker()
{
    m_worker.reset();
    m_thread.reset(); // sets the stop event, waits a bounded time, joins
    m_connections->SetConnected(false);
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_connections->RemoveAllServers();
}

bool OrloLinker::IsLibraryLoaded()
{
    return m_libraryLoaded;
}

int OrloLinker::AddServer(const std::string& host, int bandwidth, int port, int options, const std::string& password,
                          int* serverCount, bool allowDuplicate)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    return m_servers.Add(host, bandwidth, port, options, password, serverCount, allowDuplicate);
}

int OrloLinker::SetServerPassword(const std::string& host, int port, const std::string& password)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    LinkedServer* s = m_servers.Find(host, port);
    if (!s)
        return link_result::kFailed;
    if (s->password == password)
        return link_result::kOk;
    s->password = password;
    if (s->handle > 0)
        s->login = NormalizePassword(password);
    // The next status round logs in again with it; a server that took the
    // old password keeps its session.
    if (s->loginRefused)
        s->dataValid = false;
    return link_result::kOk;
}

int OrloLinker::RemoveAllServers()
{
    m_connections->SetConnected(false);
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_connections->RemoveAllServers();
    return link_result::kOk;
}

int OrloLinker::DisconnectServers()
{
    m_connections->SetConnected(false);
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_connections->DisconnectServers();
    return link_result::kOk;
}

int OrloLinker::ConnectServers()
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_connections->ConnectServers();
    return link_result::kOk;
}

void OrloLinker::BeginShutdown()
{
    m_connections->Stop();
    m_stop.Set();
}

bool OrloLinker::GetLoginOutcome(int serverIndex, int* loginResult, TServerData* data)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    const std::vector<LinkedServer>& servers = m_servers.Servers();
    if (serverIndex < 0 || serverIndex >= static_cast<int>(servers.size()) || !servers[serverIndex].dataValid)
        return false;
    if (loginResult)
        *loginResult = servers[serverIndex].loginResult;
    if (data)
        *data = servers[serverIndex].serverData;
    return true;
}

std::size_t OrloLinker::LiveBufferSize() const
{
    return m_frames->LiveBufferSize();
}
