// The frame fetching worker on its own: a frame source that the test
// scripts stands in for the link.

#include "decoding/TOrloFrame.h"
#include "serverlink/IFrameSource.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/OrloDllFrameSync.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

using test_support::WaitUntil;

namespace {

// Answers every live request with a small frame per listed camera, and
// archive reads with what the test sets; remembers what it was asked.
class ScriptedSource : public IFrameSource
{
public:
    int GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_liveCalls.push_back(cameras);
        frames.resize(cameras.size());
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            frames[i].camera = cameras[i];
            frames[i].width = 2;
            frames[i].height = 1;
            frames[i].time = 46000.0;
            frames[i].data.assign(6, static_cast<std::uint8_t>(cameras[i]));
        }
        *frameCount = static_cast<int>(cameras.size());
        return link_result::kOk;
    }
    // Answers with a frame of 4-byte pixels for each camera shown.
    int GetDisplayFrames(int* frameCount, const std::vector<ShownCamera>& cameras,
                         std::vector<TOrloFrame>& frames) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::tuple<int, int, int>> call;
        frames.clear();
        for (const ShownCamera& c : cameras) {
            call.emplace_back(c.camera, c.shown.width, c.shown.height);
            if (c.shown.width <= 0)
                continue;
            TOrloFrame frame;
            frame.camera = c.camera;
            frame.width = 1;
            frame.height = 1;
            frame.format = TOrloFrame::kBgrx32;
            frame.data.assign(4, static_cast<std::uint8_t>(c.camera));
            frames.push_back(frame);
        }
        m_displayCalls.push_back(call);
        *frameCount = static_cast<int>(frames.size());
        return link_result::kOk;
    }
    int ReadArchiveFrame(int, int* gotFrame, const std::vector<int>&, bool, int, TOrloFrame*, int) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_archiveReads;
        *gotFrame = 0;
        return m_archiveAnswer;
    }
    void ResetCameraFrameCache(int camera, bool) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_resets.push_back(camera);
    }

    std::vector<std::vector<int>> LiveCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_liveCalls;
    }
    // Each display call's cameras: camera, shown width and height.
    std::vector<std::vector<std::tuple<int, int, int>>> DisplayCalls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_displayCalls;
    }
    std::vector<int> Resets()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_resets;
    }
    int ArchiveReads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_archiveReads;
    }
    void SetArchiveAnswer(int answer)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_archiveAnswer = answer;
    }

private:
    std::mutex m_mutex;
    std::vector<std::vector<int>> m_liveCalls;
    std::vector<std::vector<std::tuple<int, int, int>>> m_displayCalls;
    std::vector<int> m_resets;
    int m_archiveReads = 0;
    int m_archiveAnswer = link_result::kBusy;
};

// Counts the frames delivered to it per camera and keeps where the bytes of
// the last one were and its format.
struct Consumer
{
    std::mutex mutex;
    std::map<int, int> frames;
    const unsigned char* lastData = nullptr;
    int lastFormat = -1;

    static int Callback(int camera, double, int, int, int, int format, const unsigned char* data, void* context)
    {
        auto* self = static_cast<Consumer*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->frames[camera];
        self->lastData = data;
        self->lastFormat = format;
        return 0;
    }
    int Count(int camera)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames[camera];
    }
    int LastFormat()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastFormat;
    }
    void Forget()
    {
        std::lock_guard<std::mutex> lock(mutex);
        frames.clear();
        lastFormat = -1;
    }
    const unsigned char* LastData()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastData;
    }
};

int Mode(OrloDllFrameSync& worker)
{
    int mode = 0;
    worker.GetArchiveMode(&mode);
    return mode;
}

} // namespace

TEST(FrameSync, ModesDirectionsAndRates)
{
    OrloDllFrameSync worker;
    EXPECT_EQ(worker.SetCameraFrameRate(7, 80), 50);
    EXPECT_EQ(worker.SetCameraFrameRate(7, 0), 1);
    EXPECT_EQ(worker.SetCameraFrameRate(5000, 10), 10);
    int mode = 0;
    worker.GetArchiveMode(&mode);
    EXPECT_EQ(mode, 1);
    worker.SetArchiveDirection(false);
    worker.GetArchiveMode(&mode);
    EXPECT_EQ(mode, 2);
    worker.PauseArchive(true);
    worker.GetArchiveMode(&mode);
    EXPECT_EQ(mode, 4);
    worker.SetArchiveDirection(true); // stopped stays stopped
    worker.GetArchiveMode(&mode);
    EXPECT_EQ(mode, 4);
    worker.PauseArchive(false);
    worker.GetArchiveMode(&mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(worker.SetArchiveMode(5), -5);
    EXPECT_EQ(worker.SetArchiveMode(3), 0);
    int forward = 0;
    worker.GetArchiveDirection(&forward);
    EXPECT_EQ(forward, 1);
}

// Only cameras the link can fetch are asked for (a subscription to camera
// 3000 is kept but never fetched); each subscription asks for a full first
// picture; and a camera no longer subscribed is no longer fetched.
TEST(FrameSync, FetchesTheSubscribedCamerasTheLinkCanFetch)
{
    ScriptedSource source;
    Consumer consumer;
    {
        OrloDllFrameSync worker(&source);
        worker.SubscribeLive(2, nullptr, 0, 25, &Consumer::Callback, &consumer);
        worker.SubscribeLive(3000, nullptr, 0, 25, &Consumer::Callback, &consumer);
        ASSERT_TRUE(WaitUntil([&] { return consumer.Count(2) > 2; }));
        for (const std::vector<int>& call : source.LiveCalls())
            EXPECT_EQ(call, std::vector<int>{2});
        EXPECT_EQ(source.Resets(), (std::vector<int>{2, 3000}));

        worker.UnsubscribeLive(2, &Consumer::Callback, &consumer);
        worker.SubscribeLive(5, nullptr, 0, 25, &Consumer::Callback, &consumer);
        ASSERT_TRUE(WaitUntil([&] { return consumer.Count(5) > 2; }));
    }
    // From the first request for camera 5 on, camera 2 was not asked for.
    const std::vector<std::vector<int>> calls = source.LiveCalls();
    auto first = calls.begin();
    while (first != calls.end() && *first != std::vector<int>{5})
        ++first;
    ASSERT_NE(first, calls.end());
    for (auto it = first; it != calls.end(); ++it)
        EXPECT_EQ(*it, std::vector<int>{5});
    EXPECT_EQ(consumer.Count(3000), 0);
}

// A consumer's own buffer receives a copy of each frame when the frame fits
// it; otherwise the consumer gets the worker's bytes.
TEST(FrameSync, FramesAreCopiedIntoAConsumersBufferWhenTheyFit)
{
    ScriptedSource source;
    Consumer roomy, tight;
    unsigned char roomyBuffer[6] = {};
    unsigned char tightBuffer[5] = {};
    OrloDllFrameSync worker(&source);
    worker.SubscribeLive(3, roomyBuffer, sizeof roomyBuffer, 25, &Consumer::Callback, &roomy);
    worker.SubscribeLive(3, tightBuffer, sizeof tightBuffer, 25, &Consumer::Callback, &tight);
    ASSERT_TRUE(WaitUntil([&] { return roomy.Count(3) > 0 && tight.Count(3) > 0; }));
    worker.UnsubscribeLive(3, &Consumer::Callback, &roomy);
    worker.UnsubscribeLive(3, &Consumer::Callback, &tight);
    EXPECT_EQ(roomy.LastData(), roomyBuffer);
    EXPECT_EQ(roomyBuffer[5], 3);
    EXPECT_NE(tight.LastData(), tightBuffer);
    EXPECT_EQ(tightBuffer[0], 0);
}

// A camera every consumer of which said the size it shows it at goes
// through the display call, with the largest size (0 x 0 when none shows
// it), and its consumers get 32-bit frames; a camera with a consumer that
// said nothing gets 24-bit frames, all its consumers.
TEST(FrameSync, CamerasWhoseConsumersAllSaidASizeGoThroughTheDisplayCall)
{
    struct Subscriber
    {
        int camera;
        int width; // -1: says no size
        int height;
        int format; // of the frames it gets; 0: none
    };
    const Subscriber subscribers[] = {
        {1, -1, 0, TOrloFrame::kBgr24},
        {2, 100, 50, TOrloFrame::kBgrx32},
        {2, 40, 80, TOrloFrame::kBgrx32},
        {3, 60, 60, TOrloFrame::kBgr24},
        {3, -1, 0, TOrloFrame::kBgr24},
        {4, 0, 0, 0},
        {4, 0, 0, 0},
    };
    const std::vector<std::tuple<int, int, int>> shown = {{2, 100, 80}, {4, 0, 0}};
    ScriptedSource source;
    std::vector<std::unique_ptr<Consumer>> consumers; // outlive the worker
    OrloDllFrameSync worker(&source);
    for (const Subscriber& s : subscribers) {
        consumers.push_back(std::make_unique<Consumer>());
        worker.SubscribeLive(s.camera, nullptr, 0, 25, &Consumer::Callback, consumers.back().get());
        if (s.width >= 0) {
            EXPECT_EQ(worker.SetLiveShownSize(s.camera, &Consumer::Callback, consumers.back().get(), s.width, s.height),
                      link_result::kOk);
        }
    }
    EXPECT_EQ(worker.SetLiveShownSize(5, &Consumer::Callback, consumers.front().get(), 10, 10),
              link_result::kBadArgument);
    // Camera 4, which nobody shows, is in a round now and then only.
    ASSERT_TRUE(WaitUntil([&] {
        const auto calls = source.DisplayCalls();
        return std::find(calls.begin(), calls.end(), shown) != calls.end();
    }));
    for (auto& consumer : consumers)
        consumer->Forget();
    ASSERT_TRUE(WaitUntil([&] {
        for (std::size_t i = 0; i < consumers.size(); ++i)
            if (subscribers[i].format != 0 && consumers[i]->Count(subscribers[i].camera) == 0)
                return false;
        return true;
    }));
    EXPECT_EQ(source.LiveCalls().back(), (std::vector<int>{1, 3}));
    for (std::size_t i = 0; i < consumers.size(); ++i) {
        EXPECT_EQ(consumers[i]->LastFormat(), subscribers[i].format == 0 ? -1 : subscribers[i].format) << i;
        worker.UnsubscribeLive(subscribers[i].camera, &Consumer::Callback, consumers[i].get());
    }
}

// A camera nobody shows is asked for twice a second only; shown again, it is
// in the very next round.
TEST(FrameSync, ACameraNobodyShowsIsAskedForSeldom)
{
    ScriptedSource source;
    Consumer shown;
    Consumer hidden;
    OrloDllFrameSync worker(&source);
    worker.SubscribeLive(1, nullptr, 0, 25, &Consumer::Callback, &shown);
    worker.SetLiveShownSize(1, &Consumer::Callback, &shown, 100, 80);
    worker.SubscribeLive(2, nullptr, 0, 25, &Consumer::Callback, &hidden);
    worker.SetLiveShownSize(2, &Consumer::Callback, &hidden, 0, 0);
    const auto asked = [&](int camera) {
        int count = 0;
        for (const auto& call : source.DisplayCalls())
            for (const auto& entry : call)
                count += std::get<0>(entry) == camera ? 1 : 0;
        return count;
    };
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitUntil([&] { return asked(1) >= 100; }));
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(asked(2), 1);
    EXPECT_LE(asked(2), 1 + elapsed / OrloDllFrameSync::kUnshownAskMs);
    EXPECT_EQ(hidden.Count(2), 0);

    worker.SetLiveShownSize(2, &Consumer::Callback, &hidden, 50, 40);
    const std::size_t before = source.DisplayCalls().size();
    ASSERT_TRUE(WaitUntil([&] { return hidden.Count(2) > 0; }));
    // The round under way when the size came may have listed its cameras
    // before; the one after it has camera 2 at its size.
    const auto calls = source.DisplayCalls();
    const auto shows = [&](std::size_t i) {
        return i < calls.size() &&
               std::find(calls[i].begin(), calls[i].end(), std::make_tuple(2, 50, 40)) != calls[i].end();
    };
    EXPECT_TRUE(shows(before) || shows(before + 1));
    worker.UnsubscribeLive(1, &Consumer::Callback, &shown);
    worker.UnsubscribeLive(2, &Consumer::Callback, &hidden);
}

// A failed archive read stops the player; a busy link does not.
TEST(FrameSync, FailedArchiveReadStopsThePlayerABusyLinkDoesNot)
{
    ScriptedSource source;
    Consumer consumer;
    OrloDllFrameSync worker(&source);
    worker.SubscribeArchive(1, nullptr, 0, &Consumer::Callback, &consumer);
    ASSERT_TRUE(WaitUntil([&] { return source.ArchiveReads() > 5; }));
    EXPECT_EQ(Mode(worker), kPlayForward);

    source.SetArchiveAnswer(link_result::kFailed);
    ASSERT_TRUE(WaitUntil([&] { return Mode(worker) == kStopped; }));
    worker.UnsubscribeArchive(1, &Consumer::Callback, &consumer);
}

namespace {

// Answers archive reads with one frame each, dated by the read's number
// (46000 + n), and holds the first read until the test lets it go.
class HeldArchiveSource : public IFrameSource
{
public:
    int GetLiveFrames(int* frameCount, const std::vector<int>&, std::vector<TOrloFrame>&, int) override
    {
        *frameCount = 0;
        return link_result::kNotAvailable;
    }
    int GetDisplayFrames(int* frameCount, const std::vector<ShownCamera>&, std::vector<TOrloFrame>&) override
    {
        *frameCount = 0;
        return link_result::kNotAvailable;
    }
    int ReadArchiveFrame(int, int* gotFrame, const std::vector<int>&, bool, int, TOrloFrame* frame, int) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const int number = ++m_reads;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return number > 1 || m_released; });
        frame->camera = 1;
        frame->width = 2;
        frame->height = 1;
        frame->time = 46000.0 + number;
        frame->data.assign(6, 0);
        *gotFrame = 1;
        return link_result::kOk;
    }
    void ResetCameraFrameCache(int, bool) override {}

    void WaitForFirstRead()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_reads > 0; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int Reads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_reads = 0;
    bool m_released = false;
};

// The times of the frames delivered to it, in order.
struct TimeConsumer
{
    std::mutex mutex;
    std::vector<double> times;

    static int Callback(int, double time, int, int, int, int, const unsigned char*, void* context)
    {
        auto* self = static_cast<TimeConsumer*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        self->times.push_back(time);
        return 0;
    }
    std::vector<double> Times()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }
};

} // namespace

// A single step asked for (after a pause, as with a seek) while a read is on
// its way, whether that read plays or steps, is done by the next read: the
// read on its way may bring a picture from before the seek. The player
// stops after it.
TEST(FrameSync, StepAskedForDuringAReadIsDoneByTheNextRead)
{
    for (const int modeOfTheRead : {kPlayForward, kSingleStep}) {
        SCOPED_TRACE(modeOfTheRead);
        HeldArchiveSource source;
        TimeConsumer consumer;
        OrloDllFrameSync worker(&source);
        worker.SetArchiveMode(modeOfTheRead);
        worker.SubscribeArchive(1, nullptr, 0, &TimeConsumer::Callback, &consumer);
        source.WaitForFirstRead();
        worker.PauseArchive(true);
        worker.SetArchiveMode(kSingleStep);
        source.Release();

        ASSERT_TRUE(WaitUntil([&] { return consumer.Times().size() == 2; }));
        EXPECT_EQ(consumer.Times(), (std::vector<double>{46001.0, 46002.0}));
        EXPECT_EQ(Mode(worker), kStopped);
        EXPECT_EQ(source.Reads(), 2);
        worker.UnsubscribeArchive(1, &TimeConsumer::Callback, &consumer);
    }
}
