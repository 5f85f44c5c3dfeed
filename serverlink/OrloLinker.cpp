/*
 * Builds the server link from its parts and forwards each call to the part that does the work,
 * mostly handing back that part's result code unchanged. The parts share one server table, one
 * client-library module, one lock and one stop event, all passed in by the constructor. Methods
 * that change the server list or the connections take the link lock here; the others leave locking
 * to the part they call. Subscriptions go to the frame worker, which fetches its pictures back
 * through the same locked frame path that direct picture calls use. Teardown has a fixed order:
 * the worker ends first, then the link's thread, and only then are the servers removed.
 */
#include "OrloLinker.h"

#include "serverlink/ArchiveControl.h"
#include "serverlink/CameraCommands.h"
#include "serverlink/FramePath.h"
#include "serverlink/LinkFrames.h"
#include "serverlink/LinkQueries.h"
#include "serverlink/LinkThread.h"
#include "serverlink/OrloDllFrameSync.h"
#include "serverlink/OrloModule.h"
#include "serverlink/PtzSpeeds.h"
#include "serverlink/ServerConnections.h"

#include <mutex>

namespace {

// The module kinds of the constructor.
constexpr int kBuiltinModule = 2;

// Kind 2 gives the built-in module; any other number, not just 1, gives the one that looks for a
// library in libraryDirectory.
std::unique_ptr<IOrloModule> MakeModule(int kind, const std::string& libraryDirectory)
{
    std::unique_ptr<IOrloModule> module;
    if (kind == kBuiltinModule)
        module = std::make_unique<OrloDllCustomLibModule>();
    else
        module = std::make_unique<OrloDllModule>(libraryDirectory);
    // Nothing is reported here when loading fails: the module is returned all the same, and the
    // constructor finds out by asking IsLoaded.
    module->Load();
    return module;
}

} // namespace

// Members are initialised in the order the class declares them, whatever the order of this list.
// The module must therefore stay declared before m_libraryLoaded, which is read from it, and the
// table, lock and stop event before the parts that keep references to them. m_libraryLoaded is
// const, so the outcome of that one load holds for the link's whole life. Without a library the
// worker gets a null source and fetches nothing.
OrloLinker::OrloLinker(int moduleKind, const std::string& libraryDirectory, int threadEndWaitMs)
    : m_module(MakeModule(moduleKind, libraryDirectory)), m_libraryLoaded(m_module->IsLoaded()),
      m_speeds(std::make_unique<PtzSpeeds>()), m_frames(std::make_unique<FramePath>(m_servers, *m_module, &m_lock)),
      m_lockedFrames(std::make_unique<LinkFrames>(*m_frames, m_lock, m_libraryLoaded)),
      m_queries(std::make_unique<LinkQueries>(m_servers, m_lock)),
      m_archive(std::make_unique<ArchiveControl>(*m_module, m_libraryLoaded, *m_frames, m_lock)),
      m_commands(std::make_unique<CameraCommands>(*m_module, m_libraryLoaded, m_servers, *m_speeds, m_lock)),
      m_connections(std::make_unique<ServerConnections>(m_servers, *m_frames, *m_module, m_stop, &m_lock)),
      m_worker(std::make_unique<OrloDllFrameSync>(m_libraryLoaded ? m_lockedFrames.get() : nullptr)),
      m_thread(std::make_unique<LinkThread>(*m_connections, *m_frames, m_lock, m_stop, threadEndWaitMs))
{
}

// Left to themselves, the members would be destroyed in reverse order of declaration, the link's
// thread before the worker. The explicit resets turn that round: the worker, which pulls pictures
// through m_lockedFrames and calls consumers, is gone before anything below it is taken down.
OrloLinker::~OrloLinker()
{
    m_worker.reset();
    m_thread.reset(); // sets the stop event, waits a bounded time, joins
    m_connections->SetConnected(false);
    // The guard is released at the end of this body, before the members, m_lock among them, are
    // destroyed.
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    m_connections->RemoveAllServers();
}

bool OrloLinker::IsLibraryLoaded()
{
    return m_libraryLoaded;
}

// The server list and the connections.

int OrloLinker::AddServer(const std::string& host, int bandwidth, int port, int options, const std::string& password,
                          int* serverCount, bool allowDuplicate)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    // The result code and the server count come straight from the table. Nothing is connected by
    // this call; ConnectServers is a separate step.
    return m_servers.Add(host, bandwidth, port, options, password, serverCount, allowDuplicate);
}

int OrloLinker::SetServerPassword(const std::string& host, int port, const std::string& password)
{
    std::lock_guard<platform::CriticalSection> lock(m_lock);
    // The table answers with a plain bool, so a refusal reaches the caller as kFailed without a
    // closer reason.
    return m_servers.SetPassword(host, port, password) ? link_result::kOk : link_result::kFailed;
}

int OrloLinker::RemoveAllServers()
{
    // Called before the lock is taken, as in DisconnectServers and the destructor; only the
    // removal itself runs under the lock held here.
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
    // kOk says only that the attempt was made. How each server fared has to be read from
    // GetServerStates.
    return link_result::kOk;
}

// Only signals the end and joins nothing, so the destructor still has to run. The stop event is
// the one ServerConnections and LinkThread were built with, and nothing here resets it: after this
// call the link is not meant to be started again.
void OrloLinker::BeginShutdown()
{
    m_connections->Stop();
    m_stop.Set();
}

// Queries.

int OrloLinker::GetServerStates(std::vector<ServerStateInfo>& out)
{
    // No lock is taken in this and the following query methods, because LinkQueries was given the
    // table together with the link lock.
    return m_queries->GetServerStates(out);
}

int OrloLinker::GetServerCameraRanges(std::vector<ServerCameraRange>& out)
{
    return m_queries->GetServerCameraRanges(out);
}

int OrloLinker::IsCameraAvailable(int camera, bool* available)
{
    return m_queries->IsCameraAvailable(camera, available);
}

int OrloLinker::GetCameraStatus(int camera, CameraStatusInfo* out)
{
    return m_queries->GetCameraStatus(camera, out);
}

int OrloLinker::GetCameraStatuses(std::vector<CameraStatusInfo>& out)
{
    return m_queries->GetCameraStatuses(out);
}

int OrloLinker::GetCameraName(int camera, std::string& name)
{
    return m_queries->GetCameraName(camera, name);
}

int OrloLinker::GetCameraNames(std::vector<CameraNameInfo>& out)
{
    return m_queries->GetCameraNames(out);
}

int OrloLinker::GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth)
{
    return m_queries->GetCameraServer(camera, host, password, port, bandwidth);
}

int OrloLinker::GetCameraServerHandle(int camera, int* handle)
{
    return m_queries->GetCameraServerHandle(camera, handle);
}

bool OrloLinker::GetLoginOutcome(int serverIndex, LoginOutcome* outcome, int* loginResult, TServerData* data)
{
    return m_queries->GetLoginOutcome(serverIndex, outcome, loginResult, data);
}

// The link keeps ownership: the reference is good only as long as this object lives.
IOrloModule& OrloLinker::Module()
{
    return *m_module;
}

bool OrloLinker::DisplayDecodeCounts(frame_decoding::DisplayPicture::DecodeCounts& counts)
{
    // Goes through LinkFrames, unlike the three methods below, which ask the frame path directly.
    return m_lockedFrames->DisplayDecodeCounts(counts);
}

bool OrloLinker::CompressedVideoUndecodable()
{
    return m_frames->CompressedVideoUndecodable();
}

bool OrloLinker::CompressedVideoUndecodable(int camera)
{
    // Callers count cameras from 1 and the frame path from 0, so camera 1 is asked for as index 0.
    // The number is not range-checked here.
    return m_frames->CompressedVideoUndecodable(camera - 1);
}

VideoCoding OrloLinker::CameraVideoCoding(int camera)
{
    return m_frames->CameraVideoCoding(camera - 1);
}

LivePictureReceipt OrloLinker::LastLivePicture(int camera)
{
    LivePictureReceipt receipt;
    // Both halves of the receipt are looked up under the same index: for camera 7, index 6.
    receipt.arrived = m_frames->Receipts().Arrived(camera - 1);
    receipt.pictureTime = m_frames->Receipts().PictureTime(camera - 1);
    return receipt;
}

// The archive channels.

int OrloLinker::OpenArchive(int channel, bool open)
{
    // Channel numbers are passed on unchecked in all four archive methods; ArchiveControl holds
    // the module, the loaded flag and the lock it needs to judge them.
    return m_archive->Open(channel, open);
}

int OrloLinker::SeekArchive(int channel, double time, bool forward)
{
    return m_archive->Seek(channel, time, forward);
}

int OrloLinker::GetArchiveRange(int channel, double* begin, double* end)
{
    return m_archive->Range(channel, begin, end);
}

int OrloLinker::GetArchivePosition(int channel, double* time)
{
    return m_archive->Position(channel, time);
}

// Pictures.

int OrloLinker::GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                              int mode)
{
    // This is the same LinkFrames object the worker uses as its source, so a direct caller and the
    // subscribers draw on one frame path and one cache.
    return m_lockedFrames->GetLiveFrames(frameCount, cameras, frames, mode);
}

int OrloLinker::ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                 TOrloFrame* frame, int mode)
{
    return m_lockedFrames->ReadArchiveFrame(channel, gotFrame, cameras, forward, step, frame, mode);
}

void OrloLinker::ResetCameraFrameCache(int camera, bool keepData)
{
    // The camera number goes on as given; only the direct m_frames calls above subtract 1 here.
    m_lockedFrames->ResetCameraFrameCache(camera, keepData);
}

void OrloLinker::ClearFrameCache(bool keepEntries)
{
    m_lockedFrames->ClearFrameCache(keepEntries);
}

// Commands.

int OrloLinker::GetProtocolEvent(int handle, std::string& text)
{
    // CameraCommands was built with the module, the loaded flag, the table, the speeds and the
    // lock, so the command methods add no checks of their own.
    return m_commands->GetProtocolEvent(handle, text);
}

int OrloLinker::ReadProtocolItems(int handle, long long fromItem, int maxItems, std::vector<ProtocolItem>& items)
{
    return m_commands->ReadProtocolItems(handle, fromItem, maxItems, items);
}

int OrloLinker::SetCameraAlarm(int camera, bool on)
{
    return m_commands->SetCameraAlarm(camera, on);
}

int OrloLinker::SetDetectorEnabled(int camera, bool enabled)
{
    return m_commands->SetDetectorEnabled(camera, enabled);
}

int OrloLinker::SetExternalEvent(int camera, bool a, bool b, int c, int d)
{
    return m_commands->SetExternalEvent(camera, a, b, c, d);
}

int OrloLinker::SetExternalEventX(int handle, int value)
{
    return m_commands->SetExternalEventX(handle, value);
}

int OrloLinker::SwitchMonitorCamera(int handle, int camera)
{
    return m_commands->SwitchMonitorCamera(handle, camera);
}

int OrloLinker::CameraTele(int camera, TOrloTeleFunction function, int horizontalSpeed, int verticalSpeed, int value)
{
    return m_commands->CameraTele(camera, function, horizontalSpeed, verticalSpeed, value);
}

int OrloLinker::CameraTeleRaw(int camera, TOrloTeleFunction function, const unsigned char* block)
{
    return m_commands->CameraTeleRaw(camera, function, block);
}

int OrloLinker::CameraTeleDefault(int camera, TOrloTeleFunction function)
{
    return m_commands->CameraTeleDefault(camera, function);
}

int OrloLinker::UnsupportedOperationA(int)
{
    // A fixed answer, whatever the argument and whether or not a library is loaded.
    return link_result::kNotSupported;
}

int OrloLinker::UnsupportedOperationB(int, int)
{
    return link_result::kNotSupported;
}

// PTZ speeds.

int OrloLinker::SetHorizontalSpeed(int camera, int speed)
{
    // CameraCommands holds a reference to this same PtzSpeeds object, so there is no second copy
    // to keep in step. PtzSpeeds has its own lock, and the link lock is not taken here.
    m_speeds->SetHorizontal(camera, speed);
    return link_result::kOk;
}

int OrloLinker::SetVerticalSpeed(int camera, int speed)
{
    m_speeds->SetVertical(camera, speed);
    return link_result::kOk;
}

int OrloLinker::GetHorizontalSpeed(int camera, int* speed)
{
    const int stored = m_speeds->Horizontal(camera);
    // A null pointer is allowed and still gives kOk.
    if (speed)
        *speed = stored;
    return link_result::kOk;
}

int OrloLinker::GetVerticalSpeed(int camera, int* speed)
{
    const int stored = m_speeds->Vertical(camera);
    if (speed)
        *speed = stored;
    return link_result::kOk;
}

// Subscriptions, served by the frame worker.

int OrloLinker::SetCameraFrameRate(int camera, int fps)
{
    // m_worker exists from construction until the destructor's first step, library or not, so none
    // of these methods tests it for null.
    return m_worker->SetCameraFrameRate(camera, fps);
}

int OrloLinker::SubscribeLive(int camera, unsigned char* buffer, int capacity, int fps, FrameCallback callback,
                              void* context)
{
    // The worker keeps the buffer, callback and context pointers as they are. The caller owns them
    // and must keep them valid until UnsubscribeLive has returned.
    return m_worker->SubscribeLive(camera, buffer, capacity, fps, callback, context);
}

int OrloLinker::UnsubscribeLive(int camera, FrameCallback callback, void* context)
{
    // Camera, callback and context together identify the subscription, so they must be the same
    // values that were given to SubscribeLive.
    return m_worker->UnsubscribeLive(camera, callback, context);
}

int OrloLinker::SetLiveShownSize(int camera, FrameCallback callback, void* context, int width, int height)
{
    return m_worker->SetLiveShownSize(camera, callback, context, width, height);
}

int OrloLinker::GetLatestLivePicture(int camera, TOrloFrame& frame)
{
    // Answered by the locked frame path, not by the worker, although it stands among the
    // subscription calls.
    return m_lockedFrames->GetLatestLivePicture(camera, frame);
}

int OrloLinker::SetLivePaused(bool paused)
{
    // One flag for the whole worker: it cannot pause a single camera.
    return m_worker->SetLivePaused(paused);
}

int OrloLinker::SetArchiveDirection(bool forward)
{
    // Direction and mode are single values in the worker, so a change made for one archive
    // subscriber affects them all.
    return m_worker->SetArchiveDirection(forward);
}

int OrloLinker::GetArchiveDirection(int* forward)
{
    return m_worker->GetArchiveDirection(forward);
}

int OrloLinker::SubscribeArchive(int camera, unsigned char* buffer, int capacity, FrameCallback callback, void* context)
{
    // There is no frame rate to give, unlike for live pictures, as the archive plays at its
    // recorded speed.
    return m_worker->SubscribeArchive(camera, buffer, capacity, callback, context);
}

int OrloLinker::UnsubscribeArchive(int camera, FrameCallback callback, void* context)
{
    return m_worker->UnsubscribeArchive(camera, callback, context);
}

int OrloLinker::PauseArchive(bool pause)
{
    return m_worker->PauseArchive(pause);
}

int OrloLinker::SetArchiveMode(int mode)
{
    return m_worker->SetArchiveMode(mode);
}

int OrloLinker::GetArchiveMode(int* mode)
{
    return m_worker->GetArchiveMode(mode);
}
