/*
 * Runs ClipWriter on generated camera pictures and judges it by the file it leaves. Pictures come
 * from MakePictures, get their times from At, go through Add and Finish, and the result is read
 * back with ReadClip. One suite checks complete clips in each format, one plays scripted sequences
 * in which some pictures must be skipped, and one checks that unfinished or impossible clips leave
 * no file. Finish has to precede ReadClip, because a writer destroyed unfinished removes its file.
 */
#include "clipexport/ClipWriter.h"
#include "clipexport/ClipTestMedia.h"
#include "support/TestSupport.h"
#include "utils/OleTime.h"

extern "C" {
#include <libavcodec/codec_id.h>
}

#include <QFile>

#include <algorithm>

#include <gtest/gtest.h>

#include <memory>

namespace {

using clip_test::ClipContents;
using clip_test::MakePictures;
using clip_test::ReadClip;
using clipexport::ClipFormat;
using clipexport::ClipSuffix;
using clipexport::ClipWriter;
using clipexport::RecordedPicture;
using clipexport::VideoKind;
using Outcome = ClipWriter::Outcome;

constexpr double kStart = 45500.25; // 2024-07-26 06:00
constexpr std::int64_t kPauseMs = 10000;

// Turns a test's millisecond offset into an OLE date, which counts in days. Doubles near 45500 lie
// under a microsecond apart in time, so the offsets survive the conversion.
double At(std::int64_t ms)
{
    return kStart + static_cast<double>(ms) * utils::kOleMillisecond;
}

// Twelve pictures about 40 ms apart (the recorder's own jitter), with a
// pause of ten seconds after the sixth.
std::vector<std::int64_t> RecordedMs()
{
    // Gives 0, 43, 86, 120, 163, 206, then 10240, 10283, 10326, 10360, 10403, 10446. The times
    // must keep rising, as a picture no later than the last written one is skipped. The uneven
    // steps would expose a writer that assumes a fixed frame rate.
    std::vector<std::int64_t> ms;
    for (int i = 0; i < 12; ++i)
        ms.push_back(i * 40 + (i % 3) * 3 + (i >= 6 ? kPauseMs : 0));
    return ms;
}

// Becomes part of test names, so it must stay letters and digits.
const char* KindName(VideoKind kind)
{
    return kind == VideoKind::Jpeg ? "Jpeg" : kind == VideoKind::H264 ? "H264" : "Mpeg4";
}

// ---------------------------------------------------------------------------
// What each kind of camera becomes in each format.

enum class Variant
{
    Plain,
    SizeUnknown,  // the pictures come without their size: the stream's headers give it
    LaterResized, // the pictures after the pause are 320x240
};

// The first group says what is recorded and in which format it is written, the rest what the file
// must turn out to be. `width` and `height` are the size of the pictures as made; `clipWidth` and
// `clipHeight` the size the file must report and decode to.
struct ClipCase
{
    VideoKind kind;
    ClipFormat format;
    int width, height;
    Variant variant;
    const char* suffix;
    const char* container; // the demuxer that reads the file back
    AVCodecID codec;
    int clipWidth, clipHeight;
};

// libavformat's names for the demuxers, each covering a family of formats. They are compared whole
// with what ReadClip stores, so the full list is needed.
const char* const kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";
const char* const kMatroska = "matroska,webm";

// Test names must be unique and free of punctuation, for example H264Original176x144SizeUnknown.
// Without the variant that case would share its name with the plain one.
std::string CaseName(const testing::TestParamInfo<ClipCase>& info)
{
    const ClipCase& c = info.param;
    const char* variant = c.variant == Variant::SizeUnknown    ? "SizeUnknown"
                          : c.variant == Variant::LaterResized ? "LaterResized"
                                                               : "";
    return std::string(KindName(c.kind)) + (c.format == ClipFormat::Original ? "Original" : "Mp4") +
           std::to_string(c.width) + "x" + std::to_string(c.height) + variant;
}

// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the case. The index 0 is arbitrary, as CaseName reads only the parameter.
void PrintTo(const ClipCase& c, std::ostream* out)
{
    *out << CaseName(testing::TestParamInfo<ClipCase>(c, 0));
}

class ClipWriterFormats : public testing::TestWithParam<ClipCase>
{
};

// The first half holds for both formats: counts, times, size and decoding. After the early return
// come the checks that need the recorded bytes to be copied rather than encoded anew.
TEST_P(ClipWriterFormats, KeepsEveryPictureAndItsRecordedTime)
{
    const ClipCase& c = GetParam();
    const std::vector<std::int64_t> ms = RecordedMs();
    std::vector<RecordedPicture> pictures = MakePictures(c.kind, static_cast<int>(ms.size()), c.width, c.height);
    ASSERT_EQ(pictures.size(), ms.size());
    ASSERT_TRUE(pictures.front().key);
    // Takes items 6 to 11 of a second run, so the motion goes on across the change of size. This
    // works because JPEG pictures stand alone; in a stream, picture 6 would need key picture 5 of
    // its own run.
    if (c.variant == Variant::LaterResized) {
        std::vector<RecordedPicture> larger = MakePictures(c.kind, static_cast<int>(ms.size()), 320, 240);
        std::move(larger.begin() + 6, larger.end(), pictures.begin() + 6);
    }
    // The writer gets no size from the picture here, yet the file must still report 176x144.
    for (RecordedPicture& picture : pictures)
        if (c.variant == Variant::SizeUnknown)
            picture.width = picture.height = 0;
    std::vector<double> times;
    // The very same double goes to the picture and to `times`, so the writer's times can be
    // compared exactly below.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        times.push_back(pictures[i].time = At(ms[i]));

    ASSERT_EQ(ClipSuffix(c.kind, c.format), QString::fromLatin1(c.suffix));
    test_support::TempFolder folder;
    const QString path = folder.File(QStringLiteral("clip.") + c.suffix);
    {
        ClipWriter writer(path, c.format);
        for (const RecordedPicture& picture : pictures)
            ASSERT_EQ(writer.Add(picture), Outcome::Written) << writer.Error().toStdString();
        ASSERT_TRUE(writer.Finish()) << writer.Error().toStdString();
        EXPECT_EQ(writer.Written(), static_cast<int>(pictures.size()));
        EXPECT_EQ(writer.Skipped(), 0);
        EXPECT_EQ(writer.Times(), times);
        EXPECT_EQ(writer.FirstTime(), times.front());
        EXPECT_EQ(writer.LastTime(), times.back());
    } // a finished clip stays when the writer goes

    const ClipContents clip = ReadClip(path);
    ASSERT_TRUE(clip.opened) << path.toStdString();
    EXPECT_EQ(clip.container, c.container);
    EXPECT_EQ(clip.codec, c.codec);
    EXPECT_EQ(clip.width, c.clipWidth);
    EXPECT_EQ(clip.height, c.clipHeight);
    // An assertion, since the loops below index `packets` and `pts` by picture number.
    ASSERT_EQ(clip.packets.size(), pictures.size());

    // Milliseconds since the first picture, the pause included, each picture
    // decoded when it is shown; the last one lasts as long as the one before.
    std::vector<std::int64_t> pts;
    for (const clip_test::ClipPacket& packet : clip.packets) {
        pts.push_back(packet.ptsMs);
        EXPECT_EQ(packet.dtsMs, packet.ptsMs) << "picture " << pts.size() - 1;
    }
    // One millisecond of tolerance covers rounding between the OLE date, the container's time base
    // and milliseconds.
    for (std::size_t i = 0; i < pts.size(); ++i)
        EXPECT_NEAR(pts[i], ms[i] - ms.front(), 1) << "picture " << i;
    // The two pauses cancel, leaving ms[6] - ms[5] = 10240 - 206 = 10034. It checks the gap
    // itself, which must not be shortened.
    EXPECT_NEAR(pts[6] - pts[5], kPauseMs + ms[6] - kPauseMs - ms[5], 1);
    const std::int64_t last = ms.back() - ms.front();
    // 10446 plus the last step of 43 gives 10489.
    EXPECT_NEAR(clip.durationMs, last + (ms.back() - ms[ms.size() - 2]), 1);

    EXPECT_EQ(clip.decodedFrames, static_cast<int>(pictures.size()));
    EXPECT_EQ(clip.decodedWidth, c.clipWidth);
    EXPECT_EQ(clip.decodedHeight, c.clipHeight);
    // Decoding starts at the first packet, so it must not depend on an earlier one.
    EXPECT_TRUE(clip.packets.front().key);

    // An encoded clip has its own headers, key pictures and bytes, so there is nothing recorded to
    // compare them with.
    if (c.format != ClipFormat::Original)
        return;
    // The stream headers of the first key picture describe the stream: H.264's
    // parameter sets in the MP4's configuration record, MPEG-4's object layer
    // headers as they were.
    const std::vector<std::uint8_t>& first = pictures.front().bytes;
    if (c.kind == VideoKind::H264) {
        // The record opens with six fixed bytes; the assertion also guards the read of byte 0.
        ASSERT_GT(clip.extradata.size(), 5u);
        EXPECT_EQ(clip.extradata[0], 1); // configurationVersion
        for (const auto& unit : clip_test::AnnexBUnits(first)) {
            const int type = unit[0] & 0x1F;
            if (type == 7 || type == 8) {
                // The record stores each parameter set behind a length, not a start code, so the
                // bare unit is searched for within it.
                EXPECT_NE(std::search(clip.extradata.begin(), clip.extradata.end(), unit.begin(), unit.end()),
                          clip.extradata.end())
                    << "NAL unit type " << type;
            }
        }
    } else if (c.kind == VideoKind::Mpeg4) {
        ASSERT_FALSE(clip.extradata.empty());
        // With an empty picture WithHeadersOf returns just the headers of the first key picture,
        // which must equal the extradata byte for byte.
        EXPECT_EQ(clip_test::WithHeadersOf(pictures.front(), RecordedPicture{}), clip.extradata);
    }
    // The recorded bytes reach the file unchanged: H.264's NAL units (the
    // file gives them lengths in place of start codes), the other kinds'
    // pictures whole.
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_EQ(clip.packets[i].key, pictures[i].key) << "picture " << i;
        if (c.kind == VideoKind::H264) {
            const auto units = clip_test::AnnexBUnits(pictures[i].bytes);
            // LengthPrefixedUnits returns nothing for a malformed sample, so without this check
            // two empty lists would compare equal and hide the failure.
            ASSERT_FALSE(units.empty());
            EXPECT_EQ(clip_test::LengthPrefixedUnits(clip.packets[i].bytes), units) << "picture " << i;
        } else {
            EXPECT_EQ(clip.packets[i].bytes, pictures[i].bytes) << "picture " << i;
        }
    }
}

// Original keeps the codec: H.264 and MPEG-4 go into an MP4, JPEG into a Matroska file. Mp4 ends
// in H.264 whatever kind comes in.
INSTANTIATE_TEST_SUITE_P(KindsAndFormats, ClipWriterFormats,
                         testing::Values(ClipCase{VideoKind::H264, ClipFormat::Original, 176, 144, Variant::Plain,
                                                  "mp4", kMp4, AV_CODEC_ID_H264, 176, 144},
                                         ClipCase{VideoKind::H264, ClipFormat::Original, 176, 144, Variant::SizeUnknown,
                                                  "mp4", kMp4, AV_CODEC_ID_H264, 176, 144},
                                         ClipCase{VideoKind::Mpeg4, ClipFormat::Original, 176, 144, Variant::Plain,
                                                  "mp4", kMp4, AV_CODEC_ID_MPEG4, 176, 144},
                                         ClipCase{VideoKind::Jpeg, ClipFormat::Original, 176, 144, Variant::Plain,
                                                  "mkv", kMatroska, AV_CODEC_ID_MJPEG, 176, 144},
                                         ClipCase{VideoKind::H264, ClipFormat::Mp4, 176, 144, Variant::Plain, "mp4",
                                                  kMp4, AV_CODEC_ID_H264, 176, 144},
                                         ClipCase{VideoKind::Mpeg4, ClipFormat::Mp4, 176, 144, Variant::Plain, "mp4",
                                                  kMp4, AV_CODEC_ID_H264, 176, 144},
                                         // An odd size loses its last column and row (yuv420p); pictures of
                                         // another size are scaled to the first one's.
                                         ClipCase{VideoKind::Jpeg, ClipFormat::Mp4, 177, 145, Variant::LaterResized,
                                                  "mp4", kMp4, AV_CODEC_ID_H264, 176, 144}),
                         CaseName);

// ---------------------------------------------------------------------------
// Pictures left out; the clip goes on without them.

enum class Source
{
    Stream,  // picture `index` of the camera's stream
    Headed,  // the same with the stream's headers in front
    Garbage, // bytes that are no picture at all
    // A key picture of a codec other than the clip's; `index` is not used.
    OtherKind,
};

// One call of Add and its expected outcome. Stream pictures keep the key flag they were encoded
// with, so `key` has no effect on them. `ms` may repeat or go back, which is how the order rules
// are tested.
struct Step
{
    Source source;
    int index;
    bool key; // for Garbage
    std::int64_t ms;
    Outcome expected;
};

struct SkipCase
{
    const char* name;
    VideoKind kind;
    ClipFormat format;
    std::vector<Step> steps;
};

// Stream pictures: key pictures at 0 and 5.
std::vector<Step> StreamOrderSteps()
{
    // Picture 7 is offered three times: 120 equals the last written time, 100 is before it, 160 is
    // accepted. The other kind at 200 must not disturb the stream, so picture 8 can still follow
    // 7. That makes four written and five skipped.
    return {
        {Source::Stream, 1, false, 0, Outcome::Skipped},  // before any key picture
        {Source::Headed, 2, false, 40, Outcome::Skipped}, // still none
        {Source::Stream, 5, true, 80, Outcome::Written},   {Source::Stream, 6, false, 120, Outcome::Written},
        {Source::Stream, 7, false, 120, Outcome::Skipped}, // the same time again
        {Source::Stream, 7, false, 100, Outcome::Skipped}, // earlier
        {Source::Stream, 7, false, 160, Outcome::Written}, {Source::OtherKind, 0, true, 200, Outcome::Skipped},
        {Source::Stream, 8, false, 240, Outcome::Written},
    };
}

std::vector<Step> JpegSteps()
{
    // Garbage at 80 is skipped and a good picture at 80 is then written, so a skipped picture must
    // not move the last time forward. Three are written and five skipped, and a long gap before
    // the last one is no reason to skip it.
    return {
        {Source::Garbage, 0, true, 0, Outcome::Skipped}, // the header does not read
        {Source::Stream, 0, true, 40, Outcome::Written},    {Source::Stream, 1, true, 40, Outcome::Skipped},
        {Source::Garbage, 0, true, 80, Outcome::Skipped},   {Source::Stream, 1, true, 80, Outcome::Written},
        {Source::Stream, 2, true, 60, Outcome::Skipped},    {Source::OtherKind, 0, true, 120, Outcome::Skipped},
        {Source::Stream, 2, true, 10120, Outcome::Written},
    };
}

// An encoded clip decodes every picture: what does not decode is left out.
std::vector<Step> UndecodableSteps()
{
    // The first garbage claims to be a key picture and must not start the clip. The second comes
    // between pictures 0 and 1, and picture 1 must still decode from 0 after it.
    return {
        {Source::Garbage, 0, true, 0, Outcome::Skipped},
        {Source::Stream, 0, true, 40, Outcome::Written},
        {Source::Garbage, 0, false, 80, Outcome::Skipped},
        {Source::Stream, 1, false, 120, Outcome::Written},
    };
}

void PrintTo(const SkipCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string SkipCaseName(const testing::TestParamInfo<SkipCase>& info)
{
    return info.param.name;
}

class ClipWriterSkips : public testing::TestWithParam<SkipCase>
{
};

// Plays the steps against one writer and keeps its own tally, which must match the writer's
// counters and the packets in the file.
TEST_P(ClipWriterSkips, LeavesOutWhatCannotGoIntoTheClip)
{
    const SkipCase& c = GetParam();
    const std::vector<RecordedPicture> stream = MakePictures(c.kind, 10, 160, 120);
    ASSERT_EQ(stream.size(), 10u);
    // Checks the layout the step tables rely on: 0 and 5 are key pictures, and 1 is one just for
    // JPEG. The comparison binds tighter than &&, so the middle term reads (!key) == (kind is not
    // JPEG).
    ASSERT_TRUE(stream[0].key && !stream[1].key == (c.kind != VideoKind::Jpeg) && stream[5].key);
    // MPEG-4 for an H.264 clip, H.264 for the other two kinds, so it always differs from the
    // clip's.
    const VideoKind other = c.kind == VideoKind::H264 ? VideoKind::Mpeg4 : VideoKind::H264;
    const RecordedPicture otherPicture = MakePictures(other, 1, 160, 120).at(0);

    test_support::TempFolder folder;
    const QString path = folder.File(QStringLiteral("clip.") + ClipSuffix(c.kind, c.format));
    ClipWriter writer(path, c.format);
    int written = 0, skipped = 0;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        RecordedPicture picture;
        if (step.source == Source::Stream || step.source == Source::Headed) {
            picture = stream.at(static_cast<std::size_t>(step.index));
            // Only the bytes change; the key flag stays false. Headers in front must not make a
            // dependent picture pass as a starting point.
            if (step.source == Source::Headed)
                picture.bytes = clip_test::WithHeadersOf(stream[0], picture);
        } else if (step.source == Source::OtherKind) {
            picture = otherPicture;
        } else {
            // Kind and size fit the clip, so the bytes are the reason to refuse it. The filler has
            // no zero byte and therefore no start code.
            picture.kind = c.kind;
            picture.key = step.key;
            picture.width = 160;
            picture.height = 120;
            picture.bytes.assign(3000, 0xA5);
        }
        picture.time = At(step.ms);
        // Not an assertion: a wrong outcome is reported with its step, and the remaining steps
        // still run.
        EXPECT_EQ(writer.Add(picture), step.expected) << "step " << i << ": " << writer.Error().toStdString();
        (step.expected == Outcome::Written ? written : skipped)++;
    }
    EXPECT_EQ(writer.Written(), written);
    EXPECT_EQ(writer.Skipped(), skipped);
    ASSERT_TRUE(writer.Finish()) << writer.Error().toStdString();

    const ClipContents clip = ReadClip(path);
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.packets.size(), static_cast<std::size_t>(written));
    // Equal counts show that leaving pictures out did not cut a written picture off from one it
    // depends on.
    EXPECT_EQ(clip.decodedFrames, written);
}

// Both stream kinds run the same order steps in both formats, so a copied clip and an encoded one
// must skip the same pictures.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClipWriterSkips,
    testing::Values(SkipCase{"H264OriginalOrder", VideoKind::H264, ClipFormat::Original, StreamOrderSteps()},
                    SkipCase{"Mpeg4OriginalOrder", VideoKind::Mpeg4, ClipFormat::Original, StreamOrderSteps()},
                    SkipCase{"H264Mp4Order", VideoKind::H264, ClipFormat::Mp4, StreamOrderSteps()},
                    SkipCase{"Mpeg4Mp4Order", VideoKind::Mpeg4, ClipFormat::Mp4, StreamOrderSteps()},
                    SkipCase{"JpegOriginal", VideoKind::Jpeg, ClipFormat::Original, JpegSteps()},
                    SkipCase{"JpegMp4", VideoKind::Jpeg, ClipFormat::Mp4, JpegSteps()},
                    SkipCase{"H264Mp4Undecodable", VideoKind::H264, ClipFormat::Mp4, UndecodableSteps()},
                    SkipCase{"Mpeg4Mp4Undecodable", VideoKind::Mpeg4, ClipFormat::Mp4, UndecodableSteps()}),
    SkipCaseName);

// ---------------------------------------------------------------------------
// An unfinished clip leaves nothing behind; a file that cannot be made fails.

struct FileCase
{
    const char* name;
    VideoKind kind;
    ClipFormat format;
};

void PrintTo(const FileCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClipWriterFiles : public testing::TestWithParam<FileCase>
{
protected:
    // Stamps the pictures 40 ms apart from kStart: three of them get 0, 40 and 80. Rising times
    // keep Add from skipping them for their order.
    std::vector<RecordedPicture> Pictures(int count) const
    {
        std::vector<RecordedPicture> pictures = MakePictures(GetParam().kind, count, 160, 120);
        for (std::size_t i = 0; i < pictures.size(); ++i)
            pictures[i].time = At(static_cast<std::int64_t>(i) * 40);
        return pictures;
    }
};

// Covers both ways a clip can be left unfinished: an explicit Abandon, and destruction without
// Finish.
TEST_P(ClipWriterFiles, AnUnfinishedClipIsRemoved)
{
    const std::vector<RecordedPicture> pictures = Pictures(3);
    test_support::TempFolder folder;
    for (const bool abandon : {true, false}) {
        const QString path = folder.File(abandon ? "abandoned" : "destroyed");
        // Held by pointer so that the test decides when the destructor runs and can look at the
        // path afterwards.
        auto writer = std::make_unique<ClipWriter>(path, GetParam().format);
        for (const RecordedPicture& picture : pictures)
            ASSERT_EQ(writer->Add(picture), Outcome::Written) << writer->Error().toStdString();
        // Proves there was a file to remove; otherwise the checks for its absence would hold
        // without any cleanup.
        ASSERT_TRUE(QFile::exists(path));
        if (abandon) {
            writer->Abandon();
            EXPECT_FALSE(QFile::exists(path));
            // The picture has the time of the last one written, which would otherwise be a skip.
            // Failed shows that an abandoned writer refuses pictures before looking at them.
            EXPECT_EQ(writer->Add(pictures.back()), Outcome::Failed);
            EXPECT_FALSE(writer->Finish());
        }
        // In the abandoned round the file is already gone, so this also runs the destructor with
        // nothing left to remove.
        writer.reset();
        EXPECT_FALSE(QFile::exists(path)) << (abandon ? "abandoned" : "destroyed");
    }
}

TEST_P(ClipWriterFiles, AFileThatCannotBeMadeFailsNamingIt)
{
    const std::vector<RecordedPicture> pictures = Pictures(2);
    test_support::TempFolder folder;
    // A path under a regular file: no one may create it, root included.
    const QString plain = folder.File("plain");
    // With a file where a folder is needed, the system refuses with ENOTDIR, whose message is
    // looked for below.
    ASSERT_TRUE(test_support::WriteFile(plain, "not a folder"));
    const QString path = plain + "/clip." + ClipSuffix(GetParam().kind, GetParam().format);

    ClipWriter writer(path, GetParam().format);
    // The constructor returns no status, so the first Add is where the caller learns of the
    // failure.
    EXPECT_EQ(writer.Add(pictures[0]), Outcome::Failed);
    EXPECT_TRUE(writer.Error().contains(path)) << writer.Error().toStdString();
    EXPECT_TRUE(writer.Error().contains("Not a directory")) << writer.Error().toStdString();
    // The failure lasts: a later picture neither retries nor counts as skipped.
    EXPECT_EQ(writer.Add(pictures[1]), Outcome::Failed);
    EXPECT_EQ(writer.Written(), 0);
    EXPECT_FALSE(writer.Finish());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_P(ClipWriterFiles, NothingWrittenIsNoClip)
{
    std::vector<RecordedPicture> pictures = Pictures(2);
    test_support::TempFolder folder;
    const QString path = folder.File("empty");
    ClipWriter writer(path, GetParam().format);
    // Only a picture that cannot be used.
    pictures[1].bytes.assign(100, 0xFF);
    // Marked as a key picture so that it is not refused merely for coming before one; its bytes
    // have to be the reason.
    pictures[1].key = true;
    // Skipped, not Failed: an unusable picture leaves the writer able to go on. The failure comes
    // from Finish, which has nothing to complete and must name the path in its error.
    EXPECT_EQ(writer.Add(pictures[1]), Outcome::Skipped);
    EXPECT_FALSE(writer.Finish());
    EXPECT_TRUE(writer.Error().contains(path)) << writer.Error().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

// One case for each way a file is made: the MP4 of a copied stream, the
// Matroska of JPEG pictures, the MP4 the encoder fills.
INSTANTIATE_TEST_SUITE_P(Containers, ClipWriterFiles,
                         testing::Values(FileCase{"H264Original", VideoKind::H264, ClipFormat::Original},
                                         FileCase{"JpegOriginal", VideoKind::Jpeg, ClipFormat::Original},
                                         FileCase{"Mpeg4Mp4", VideoKind::Mpeg4, ClipFormat::Mp4}),
                         [](const testing::TestParamInfo<FileCase>& info) { return info.param.name; });

} // namespace
