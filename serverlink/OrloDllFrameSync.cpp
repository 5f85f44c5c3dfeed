/*
 * Fetches live and archive pictures on its own threads and hands them to subscribed callbacks. The
 * first live subscription starts LiveLoop, which finds each camera's server and starts one lane
 * thread for each server handle; a lane then requests and delivers the frames of its cameras. The
 * first archive subscription starts ArchiveLoop, which reads one picture at a time and times its
 * delivery. m_mutex guards the subscriptions and camera sets and is held during callbacks, but not
 * while the source is asked for frames.
 */
#include "OrloDllFrameSync.h"

#include "decoding/OrloTimeLine.h"
#include "serverlink/IFrameSource.h"
#include "utils/OleTime.h"
#include "wire/OrloLimits.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr int kIndexLimit = orlo_limits::kCameraIndices;

void SleepMs(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

OrloDllFrameSync::OrloDllFrameSync(IFrameSource* source) : m_source(source)
{
    for (auto& rate : m_frameRates)
        rate.store(25);
}

OrloDllFrameSync::~OrloDllFrameSync()
{
    // The loops look at this flag between their steps, so the joins below wait for a source call
    // or callback in progress.
    m_stop.store(true);
    // LiveLoop is what adds lanes, so it must end before m_lanes is walked without m_mutex.
    if (m_liveThread.joinable())
        m_liveThread.join();
    // No lane is added any more.
    for (auto& lane : m_lanes)
        if (lane->thread.joinable())
            lane->thread.join();
    if (m_archiveThread.joinable())
        m_archiveThread.join();
}

int OrloDllFrameSync::SetCameraFrameRate(int camera, int fps)
{
    // The caller gets the rate after the limits, 0 becoming 1 and 80 becoming 50, even for a
    // camera number outside the table, for which nothing is stored.
    fps = std::clamp(fps, 1, 50);
    if (camera >= 1 && camera <= kFrameRateCameras)
        m_frameRates[camera - 1].store(fps);
    return fps;
}

void OrloDllFrameSync::Subscribe(Subscriptions& subscriptions, std::set<int>& cameras, std::thread& thread,
                                 void (OrloDllFrameSync::*loop)(), const Subscription& subscription)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The thread starts with the first subscription and stays until the destructor, also when the
    // last subscriber has gone. It can list cameras only after this method lets go of m_mutex, and
    // so finds the new one.
    if (!thread.joinable())
        thread = std::thread(loop, this);
    subscriptions.emplace(subscription.camera, subscription);
    // The loops request only cameras in this set. The range is checked because the live side uses
    // the number as an array index.
    if (subscription.camera >= 0 && subscription.camera < kIndexLimit)
        cameras.insert(subscription.camera);
}

int OrloDllFrameSync::SubscribeLive(int camera, unsigned char* buffer, int capacity, int, FrameCallback callback,
                                    void* context)
{
    // A new subscription has no shown size yet, so its camera is requested as 24-bit frames until
    // SetLiveShownSize is called for it.
    Subscribe(m_live, m_liveCameras, m_liveThread, &OrloDllFrameSync::LiveLoop,
              Subscription{camera, callback, buffer, capacity, context, false, {}});
    // The next request for the camera asks for a full picture.
    if (m_source)
        m_source->ResetCameraFrameCache(camera, true);
    return 0;
}

// The caller holds m_mutex. Callback and context together name a subscriber, so all its entries
// for the camera go and those of others stay. As deliveries hold the same mutex, no callback to it
// is running once the unsubscribe call returns, and its buffer is no longer written to.
void OrloDllFrameSync::Remove(Subscriptions& subscriptions, std::set<int>& cameras, int camera, FrameCallback callback,
                              void* context)
{
    auto range = subscriptions.equal_range(camera);
    for (auto it = range.first; it != range.second;) {
        if (it->second.callback == callback && it->second.context == context)
            it = subscriptions.erase(it);
        else
            ++it;
    }
    // Rebuilt from what is left, since the camera must stay in the set while another subscriber
    // has it.
    cameras.clear();
    for (const auto& entry : subscriptions)
        if (entry.first >= 0 && entry.first < kIndexLimit)
            cameras.insert(entry.first);
}

int OrloDllFrameSync::UnsubscribeLive(int camera, FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Remove(m_live, m_liveCameras, camera, callback, context);
    return 0;
}

int OrloDllFrameSync::SetLiveShownSize(int camera, FrameCallback callback, void* context, int width, int height)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int found = 0;
    auto range = m_live.equal_range(camera);
    for (auto it = range.first; it != range.second; ++it) {
        Subscription& s = it->second;
        if (s.callback != callback || s.context != context)
            continue;
        s.sized = true;
        // Negative sizes become 0. A 0 in either direction counts as not shown, and
        // ListLiveCameras then requests the camera less often if no other window shows it.
        s.shown = frame_decoding::ShownSize{std::max(width, 0), std::max(height, 0)};
        ++found;
    }
    return found > 0 ? link_result::kOk : link_result::kBadArgument;
}

int OrloDllFrameSync::SetLivePaused(bool paused)
{
    // The lanes keep running and only stop asking; a request already under way is still delivered.
    m_livePaused.store(paused);
    return 0;
}

int OrloDllFrameSync::SetArchiveDirection(bool forward)
{
    m_forward.store(forward);
    const int mode = m_archiveMode.load();
    // Only playing has a direction in its mode. A stopped archive or a single step keeps its mode
    // and takes the direction from m_forward at its next read.
    if (mode == kPlayForward || mode == kPlayBackward)
        m_archiveMode.store(forward ? kPlayForward : kPlayBackward);
    return 0;
}

int OrloDllFrameSync::GetArchiveDirection(int* forward)
{
    if (forward)
        *forward = m_forward.load() ? 1 : 0;
    return 0;
}

int OrloDllFrameSync::SubscribeArchive(int camera, unsigned char* buffer, int capacity, FrameCallback callback,
                                       void* context)
{
    Subscribe(m_archive, m_archiveCameras, m_archiveThread, &OrloDllFrameSync::ArchiveLoop,
              Subscription{camera, callback, buffer, capacity, context, false, {}});
    return 0;
}

int OrloDllFrameSync::UnsubscribeArchive(int camera, FrameCallback callback, void* context)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Remove(m_archive, m_archiveCameras, camera, callback, context);
    return 0;
}

int OrloDllFrameSync::PauseArchive(bool pause)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Resuming plays in the direction set last, also when that changed during the pause.
    m_archiveMode.store(pause ? kStopped : (m_forward.load() ? kPlayForward : kPlayBackward));
    ++m_archiveModeRequests;
    return 0;
}

int OrloDllFrameSync::SetArchiveMode(int mode)
{
    // Relies on kPlayForward being the lowest mode and kStopped the highest.
    if (mode < kPlayForward || mode > kStopped)
        return link_result::kBadArgument;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_archiveMode.store(mode);
    // A second step requested during the first leaves the mode as it is; the count is what shows
    // ArchiveLoop that it is a new request.
    ++m_archiveModeRequests;
    return 0;
}

int OrloDllFrameSync::GetArchiveMode(int* mode)
{
    if (mode)
        *mode = m_archiveMode.load();
    return 0;
}

// The caller holds m_mutex, which is not recursive: a callback must not subscribe, unsubscribe,
// set a shown size or change the archive mode from within, or it would wait for itself.
void OrloDllFrameSync::Deliver(Subscriptions& subscriptions, const TOrloFrame& frame, int format)
{
    const int size = static_cast<int>(frame.data.size());
    // 24-bit frames go to all subscribers of the camera, sized or not, because one without a size
    // puts the whole camera on that format.
    const bool display = format == TOrloFrame::kBgrx32;
    auto range = subscriptions.equal_range(frame.camera);
    for (auto it = range.first; it != range.second; ++it) {
        Subscription& s = it->second;
        // A consumer that came after the round began waits for its 24-bit
        // frames.
        if (!s.callback || (display && !s.sized))
            continue;
        const unsigned char* bytes = frame.data.data();
        // The frame is copied only if it fits: with a capacity of 1000000, 921600 bytes go through
        // the buffer, while 1228800 bytes are passed straight from the frame. Those bytes belong
        // to the frame and hold only for the length of the call.
        if (s.buffer && s.capacity >= size) {
            std::memcpy(s.buffer, bytes, static_cast<std::size_t>(size));
            bytes = s.buffer;
        }
        s.callback(frame.camera, frame.time, frame.width, frame.height, size, format, bytes, s.context);
    }
}

// Sorts the lane's cameras for one round: liveList when a subscriber has no size yet, otherwise
// shownList with a size that covers all windows. Windows of 640x200 and 320x480 give 640x480.
void OrloDllFrameSync::ListLiveCameras(LiveLane& lane)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    lane.liveList.clear();
    lane.shownList.clear();
    for (const int camera : m_liveCameras) {
        // The entry alone decides the lane, so a camera whose server changes moves at the next
        // round without a thread being restarted.
        if (m_cameraServer[static_cast<std::size_t>(camera)] != lane.server)
            continue;
        bool allSized = true;
        frame_decoding::ShownSize largest;
        auto range = m_live.equal_range(camera);
        for (auto it = range.first; it != range.second && allSized; ++it) {
            allSized = it->second.sized;
            largest.width = std::max(largest.width, it->second.shown.width);
            largest.height = std::max(largest.height, it->second.shown.height);
        }
        if (!allSized) {
            lane.liveList.push_back(camera);
            continue;
        }
        if (largest.width <= 0 || largest.height <= 0) {
            if (m_unshownAsked.empty())
                m_unshownAsked.resize(kIndexLimit);
            auto& asked = m_unshownAsked[static_cast<std::size_t>(camera)];
            // A camera that no window shows is left out of the round until kUnshownAskMs have
            // passed since it was last listed.
            if (now - asked < std::chrono::milliseconds(kUnshownAskMs))
                continue;
            asked = now;
        }
        lane.shownList.push_back(ShownCamera{camera, largest});
    }
}

void OrloDllFrameSync::LiveLoop()
{
    std::vector<int> cameras;
    std::vector<int> servers;
    while (!m_stop.load()) {
        if (m_source) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Copied so that the source is asked for the servers without m_mutex, and
                // deliveries go on meanwhile.
                cameras.assign(m_liveCameras.begin(), m_liveCameras.end());
            }
            // A camera keeps its lane while its server cannot be told.
            if (!cameras.empty() && m_source->CameraServers(cameras, servers) && servers.size() == cameras.size()) {
                std::lock_guard<std::mutex> lock(m_mutex);
                for (std::size_t i = 0; i < cameras.size(); ++i) {
                    m_cameraServer[static_cast<std::size_t>(cameras[i])] = servers[i];
                    const bool laned = std::any_of(m_lanes.begin(), m_lanes.end(),
                                                   [&](const auto& lane) { return lane->server == servers[i]; });
                    if (laned)
                        continue;
                    // Held by pointer because the thread keeps a reference to its lane, which must
                    // stay valid when m_lanes grows.
                    m_lanes.push_back(std::make_unique<LiveLane>());
                    LiveLane& lane = *m_lanes.back();
                    lane.server = servers[i];
                    lane.thread = std::thread(&OrloDllFrameSync::LaneLoop, this, std::ref(lane));
                }
            }
        }
        SleepMs(kLaneCheckMs);
    }
}

// Runs one server's requests, so that waiting for its answer does not hold up the other lanes.
// m_source is not null here, as LiveLoop starts lanes only with a source. A request that fails is
// simply made again in the next round.
void OrloDllFrameSync::LaneLoop(LiveLane& lane)
{
    while (!m_stop.load()) {
        SleepMs(1);
        if (m_livePaused.load())
            continue;
        ListLiveCameras(lane);
        int count = 0;
        // Both requests fill the same lane.frames, so the 24-bit frames must be delivered before
        // the second request is made.
        if (!lane.liveList.empty() && m_source->GetLiveFrames(&count, lane.liveList, lane.frames, kFrameModeBgr) == 0)
            DeliverLive(lane, count, TOrloFrame::kBgr24);
        if (!lane.shownList.empty() && m_source->GetDisplayFrames(&count, lane.shownList, lane.frames) == 0)
            DeliverLive(lane, count, TOrloFrame::kBgrx32);
    }
}

void OrloDllFrameSync::DeliverLive(LiveLane& lane, int count, int format)
{
    for (int i = 0; i < count && i < static_cast<int>(lane.frames.size()); ++i) {
        // Taken anew for each frame, so that subscribing and unsubscribing can get in between two
        // callbacks.
        std::lock_guard<std::mutex> lock(m_mutex);
        Deliver(m_live, lane.frames[static_cast<std::size_t>(i)], format);
    }
}

// Each pass sleeps for the delay, delivers the picture read in an earlier pass, then reads the
// next one and works out how long that must wait. A picture is therefore always one sleep behind
// its read.
void OrloDllFrameSync::ArchiveLoop()
{
    processing::OrloTimeLine timeLine(1.0);
    TOrloFrame pending;
    bool havePending = false;
    int delay = 20;
    m_needsSync.store(true);
    std::vector<int> cameras;
    unsigned requestsBeforeRead = 0;
    // The single step under way: the request it answers, how many reads it
    // has made, and the cameras that have had their picture from it.
    unsigned stepRequest = 0;
    bool stepping = false;
    int stepReads = 0;
    std::set<int> stepServed;
    while (!m_stop.load()) {
        SleepMs(delay);
        if (!m_source)
            continue;
        // Done before the test for kStopped: a step sets that mode while its last picture is still
        // pending, and the picture must be shown all the same.
        if (havePending) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!pending.data.empty())
                Deliver(m_archive, pending, TOrloFrame::kBgr24);
            havePending = false;
        }
        if (m_archiveMode.load() == kStopped) {
            // Makes the next picture played set the time line afresh, so that the time spent
            // stopped does not count as played.
            m_needsSync.store(true);
            stepping = false;
            delay = 1;
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            cameras.assign(m_archiveCameras.begin(), m_archiveCameras.end());
            // Read before the source is asked, so that a request made during the read shows as a
            // different count afterwards.
            requestsBeforeRead = m_archiveModeRequests;
        }
        if (cameras.empty()) {
            m_needsSync.store(true);
            delay = 1;
            continue;
        }
        // One value for the whole pass: the picture must be timed in the direction it was read in,
        // even if the direction changes meanwhile.
        const bool forward = m_forward.load();
        int got = 0;
        TOrloFrame frame;
        const int result = m_source->ReadArchiveFrame(0, &got, cameras, forward, 0, &frame, kFrameModeBgr);
        // Busy is passing, so the same read is tried again after the same delay. Any other error
        // stops the archive until a mode is set again.
        if (result == link_result::kBusy)
            continue;
        if (result != 0) {
            m_archiveMode.store(kStopped);
            continue;
        }
        // A reply without a picture (a server with nothing more for these
        // cameras in this direction) is no frame: the reading goes on with
        // the other servers.
        if (!got || frame.data.empty()) {
            delay = 1;
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_archiveMode.load() == kSingleStep) {
            // One picture for every camera in the archive: the nearest in
            // the direction of the step for each, so that no window goes on
            // showing a picture of another moment. A step asked for during
            // the read is done by the reads after it, as this one may come
            // from before a seek that went with the request.
            if (m_archiveModeRequests == requestsBeforeRead) {
                // A changed count means another step was requested, so the cameras served by the
                // one before no longer count.
                if (!stepping || stepRequest != requestsBeforeRead) {
                    stepping = true;
                    stepRequest = requestsBeforeRead;
                    stepReads = 0;
                    stepServed.clear();
                }
                ++stepReads;
                if (!stepServed.insert(frame.camera).second) {
                    // That camera had its picture from this step already.
                    delay = 1;
                    if (stepReads < kStepReadLimit)
                        continue;
                } else {
                    pending = std::move(frame);
                    havePending = true;
                }
                // With cameras 1, 2 and 3 and pictures arriving for 1, 1, 2 and 3, the second
                // picture of camera 1 is dropped and the step ends at the fourth. If camera 3
                // sends none, the step ends once kStepReadLimit pictures have been read.
                bool served = true;
                for (int camera : cameras)
                    served = served && stepServed.count(camera) != 0;
                if (served || stepReads >= kStepReadLimit) {
                    m_needsSync.store(true);
                    m_archiveMode.store(kStopped);
                    stepping = false;
                }
                delay = 1;
                continue;
            }
            // The picture of such a read is still shown, but it counts for no step.
            pending = std::move(frame);
            havePending = true;
            delay = 1;
            continue;
        }
        stepping = false;
        pending = std::move(frame);
        havePending = true;
        // The first picture after a stop or a jump becomes the anchor, so it is due almost at
        // once.
        if (m_needsSync.load()) {
            timeLine.Sync(pending.time);
            m_needsSync.store(false);
        }
        // Playing backward, the time line runs from its anchor toward the past.
        const double elapsed = timeLine.Position() - timeLine.Anchor();
        const double position = forward ? timeLine.Anchor() + elapsed : timeLine.Anchor() - elapsed;
        // Times are in days, the difference in milliseconds. Forward from an anchor of 10:00:00
        // with 5 s elapsed, a picture of 10:00:05.040 gives 40. Backward, the position is 09:59:55
        // and a picture of 09:59:54.960 gives -40; both wait 40 ms.
        const long long d = std::llround((pending.time - position) * utils::kMsPerDay);
        // The time line has already passed this picture, so the next one sets it again rather than
        // adding to the lag.
        if ((forward && d < 0) || (!forward && d > 0))
            m_needsSync.store(true);
        const long long magnitude = d < 0 ? -d : d;
        // A gap of more than 2 s, such as 5000 ms, is skipped instead of waited out. One of 1200
        // ms is cut to 333 ms. Both set the time line again, as playing no longer matches it.
        if (magnitude > 2000) {
            delay = 1;
            m_needsSync.store(true);
        } else if (magnitude > 333) {
            delay = 333;
            m_needsSync.store(true);
        } else {
            delay = static_cast<int>(magnitude);
        }
    }
}
