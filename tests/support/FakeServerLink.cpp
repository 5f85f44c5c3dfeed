/*
 * Imitates the server link without any network: a test plants answers such as states, names, logs
 * or pictures, the code under test gets them through the link's calls, and the test reads back
 * what was recorded. Planted answers and records are guarded by m_mutex, the frame subscriptions
 * by m_consumerMutex, and no method here takes both. Subscribing only stores the callback; frames
 * flow when DeliverFrame or DeliverDisplayFrame is called, on the thread of that call.
 */
#include "FakeServerLink.h"

#include "decoding/TOrloFrame.h"
#include "serverlink/ProtocolItems.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace test_support {

ServerStateInfo ServerState(const std::string& host, int port, int state, int first, int last)
{
    ServerStateInfo s;
    // Each state gets handle 1, so a test with several servers has to set distinct handles itself
    // where they matter.
    s.handle = 1;
    s.host = host;
    s.password = "pw";
    s.port = port;
    s.state = state;
    s.firstCamera = first;
    s.lastCamera = last;
    // Both ends count: cameras 3 to 6 make 6 - 3 + 1 = 4. A first camera of 0 or less gives a
    // count of 0.
    s.cameraCount = first > 0 ? last - first + 1 : 0;
    return s;
}

void FakeServerLink::SetStates(std::vector<ServerStateInfo> states)
{
    // The list is replaced as a whole under the lock, so a concurrent GetServerStates sees either
    // the old list or the new one, not a mix.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_states = std::move(states);
}

void FakeServerLink::SetStatuses(std::vector<CameraStatusInfo> statuses)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_statuses = std::move(statuses);
}

void FakeServerLink::SetUndecodableCamera(int camera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_undecodable.push_back(camera);
}

void FakeServerLink::SetConnectThrows(bool throws)
{
    m_connectThrows.store(throws);
}

void FakeServerLink::SetConnectHold(std::shared_ptr<std::atomic<bool>> release)
{
    // The flag is shared with the test, which ends the hold by setting it to true; with a null
    // pointer ConnectServers does not wait.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_connectHold = std::move(release);
}

void FakeServerLink::SetPlayerMode(int mode)
{
    m_playerMode.store(mode);
}

std::vector<FakeServerLink::Added> FakeServerLink::AddedServers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_added;
}

std::vector<FakeServerLink::Added> FakeServerLink::PasswordsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_passwords;
}

bool FakeServerLink::IsLibraryLoaded()
{
    return true;
}

int FakeServerLink::AddServer(const std::string& host, int bandwidth, int port, int, const std::string& password,
                              int* serverCount, bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_added.push_back({host, port, password, bandwidth});
    if (serverCount)
        *serverCount = static_cast<int>(m_added.size());
    return link_result::kOk;
}

int FakeServerLink::SetServerPassword(const std::string& host, int port, const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept apart from m_added, where the password given to AddServer stays as it was. The 0 fills
    // the bandwidth, which this call does not have.
    m_passwords.push_back({host, port, password, 0});
    return link_result::kOk;
}

int FakeServerLink::RemoveAllServers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the added servers are forgotten; the passwords set and the count of connects remain.
    m_added.clear();
    return link_result::kOk;
}

int FakeServerLink::ConnectServers()
{
    std::shared_ptr<std::atomic<bool>> hold;
    {
        // The pointer is copied under the lock and the wait is done without it, so other calls get
        // through while the connect hangs. The copy also keeps the flag alive if the test replaces
        // it meanwhile.
        std::lock_guard<std::mutex> lock(m_mutex);
        hold = m_connectHold;
    }
    // As a slow server would hold the configure task (never for ever).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A hold that is not released lets go after 20 seconds, and the connect then goes on as if it
    // had been released.
    while (hold && !hold->load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Counted after the hold and before the throw, so a connect still held does not show yet,
    // while a failing one does.
    ++m_connectCalls;
    if (m_connectThrows.load())
        throw std::runtime_error("the connection table is broken");
    return link_result::kOk;
}

int FakeServerLink::DisconnectServers()
{
    return link_result::kOk;
}

int FakeServerLink::GetServerStates(std::vector<ServerStateInfo>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_stateReads;
    out = m_states;
    return link_result::kOk;
}

bool FakeServerLink::CompressedVideoUndecodable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_undecodable.empty();
}

void FakeServerLink::SetCameraCoding(int camera, VideoCoding coding)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_codings[camera] = coding;
}

VideoCoding FakeServerLink::CameraVideoCoding(int camera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_codings.find(camera);
    return it == m_codings.end() ? VideoCoding::Unknown : it->second;
}

void FakeServerLink::SetLastLivePicture(int camera, double arrived, double pictureTime)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_receipts[camera] = LivePictureReceipt{arrived, pictureTime};
}

LivePictureReceipt FakeServerLink::LastLivePicture(int camera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_receipts.find(camera);
    // A camera without a planted receipt gets a default one, as there is no error to return.
    return it == m_receipts.end() ? LivePictureReceipt{} : it->second;
}

bool FakeServerLink::CompressedVideoUndecodable(int camera)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::find(m_undecodable.begin(), m_undecodable.end(), camera) != m_undecodable.end();
}

int FakeServerLink::GetServerCameraRanges(std::vector<ServerCameraRange>& out)
{
    // No ranges are reported, even when SetStates listed servers with cameras; the clear drops
    // whatever the caller left in the vector.
    out.clear();
    return link_result::kOk;
}

int FakeServerLink::IsCameraAvailable(int, bool* available)
{
    // No camera counts as available here, even one inside a range given to SetStates; the call
    // itself still succeeds.
    if (available)
        *available = false;
    return link_result::kOk;
}

int FakeServerLink::GetCameraStatus(int camera, CameraStatusInfo* out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first entry for the camera wins. With a null `out` no entry matches, so the answer is
    // kFailed even for a listed camera.
    for (const CameraStatusInfo& s : m_statuses)
        if (s.camera == camera && out) {
            *out = s;
            return link_result::kOk;
        }
    return link_result::kFailed;
}

int FakeServerLink::GetCameraStatuses(std::vector<CameraStatusInfo>& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    out = m_statuses;
    return link_result::kOk;
}

void FakeServerLink::SetCameraName(int camera, const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_names[camera] = name;
}

void FakeServerLink::QueueProtocolEvent(int handle, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.emplace(handle, text);
}

void FakeServerLink::SetProtocolLog(int handle, long long start, std::vector<std::string> texts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The first text gets the item number `start` and the following ones count up from it; a
    // second call for the handle replaces the log.
    m_protocolLogs[handle] = {start, std::move(texts)};
}

std::vector<FakeServerLink::ProtocolReadBack> FakeServerLink::ProtocolReadBacks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_readBacks;
}

int FakeServerLink::GetCameraName(int camera, std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_names.find(camera);
    // An unknown camera empties `name` as well as failing, so no earlier name is left in it.
    name = it == m_names.end() ? std::string() : it->second;
    return it == m_names.end() ? link_result::kFailed : link_result::kOk;
}

int FakeServerLink::GetCameraNames(std::vector<CameraNameInfo>& out)
{
    out.clear();
    return link_result::kOk;
}

// The server of a camera: the first listed state whose range holds it.
int FakeServerLink::GetCameraServer(int camera, std::string& host, std::string& password, int* port, int* bandwidth)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The test for firstCamera > 0 leaves out servers without cameras. With ranges 1-2 and 3-4,
    // camera 3 gives the second server; on a miss the out parameters keep their values.
    for (const ServerStateInfo& s : m_states)
        if (s.firstCamera > 0 && camera >= s.firstCamera && camera <= s.lastCamera) {
            host = s.host;
            password = s.password;
            if (port)
                *port = s.port;
            if (bandwidth)
                *bandwidth = 500000;
            return link_result::kOk;
        }
    return link_result::kFailed;
}

void FakeServerLink::SetArchiveRange(double begin, double end)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_archiveBegin = begin;
    m_archiveEnd = end;
}

int FakeServerLink::OpenArchive(int, bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_archiveBegin < m_archiveEnd ? link_result::kOk : link_result::kFailed;
}

int FakeServerLink::SeekArchive(int, double time, bool)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_archiveSeeks.push_back(time);
    // The seek is refused even when a range is set, but its time has been recorded for
    // ArchiveSeeks.
    return link_result::kFailed;
}

std::vector<double> FakeServerLink::ArchiveSeeks() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_archiveSeeks;
}

int FakeServerLink::GetArchiveRange(int, double* begin, double* end)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The negated form also refuses a NaN bound, for which begin >= end would be false.
    if (!(m_archiveBegin < m_archiveEnd))
        return link_result::kFailed;
    if (begin)
        *begin = m_archiveBegin;
    if (end)
        *end = m_archiveEnd;
    return link_result::kOk;
}

int FakeServerLink::GetArchivePosition(int, double*)
{
    return link_result::kFailed;
}

int FakeServerLink::GetLiveFrames(int* frameCount, const std::vector<int>&, std::vector<TOrloFrame>&, int)
{
    if (frameCount)
        *frameCount = 0;
    return link_result::kNotAvailable;
}

int FakeServerLink::ReadArchiveFrame(int, int* gotFrame, const std::vector<int>&, bool, int, TOrloFrame*, int)
{
    if (gotFrame)
        *gotFrame = 0;
    return link_result::kNotAvailable;
}

int FakeServerLink::GetProtocolEvent(int handle, std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    text.clear();
    const auto it = m_events.find(handle);
    if (it == m_events.end())
        return link_result::kFailed;
    text = it->second;
    m_events.erase(it);
    return link_result::kOk;
}

int FakeServerLink::ReadProtocolItems(int handle, long long fromItem, int maxItems, std::vector<ProtocolItem>& items)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    items.clear();
    // Recorded before the log is looked up, so requests for a handle without a log show up too.
    m_readBacks.push_back({handle, fromItem, maxItems});
    const auto it = m_protocolLogs.find(handle);
    if (it == m_protocolLogs.end())
        return link_result::kFailed;
    const ProtocolLog& log = it->second;
    const ProtocolSpan span =
        ProtocolItemsToRead(log.start, static_cast<long long>(log.texts.size()), fromItem, maxItems);
    // The span holds item numbers, not indexes, hence the subtraction: in a log that starts at
    // 100, item 102 is texts[2].
    for (long long number = span.first; number < span.end; ++number)
        items.push_back({number, log.texts[static_cast<std::size_t>(number - log.start)]});
    return link_result::kOk;
}

int FakeServerLink::SetCameraAlarm(int, bool)
{
    return link_result::kFailed;
}

int FakeServerLink::SetDetectorEnabled(int, bool)
{
    return link_result::kFailed;
}

int FakeServerLink::SetExternalEvent(int, bool, bool, int, int)
{
    return link_result::kFailed;
}

int FakeServerLink::SetExternalEventX(int, int)
{
    return link_result::kFailed;
}

int FakeServerLink::SwitchMonitorCamera(int, int)
{
    return link_result::kFailed;
}

int FakeServerLink::CameraTele(int, TOrloTeleFunction, int, int, int)
{
    return link_result::kBadArgument;
}

int FakeServerLink::CameraTeleRaw(int, TOrloTeleFunction, const unsigned char*)
{
    return link_result::kBadArgument;
}

int FakeServerLink::CameraTeleDefault(int, TOrloTeleFunction)
{
    return link_result::kBadArgument;
}

int FakeServerLink::SetHorizontalSpeed(int, int)
{
    return link_result::kOk;
}

int FakeServerLink::SetVerticalSpeed(int, int)
{
    return link_result::kOk;
}

int FakeServerLink::GetHorizontalSpeed(int, int* speed)
{
    // The speed is 20 whatever SetHorizontalSpeed was given, as that call stores nothing.
    if (speed)
        *speed = 20;
    return link_result::kOk;
}

int FakeServerLink::GetVerticalSpeed(int, int* speed)
{
    if (speed)
        *speed = 20;
    return link_result::kOk;
}

int FakeServerLink::SetCameraFrameRate(int, int fps)
{
    // The answer is the requested rate itself, not a link_result code.
    return fps;
}

bool FakeServerLink::Subscription::operator==(const Subscription& other) const
{
    // Callback and context both count: two consumers that share one callback function differ by
    // their context. Unsubscribe relies on this to leave the other one's entry alone.
    return camera == other.camera && archive == other.archive && callback == other.callback && context == other.context;
}

std::vector<FakeServerLink::Subscription> FakeServerLink::Subscriptions() const
{
    std::lock_guard<std::mutex> lock(m_consumerMutex);
    return m_subscriptions;
}

int FakeServerLink::DeliverFrame(int camera, bool archive, double time, int width, int height, const unsigned char* bgr)
{
    return Deliver(camera, archive, time, width, height, TOrloFrame::kBgr24, 3, bgr);
}

int FakeServerLink::DeliverDisplayFrame(int camera, double time, int width, int height, const unsigned char* bgrx)
{
    return Deliver(camera, false, time, width, height, TOrloFrame::kBgrx32, 4, bgrx);
}

int FakeServerLink::Deliver(int camera, bool archive, double time, int width, int height, int format, int bytesPerPixel,
                            const unsigned char* pixels)
{
    // Rows are taken as packed without padding: 176 x 144 pixels make 76032 bytes at 3 bytes each
    // and 101376 at 4.
    const int size = width * height * bytesPerPixel;
    // The lock is held during the callbacks, so once Unsubscribe has returned, no delivery to that
    // consumer is still running. In turn a callback must not subscribe or unsubscribe on this
    // object, as std::mutex cannot be locked again by the same thread.
    std::lock_guard<std::mutex> lock(m_consumerMutex);
    int called = 0;
    for (const Subscription& s : m_subscriptions)
        if (s.camera == camera && s.archive == archive) {
            s.callback(camera, time, width, height, size, format, pixels, s.context);
            ++called;
        }
    return called;
}

int FakeServerLink::SetLiveShownSize(int camera, FrameCallback callback, void* context, int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shownSizes.push_back({camera, width, height, callback, context});
    return link_result::kOk;
}

std::vector<FakeServerLink::ShownSizeCall> FakeServerLink::ShownSizeCalls() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_shownSizes;
}

void FakeServerLink::SetLatestLivePicture(int camera, const TOrloFrame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_latestPictures[camera] = frame;
}

int FakeServerLink::GetLatestLivePicture(int camera, TOrloFrame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_latestPictures.find(camera);
    if (it == m_latestPictures.end())
        return link_result::kNotAvailable;
    frame = it->second;
    return link_result::kOk;
}

void FakeServerLink::Unsubscribe(int camera, bool archive, FrameCallback callback, void* context)
{
    const Subscription gone{camera, archive, callback, context};
    std::lock_guard<std::mutex> lock(m_consumerMutex);
    // Each equal entry goes, so one call removes a consumer that subscribed twice; a consumer that
    // is not in the list is no error.
    m_subscriptions.erase(std::remove(m_subscriptions.begin(), m_subscriptions.end(), gone), m_subscriptions.end());
}

int FakeServerLink::SubscribeLive(int camera, unsigned char*, int, int, FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_consumerMutex);
    // Duplicates are not checked: a consumer subscribed twice is called twice for each frame.
    m_subscriptions.push_back({camera, false, callback, context});
    return link_result::kOk;
}

int FakeServerLink::UnsubscribeLive(int camera, FrameCallback callback, void* context)
{
    Unsubscribe(camera, false, callback, context);
    return link_result::kOk;
}

std::vector<FakeServerLink::Subscription> FakeServerLink::LiveSubscriptions() const
{
    std::vector<Subscription> live = Subscriptions();
    live.erase(std::remove_if(live.begin(), live.end(), [](const Subscription& s) { return s.archive; }), live.end());
    return live;
}

int FakeServerLink::SetLivePaused(bool)
{
    return link_result::kOk;
}

int FakeServerLink::UnsupportedOperationA(int)
{
    return link_result::kNotSupported;
}

int FakeServerLink::UnsupportedOperationB(int, int)
{
    return link_result::kNotSupported;
}

int FakeServerLink::SetArchiveDirection(bool)
{
    return link_result::kOk;
}

int FakeServerLink::GetArchiveDirection(int* forward)
{
    if (forward)
        *forward = 1;
    return link_result::kOk;
}

int FakeServerLink::SubscribeArchive(int camera, unsigned char*, int, FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_consumerMutex);
    // The `true` marks the entry as an archive one, so Deliver keeps the camera's live frames from
    // it.
    m_subscriptions.push_back({camera, true, callback, context});
    return link_result::kOk;
}

int FakeServerLink::UnsubscribeArchive(int camera, FrameCallback callback, void* context)
{
    Unsubscribe(camera, true, callback, context);
    return link_result::kOk;
}

int FakeServerLink::PauseArchive(bool)
{
    return link_result::kOk;
}

int FakeServerLink::SetArchiveMode(int)
{
    return link_result::kOk;
}

int FakeServerLink::GetArchiveMode(int* mode)
{
    // The mode comes from SetPlayerMode; SetArchiveMode accepts a mode but does not change this
    // answer.
    if (mode)
        *mode = m_playerMode.load();
    return link_result::kOk;
}

void FakeServerLink::ResetCameraFrameCache(int, bool) {}

void FakeServerLink::ClearFrameCache(bool) {}

int FakeServerLink::GetCameraServerHandle(int, int* handle)
{
    // Fails with handle 0 even for a camera that GetCameraServer finds in the states.
    if (handle)
        *handle = 0;
    return link_result::kFailed;
}

void FakeServerLink::BeginShutdown()
{
    // Only raises the flag: a ConnectServers that is being held goes on waiting for its release or
    // its deadline.
    m_shutDown.store(true);
}

} // namespace test_support
