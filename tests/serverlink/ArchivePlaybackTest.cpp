// The link's archive control and the frame worker's archive playback against
// a simulated server's recording.

#include "decoding/TOrloFrame.h"
#include "serverlink/OrloLinker.h"

#include "sim/LiveStreams.h"
#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <vector>

using test_support::SimConfig;
using test_support::WaitUntil;

namespace {

constexpr double kSecond = 1.0 / 86400;

// Keeps the times of the archive frames delivered to it.
struct Recorder
{
    std::mutex mutex;
    std::vector<double> times;
    int width = 0;

    static int Callback(int, double time, int width, int, int size, int format, const unsigned char*, void* context)
    {
        auto* self = static_cast<Recorder*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        if (format == 3 && size > 0)
            self->times.push_back(time);
        self->width = width;
        return 0;
    }
    std::vector<double> Times()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return times;
    }
};

// A link connected to a server of one camera, its archive open on channel 0.
class ArchiveOnLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Small pictures: the sanitizer build on a busy machine still keeps
        // up with the recorded rate.
        sim::StreamConfig stream;
        stream.width = 176;
        stream.height = 144;
        m_server.SetStream(0, stream);
        ASSERT_TRUE(m_server.Start());
        int count = 0;
        ASSERT_EQ(m_link.AddServer("127.0.0.1", 0, m_server.Port(), 1, "secret", &count, false), 0);
        m_link.ConnectServers();
        ASSERT_TRUE(WaitUntil([&] {
            bool available = false;
            m_link.IsCameraAvailable(1, &available);
            return available;
        }));
        ASSERT_EQ(m_link.OpenArchive(0, true), 0);
        ASSERT_EQ(m_link.GetArchiveRange(0, &m_begin, &m_end), 0);
    }

    sim::OrloSimServer m_server{SimConfig(0, 1)};
    OrloLinker m_link{2};
    double m_begin = 0, m_end = 0;
};

// The same with the frame worker's archive playback subscribed, paused.
class ArchivePlayback : public ArchiveOnLink
{
protected:
    void SetUp() override
    {
        ArchiveOnLink::SetUp();
        if (HasFatalFailure())
            return;
        m_link.PauseArchive(true);
        m_link.SubscribeArchive(1, nullptr, 0, &Recorder::Callback, &m_recorder);
    }
    void TearDown() override { m_link.UnsubscribeArchive(1, &Recorder::Callback, &m_recorder); }

    Recorder m_recorder;
};

} // namespace

TEST_F(ArchivePlayback, RangeAndSeekOnTheLink)
{
    EXPECT_NEAR((m_end - m_begin) / kSecond, 3600, 60);
    EXPECT_EQ(m_link.SeekArchive(0, m_begin + 100 * kSecond, true), 0);
    double position = 0;
    EXPECT_EQ(m_link.GetArchivePosition(0, &position), 0);
    EXPECT_NEAR(position, m_begin + 100 * kSecond, 1e-9);
    EXPECT_EQ(m_link.SeekArchive(4, m_begin, true), link_result::kBadArgument);
    EXPECT_EQ(m_link.OpenArchive(4, true), link_result::kBadArgument);
}

TEST_F(ArchivePlayback, SingleStepDeliversExactlyOneFrame)
{
    ASSERT_EQ(m_link.SeekArchive(0, m_begin + 100 * kSecond, true), 0);
    m_link.SetArchiveDirection(true);
    ASSERT_EQ(m_link.SetArchiveMode(3), 0);
    ASSERT_TRUE(WaitUntil([&] {
        int mode = 0;
        m_link.GetArchiveMode(&mode);
        return mode == 4 && !m_recorder.Times().empty();
    }));
    // The worker stays stopped: still the one frame a moment later, shown
    // by a frame that a new single step brings.
    ASSERT_EQ(m_link.SetArchiveMode(3), 0);
    ASSERT_TRUE(WaitUntil([&] { return m_recorder.Times().size() == 2; }));
    int mode = 0;
    ASSERT_TRUE(WaitUntil([&] {
        m_link.GetArchiveMode(&mode);
        return mode == 4;
    }));
    const std::vector<double> times = m_recorder.Times();
    ASSERT_EQ(times.size(), 2u);
    EXPECT_NEAR((times[1] - times[0]) / kSecond, 0.04, 1e-6);
}

TEST_F(ArchivePlayback, PlaysForwardAcrossTheGapAndBackward)
{
    // Half a second before the 10-second gap 20 minutes in (little to play
    // before it, so that a slow sanitizer build under load still gets there
    // well before the gap's 10 seconds would have passed).
    const double gap = m_begin + 20 * 60 * kSecond;
    ASSERT_EQ(m_link.SeekArchive(0, gap - 0.5 * kSecond, true), 0);
    m_link.SetArchiveDirection(true);
    m_link.PauseArchive(false);
    // Well within the 10 seconds the gap lasts, frames from after it come.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<double> times = m_recorder.Times();
            return !times.empty() && times.back() > gap + 10 * kSecond;
        },
        std::chrono::seconds(9)));
    m_link.PauseArchive(true);
    std::vector<double> times = m_recorder.Times();
    for (std::size_t i = 1; i < times.size(); ++i)
        ASSERT_GT(times[i], times[i - 1]);
    EXPECT_GT(m_recorder.width, 0);

    // Backward from where it stopped (a frame already fetched forward may
    // still come first).
    const double stopped = times.back();
    m_link.SeekArchive(0, stopped, false);
    m_link.SetArchiveDirection(false);
    const std::size_t before = times.size();
    m_link.PauseArchive(false);
    ASSERT_TRUE(WaitUntil([&] { return m_recorder.Times().size() > before + 8; }));
    m_link.PauseArchive(true);
    times = m_recorder.Times();
    for (std::size_t i = times.size() - 6; i < times.size(); ++i)
        EXPECT_LT(times[i], times[i - 1]);
    EXPECT_LT(times.back(), stopped);
}

TEST_F(ArchivePlayback, PlaysAtRecordedSpeed)
{
    ASSERT_EQ(m_link.SeekArchive(0, m_begin + 300 * kSecond, true), 0);
    m_link.SetArchiveDirection(true);
    m_link.PauseArchive(false);
    ASSERT_TRUE(WaitUntil([&] { return !m_recorder.Times().empty(); }));
    const auto start = std::chrono::steady_clock::now();
    const double first = m_recorder.Times().front();
    ASSERT_TRUE(WaitUntil([&] { return m_recorder.Times().back() > first + 1.0 * kSecond; }));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_link.PauseArchive(true);
    // A second of recording took about a second: held back by the time line,
    // never played faster than it was recorded (a slow machine may lag).
    EXPECT_GT(wall, 0.8);
}

// A reply naming a camera that no listed server carries is a failed read:
// the number is refused before anything is done with it, and nothing is
// delivered.
TEST_F(ArchiveOnLink, ReplyForACameraOfNoServerIsAFailedRead)
{
    std::atomic<bool> rewrite{false};
    std::atomic<int> replyCamera{0};
    const std::uint16_t readNext = orlo_protocol::ArchiveChannelBase(0) + orlo_protocol::kArchReadNext;
    m_server.SetReplyHook(readNext, [&](const sim::ReceivedRequest&, sim::Reply& reply) {
        if (rewrite.load() && reply.header.a != 0)
            reply.header.c = replyCamera.load();
    });
    ASSERT_EQ(m_link.SeekArchive(0, m_begin + 100 * kSecond, true), 0);
    TOrloFrame frame;
    int got = 0;
    ASSERT_EQ(m_link.ReadArchiveFrame(0, &got, {1}, true, 0, &frame, kFrameModeBgr), 0);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(frame.camera, 1);

    // INT_MAX would overflow when made 1-based; index 1 is past the
    // server's only camera; 2048 and more are past every camera index.
    rewrite = true;
    for (const int camera : {INT_MAX, INT_MIN, -1, 1, 2047, 2048}) {
        replyCamera = camera;
        const int readsBefore = m_server.RequestCount(readNext);
        TOrloFrame untouched;
        untouched.camera = -77;
        untouched.data = {1, 2, 3};
        got = -1;
        EXPECT_EQ(m_link.ReadArchiveFrame(0, &got, {1}, true, 0, &untouched, kFrameModeBgr), link_result::kFailed)
            << camera;
        EXPECT_EQ(m_server.RequestCount(readNext), readsBefore + 1) << camera;
        EXPECT_EQ(got, 0) << camera;
        EXPECT_EQ(untouched.camera, -77) << camera;
        EXPECT_EQ(untouched.data, std::vector<std::uint8_t>({1, 2, 3})) << camera;
    }

    // Replies for the server's own camera are read again.
    rewrite = false;
    ASSERT_EQ(m_link.ReadArchiveFrame(0, &got, {1}, true, 0, &frame, kFrameModeBgr), 0);
    EXPECT_EQ(got, 1);
    EXPECT_EQ(frame.camera, 1);
    EXPECT_EQ(frame.format, TOrloFrame::kBgr24);
    m_server.SetReplyHook(readNext, nullptr);
}

// What the link tells of a camera's coding follows its pictures: nothing
// before the first, JPEG after a JPEG picture, compressed after a block of
// H.264 or MPEG-4 Part 2 video, whichever path (here the archive) brought it.
TEST_F(ArchiveOnLink, PicturesTellHowTheCameraIsCoded)
{
    EXPECT_EQ(m_link.CameraVideoCoding(1), VideoCoding::Unknown);
    struct Case
    {
        sim::VideoCodec codec;
        VideoCoding coding;
    };
    for (const Case c :
         {Case{sim::VideoCodec::Jpeg, VideoCoding::Jpeg}, Case{sim::VideoCodec::H264, VideoCoding::Compressed},
          Case{sim::VideoCodec::Jpeg, VideoCoding::Jpeg}, Case{sim::VideoCodec::Mpeg4, VideoCoding::Compressed}}) {
        sim::StreamConfig stream;
        stream.width = 176;
        stream.height = 144;
        stream.codec = c.codec;
        m_server.SetStream(0, stream);
        ASSERT_EQ(m_link.SeekArchive(0, m_begin + 100 * kSecond, true), 0);
        TOrloFrame frame;
        int got = 0;
        // A compressed picture may need the decoder library beside the
        // program (which the test does not have): the read is what counts.
        m_link.ReadArchiveFrame(0, &got, {1}, true, 0, &frame, kFrameModeBgr);
        EXPECT_EQ(m_link.CameraVideoCoding(1), c.coding) << int(c.codec);
        EXPECT_EQ(m_link.CameraVideoCoding(2), VideoCoding::Unknown);
    }
}
