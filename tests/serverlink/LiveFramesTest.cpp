#include "decoding/TOrloFrame.h"
#include "serverlink/OrloLinker.h"

#include "sim/LiveStreams.h"
#include "support/LinkFixture.h"
#include "support/SimFixture.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using test_support::LinkWithServers;
using test_support::SimConfig;
using test_support::WaitUntil;
namespace proto = orlo_protocol;

namespace {

// Keeps the first picture the server sends in each reply to a live request.
struct PictureCapture
{
    std::mutex mutex;
    std::vector<std::uint8_t> picture;

    void Install(sim::OrloSimServer& server)
    {
        server.SetReplyHook(proto::kCmdGetRealSerialAJPG, [this](const sim::ReceivedRequest&, sim::Reply& reply) {
            if (reply.header.target < 1)
                return;
            TRealCamReqFromServer first;
            std::memcpy(&first, reply.payload.data(), sizeof first);
            const std::size_t at = static_cast<std::size_t>(reply.header.target) * sizeof first;
            std::lock_guard<std::mutex> lock(mutex);
            picture.assign(reply.payload.begin() + static_cast<long>(at),
                           reply.payload.begin() + static_cast<long>(at) + first.pictureLength);
        });
    }
};

} // namespace

TEST_F(LinkWithServers, LiveFramesInEveryMode)
{
    sim::OrloSimServer& server = AddSim(0, 2);
    PictureCapture capture;
    capture.Install(server);
    Connect();
    struct Case
    {
        int mode;
        int format;
        int bytesPerPixel; // 0: JPEG bytes
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{2, 5, 2}, Case{3, 3, 3}, Case{4, 4, 1}, Case{7, 5, 2}}) {
        m_link.ResetCameraFrameCache(2, false);
        std::vector<TOrloFrame> frames;
        int count = 0;
        ASSERT_EQ(m_link.GetLiveFrames(&count, {2}, frames, c.mode), 0) << c.mode;
        ASSERT_EQ(count, 1) << c.mode;
        const TOrloFrame& frame = frames[0];
        EXPECT_EQ(frame.camera, 2);
        EXPECT_EQ(frame.format, c.format) << c.mode;
        EXPECT_GT(frame.time, 45000.0);
        if (c.bytesPerPixel == 0) {
            std::lock_guard<std::mutex> lock(capture.mutex);
            EXPECT_EQ(frame.data, capture.picture) << c.mode;
            continue;
        }
        EXPECT_EQ(frame.width, 704);
        EXPECT_EQ(frame.height, 576);
        EXPECT_EQ(frame.data.size(), 704u * 576u * c.bytesPerPixel) << c.mode;
        if (c.mode == 3) {
            std::lock_guard<std::mutex> lock(capture.mutex);
            const auto reference = jpeg_test::DecodeBgr(capture.picture, 704, 576);
            // Above the clock band (patched by the overlay) the pixels are
            // TurboJPEG's own, within rounding and chroma upsampling.
            long long total = 0;
            const int rows = 576 - 64;
            for (std::size_t i = 0; i < static_cast<std::size_t>(704 * rows * 3); ++i)
                total += std::abs(int(frame.data[i]) - int(reference[i]));
            EXPECT_LT(static_cast<double>(total) / (704.0 * rows * 3), 3.0);
        }
    }
}

// A camera's live pictures tell the link how it is coded: JPEG, or
// compressed video; a camera not asked for stays unknown.
TEST_F(LinkWithServers, LivePicturesTellHowTheCameraIsCoded)
{
    sim::OrloSimServer& server = AddSim(0, 3);
    sim::StreamConfig stream;
    stream.width = 176;
    stream.height = 144;
    stream.codec = sim::VideoCodec::H264;
    server.SetStream(1, stream);
    Connect();
    for (int camera = 1; camera <= 3; ++camera)
        EXPECT_EQ(m_link.CameraVideoCoding(camera), VideoCoding::Unknown) << camera;
    std::vector<TOrloFrame> frames;
    int count = 0;
    ASSERT_TRUE(WaitUntil([&] {
        return m_link.GetLiveFrames(&count, {1, 2}, frames, kFrameModeJpeg) == 0 &&
               m_link.CameraVideoCoding(1) != VideoCoding::Unknown &&
               m_link.CameraVideoCoding(2) != VideoCoding::Unknown;
    }));
    EXPECT_EQ(m_link.CameraVideoCoding(1), VideoCoding::Jpeg);
    EXPECT_EQ(m_link.CameraVideoCoding(2), VideoCoding::Compressed);
    EXPECT_EQ(m_link.CameraVideoCoding(3), VideoCoding::Unknown);
}

TEST_F(LinkWithServers, FortyCamerasOnOneServerTakeTwoCalls)
{
    sim::OrloSimServer& server = AddSim(0, 40);
    Connect();
    std::vector<int> cameras;
    for (int i = 1; i <= 40; ++i)
        cameras.push_back(i);
    const int before = server.RequestCount(proto::kCmdGetRealSerialAJPG);
    std::vector<TOrloFrame> frames;
    int count = 0;
    ASSERT_EQ(m_link.GetLiveFrames(&count, cameras, frames, 0), 0);
    EXPECT_EQ(server.RequestCount(proto::kCmdGetRealSerialAJPG) - before, 2);
    EXPECT_EQ(server.LastRequest(proto::kCmdGetRealSerialAJPG).header.target, 8);
    EXPECT_EQ(count, 40);
}

// The cameras of one call are decoded side by side; a picture that cannot be
// decoded leaves no gap, and the frames keep the order of the reply.
TEST_F(LinkWithServers, CamerasOfOneCallDecodeSideBySideInReplyOrder)
{
    sim::OrloSimServer& server = AddSim(0, 6);
    for (int i = 0; i < 6; ++i) {
        sim::StreamConfig stream;
        stream.width = 96 * (i + 1);
        stream.height = 80;
        server.SetStream(i, stream);
    }
    // Camera 1's picture keeps only its start marker.
    server.SetReplyHook(proto::kCmdGetRealSerialAJPG, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        std::size_t at = static_cast<std::size_t>(reply.header.target) * sizeof(TRealCamReqFromServer);
        for (int k = 0; k < reply.header.target; ++k) {
            TRealCamReqFromServer r;
            std::memcpy(&r, reply.payload.data() + k * sizeof r, sizeof r);
            const std::size_t picture = at + static_cast<std::size_t>(r.leading1Length + r.leading2Length);
            if (r.camera == 0 && r.pictureLength > 3)
                std::fill(reply.payload.begin() + static_cast<long>(picture) + 3,
                          reply.payload.begin() + static_cast<long>(picture) + r.pictureLength, 0);
            at = picture + static_cast<std::size_t>(r.pictureLength + r.overlayLength + r.trailingLength);
        }
    });
    Connect();
    std::vector<TOrloFrame> frames;
    int count = 0;
    ASSERT_EQ(m_link.GetLiveFrames(&count, {3, 1, 6, 2, 5, 4}, frames, kFrameModeBgr), 0);
    ASSERT_EQ(count, 5);
    const std::vector<int> expected = {3, 6, 2, 5, 4}; // camera 1 came second
    for (int i = 0; i < count; ++i) {
        const TOrloFrame& frame = frames[static_cast<std::size_t>(i)];
        EXPECT_EQ(frame.camera, expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(frame.width, 96 * frame.camera);
        EXPECT_EQ(frame.format, TOrloFrame::kBgr24);
        EXPECT_EQ(frame.data.size(), static_cast<std::size_t>(frame.width) * 80 * 3);
    }
}

TEST_F(LinkWithServers, AbsentCamerasAreNeitherRequestedNorCounted)
{
    sim::OrloSimServer& server = AddSim(0, 3);
    server.UpdateCamera(1, [](sim::CameraState& c) { c.present = false; });
    Connect();
    std::vector<TOrloFrame> frames;
    int count = 0;
    EXPECT_EQ(m_link.GetLiveFrames(&count, {2}, frames, 0), link_result::kNotAvailable);
    EXPECT_EQ(m_link.GetLiveFrames(&count, {}, frames, 0), link_result::kBadArgument);
    EXPECT_EQ(m_link.GetLiveFrames(&count, {1, 2, 3, 99}, frames, 0), 0);
    EXPECT_EQ(server.LastRequest(proto::kCmdGetRealSerialAJPG).header.target, 2);
    EXPECT_EQ(count, 2);
}

TEST_F(LinkWithServers, NothingNewIsNotFetchedTwice)
{
    sim::OrloSimServer& server = AddSim(0, 1);
    sim::StreamConfig slow;
    slow.fps = 1;
    server.SetStream(0, slow);
    Connect();
    std::vector<TOrloFrame> frames;
    int count = 0;
    ASSERT_EQ(m_link.GetLiveFrames(&count, {1}, frames, 0), 0);
    EXPECT_EQ(count, 1);
    // At one frame a second the next request holds the newest frame.
    ASSERT_EQ(m_link.GetLiveFrames(&count, {1}, frames, 0), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(LinkWithServers, RepliesOfChangedBlocksOnlyPatchTheLastPicture)
{
    sim::OrloSimServer& server = AddSim(0, 2);
    Connect();
    std::vector<TOrloFrame> frames;
    int count = 0;
    ASSERT_EQ(m_link.GetLiveFrames(&count, {1}, frames, kFrameModeBgr), 0);
    ASSERT_EQ(count, 1);
    const TOrloFrame full = frames[0];

    // From now on the server sends only the changed blocks (the clock band),
    // no picture.
    std::atomic<int> lastFrameNumber{0};
    server.SetReplyHook(proto::kCmdGetRealSerialAJPG, [&](const sim::ReceivedRequest&, sim::Reply& reply) {
        if (reply.header.target < 1)
            return;
        TRealCamReqFromServer first;
        std::memcpy(&first, reply.payload.data(), sizeof first);
        const auto blocks = reply.payload.begin() + static_cast<long>(reply.header.target) * long(sizeof first);
        reply.payload.erase(blocks, blocks + first.pictureLength);
        first.pictureLength = 0;
        std::memcpy(reply.payload.data(), &first, sizeof first);
        lastFrameNumber = first.frameNumber;
    });
    ASSERT_TRUE(WaitUntil([&] { return m_link.GetLiveFrames(&count, {1}, frames, kFrameModeBgr) == 0 && count == 1; }));
    const TOrloFrame& patched = frames[0];
    EXPECT_EQ(patched.width, full.width);
    EXPECT_EQ(patched.height, full.height);
    ASSERT_EQ(patched.data.size(), full.data.size());
    // Above the clock band the picture is the cached one, unchanged.
    const std::size_t band = static_cast<std::size_t>(full.height - 64) * full.width * 3;
    EXPECT_TRUE(std::equal(full.data.begin(), full.data.begin() + static_cast<long>(band), patched.data.begin()));
    // The next request tells the server which frame the client now holds.
    const int held = lastFrameNumber.load();
    m_link.GetLiveFrames(&count, {1}, frames, kFrameModeBgr);
    TRealCamReqFromServer asked;
    std::memcpy(&asked, server.LastRequest(proto::kCmdGetRealSerialAJPG).bytes.data() + proto::kHeaderSize,
                sizeof asked);
    EXPECT_EQ(asked.frameNumber, held);

    // A camera without a picture to patch gets no frame from such a reply.
    ASSERT_EQ(m_link.GetLiveFrames(&count, {2}, frames, kFrameModeBgr), 0);
    EXPECT_EQ(count, 0);
}

namespace {

// The shift that best lines up row y of `moved` with row y of `original`
// (both 24-bit pictures of the same size), wrapping around.
int BestShift(const TOrloFrame& original, const TOrloFrame& moved, int y)
{
    const int w = original.width;
    const std::uint8_t* a = original.data.data() + std::size_t(y) * w * 3;
    const std::uint8_t* b = moved.data.data() + std::size_t(y) * w * 3;
    int best = 0;
    long long bestCost = -1;
    for (int shift = 0; shift < w; ++shift) {
        long long cost = 0;
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 3; ++k)
                cost += std::abs(int(a[x * 3 + k]) - int(b[((x + shift) % w) * 3 + k]));
        if (bestCost < 0 || cost < bestCost) {
            bestCost = cost;
            best = shift;
        }
    }
    return best;
}

} // namespace

TEST_F(LinkWithServers, PtzMoveTurnsTheSimulatedCamera)
{
    sim::OrloSimServer& server = AddSim(0, 2);
    Connect();
    std::vector<TOrloFrame> frames;
    int count = 0;
    ASSERT_EQ(m_link.GetLiveFrames(&count, {2}, frames, kFrameModeBgr), 0);
    ASSERT_EQ(count, 1);
    const TOrloFrame before = frames[0];

    // Right at speed 30 for a moment, then stop: the scene slides left.
    m_link.SetHorizontalSpeed(2, 30);
    ASSERT_EQ(m_link.CameraTeleDefault(2, kTeleRight), 0);
    ASSERT_TRUE(WaitUntil([&] { return server.Streams().PanOffset(1).first <= -40; }));
    ASSERT_EQ(m_link.CameraTeleDefault(2, kTeleStop), 0);
    const sim::PtzState ptz = server.Ptz(1);
    EXPECT_EQ(ptz.lastFunction, kTeleStop);
    EXPECT_EQ(ptz.horizontalSpeed, 30);
    EXPECT_EQ(ptz.verticalSpeed, 20); // never set: the default
    const int offset = server.Streams().PanOffset(1).first;
    EXPECT_EQ(server.Streams().PanOffset(1).second, 0);

    // The picture shows the scene moved by the camera's turn.
    m_link.ResetCameraFrameCache(2, false);
    ASSERT_TRUE(WaitUntil([&] { return m_link.GetLiveFrames(&count, {2}, frames, kFrameModeBgr) == 0 && count == 1; }));
    const int w = before.width;
    EXPECT_NEAR(BestShift(before, frames[0], 4), ((offset % w) + w) % w, 3);
}

namespace {

struct Consumer
{
    std::mutex mutex;
    std::map<int, int> frames; // camera -> count
    std::map<int, std::vector<std::uint8_t>> lastPixel;
    int width = 0;

    static int Callback(int camera, double, int width, int height, int size, int format, const unsigned char* data,
                        void* context)
    {
        auto* self = static_cast<Consumer*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->frames[camera];
        self->width = width;
        if (format == 3 && size == width * height * 3 && size > 0) {
            // The pixel in the middle of the top row of colour bars.
            const std::size_t at = (static_cast<std::size_t>(10) * width + width / 16) * 3;
            self->lastPixel[camera].assign(data + at, data + at + 3);
        }
        return 0;
    }
    int Count(int camera)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames[camera];
    }
};

// A live subscription that ends with its scope, as a consumer's must before
// the consumer goes away.
class Subscribed
{
public:
    Subscribed(OrloLinker& link, int camera, Consumer& consumer) : m_link(link), m_camera(camera), m_consumer(consumer)
    {
        EXPECT_EQ(m_link.SubscribeLive(camera, nullptr, 0, 25, &Consumer::Callback, &consumer), 0);
    }
    ~Subscribed() { m_link.UnsubscribeLive(m_camera, &Consumer::Callback, &m_consumer); }

private:
    OrloLinker& m_link;
    int m_camera;
    Consumer& m_consumer;
};

} // namespace

TEST_F(LinkWithServers, FourCamerasOfTwoServersArriveAtTheServersRate)
{
    // Small pictures at 10 frames a second, so that even an instrumented
    // build keeps up; the full sizes are measured by the benchmarks.
    sim::StreamConfig stream;
    stream.width = 176;
    stream.height = 144;
    stream.fps = 10;
    for (sim::OrloSimServer* server : {&AddSim(0, 4), &AddSim(10, 4)})
        for (int i = 0; i < 4; ++i)
            server->SetStream(i, stream);
    Connect();
    Consumer consumer;
    const int cameras[] = {1, 4, 11, 14};
    std::vector<std::unique_ptr<Subscribed>> subscriptions;
    for (int camera : cameras)
        subscriptions.push_back(std::make_unique<Subscribed>(m_link, camera, consumer));
    // Half a second of warming up (the servers encode their first pictures).
    ASSERT_TRUE(WaitUntil([&] {
        for (int camera : cameras)
            if (consumer.Count(camera) < 3)
                return false;
        return true;
    }));
    std::map<int, int> start;
    for (int camera : cameras)
        start[camera] = consumer.Count(camera);
    const auto began = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    for (int camera : cameras) {
        const double fps = (consumer.Count(camera) - start[camera]) / seconds;
        EXPECT_GT(fps, 7.0) << camera;
        EXPECT_LT(fps, 12.0) << camera;
    }
    subscriptions.clear();
    // Each camera shows its own hue: the pictures differ from camera to camera.
    std::lock_guard<std::mutex> lock(consumer.mutex);
    EXPECT_EQ(consumer.frames.size(), 4u);
    EXPECT_EQ(consumer.width, 176);
    EXPECT_NE(consumer.lastPixel[1], consumer.lastPixel[4]);
    EXPECT_NE(consumer.lastPixel[11], consumer.lastPixel[14]);
    EXPECT_NE(consumer.lastPixel[1], consumer.lastPixel[11]);
}

TEST_F(LinkWithServers, SubscriptionsPerConsumer)
{
    AddSim(0, 4);
    Connect();
    Consumer first, second;
    auto firstSubscription = std::make_unique<Subscribed>(m_link, 2, first);
    Subscribed secondSubscription(m_link, 2, second);
    ASSERT_TRUE(WaitUntil([&] { return first.Count(2) > 2 && second.Count(2) > 2; }));

    // A different context removes nothing.
    Consumer stranger;
    m_link.UnsubscribeLive(2, &Consumer::Callback, &stranger);
    const int firstBefore = first.Count(2);
    const int secondBefore = second.Count(2);
    ASSERT_TRUE(WaitUntil([&] { return first.Count(2) > firstBefore + 2 && second.Count(2) > secondBefore + 2; }));

    firstSubscription.reset();
    const int firstAfter = first.Count(2);
    const int secondAfter = second.Count(2);
    ASSERT_TRUE(WaitUntil([&] { return second.Count(2) > secondAfter + 5; }));
    EXPECT_EQ(first.Count(2), firstAfter);
}
