// Live pictures the link must not be stuck on or mislabel: a picture that
// cannot be decoded, and compressed video decoded to luminance.

#include "serverlink/OrloLinker.h"
#include "decoding/TOrloFrame.h"

#include "sim/LiveStreams.h"
#include "support/LinkFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

using test_support::LinkWithServers;
using test_support::WaitUntil;
namespace proto = orlo_protocol;

namespace {

// A server that sends a full picture only when asked for one (the request's
// frame number 0) and otherwise only the changed blocks, and that damages one
// of its full pictures on the way.
class OneBadPictureServer
{
public:
    enum class Damage
    {
        Header, // only the start marker is left
        Body,   // the header is whole, the compressed data is zeros from the middle on
    };

    // badReply: which of the replies that carry a camera (0-based) brings
    // the damaged picture.
    OneBadPictureServer(sim::OrloSimServer& server, Damage damage, int badReply) : m_server(server)
    {
        server.SetReplyHook(proto::kCmdGetRealSerialAJPG,
                            [this, damage, badReply](const sim::ReceivedRequest& request, sim::Reply& reply) {
                                TRealCamReqFromServer asked;
                                std::memcpy(&asked, request.bytes.data() + proto::kHeaderSize, sizeof asked);
                                std::lock_guard<std::mutex> lock(m_mutex);
                                if (m_damaged && m_askedAfterDamage.size() < 8)
                                    m_askedAfterDamage.push_back(asked.frameNumber);
                                if (reply.header.target < 1)
                                    return;
                                TRealCamReqFromServer first;
                                std::memcpy(&first, reply.payload.data(), sizeof first);
                                const long picture = long(reply.header.target) * long(sizeof first) +
                                                     first.leading1Length + first.leading2Length;
                                const auto begin = reply.payload.begin() + picture;
                                if (m_replies++ == badReply) {
                                    const long keep = damage == Damage::Header ? 3 : first.pictureLength / 2;
                                    std::fill(begin + keep, begin + first.pictureLength, 0);
                                    m_damaged = true;
                                } else if (asked.frameNumber != 0) {
                                    reply.payload.erase(begin, begin + first.pictureLength);
                                    first.pictureLength = 0;
                                    std::memcpy(reply.payload.data(), &first, sizeof first);
                                }
                            });
    }
    ~OneBadPictureServer() { m_server.SetReplyHook(proto::kCmdGetRealSerialAJPG, nullptr); }
    OneBadPictureServer(const OneBadPictureServer&) = delete;
    OneBadPictureServer& operator=(const OneBadPictureServer&) = delete;

    bool Damaged()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_damaged;
    }
    // The frame numbers of the requests that followed the damaged picture.
    std::vector<int> AskedAfterDamage()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_askedAfterDamage;
    }

private:
    sim::OrloSimServer& m_server;
    std::mutex m_mutex;
    int m_replies = 0;
    bool m_damaged = false;
    std::vector<int> m_askedAfterDamage;
};

struct BadPictureCase
{
    const char* name;
    OneBadPictureServer::Damage damage;
    int badReply; // 0: the first picture is bad; 1: a good one came before
    int mode;
};

void PrintTo(const BadPictureCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadPicture : public LinkWithServers, public ::testing::WithParamInterface<BadPictureCase>
{
};

} // namespace

// A picture that cannot be decoded leaves the client without a picture: the
// next request asks for a full one, and the camera shows pictures again.
TEST_P(BadPicture, NextRequestAsksForAFullPictureAndPicturesReturn)
{
    const BadPictureCase c = GetParam();
    sim::OrloSimServer& server = AddSim(0, 1);
    sim::StreamConfig small;
    small.width = 176;
    small.height = 144;
    server.SetStream(0, small);
    OneBadPictureServer script(server, c.damage, c.badReply);
    Connect();

    std::vector<TOrloFrame> frames;
    int count = 0;
    const auto gotPicture = [&] {
        return m_link.GetLiveFrames(&count, {1}, frames, c.mode) == 0 && count == 1 && !frames[0].data.empty();
    };
    if (c.badReply > 0) {
        ASSERT_TRUE(WaitUntil(gotPicture));
    }
    // The call that takes the damaged picture gives no frame.
    ASSERT_TRUE(WaitUntil([&] {
        m_link.GetLiveFrames(&count, {1}, frames, c.mode);
        return script.Damaged();
    }));
    EXPECT_EQ(count, 0);

    // The next request asks for a full picture, and the camera shows it.
    ASSERT_TRUE(WaitUntil(gotPicture, std::chrono::seconds(5)));
    const std::vector<int> asked = script.AskedAfterDamage();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), 0);
    EXPECT_EQ(frames[0].width, 176);
    // Where pictures are decoded, the changed blocks patch it from then on.
    if (c.mode != kFrameModeJpegSized) {
        EXPECT_TRUE(WaitUntil(gotPicture, std::chrono::seconds(5)));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Damages, BadPicture,
    ::testing::Values(BadPictureCase{"FirstPictureDataBroken", OneBadPictureServer::Damage::Body, 0, kFrameModeBgr},
                      BadPictureCase{"LaterPictureDataBroken", OneBadPictureServer::Damage::Body, 1, kFrameModeBgr},
                      BadPictureCase{"LaterPictureHeaderBroken", OneBadPictureServer::Damage::Header, 1,
                                     kFrameModeDecoded},
                      BadPictureCase{"FirstPictureHeaderBrokenPassedOn", OneBadPictureServer::Damage::Header, 0,
                                     kFrameModeJpegSized}),
    [](const ::testing::TestParamInfo<BadPictureCase>& info) { return std::string(info.param.name); });

// Compressed live video is labelled as the decoder gave it in the modes that
// pass it on unconverted: a greyscale camera's frames are luminance, one byte
// per pixel, a colour camera's packed YUV 4:2:2.
TEST_F(LinkWithServers, LiveCompressedFramesCarryTheFormatOfTheirBytes)
{
    sim::OrloSimServer& server = AddSim(0, 2);
    for (const int index : {0, 1}) {
        sim::StreamConfig stream;
        stream.width = 176;
        stream.height = 144;
        stream.fps = 10;
        stream.codec = sim::VideoCodec::H264;
        stream.subsampling = index == 0 ? 420 : 0;
        server.SetStream(index, stream);
    }
    Connect();
    struct Case
    {
        int camera;
        int format;
        int packed;
        std::size_t bytesPerPixel;
    };
    for (const int mode : {kFrameModeJpeg, kFrameModeDecoded, kFrameModeLuminance, kFrameModeOverlay})
        for (const Case c : {Case{1, TOrloFrame::kYuy2, 1, 2}, Case{2, TOrloFrame::kLuminance, 0, 1}}) {
            std::vector<TOrloFrame> frames;
            int count = 0;
            ASSERT_TRUE(WaitUntil([&] {
                return m_link.GetLiveFrames(&count, {c.camera}, frames, mode) == 0 && count == 1;
            })) << "mode "
                << mode << ", camera " << c.camera;
            EXPECT_FALSE(m_link.CompressedVideoUndecodable());
            const TOrloFrame& frame = frames[0];
            EXPECT_EQ(frame.camera, c.camera);
            EXPECT_EQ(frame.format, c.format) << "mode " << mode << ", camera " << c.camera;
            EXPECT_EQ(frame.packed, c.packed);
            EXPECT_EQ(frame.width, 176);
            EXPECT_EQ(frame.height, 144);
            EXPECT_EQ(frame.data.size(), 176u * 144u * c.bytesPerPixel) << "mode " << mode << ", camera " << c.camera;
        }
}
