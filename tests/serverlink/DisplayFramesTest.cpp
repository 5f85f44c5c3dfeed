// Live pictures for consumers that say the size they show their camera at:
// decoded at the scale that covers it, once for all of them, not at all
// while hidden, against simulated servers.

#include "decoding/TOrloFrame.h"
#include "serverlink/OrloLinker.h"

#include "sim/LiveStreams.h"
#include "support/LinkFixture.h"
#include "support/SimFixture.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

using test_support::LinkWithServers;
using test_support::WaitUntil;
namespace proto = orlo_protocol;

namespace {

constexpr int kWidth = 704; // the simulated cameras' picture
constexpr int kHeight = 576;
constexpr int kClockBand = 64; // rows at the bottom that the clock overlay changes

// Keeps the last full picture the server sends and the frame numbers the
// link asks with; told to, damages the next full picture (zeros from its
// middle on), or strips the pictures from its replies from then on, so that
// only the overlays (the clock's changed blocks) come. The hook shares its
// state: the server may run it after the test's scope has ended.
class Replies
{
public:
    explicit Replies(sim::OrloSimServer& server)
    {
        server.SetReplyHook(proto::kCmdGetRealSerialAJPG, [state = m_state](const sim::ReceivedRequest& request,
                                                                            sim::Reply& reply) {
            TRealCamReqFromServer asked;
            std::memcpy(&asked, request.bytes.data() + proto::kHeaderSize, sizeof asked);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->asked.push_back(asked.frameNumber);
            if (reply.header.target < 1)
                return;
            TRealCamReqFromServer first;
            std::memcpy(&first, reply.payload.data(), sizeof first);
            const auto picture = reply.payload.begin() + static_cast<long>(reply.header.target) * long(sizeof first);
            if (state->damage && first.pictureLength > 0) {
                std::fill(picture + first.pictureLength / 2, picture + first.pictureLength, 0);
                state->damage = false;
                state->damagedAt = state->asked.size();
            } else if (!state->strip) {
                state->picture.assign(picture, picture + first.pictureLength);
            } else {
                reply.payload.erase(picture, picture + first.pictureLength);
                first.pictureLength = 0;
                std::memcpy(reply.payload.data(), &first, sizeof first);
            }
        });
    }
    void StripPictures()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->strip = true;
    }
    void DamageNextPicture()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->damage = true;
    }
    std::vector<std::uint8_t> LastPicture()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        return m_state->picture;
    }
    // The frame numbers asked with after the damaged picture was sent.
    std::vector<int> AskedAfterDamage()
    {
        std::lock_guard<std::mutex> lock(m_state->mutex);
        if (m_state->damagedAt == 0)
            return {};
        return std::vector<int>(m_state->asked.begin() + static_cast<long>(m_state->damagedAt), m_state->asked.end());
    }

private:
    struct State
    {
        std::mutex mutex;
        bool strip = false;
        bool damage = false;
        std::size_t damagedAt = 0; // requests before the damaged reply, and it
        std::vector<int> asked;
        std::vector<std::uint8_t> picture;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// Keeps the 32-bit frames delivered to it: how many, and the last one.
struct ShownConsumer
{
    std::mutex mutex;
    int frames = 0;
    TOrloFrame last;

    static int Callback(int camera, double, int width, int height, int size, int format, const unsigned char* data,
                        void* context)
    {
        if (format != TOrloFrame::kBgrx32)
            return 0;
        auto* self = static_cast<ShownConsumer*>(context);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->frames;
        self->last.camera = camera;
        self->last.width = width;
        self->last.height = height;
        self->last.data.assign(data, data + size);
        return 0;
    }
    int Frames()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames;
    }
    TOrloFrame Last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return last;
    }
    bool HasSize(int width, int height)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return frames > 0 && last.width == width && last.height == height;
    }
};

// A live subscription with a shown size, ended with its scope.
class Shown
{
public:
    Shown(OrloLinker& link, int camera, ShownConsumer& consumer, int width, int height)
        : m_link(link), m_camera(camera), m_consumer(consumer)
    {
        EXPECT_EQ(m_link.SubscribeLive(camera, nullptr, 0, 25, &ShownConsumer::Callback, &consumer), 0);
        Resize(width, height);
    }
    ~Shown() { m_link.UnsubscribeLive(m_camera, &ShownConsumer::Callback, &m_consumer); }
    void Resize(int width, int height)
    {
        EXPECT_EQ(m_link.SetLiveShownSize(m_camera, &ShownConsumer::Callback, &m_consumer, width, height), 0);
    }

private:
    OrloLinker& m_link;
    int m_camera;
    ShownConsumer& m_consumer;
};

// The mean difference per channel of the first rows of a 24-bit picture and
// a 24-bit or 32-bit one of the same size.
double MeanDifference(const std::vector<std::uint8_t>& bgr, const std::vector<std::uint8_t>& other, int otherPixelBytes,
                      int width, int rows)
{
    long long total = 0;
    for (std::size_t p = 0; p < static_cast<std::size_t>(width) * rows; ++p)
        for (std::size_t c = 0; c < 3; ++c)
            total += std::abs(int(bgr[p * 3 + c]) - int(other[p * otherPixelBytes + c]));
    return static_cast<double>(total) / (3.0 * width * rows);
}

// The link's latest picture of the camera, asked again while its lock is
// busy.
int LatestPicture(OrloLinker& link, int camera, TOrloFrame& frame)
{
    int result = link_result::kBusy;
    WaitUntil([&] { return (result = link.GetLatestLivePicture(camera, frame)) != link_result::kBusy; });
    return result;
}

frame_decoding::DisplayPicture::DecodeCounts Counts(OrloLinker& link)
{
    frame_decoding::DisplayPicture::DecodeCounts counts;
    EXPECT_TRUE(WaitUntil([&] { return link.DisplayDecodeCounts(counts); }));
    return counts;
}

} // namespace

// A JPEG picture comes at the smallest decoder scale that covers the shown
// size, compressed video at the smallest size of its proportions that does;
// neither beyond full size.
TEST_F(LinkWithServers, ShownSizesPickTheSizeOfTheFrames)
{
    sim::OrloSimServer& server = AddSim(0, 2);
    sim::StreamConfig video;
    video.width = 176;
    video.height = 144;
    video.codec = sim::VideoCodec::H264;
    server.SetStream(1, video);
    Connect();
    struct Case
    {
        int camera;
        int shownWidth;
        int shownHeight;
        int width;
        int height;
    };
    const Case cases[] = {
        {1, 88, 72, 88, 72},     {1, 89, 72, 176, 144},    {1, 300, 100, 352, 288},
        {1, 264, 216, 264, 216}, {1, 1600, 900, 704, 576}, {2, 88, 72, 88, 72},
        {2, 100, 50, 100, 82},   {2, 60, 100, 123, 100},   {2, 400, 300, 176, 144},
    };
    ShownConsumer consumers[2];
    Shown jpeg(m_link, 1, consumers[0], 1, 1);
    Shown compressed(m_link, 2, consumers[1], 1, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.camera << ": " << c.shownWidth << "x" << c.shownHeight);
        (c.camera == 1 ? jpeg : compressed).Resize(c.shownWidth, c.shownHeight);
        ShownConsumer& consumer = consumers[c.camera - 1];
        EXPECT_TRUE(WaitUntil([&] { return consumer.HasSize(c.width, c.height); }));
        const TOrloFrame frame = consumer.Last();
        EXPECT_EQ(frame.camera, c.camera);
        EXPECT_EQ(frame.data.size(), static_cast<std::size_t>(frame.width) * frame.height * 4);
    }
    // The latest picture of compressed video at full size.
    TOrloFrame full;
    ASSERT_EQ(LatestPicture(m_link, 2, full), link_result::kOk);
    EXPECT_EQ(full.format, TOrloFrame::kBgr24);
    EXPECT_EQ(full.width, 176);
    EXPECT_EQ(full.data.size(), 176u * 144u * 3u);
}

// A window made larger gets its picture at the new scale from what the link
// keeps, while the server sends nothing new; the pixels are those of the
// kept picture decoded at full size.
TEST_F(LinkWithServers, AWindowMadeLargerGetsItsScaleWithoutANewPicture)
{
    sim::OrloSimServer& server = AddSim(0, 1);
    Connect();
    ShownConsumer consumer;
    Shown shown(m_link, 1, consumer, 88, 72);
    ASSERT_TRUE(WaitUntil([&] { return consumer.HasSize(88, 72); }));
    server.StallLivePictures(std::chrono::minutes(5));
    // A reply on its way when the stall began has come in.
    const int requests = server.RequestCount(proto::kCmdGetRealSerialAJPG);
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(proto::kCmdGetRealSerialAJPG) > requests + 2; }));
    const auto before = Counts(m_link);

    shown.Resize(kWidth, kHeight);
    ASSERT_TRUE(WaitUntil([&] { return consumer.HasSize(kWidth, kHeight); }));
    EXPECT_EQ(Counts(m_link).pictures, before.pictures + 1);
    TOrloFrame full;
    ASSERT_EQ(LatestPicture(m_link, 1, full), link_result::kOk);
    ASSERT_EQ(full.data.size(), std::size_t(kWidth) * kHeight * 3);
    EXPECT_LT(MeanDifference(full.data, consumer.Last().data, 4, kWidth, kHeight), 2.0);
}

// Consumers that show nothing cost no decode, while the server is still
// asked for the camera's pictures; shown again, a consumer gets the latest
// picture at once, though the server sends nothing new.
TEST_F(LinkWithServers, HiddenConsumersCostNoDecodeAndGetTheLatestPictureWhenShown)
{
    sim::OrloSimServer& server = AddSim(0, 1);
    Connect();
    ShownConsumer first, second;
    Shown a(m_link, 1, first, 0, 0);
    Shown b(m_link, 1, second, 0, 0);
    const int requests = server.RequestCount(proto::kCmdGetRealSerialAJPG);
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(proto::kCmdGetRealSerialAJPG) > requests + 10; }));
    EXPECT_EQ(first.Frames() + second.Frames(), 0);
    EXPECT_EQ(Counts(m_link).pictures, 0u);
    EXPECT_EQ(Counts(m_link).overlays, 0u);
    // The requests say which frame the link holds: it keeps the pictures.
    TRealCamReqFromServer asked;
    std::memcpy(&asked, server.LastRequest(proto::kCmdGetRealSerialAJPG).bytes.data() + proto::kHeaderSize,
                sizeof asked);
    EXPECT_NE(asked.frameNumber, 0);

    server.StallLivePictures(std::chrono::minutes(5));
    const int stalled = server.RequestCount(proto::kCmdGetRealSerialAJPG);
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(proto::kCmdGetRealSerialAJPG) > stalled + 2; }));
    a.Resize(176, 144);
    ASSERT_TRUE(WaitUntil([&] { return first.HasSize(176, 144); }));
    EXPECT_EQ(Counts(m_link).pictures, 1u);
}

// Two consumers of a camera at two sizes: one decode per picture, at the
// scale of the larger, which both get.
TEST_F(LinkWithServers, TwoSizesOfOneCameraShareOneDecode)
{
    sim::OrloSimServer& server = AddSim(0, 1);
    Connect();
    ShownConsumer small, large;
    Shown a(m_link, 1, small, 88, 72);
    Shown b(m_link, 1, large, 352, 288);
    ASSERT_TRUE(WaitUntil([&] { return small.Frames() >= 5; }));
    // Every decode made so far has been delivered.
    server.StallLivePictures(std::chrono::minutes(5));
    const int requests = server.RequestCount(proto::kCmdGetRealSerialAJPG);
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount(proto::kCmdGetRealSerialAJPG) > requests + 2; }));
    EXPECT_EQ(Counts(m_link).pictures, static_cast<std::uint64_t>(small.Frames()));
    EXPECT_EQ(small.Frames(), large.Frames());
    EXPECT_TRUE(small.HasSize(352, 288));
    EXPECT_TRUE(large.HasSize(352, 288));
}

// A caller of the 24-bit frames beside a consumer shown reduced gets full
// frames of the same picture, also when the server sends only changed
// blocks of a picture the display path took; the latest picture at full
// size is that picture decoded.
TEST_F(LinkWithServers, FullFramesBesideAReducedConsumer)
{
    sim::OrloSimServer& server = AddSim(0, 2);
    Replies replies(server);
    Connect();
    ShownConsumer consumer;
    Shown shown(m_link, 1, consumer, 176, 144);
    ASSERT_TRUE(WaitUntil([&] { return consumer.Frames() >= 3; }));
    replies.StripPictures();
    const int frames = consumer.Frames();
    ASSERT_TRUE(WaitUntil([&] { return consumer.Frames() > frames + 3; }));
    const auto reference = jpeg_test::DecodeBgr(replies.LastPicture(), kWidth, kHeight);
    const int rows = kHeight - kClockBand;

    std::vector<TOrloFrame> out;
    int count = 0;
    ASSERT_TRUE(WaitUntil([&] { return m_link.GetLiveFrames(&count, {1}, out, kFrameModeBgr) == 0 && count == 1; }));
    EXPECT_EQ(out[0].format, TOrloFrame::kBgr24);
    ASSERT_EQ(out[0].data.size(), std::size_t(kWidth) * kHeight * 3);
    EXPECT_LT(MeanDifference(reference, out[0].data, 3, kWidth, rows), 3.0);

    TOrloFrame full;
    ASSERT_EQ(LatestPicture(m_link, 1, full), link_result::kOk);
    EXPECT_EQ(full.camera, 1);
    ASSERT_EQ(full.data.size(), std::size_t(kWidth) * kHeight * 3);
    EXPECT_LT(MeanDifference(reference, full.data, 3, kWidth, rows), 3.0);
    // The display path goes on beside it.
    const int later = consumer.Frames();
    EXPECT_TRUE(WaitUntil([&] { return consumer.Frames() > later + 3; }));
    EXPECT_TRUE(consumer.HasSize(176, 144));
    // A camera the display path keeps nothing of.
    EXPECT_EQ(LatestPicture(m_link, 2, full), link_result::kNotAvailable);
}

// A kept picture that cannot be decoded when its camera is shown is
// dropped: the next request asks for a full picture (frame number 0), and
// the pictures come again.
TEST_F(LinkWithServers, AShownPictureThatCannotBeDecodedAsksForAFullOne)
{
    sim::OrloSimServer& server = AddSim(0, 1);
    Replies replies(server);
    Connect();
    ShownConsumer consumer;
    Shown shown(m_link, 1, consumer, 176, 144);
    ASSERT_TRUE(WaitUntil([&] { return consumer.Frames() >= 2; }));
    replies.DamageNextPicture();
    ASSERT_TRUE(WaitUntil([&] {
        const auto asked = replies.AskedAfterDamage();
        return std::find(asked.begin(), asked.end(), 0) != asked.end();
    }));
    const int frames = consumer.Frames();
    EXPECT_TRUE(WaitUntil([&] { return consumer.Frames() > frames + 2; }));
}
