// The archive reader against a simulated server: every recorded picture of a
// range, in order and with its own time, for JPEG, H.264 and MPEG-4 cameras;
// the compressed cameras' pictures exactly the streams the server encoded;
// and the server's bad replies skipped and counted, or the reading failed
// when the server stops answering.

#include "clipexport/ArchiveReader.h"
#include "decoding/Sequence.h"
#include "serverlink/OrloModule.h"
#include "sim/ArchiveFaults.h"
#include "sim/LiveStreams.h"
#include "support/SimFixture.h"
#include "utils/OleTime.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

using namespace test_support;
using clipexport::ArchiveReader;
using clipexport::RecordedPicture;
using clipexport::VideoKind;

namespace {

constexpr int kChannel = 3;
constexpr double kSecond = 1.0 / utils::kSecondsPerDay;
constexpr double kHalfMs = 0.5 * utils::kOleMillisecond;
// The recording's first gap: 10 seconds, 20 minutes in.
constexpr double kGapStart = 20 * 60;
constexpr double kGapLength = 10;

struct Camera
{
    const char* name;
    sim::VideoCodec codec;
    VideoKind kind;
};

const Camera kCameras[] = {
    {"Jpeg", sim::VideoCodec::Jpeg, VideoKind::Jpeg},
    {"H264", sim::VideoCodec::H264, VideoKind::H264},
    {"Mpeg4", sim::VideoCodec::Mpeg4, VideoKind::Mpeg4},
};

struct Read
{
    std::vector<RecordedPicture> pictures;
    ArchiveReader::Step last = ArchiveReader::Step::End;
    int skipped = 0;
    QString error;
};

// The blocks a server sent on the export channel, in order: each one's
// payload and how many pictures it holds.
class SentBlocks
{
public:
    struct Block
    {
        std::vector<std::uint8_t> payload;
        std::size_t pictures = 0;
    };

    void Add(const std::vector<std::uint8_t>& picture)
    {
        const auto block = processing::ParseBlock(picture.data(), static_cast<int>(picture.size()), true);
        if (!block)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_blocks.push_back({block->payloadCopy, static_cast<std::size_t>(block->FrameCount())});
    }
    std::vector<Block> Blocks() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Block> m_blocks;
};

// How many pictures a decoder makes of the pictures given one at a time.
int DecodedPictures(VideoKind kind, const std::vector<RecordedPicture>& pictures)
{
    const AVCodec* codec = avcodec_find_decoder(kind == VideoKind::H264 ? AV_CODEC_ID_H264 : AV_CODEC_ID_MPEG4);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> context(
        avcodec_alloc_context3(codec), [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    context->thread_count = 1;
    if (avcodec_open2(context.get(), codec, nullptr) < 0)
        return -1;
    int decoded = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(context.get(), frame.get()) == 0)
            ++decoded;
    };
    for (const RecordedPicture& p : pictures) {
        if (av_new_packet(packet.get(), static_cast<int>(p.bytes.size())) < 0)
            return -1;
        std::copy(p.bytes.begin(), p.bytes.end(), packet->data);
        avcodec_send_packet(context.get(), packet.get());
        av_packet_unref(packet.get());
        drain();
    }
    avcodec_send_packet(context.get(), nullptr);
    drain();
    return decoded;
}

class ArchiveReading : public LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        m_server = StartSim(SimConfig(0, 3));
        for (int i = 0; i < 3; ++i) {
            sim::StreamConfig stream;
            stream.width = 176;
            stream.height = 144;
            stream.codec = kCameras[i].codec;
            m_server->SetStream(i, stream);
        }
        const std::uint16_t read =
            static_cast<std::uint16_t>(orlo_protocol::ArchiveChannelBase(kChannel) + orlo_protocol::kArchReadNext);
        m_server->SetReplyHook(read,
                               [this](const sim::ReceivedRequest&, sim::Reply& reply) { m_blocks.Add(reply.payload); });
        const int handle = Connect(*m_server);
        TServerData data{};
        ASSERT_EQ(Login(handle, "secret", &data), 1);
        ASSERT_EQ(m_module.Load(), 0);
        // Five seconds each side of the first gap.
        const double begin = m_server->Archive().BeginOle();
        m_from = begin + (kGapStart - 5) * kSecond;
        m_to = begin + (kGapStart + kGapLength + 5) * kSecond;
    }

    // The times the server recorded for a camera (by index) in the range.
    std::vector<double> Recorded(int index) const
    {
        const sim::Recording& recording = m_server->Archive();
        std::vector<double> times;
        const auto first = recording.Seek(m_from, true, {index});
        for (std::optional<sim::Recording::Frame> f = first ? std::optional<sim::Recording::Frame>({*first, index})
                                                            : std::nullopt;
             f && recording.ToOle(f->ms) <= m_to; f = recording.Step(*f, true, {index}))
            times.push_back(recording.ToOle(f->ms));
        return times;
    }

    Read ReadAll(int camera)
    {
        ArchiveReader reader(m_module, kChannel, camera);
        Read read;
        EXPECT_TRUE(reader.Start(m_from, m_to)) << reader.Error().toStdString();
        RecordedPicture picture;
        while ((read.last = reader.Next(picture)) == ArchiveReader::Step::Picture)
            read.pictures.push_back(picture);
        read.skipped = reader.Skipped();
        read.error = reader.Error();
        return read;
    }

    // The pictures that went wrong on the server within the range.
    int SpoiledInRange() const
    {
        const std::vector<double> times = m_server->BadArchive().Times();
        return static_cast<int>(std::count_if(times.begin(), times.end(), [this](double t) { return t <= m_to; }));
    }

    std::unique_ptr<sim::OrloSimServer> m_server;
    OrloDllCustomLibModule m_module;
    SentBlocks m_blocks;
    double m_from = 0;
    double m_to = 0;
};

void ExpectStrictlyLater(const std::vector<RecordedPicture>& pictures)
{
    for (std::size_t i = 1; i < pictures.size(); ++i)
        ASSERT_GT(pictures[i].time, pictures[i - 1].time) << "picture " << i;
}

// A camera (by index), and whether the server writes the recording time
// across its recorded pictures or serves them from its picture loop.
class EveryCamera : public ArchiveReading, public ::testing::WithParamInterface<std::tuple<int, bool>>
{
};

TEST_P(EveryCamera, ReadsEveryRecordedPictureOfTheRangeWithItsTimeAcrossAGap)
{
    const auto [index, stamped] = GetParam();
    const Camera& camera = kCameras[index];
    if (!stamped) {
        sim::StreamConfig stream = m_server->Streams().Config(index);
        stream.stampArchive = false;
        m_server->SetStream(index, stream);
    }
    const std::vector<double> expected = Recorded(index);
    ASSERT_GT(expected.size(), 200u);
    const Read read = ReadAll(index + 1);
    EXPECT_EQ(read.last, ArchiveReader::Step::End) << read.error.toStdString();
    EXPECT_EQ(read.skipped, 0);
    ASSERT_EQ(read.pictures.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(read.pictures[i].time, expected[i], kHalfMs) << "picture " << i;
        ASSERT_EQ(read.pictures[i].kind, camera.kind);
        ASSERT_EQ(read.pictures[i].width, 176);
        ASSERT_EQ(read.pictures[i].height, 144);
    }
    EXPECT_TRUE(read.pictures.front().key);
    EXPECT_GE(read.pictures.front().time, m_from);
    EXPECT_LE(read.pictures.back().time, m_to);
    // The gap is one jump of its length (and a frame), the rest 40 ms steps.
    double longest = 0;
    for (std::size_t i = 1; i < read.pictures.size(); ++i)
        longest = std::max(longest, read.pictures[i].time - read.pictures[i - 1].time);
    EXPECT_NEAR(longest / kSecond, kGapLength + 0.04, 0.002);

    if (camera.kind == VideoKind::Jpeg)
        return;
    // The pictures are the server's streams cut at picture boundaries: a
    // block's pictures put together are its payload (the last block read up
    // to the range's end: the payload's beginning), and each decodes to one
    // picture.
    std::size_t at = 0;
    for (const SentBlocks::Block& block : m_blocks.Blocks()) {
        if (at == read.pictures.size())
            break;
        std::vector<std::uint8_t> joined;
        const std::size_t end = std::min(at + block.pictures, read.pictures.size());
        ASSERT_TRUE(read.pictures[at].key) << "picture " << at;
        for (; at < end; ++at)
            joined.insert(joined.end(), read.pictures[at].bytes.begin(), read.pictures[at].bytes.end());
        if (end < read.pictures.size() || joined.size() == block.payload.size())
            ASSERT_TRUE(joined == block.payload) << "the block ending at picture " << end;
        else
            ASSERT_TRUE(std::equal(joined.begin(), joined.end(), block.payload.begin())) << "the last block";
    }
    EXPECT_EQ(at, read.pictures.size());
    EXPECT_EQ(DecodedPictures(camera.kind, read.pictures), static_cast<int>(read.pictures.size()));
}

INSTANTIATE_TEST_SUITE_P(Cameras, EveryCamera, ::testing::Combine(::testing::Values(0, 1, 2), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                             return std::string(kCameras[std::get<0>(info.param)].name) +
                                    (std::get<1>(info.param) ? "Stamped" : "FromTheLoop");
                         });

struct BadCase
{
    const char* name;
    sim::ArchiveFault fault;
    int camera;        // index into kCameras
    bool picturesLost; // the spoiled pictures are missing from what is read
};

void PrintTo(const BadCase& c, std::ostream* out)
{
    *out << c.name;
}

class BadReplies : public ArchiveReading, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(BadReplies, AreSkippedAndCountedAndTheRestIsRead)
{
    const BadCase& c = GetParam();
    const std::vector<double> expected = Recorded(c.camera);
    m_server->BadArchive().Set(c.fault, m_from + 3 * kSecond);
    const Read read = ReadAll(c.camera + 1);
    EXPECT_EQ(read.last, ArchiveReader::Step::End) << read.error.toStdString();
    const int spoiled = SpoiledInRange();
    EXPECT_GE(spoiled, 5);
    EXPECT_EQ(read.skipped, spoiled);
    EXPECT_EQ(static_cast<int>(read.pictures.size()),
              static_cast<int>(expected.size()) - (c.picturesLost ? spoiled : 0));
    ExpectStrictlyLater(read.pictures);
    // What was read is what was recorded.
    for (const RecordedPicture& p : read.pictures)
        ASSERT_TRUE(
            std::any_of(expected.begin(), expected.end(), [&](double t) { return std::fabs(t - p.time) < kHalfMs; }));
}

INSTANTIATE_TEST_SUITE_P(Faults, BadReplies,
                         ::testing::Values(BadCase{"JpegOutOfOrder", sim::ArchiveFault::OutOfOrder, 0, false},
                                           BadCase{"JpegDuplicates", sim::ArchiveFault::Duplicates, 0, false},
                                           BadCase{"JpegUndecodable", sim::ArchiveFault::Undecodable, 0, true},
                                           BadCase{"H264OutOfOrder", sim::ArchiveFault::OutOfOrder, 1, false},
                                           BadCase{"H264Duplicates", sim::ArchiveFault::Duplicates, 1, false},
                                           BadCase{"H264Undecodable", sim::ArchiveFault::Undecodable, 1, true},
                                           BadCase{"Mpeg4Undecodable", sim::ArchiveFault::Undecodable, 2, true}),
                         [](const ::testing::TestParamInfo<BadCase>& info) { return info.param.name; });

TEST_F(ArchiveReading, FailsWithTheTimeReachedWhenTheServerStopsAnswering)
{
    clientlib::SetSocketTimeoutMs(1000);
    const double stop = m_from + 3 * kSecond;
    m_server->BadArchive().Set(sim::ArchiveFault::Stop, stop);
    const Read read = ReadAll(1);
    EXPECT_EQ(read.last, ArchiveReader::Step::Failed);
    ASSERT_FALSE(read.pictures.empty());
    EXPECT_LT(read.pictures.back().time, stop);
    EXPECT_GT(read.pictures.back().time, stop - kSecond);
    const std::string reached = utils::FormatOleTime(read.pictures.back().time);
    EXPECT_NE(read.error.toStdString().find("stopped answering at " + reached), std::string::npos)
        << read.error.toStdString();
}

TEST_F(ArchiveReading, EndsWhereTheRecordingEndsAndFindsNothingInAGapOrAfterTheEnd)
{
    // Past the recording's end: the server says it has nothing more.
    const double end = m_server->Archive().EndOle();
    ArchiveReader reader(m_module, kChannel, 1);
    ASSERT_TRUE(reader.Start(end - kSecond, end + 3600 * kSecond));
    RecordedPicture picture;
    int pictures = 0;
    ArchiveReader::Step step;
    while ((step = reader.Next(picture)) == ArchiveReader::Step::Picture)
        ++pictures;
    EXPECT_EQ(step, ArchiveReader::Step::End) << reader.Error().toStdString();
    EXPECT_GE(pictures, 20);

    // Inside the gap: the first picture after it is past the range.
    const double begin = m_server->Archive().BeginOle();
    ASSERT_TRUE(reader.Start(begin + (kGapStart + 1) * kSecond, begin + (kGapStart + 2) * kSecond));
    EXPECT_EQ(reader.Next(picture), ArchiveReader::Step::End);
    EXPECT_EQ(reader.Skipped(), 0);

    // After the recording's end: nothing to seek to.
    EXPECT_FALSE(reader.Start(end + 600 * kSecond, end + 1200 * kSecond));
    EXPECT_TRUE(reader.ServersAnswered());
    EXPECT_NE(reader.Error().toStdString().find("nothing is recorded from"), std::string::npos);
    EXPECT_EQ(reader.Next(picture), ArchiveReader::Step::Failed);
}

} // namespace
