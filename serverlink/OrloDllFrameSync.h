#pragma once

#include "decoding/TOrloFrame.h"
#include "serverlink/IFrameSource.h"
#include "serverlink/IOrloServerManager.h"
#include "wire/OrloLimits.h"

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// The frame fetching worker: consumers subscribe per camera; live threads
// pull the newest frame of every live-subscribed camera as fast as the
// source answers, one thread per server (as the source groups the cameras),
// so that a server slow to answer holds up only its own cameras; an archive
// thread plays the archive back at recorded speed. Frames reach their camera's consumers as 24-bit pixels (format 3),
// except live frames of a camera every consumer of which has said the size
// it shows it at: those come from the source's display call as 32-bit pixels
// (TOrloFrame::kBgrx32), decoded for the largest of the sizes, and reach
// every consumer of the camera (one that shows it at 0 x 0 too, while
// another shows it).
//
// Callbacks run on the worker's threads under the worker lock: they must not
// subscribe or unsubscribe. Once an unsubscribe call has returned, its
// consumer is not called again.
class OrloDllFrameSync
{
public:
    // How often the server is asked for a camera none of whose consumers
    // shows it now: its picture stays current enough to be shown at once
    // when one does, for a small share of the traffic and work.
    static constexpr int kUnshownAskMs = 500;
    // How often the live cameras are sorted by server again.
    static constexpr int kLaneCheckMs = 10;
    // A single step reads on until every camera in the archive has had a
    // picture from it, but no more than this many pictures: a camera
    // without a recording in that direction does not hold it up for long.
    static constexpr int kStepReadLimit = 250;

    // The source is where the pictures come from; null while the link has no
    // client library, and then nothing is fetched.
    explicit OrloDllFrameSync(IFrameSource* source = nullptr);
    ~OrloDllFrameSync();
    OrloDllFrameSync(const OrloDllFrameSync&) = delete;
    OrloDllFrameSync& operator=(const OrloDllFrameSync&) = delete;

    int SetCameraFrameRate(int camera, int fps);
    int SubscribeLive(int camera, unsigned char* buffer, int capacity, int fps, FrameCallback callback, void* context);
    int UnsubscribeLive(int camera, FrameCallback callback, void* context);
    // The size the live consumer (camera, callback, context) shows its
    // camera at; 0 x 0: not shown. 0, or -5 when no such consumer is
    // subscribed.
    int SetLiveShownSize(int camera, FrameCallback callback, void* context, int width, int height);
    int SetLivePaused(bool paused);
    int SetArchiveDirection(bool forward);
    int GetArchiveDirection(int* forward);
    int SubscribeArchive(int camera, unsigned char* buffer, int capacity, FrameCallback callback, void* context);
    int UnsubscribeArchive(int camera, FrameCallback callback, void* context);
    int PauseArchive(bool pause);
    int SetArchiveMode(int mode);
    int GetArchiveMode(int* mode);

private:
    struct Subscription
    {
        int camera = 0;
        FrameCallback callback = nullptr;
        unsigned char* buffer = nullptr;
        int capacity = 0;
        void* context = nullptr;
        // Unset until the consumer says the size it shows the camera at.
        bool sized = false;
        frame_decoding::ShownSize shown;
    };
    using Subscriptions = std::multimap<int, Subscription>;
    // The live pictures of one server's cameras, pulled by a thread of
    // their own.
    struct LiveLane
    {
        int server = 0;
        std::thread thread;
        // The lane thread's own.
        std::vector<int> liveList;
        std::vector<ShownCamera> shownList;
        std::vector<TOrloFrame> frames;
    };

    // Adds the subscription, starting the thread of its kind on the first.
    void Subscribe(Subscriptions& subscriptions, std::set<int>& cameras, std::thread& thread,
                   void (OrloDllFrameSync::*loop)(), const Subscription& subscription);
    // Sorts the live cameras by server and starts a lane for each server
    // that has none yet.
    void LiveLoop();
    void LaneLoop(LiveLane& lane);
    void ArchiveLoop();
    // Sorts the lane's live cameras for this round into those of the 24-bit
    // call and those of the display call (with the largest size shown).
    void ListLiveCameras(LiveLane& lane);
    // Calls the frame's consumers with its pixels in the given format (the
    // 24-bit ones: all; the display path's: those that said a size).
    void Deliver(Subscriptions& subscriptions, const TOrloFrame& frame, int format);
    // The first count frames of the lane's to their consumers.
    void DeliverLive(LiveLane& lane, int count, int format);
    static void Remove(Subscriptions& subscriptions, std::set<int>& cameras, int camera, FrameCallback callback,
                       void* context);

    std::atomic<int> m_archiveMode{kPlayForward};
    std::atomic<bool> m_forward{true};
    std::atomic<bool> m_livePaused{false};
    std::atomic<bool> m_needsSync{true};
    std::atomic<bool> m_stop{false};
    Subscriptions m_live;
    Subscriptions m_archive;
    std::set<int> m_liveCameras;
    std::set<int> m_archiveCameras;
    // One frame-rate wish per camera number the link can fetch.
    static constexpr int kFrameRateCameras = orlo_limits::kCameraIndices;
    std::atomic<int> m_frameRates[kFrameRateCameras];
    IFrameSource* const m_source;
    std::thread m_liveThread;
    std::thread m_archiveThread;
    std::mutex m_mutex;
    // How many times the archive mode was set (under m_mutex): a single step
    // asked for while a read is on its way is done by the next read, as
    // that one may come from before a seek that went with the request.
    unsigned m_archiveModeRequests = 0;
    // The live lanes, one per server (added by the live thread under
    // m_mutex; joined at the end).
    std::vector<std::unique_ptr<LiveLane>> m_lanes;
    // Per camera number: the server whose lane fetches it, -1 while not
    // known yet (under m_mutex).
    std::vector<int> m_cameraServer = std::vector<int>(kFrameRateCameras, -1);
    // When each camera index was last asked for while nobody showed it
    // (under m_mutex).
    std::vector<std::chrono::steady_clock::time_point> m_unshownAsked;
};
