// The link's frame path on its own: a client library that records what it
// is asked stands in for the servers.

#include "serverlink/FramePath.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/ServerTable.h"

#include "support/FakeOrloModule.h"
#include "support/TestPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Answers live requests with no picture and remembers each call's server and
// camera count.
class RecordingModule : public test_support::FakeOrloModule
{
public:
    int GetRealSerialAJPG(int handle, int* count, TRealCamReqFromServer*, unsigned char*) override
    {
        calls.emplace_back(handle, *count);
        *count = 0;
        return 1;
    }

    std::vector<std::pair<int, int>> calls; // handle, cameras asked
};

// Answers each live request with the next reply the test queued for it: one
// record of camera 0 with a picture and an overlay (either may be empty).
class QueuedModule : public test_support::FakeOrloModule
{
public:
    struct Reply
    {
        std::vector<std::uint8_t> picture;
        std::vector<std::uint8_t> overlay;
    };

    int GetRealSerialAJPG(int, int* count, TRealCamReqFromServer* records, unsigned char* buffer) override
    {
        if (replies.empty()) {
            *count = 0;
            return 1;
        }
        const Reply reply = replies.front();
        replies.erase(replies.begin());
        TRealCamReqFromServer& r = records[0];
        r.frameNumber = ++frameNumber;
        r.time = 46000.0 + frameNumber;
        r.pictureLength = static_cast<std::int32_t>(reply.picture.size());
        r.overlayLength = static_cast<std::int32_t>(reply.overlay.size());
        r.leading1Length = r.leading2Length = r.trailingLength = 0;
        // An empty part has no bytes to copy (and may have no storage).
        if (!reply.picture.empty())
            std::memcpy(buffer, reply.picture.data(), reply.picture.size());
        if (!reply.overlay.empty())
            std::memcpy(buffer + reply.picture.size(), reply.overlay.data(), reply.overlay.size());
        *count = 1;
        return 1;
    }

    std::vector<Reply> replies;
    int frameNumber = 0;
};

// The mean difference per channel of 24-bit pixels and 24- or 32-bit ones,
// rows from `firstRow` on.
double MeanDifference(const std::vector<std::uint8_t>& bgr, const std::vector<std::uint8_t>& other, int otherBytes,
                      int width, int height, int firstRow)
{
    long long total = 0;
    for (std::size_t p = std::size_t(firstRow) * width; p < std::size_t(width) * height; ++p)
        for (std::size_t c = 0; c < 3; ++c)
            total += std::abs(int(bgr[p * 3 + c]) - int(other[p * otherBytes + c]));
    return static_cast<double>(total) / (3.0 * width * (height - firstRow));
}

// A table of servers logged in with consecutive camera spans.
void AddServer(ServerTable& table, int handle, int first, int count)
{
    int servers = 0;
    ASSERT_EQ(table.Add("host" + std::to_string(handle), 0, 5001, 1, "pw", &servers, false), 0);
    LinkedServer& s = table.Servers().back();
    s.handle = handle;
    s.state = kStateConnected;
    s.serverData.firstCamera = first;
    s.serverData.lastCamera = first + count - 1;
    s.serverData.cameraCount = count;
    std::memset(s.serverData.present, 1, sizeof s.serverData.present);
    s.dataValid = true;
}

} // namespace

// Up to 32 cameras of a server go in one library call; the receive buffer
// holds the bytes of 32 cameras at the most.
TEST(FramePath, CamerasOfAServerAreAskedForUpTo32ACall)
{
    struct Case
    {
        int cameras;
        std::vector<std::pair<int, int>> calls;
        std::size_t bufferCameras;
    };
    const Case cases[] = {
        {1, {{1, 1}}, 1},
        {32, {{1, 32}}, 32},
        {40, {{1, 32}, {1, 8}}, 32},
        {70, {{1, 32}, {1, 32}, {1, 6}}, 32},
    };
    for (const Case& c : cases) {
        ServerTable table;
        AddServer(table, 1, 0, 100);
        RecordingModule module;
        FramePath frames(table, module);
        std::vector<int> cameras;
        for (int i = 1; i <= c.cameras; ++i)
            cameras.push_back(i);
        std::vector<TOrloFrame> out;
        int count = -1;
        EXPECT_EQ(frames.GetLiveFrames(&count, cameras, out, kFrameModeBgr), link_result::kOk) << c.cameras;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(module.calls, c.calls) << c.cameras;
        EXPECT_EQ(frames.LiveBufferSize(), c.bufferCameras * FramePath::kLiveBytesPerCamera) << c.cameras;
    }
}

// Each server is asked for its own cameras; cameras of no server are not
// asked for, and a call with none available says so.
TEST(FramePath, EachServerIsAskedForItsOwnCameras)
{
    ServerTable table;
    AddServer(table, 1, 0, 4);
    AddServer(table, 2, 10, 4);
    RecordingModule module;
    FramePath frames(table, module);
    std::vector<TOrloFrame> out;
    int count = 0;
    EXPECT_EQ(frames.GetLiveFrames(&count, {1, 11, 12, 7}, out, kFrameModeBgr), link_result::kOk);
    EXPECT_EQ(module.calls, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
    module.calls.clear();
    EXPECT_EQ(frames.GetLiveFrames(&count, {7, 20}, out, kFrameModeBgr), link_result::kNotAvailable);
    EXPECT_TRUE(module.calls.empty());
}

// The frame modes and the display path share a camera's request chain: a
// changed-block frame patches the last full picture whichever of them took
// it, so each keeps what the other needs (the display path the bytes of the
// frame modes' pictures, the frame modes decode theirs again from the
// display path's bytes).
TEST(FramePath, EachPathPatchesTheFullPictureTheOtherTook)
{
    const int w = 64, h = 48;
    // Full pictures A, B, C, 70 apart in every channel; the decoders differ
    // from TurboJPEG's reference by a few at the tiles' edges.
    const double kSamePicture = 8.0;
    std::vector<std::vector<std::uint8_t>> pictures;
    for (int k = 0; k < 3; ++k) {
        auto rgb = jpeg_test::TilesRgb(w, h);
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<std::uint8_t>(rgb[i] + 70 * k);
        pictures.push_back(jpeg_test::Encode(rgb, w, h, TJSAMP_420));
    }
    // Block 0 (the top left 8 x 8 pixels) in white.
    const auto patch = jpeg_test::Encode(std::vector<std::uint8_t>(8 * 8 * 3, 255), 8, 8, TJSAMP_420);
    const auto overlay = jpeg_test::OverlayBytes(1, 1, 1, w, h, {0x01}, patch);

    ServerTable table;
    AddServer(table, 1, 0, 4);
    QueuedModule module;
    FramePath frames(table, module);
    const std::vector<ShownCamera> shown = {ShownCamera{1, {w, h}}};
    std::vector<TOrloFrame> out;
    int count = 0;
    // The display path takes A, the frame modes B; an overlay then comes to
    // the display path.
    module.replies = {{pictures[0], {}}, {pictures[1], {}}, {{}, overlay}};
    ASSERT_EQ(frames.GetDisplayFrames(&count, shown, out), link_result::kOk);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(frames.GetLiveFrames(&count, {1}, out, kFrameModeBgr), link_result::kOk);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(frames.GetDisplayFrames(&count, shown, out), link_result::kOk);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(out[0].format, TOrloFrame::kBgrx32);
    ASSERT_EQ(out[0].data.size(), std::size_t(w) * h * 4);
    EXPECT_LT(MeanDifference(jpeg_test::DecodeBgr(pictures[1], w, h), out[0].data, 4, w, h, 8), kSamePicture);
    EXPECT_GT(out[0].data[0] + out[0].data[1] + out[0].data[2], 3 * 240);

    // The display path takes C; an overlay then comes to the frame modes.
    module.replies = {{pictures[2], {}}, {{}, overlay}};
    ASSERT_EQ(frames.GetDisplayFrames(&count, shown, out), link_result::kOk);
    ASSERT_EQ(frames.GetLiveFrames(&count, {1}, out, kFrameModeBgr), link_result::kOk);
    ASSERT_EQ(count, 1);
    ASSERT_EQ(out[0].format, TOrloFrame::kBgr24);
    ASSERT_EQ(out[0].data.size(), std::size_t(w) * h * 3);
    EXPECT_LT(MeanDifference(jpeg_test::DecodeBgr(pictures[2], w, h), out[0].data, 3, w, h, 8), kSamePicture);
    EXPECT_GT(out[0].data[0] + out[0].data[1] + out[0].data[2], 3 * 240);

    // The latest picture at full size: C with the overlay.
    TOrloFrame latest;
    ASSERT_EQ(frames.GetLatestLivePicture(1, latest), link_result::kOk);
    EXPECT_EQ(latest.data, out[0].data);
    EXPECT_EQ(frames.GetLatestLivePicture(2, latest), link_result::kNotAvailable);
}
