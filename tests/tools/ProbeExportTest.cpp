// orlo-probe --export against a simulated server: the clip read back with
// libavformat, its manifest checked, each failure's code, and cancelling.

#include "ProbeRun.h"
#include "app/OrloAvtoHelper.h"
#include "evidence/KeyFingerprint.h"
#include "sim/ArchiveFaults.h"
#include "sim/LiveStreams.h"
#include "utils/OleTime.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

using namespace test_support;
using namespace probe_test;

namespace {

// What libavformat finds in a clip: its one stream's codec and the
// pictures' times in milliseconds, in presentation order.
struct ClipFacts
{
    // Stays false both when the file cannot be opened and when it does not hold exactly one
    // stream, so one assertion on it covers both.
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    // Not shifted to start at 0, so the tests compare differences between these times and not the
    // times themselves.
    std::vector<std::int64_t> ms;
};

// Reads packets without decoding them, so the count of times is the count of stored pictures, even
// ones a decoder would refuse.
ClipFacts ReadClip(const QString& path)
{
    ClipFacts facts;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return facts;
    // From here each return closes the file. The return above needs no closing, because
    // avformat_open_input frees the context itself when it fails.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(
        context, [](AVFormatContext* c) { avformat_close_input(&c); });
    if (context->nb_streams != 1)
        return facts;
    const AVStream* stream = context->streams[0];
    facts.opened = true;
    facts.codec = stream->codecpar->codec_id;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) == 0) {
        // The time base depends on the container, so times are brought to milliseconds before they
        // are compared. With a time base of 1/90000, a pts of 3600 becomes 3600 * 1000 / 90000 =
        // 40 ms.
        facts.ms.push_back(av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000}));
        // The packet is reused for the next read, so its data has to be released first or each
        // picture would leak.
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    // Packets come in decoding order. Sorting gives presentation order, without which the pauses
    // between neighbours could come out negative.
    std::sort(facts.ms.begin(), facts.ms.end());
    return facts;
}

// A time as the probe takes it, and the time it stands for.
QString TimeArgument(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

// The integer division drops the milliseconds: 1700000000750 / 1000 * 1000 gives 1700000000000.
double WholeSecond(double ole)
{
    return utils::MsSince1970ToOle(utils::OleToMsSince1970(ole) / 1000 * 1000);
}

// OLE times count in days, so a second is a small fraction of 1.0.
constexpr double kSecond = 1.0 / utils::kSecondsPerDay;

// A server with a JPEG, an H.264 and an MPEG-4 camera of small pictures.
class ProbeExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The array index is the server's camera index, while the command line counts from 1:
        // camera 1 is JPEG, 2 is H.264 and 3 is MPEG-4.
        const sim::VideoCodec codecs[] = {sim::VideoCodec::Jpeg, sim::VideoCodec::H264, sim::VideoCodec::Mpeg4};
        for (int i = 0; i < 3; ++i) {
            sim::StreamConfig stream;
            stream.width = 176;
            stream.height = 144;
            stream.codec = codecs[i];
            m_server.SetStream(i, stream);
        }
        ASSERT_TRUE(m_server.Start());
        // From 5 seconds before the recording's first gap (10 seconds, 20
        // minutes in) to 5 seconds after it.
        SetRange(m_server.Archive().BeginOle() + (20 * 60 - 5) * kSecond, 20);
    }

    // The range from the whole second after `from`, as the probe reads it.
    void SetRange(double from, int seconds)
    {
        // Cutting to the second and adding one never lands before `from`: 10:00:00.250 becomes
        // 10:00:01, and an exact 10:00:00 becomes 10:00:01 too. Parsing the formatted text back
        // gives the very value the probe gets from the same argument, so comparisons at the edges
        // agree.
        m_from = avto::ParseEventTime(TimeArgument(WholeSecond(from) + kSecond).toStdString());
        // Counted from the parsed start, not from `from`, so the range keeps its exact length. The
        // progress total of 20000 ms relies on that.
        m_to = avto::ParseEventTime(TimeArgument(m_from + seconds * kSecond).toStdString());
    }

    QStringList Export(int camera, const QString& file, const QStringList& more = {}) const
    {
        // Each option here is followed directly by its value, which the failure test relies on
        // when it swaps values. The data folder lies in the temporary folder, so the signing key
        // belongs to this test alone. The clip's path has to stay last, after the extra options.
        return QStringList{"--timeout",
                           "10",
                           "--password",
                           "pw",
                           Address(m_server),
                           "--export",
                           QString::number(camera),
                           "--from",
                           TimeArgument(m_from),
                           "--to",
                           TimeArgument(m_to),
                           "--data-dir",
                           m_folder.File("data"),
                           "--station",
                           "post 1"} +
               more + QStringList{file};
    }

    // The public key the export signed with, as the station's settings show it.
    QString StationKey() const { return StationPublicKey(m_folder.File("data/evidence-key.json")); }

    // The times the server recorded for a camera in the range, in ms since
    // the first.
    std::vector<std::int64_t> Recorded(int index) const
    {
        const sim::Recording& recording = m_server.Archive();
        std::vector<std::int64_t> ms;
        // Starts one millisecond early so that a picture recorded exactly at the start counts, and
        // runs up to and including m_to. The index counts from 0, one less than the camera number
        // given to the probe.
        for (auto frame = recording.Step({recording.ToMs(m_from) - 1, index}, true, {index});
             frame && recording.ToOle(frame->ms) <= m_to; frame = recording.Step(*frame, true, {index}))
            ms.push_back(frame->ms);
        // Goes from the last time to the first, because the first is what gets subtracted and must
        // stay whole until the end: {5000, 5040, 15080} becomes {0, 40, 10080}. With no pictures
        // the loop does not run.
        for (std::size_t i = ms.size(); i-- > 0;)
            ms[i] -= ms.front();
        return ms;
    }

    // The password has to match the one Export passes.
    sim::OrloSimServer m_server{SimConfig(0, 3, "pw")};
    TempFolder m_folder;
    double m_from = 0;
    double m_to = 0;
};

// One export to try: what to ask for and what the clip must then be.
struct ExportCase
{
    const char* name;
    // Counts from 1, as on the command line; Recorded takes one less.
    int camera;
    const char* format;
    const char* suffix;
    // The codec expected in the clip, which differs from the camera's own when the format asks for
    // encoding.
    AVCodecID codec;
    // Whether --progress is passed. Without it the probe must print nothing on its standard
    // output.
    bool progress;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the case in its messages;
// without it the struct would be shown as raw bytes.
void PrintTo(const ExportCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProbeExportCases : public ProbeExport, public ::testing::WithParamInterface<ExportCase>
{
};

// Goes through a clip's whole life in one test, since each step needs the files of the one before:
// export, compare with the recording, verify, change a byte, then sign the changed clip with a
// foreign key.
TEST_P(ProbeExportCases, WritesEveryPictureWithItsTimeAndASignedManifestThatVerifies)
{
    const ExportCase& c = GetParam();
    const QString file = m_folder.File(QString("clip.") + c.suffix);
    QStringList more{"--format", c.format};
    if (c.progress)
        more << "--progress";
    ProbeRun run = Probe(Export(c.camera, file, more));
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err << run.out;
    EXPECT_TRUE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + ".part"));

    const std::vector<std::int64_t> recorded = Recorded(c.camera - 1);
    // Keeps the comparisons below from passing on a nearly empty range. The 20 seconds hold a
    // 10-second gap, which leaves about 10 s / 40 ms = 250 pictures.
    ASSERT_GT(recorded.size(), 200u);
    const ClipFacts clip = ReadClip(file);
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.codec, c.codec);
    ASSERT_EQ(clip.ms.size(), recorded.size());
    // The recorded times start at 0, so the last one is the whole span. The clip's times may start
    // elsewhere, hence the subtraction.
    EXPECT_EQ(clip.ms.back() - clip.ms.front(), recorded.back());
    // Shows that the gap is kept in the clip's times; pictures joined up across it would leave a
    // longest pause of one frame, 40 ms.
    std::int64_t longest = 0;
    for (std::size_t i = 1; i < clip.ms.size(); ++i)
        longest = std::max(longest, clip.ms[i] - clip.ms[i - 1]);
    EXPECT_EQ(longest, 10040); // the recording's 10-second gap and one frame

    if (c.progress) {
        // Every line is a progress line, counting up, then what the clip
        // covers, or the one result line at the end.
        std::istringstream lines(run.out);
        std::string line;
        int lastPictures = 0;
        long long lastDone = 0;
        std::vector<std::string> results;
        while (std::getline(lines, line)) {
            int pictures = 0;
            long long done = 0, total = 0, skipped = -1;
            char tail = 0;
            if (line.rfind("recorded ", 0) == 0 || line.rfind("gap ", 0) == 0) {
                ASSERT_TRUE(results.empty()) << line;
                continue;
            }
            // The trailing %c catches anything after the last number: "progress 12 480 20000"
            // converts 3 items, the same line with an x at its end converts 4 and falls through to
            // the result check, which fails.
            if (std::sscanf(line.c_str(), "progress %d %lld %lld%c", &pictures, &done, &total, &tail) == 3) {
                ASSERT_TRUE(results.empty()) << line;
                EXPECT_GE(pictures, lastPictures);
                EXPECT_GE(done, lastDone);
                EXPECT_LE(done, total);
                // The total is the asked range in milliseconds, with the gap counted in.
                EXPECT_EQ(total, 20000);
                lastPictures = pictures;
                lastDone = done;
            } else {
                ASSERT_EQ(std::sscanf(line.c_str(), "result ok %d %lld%c", &pictures, &skipped, &tail), 2) << line;
                EXPECT_EQ(pictures, static_cast<int>(recorded.size()));
                EXPECT_EQ(skipped, 0);
                results.push_back(line);
            }
        }
        EXPECT_EQ(results.size(), 1u) << run.out;
        // The last progress line must have reached the full count, not stopped at an earlier step.
        EXPECT_EQ(lastPictures, static_cast<int>(recorded.size()));
    } else {
        EXPECT_EQ(run.out, "");
    }

    // A 32-byte key in hex. Without this check a missing key file would first show up as a
    // puzzling failure of --verify.
    ASSERT_EQ(StationKey().size(), 64);
    run = Probe({"--verify", file, "--key", StationKey()});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    // Pieces of the report, in turn: the signer with the key's fingerprint, the camera and server,
    // the counts of written and skipped pictures and gaps, the gap's own line, and the station.
    for (const std::string& item :
         {"verified, signed by post 1 (" + evidence::KeyFingerprint(StationKey()).toStdString() + "): ",
          "clip of camera " + std::to_string(c.camera) + ", server " + Address(m_server).toStdString(),
          ": " + std::to_string(recorded.size()) + ", 0 skipped, 1 gaps", std::string("gap after "),
          std::string(" ms\n"), std::string("at station post 1")})
        EXPECT_NE(run.out.find(item), std::string::npos) << item << "\n" << run.out;

    std::string content = ReadFile(file);
    // Flipping the lowest bit is sure to change the byte and leaves the file's length as it was,
    // so the content hash has to notice it.
    content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 1);
    ASSERT_TRUE(WriteFile(file, content));
    run = Probe({"--verify", file, "--key", StationKey()});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("SHA-256 differs"), std::string::npos) << run.out;

    // The changed clip re-signed with another key: its signer is not checked
    // without the station's key, and not trusted with it.
    const QString otherKey = ResignWithNewKey(file, m_folder.File("other"));
    ASSERT_FALSE(otherKey.isEmpty());
    run = Probe({"--verify", file});
    // The new manifest fits the changed file, so this is neither a failure (1) nor a success (0).
    // Status 3 and the absence of the word "verified" keep a script or a reader from taking it for
    // one.
    EXPECT_EQ(run.exitCode, 3) << run.out;
    EXPECT_EQ(run.out.find("verified"), std::string::npos) << run.out;
    run = Probe({"--verify", file, "--key", StationKey()});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("signed by a key that is not trusted: " + evidence::KeyFingerprint(otherKey).toStdString()),
              std::string::npos)
        << run.out;
}

// The original formats keep the camera's codec, while the last case turns the JPEG camera's
// pictures into H.264. One case with --progress is enough to check those lines; the others check
// the silence without it.
INSTANTIATE_TEST_SUITE_P(Cameras, ProbeExportCases,
                         ::testing::Values(ExportCase{"JpegOriginal", 1, "original", "mkv", AV_CODEC_ID_MJPEG, true},
                                           ExportCase{"H264Original", 2, "original", "mp4", AV_CODEC_ID_H264, false},
                                           ExportCase{"Mpeg4Original", 3, "original", "mp4", AV_CODEC_ID_MPEG4, false},
                                           ExportCase{"JpegEncoded", 1, "mp4", "mp4", AV_CODEC_ID_H264, false}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

TEST_F(ProbeExport, SaysWhatFailedWithItsCodeAndLeavesNoClip)
{
    // A plain file where a folder is needed, so no clip can be made beneath it.
    ASSERT_TRUE(WriteFile(m_folder.File("a-file"), "not a folder"));
    ASSERT_TRUE(QDir().mkpath(m_folder.File("damaged-key")));
    // Well-formed JSON without a key in it, so the failure comes from the contents and not from
    // the parsing.
    ASSERT_TRUE(WriteFile(m_folder.File("damaged-key/evidence-key.json"), "{\"no\": \"key\"}"));
    struct Case
    {
        const char* code;
        QString file;
        QStringList arguments; // replacing the camera's export
        // True for the damaged key: the clip stays, but without a manifest.
        bool clipKept;
    };
    const QString clip = m_folder.File("clip.mkv");
    // The server has three cameras, so 9 is unknown. The "empty" range lies inside the gap, which
    // runs from second 1200 to 1210 of the recording: m_from is at most at 1196, so adding 6 and
    // 14 gives at most 1202 to 1210.
    const Case cases[] = {
        {"folder", m_folder.File("missing/clip.mkv"), {}, false},
        {"folder", m_folder.File("a-file/clip.mkv"), {}, false},
        {"camera", clip, {"--export", "9"}, false},
        {"login", clip, {"--password", "wrong"}, false},
        {"empty",
         clip,
         {"--from", TimeArgument(m_from + 6 * kSecond), "--to", TimeArgument(m_from + 14 * kSecond)},
         false},
        {"key", clip, {"--data-dir", m_folder.File("damaged-key")}, true},
    };
    for (const Case& c : cases) {
        QStringList arguments = Export(1, c.file, {"--progress"});
        // Takes the replacements in pairs, option then new value, and overwrites the value after
        // that option. The option must already be in the list: for an unknown one indexOf gives
        // -1, and the value would overwrite the first argument.
        for (int i = 0; i + 1 < c.arguments.size(); i += 2)
            arguments[arguments.indexOf(c.arguments[i]) + 1] = c.arguments[i + 1];
        const ProbeRun run = Probe(arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << c.code;
        // The space after the code ends it, so a longer code that begins the same way does not
        // match.
        EXPECT_NE(run.out.find(std::string("result error ") + c.code + " "), std::string::npos) << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(QFileInfo::exists(c.file), c.clipKept) << c.code;
        EXPECT_FALSE(QFileInfo::exists(c.file + ".part")) << c.code;
        EXPECT_FALSE(QFileInfo::exists(c.file + ".manifest.json")) << c.code;
        // Several cases share one path, so a clip left by one could be mistaken for the next
        // one's.
        QFile::remove(c.file);
    }
    // A wrong command line says so in the result line too.
    const ProbeRun run = Probe({Address(m_server), "--export", "1", "--progress", clip});
    // Status 2 sets a wrong command line apart from an export that failed, which is 1.
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find("result error usage --export needs --from and --to"), std::string::npos) << run.out;
}

TEST_F(ProbeExport, CountsThePicturesItSkipsInTheResultAndTheManifest)
{
    // Three seconds in, well before the gap that begins four to five seconds after m_from.
    m_server.BadArchive().Set(sim::ArchiveFault::Undecodable, m_from + 3 * kSecond);
    const QString file = m_folder.File("clip.mkv");
    ProbeRun run = Probe(Export(1, file, {"--progress"}));
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<double> spoiled = m_server.BadArchive().Times();
    // Spoiled pictures later than the range's end are left out, as they are no part of the clip.
    const int skipped = static_cast<int>(
        std::count_if(spoiled.begin(), spoiled.end(), [this](double t) { return t <= m_to; }));
    // With nothing spoiled the counts below would agree without testing a skip.
    ASSERT_GT(skipped, 0);
    const int written = static_cast<int>(Recorded(0).size()) - skipped;
    // The line breaks on both sides pin the whole line, so 12 cannot match inside 112.
    EXPECT_NE(run.out.find("\nresult ok " + std::to_string(written) + " " + std::to_string(skipped) + "\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(static_cast<int>(ReadClip(file).ms.size()), written);
    run = Probe({"--verify", file, "--key", StationKey()});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find(": " + std::to_string(written) + ", " + std::to_string(skipped) + " skipped"),
              std::string::npos)
        << run.out;
}

// What of the range the clip covers: its first and last picture, whether
// the recording ended before the range did, and the pauses between its
// pictures, in milliseconds of the servers' wall clock.
struct Covered
{
    long long first = 0;
    long long last = 0;
    // Stays -1 when no "recorded" line was found, which differs from both values the tests expect,
    // 0 and 1.
    int ended = -1;
    // Each pair is a gap's start and its length, not its start and end.
    std::vector<std::pair<long long, long long>> gaps;
    // Counts the "recorded" lines, so a test can insist on exactly one.
    int lines = 0;
};

// Picks out the "recorded" and "gap" lines and passes over the progress and result lines between
// them.
Covered CoveredOf(const std::string& out)
{
    Covered covered;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        long long a = 0, b = 0;
        int ended = -1;
        char tail = 0;
        if (std::sscanf(line.c_str(), "recorded %lld %lld %d%c", &a, &b, &ended, &tail) == 3) {
            // The new value is built in full before it is assigned, so gaps read earlier are
            // carried over and the line count goes up by one.
            covered = {a, b, ended, covered.gaps, covered.lines + 1};
        } else if (std::sscanf(line.c_str(), "gap %lld %lld%c", &a, &b, &tail) == 2) {
            covered.gaps.emplace_back(a, b);
        }
    }
    return covered;
}

TEST_F(ProbeExport, SaysWhatOfTheRangeTheClipCovers)
{
    // Across the recording's 10-second gap: the whole range, but for it.
    const QString file = m_folder.File("clip.mkv");
    ProbeRun run = Probe(Export(1, file, {"--progress"}));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Covered covered = CoveredOf(run.out);
    const std::vector<std::int64_t> recorded = Recorded(0);
    const long long from = utils::OleToMsSince1970(m_from);
    const long long to = utils::OleToMsSince1970(m_to);
    EXPECT_EQ(covered.lines, 1) << run.out;
    EXPECT_EQ(covered.ended, 0);
    EXPECT_GE(covered.first, from);
    // Pictures are 40 ms apart, so the first one lies within a frame of the start; 100 ms leaves
    // some slack. The same margin is used at the end.
    EXPECT_LT(covered.first, from + 100);
    EXPECT_LE(covered.last, to);
    EXPECT_GT(covered.last, to - 100);
    EXPECT_EQ(covered.last - covered.first, recorded.back());
    ASSERT_EQ(covered.gaps.size(), 1u) << run.out;
    EXPECT_EQ(covered.gaps[0].second, 10040);
    // The gap's start is a wall-clock time inside the range, and adding its length must still end
    // before the range does.
    EXPECT_GT(covered.gaps[0].first, from);
    EXPECT_LT(covered.gaps[0].first + covered.gaps[0].second, to);
    // Both files go, so the second export to the same name starts without them.
    QFile::remove(file);
    QFile::remove(file + ".manifest.json");

    // Reaching past the recording's end (now): the recording ended, and
    // the clip's last picture is of about now.
    const double end = m_server.Archive().EndOle();
    // Starts at most a second after ten seconds before the end, so the range reaches 20 to 21
    // seconds past the end as it is now.
    SetRange(end - 10 * kSecond, 30);
    // The recording's end moves on with the clock. Taking it before and after the run brackets
    // where the last picture may lie.
    const long long before = utils::OleToMsSince1970(m_server.Archive().EndOle());
    run = Probe(Export(1, file, {"--progress"}));
    const long long after = utils::OleToMsSince1970(m_server.Archive().EndOle());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    covered = CoveredOf(run.out);
    EXPECT_EQ(covered.lines, 1) << run.out;
    EXPECT_EQ(covered.ended, 1) << run.out;
    EXPECT_GE(covered.last, before - 1000);
    EXPECT_LE(covered.last, after);
    // The range's end is some 20 seconds ahead of the recording, so a last picture within 10
    // seconds of it would be one that cannot have been recorded yet.
    EXPECT_LT(covered.last, utils::OleToMsSince1970(m_to) - 10000);
    EXPECT_TRUE(covered.gaps.empty()) << run.out;
}

TEST_F(ProbeExport, CancelledBySigtermLeavesNoClipAndExitsWithThree)
{
    // Half an hour of pictures: far longer than the first progress line.
    SetRange(m_server.Archive().BeginOle(), 1800);
    const QString file = m_folder.File("clip.mkv");
    // Probe() returns when the program has ended, but here the signal has to arrive while it is
    // still exporting, so the process is run by hand.
    QProcess process;
    process.start(LOKTARA_PROBE, Export(1, file, {"--progress"}));
    ASSERT_TRUE(process.waitForStarted(5000));
    // Reading empties the process's buffer, so the pieces are gathered here; "progress " may also
    // arrive split between two reads.
    QByteArray out;
    ASSERT_TRUE(WaitUntil(
        [&] {
            // No event loop runs in this test, so this wait is what brings the output in. It also
            // keeps the polling from spinning.
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            return out.contains("progress ");
        },
        std::chrono::seconds(30)))
        << out.toStdString();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    // A process killed by the signal would be reported as CrashExit. A normal exit shows that the
    // probe handled the signal and ended by itself.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    // The leading line break holds because a progress line has already been printed before it.
    EXPECT_TRUE(out.contains("\nresult error cancelled ")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + ".part"));
    EXPECT_FALSE(QFileInfo::exists(file + ".manifest.json"));
}

} // namespace
