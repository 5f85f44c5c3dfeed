// orlo-probe run as an administrator runs it, against simulated servers.

#include "app/OrloAvtoHelper.h"
#include "evidence/ManifestFile.h"
#include "evidence/ManifestSigner.h"
#include "platform/DataProtection.h"
#include "sim/LiveStreams.h"
#include "support/SimFixture.h"
#include "utils/OleTime.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

using namespace test_support;
namespace proto = orlo_protocol;

namespace {

struct ProbeRun
{
    bool finished = false;
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the probe; gives up (finished false) after the deadline.
ProbeRun RunProgram(const char* program, const QStringList& arguments,
                    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                    int deadlineMs = 30000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProbeRun run;
    run.finished = process.waitForStarted(5000) && process.waitForFinished(deadlineMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    run.out.assign(out.constData(), static_cast<std::size_t>(out.size()));
    run.err.assign(err.constData(), static_cast<std::size_t>(err.size()));
    return run;
}

ProbeRun Probe(const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
               int deadlineMs = 30000)
{
    return RunProgram(LOKTARA_PROBE, arguments, environment, deadlineMs);
}

QString Address(const sim::OrloSimServer& server)
{
    return QString("127.0.0.1:%1").arg(server.Port());
}

} // namespace

TEST(Probe, CameraNamesCannotForgeTerminalOutput)
{
    sim::OrloSimServer server(SimConfig(0, 2, "pw"));
    server.UpdateCamera(0, [](sim::CameraState& c) { c.name = "Gate\x1b[2J\nforged: all ok\x07"; });
    ASSERT_TRUE(server.Start());
    const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Gate\\u{1b}[2J\\u{a}forged: all ok\\u{7}"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(run.out.find('\x07'), std::string::npos);
    EXPECT_EQ(run.out.find("\nforged"), std::string::npos);
}

TEST(Probe, SaysWhatFailedAtLogin)
{
    // A wrong password, and server data whose camera range the program
    // cannot use: two different reasons.
    sim::OrloSimServer refusing(SimConfig(0, 2, "right"));
    sim::OrloSimServer nonsense(SimConfig(0, 2, "pw"));
    nonsense.SetReplyHook(proto::kCmdData, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        TServerData data{};
        data.firstCamera = 3000;
        data.lastCamera = 3001;
        data.cameraCount = 2;
        reply.payload.assign(reinterpret_cast<const std::uint8_t*>(&data),
                             reinterpret_cast<const std::uint8_t*>(&data) + sizeof data);
        reply.header.a = sizeof data;
        reply.header.b = 1;
    });
    ASSERT_TRUE(refusing.Start());
    ASSERT_TRUE(nonsense.Start());
    const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", Address(refusing), Address(nonsense)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    const std::string first = Address(refusing).toStdString() + ": login refused (wrong password?)";
    const std::string second = Address(nonsense).toStdString() + ": the server reports cameras the program cannot use";
    EXPECT_NE(run.err.find(first), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(second), std::string::npos) << run.err;
}

TEST(Probe, TakesThePasswordFromTheEnvironmentOrAFile)
{
    sim::OrloSimServer server(SimConfig(0, 2, "hidden"));
    ASSERT_TRUE(server.Start());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORLO_PROBE_PASSWORD", "hidden");
    ProbeRun run = Probe({"--timeout", "10", Address(server)}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    TempFolder folder;
    ASSERT_TRUE(WriteFile(folder.File("password"), "hidden\n"));
    run = Probe({"--timeout", "10", "--password-file", folder.File("password"), Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    // The help names both ways.
    run = Probe({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.out.find("ORLO_PROBE_PASSWORD"), std::string::npos);
    EXPECT_NE(run.out.find("--password-file"), std::string::npos);
}

TEST(Probe, AWrongCommandLineSaysWhatIsWrongAndExitsWithTwo)
{
    struct Case
    {
        QStringList arguments;
        const char* says;
    };
    const Case cases[] = {
        {{"--bogus", "127.0.0.1"}, "unknown option '--bogus'"},
        {{}, "no server given"},
        {{"127.0.0.1", "--events", "0"}, "--events takes a number of seconds"},
        {{"127.0.0.1", "--module", "3"}, "--module takes 1 or 2"},
        {{"127.0.0.1", "--ptz", "1", "sideways"}, "--ptz takes a camera number"},
        {{"127.0.0.1", "--archive", "1"}, "--archive needs the file to write"},
        {{"127.0.0.1", "--timeout"}, "unknown option '--timeout', or its value is missing"},
        {{"127.0.0.1", "--export", "1", "clip.mkv"}, "--export needs --from and --to"},
        {{"127.0.0.1", "--export", "1", "--from", "01.02.2026 10:00:00", "--to", "01.02.2026 09:00:00", "clip.mkv"},
         "--from must come before --to"},
        {{"127.0.0.1", "--from", "01.02.2026 10:00:00"}, "go with --export"},
        {{"127.0.0.1", "--export", "1", "--format", "avi", "clip.avi"}, "--format takes original or mp4"},
    };
    for (const Case& c : cases) {
        const ProbeRun run = Probe(c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
}

TEST(Probe, TheSimulatorListsItsOptionsAndCommandsAndNamesAWrongOption)
{
    ProbeRun run = RunProgram(LOKTARA_SIM, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* item : {"--cameras", "--h264", "--mpeg4", "--protocol-items", "fault F", "video N", "quit"})
        EXPECT_NE(run.out.find(item), std::string::npos) << item;
    struct Case
    {
        QStringList arguments;
        const char* says;
    };
    for (const Case& c : {Case{{"--bogus"}, "unknown option '--bogus'"}, Case{{"--port"}, "--port needs a value"},
                          Case{{"--cameras", "0"}, "'0' is not a valid value"},
                          Case{{"--protocol-items", "0"}, "option --protocol-items: '0' is not a valid value"}}) {
        run = RunProgram(LOKTARA_SIM, c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST(Probe, EndsWithinItsTimeOutWhenAServerDrips)
{
    sim::OrloSimServer server(SimConfig(0, 2, "pw"));
    server.SetDripIntervalMs(1000);
    server.SetFault(sim::Fault::Drip);
    ASSERT_TRUE(server.Start());
    // One byte a second: the login answer alone would take minutes.
    const ProbeRun run =
        Probe({"--timeout", "3", "--password", "pw", Address(server)}, QProcessEnvironment::systemEnvironment(), 20000);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
}

TEST(Probe, PrintsEventsAndPlateLines)
{
    sim::OrloSimServer server(SimConfig(0, 4, "pw"));
    ASSERT_TRUE(server.Start());
    server.QueueEvent("<W>1</W><C>0</C><S>door opened</S>");
    server.QueuePlate(2, "А123ВС77", "01.02.2016 10:11:12.5");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", "--events", "2", Address(server)}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string events = "event " + Address(server).toStdString() + " <W>1</W><C>0</C><S>door opened</S>\n";
    EXPECT_NE(run.out.find(events), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nplate 3 01.02.2016 10:11:12.005 А123ВС77\n"), std::string::npos) << run.out;
    EXPECT_EQ(server.PendingEvents(), 0);
}

TEST(Probe, SendsOnePtzCommand)
{
    sim::OrloSimServer server(SimConfig(0, 4, "pw"));
    server.UpdateCamera(3, [](sim::CameraState& c) { c.ptz = false; });
    ASSERT_TRUE(server.Start());
    ProbeRun run =
        Probe({"--timeout", "10", "--password", "pw", "--ptz", "2", "right", "--speed", "30,40", Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("ptz camera 2 right: accepted"), std::string::npos) << run.out;
    const sim::PtzState ptz = server.Ptz(1);
    EXPECT_EQ(ptz.lastFunction, kTeleRight);
    EXPECT_EQ(ptz.horizontalSpeed, 30);
    EXPECT_EQ(ptz.verticalSpeed, 40);

    // A camera that takes no PTZ commands: refused, exit status 1.
    run = Probe({"--timeout", "10", "--password", "pw", "--ptz", "4", "stop", Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("ptz camera 4 stop: the server refused it"), std::string::npos) << run.err;
}

TEST(Probe, SavesARecordedPicture)
{
    sim::OrloSimServer server(SimConfig(0, 2, "pw"));
    ASSERT_TRUE(server.Start());
    TempFolder folder;
    const QString file = folder.File("recorded.png");
    ProbeRun run = Probe({"--timeout", "10", "--password", "pw", "--archive", "2", file, Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\narchive "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("camera 2: picture of "), std::string::npos) << run.out;
    const QImage picture(file);
    EXPECT_EQ(picture.size(), QSize(704, 576));

    // At a given time: the picture recorded then.
    const std::string at = "05.01.2000 10:00:00";
    run = Probe({"--timeout", "10", "--password", "pw", "--archive", "1", "--at", QString::fromStdString(at), file,
                 Address(server)});
    ASSERT_TRUE(run.finished);
    // Long before the recording: its first picture, after that time.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("picture of 05.01.2000"), std::string::npos) << run.out;
}

TEST(Probe, VerifiesAnExportedFileAgainstItsManifestWithoutAServer)
{
    TempFolder folder;
    platform::DataProtection protection(folder.File("config").toStdString());
    const auto signer = evidence::ManifestSigner::Open(folder.File("evidence-key.json"), protection).signer;
    ASSERT_TRUE(signer);
    const QString file = folder.File("camera3.png");
    ASSERT_TRUE(WriteFile(file, std::string(5000, 'p')));
    evidence::EvidenceManifest manifest;
    manifest.camera = 3;
    // Manifest texts are outside input: shown without their control characters.
    manifest.server = "10.1.2.3:5001\x1b[2J";
    manifest.requestedStart = manifest.requestedEnd = evidence::ParseTime("2026-12-16T10:00:00.000").value();
    manifest.actualStart = manifest.actualEnd = evidence::ParseTime("2026-12-16T09:59:59.960").value();
    manifest.pictures = 1;
    manifest.kind = evidence::kKindSnapshot;
    manifest.format = "png";
    manifest.station = "post 1";
    manifest.exportTime = evidence::ParseTime("2026-12-16T10:00:01.000").value();
    ASSERT_TRUE(evidence::WriteManifest(file, manifest, *signer).written);

    ProbeRun run = Probe({"--verify", file});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const std::string& item :
         {"verified: " + file.toStdString() + "\n", std::string("snapshot of camera 3, server 10.1.2.3:5001\\u{1b}[2J"),
          std::string("requested 2026-12-16T10:00:00.000 - 2026-12-16T10:00:00.000"),
          std::string("pictures 2026-12-16T09:59:59.960 - 2026-12-16T09:59:59.960: 1,"),
          "signed with key " + signer->PublicKeyHex().toStdString()})
        EXPECT_NE(run.out.find(item), std::string::npos) << item << "\n" << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos);

    // One byte of the picture changed: not verified, saying what, exit 1.
    std::string content = ReadFile(file);
    content[100] = 'q';
    ASSERT_TRUE(WriteFile(file, content));
    run = Probe({"--verify", file});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("not verified: " + file.toStdString()), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("SHA-256 differs"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("camera 3"), std::string::npos) << run.out;

    // Checking a file takes no server.
    run = Probe({"--verify", file, "127.0.0.1"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("--verify checks a file and takes no server"), std::string::npos) << run.err;
}

namespace {

// What libavformat finds in a clip: its one stream's codec and the
// pictures' times in milliseconds, in presentation order.
struct ClipFacts
{
    bool opened = false;
    AVCodecID codec = AV_CODEC_ID_NONE;
    std::vector<std::int64_t> ms;
};

ClipFacts ReadClip(const QString& path)
{
    ClipFacts facts;
    AVFormatContext* context = nullptr;
    if (avformat_open_input(&context, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return facts;
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(
        context, [](AVFormatContext* c) { avformat_close_input(&c); });
    if (context->nb_streams != 1)
        return facts;
    const AVStream* stream = context->streams[0];
    facts.opened = true;
    facts.codec = stream->codecpar->codec_id;
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(context, packet) == 0) {
        facts.ms.push_back(av_rescale_q(packet->pts, stream->time_base, AVRational{1, 1000}));
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    std::sort(facts.ms.begin(), facts.ms.end());
    return facts;
}

// A time as the probe takes it, and the time it stands for.
QString TimeArgument(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

double WholeSecond(double ole)
{
    return utils::MsSince1970ToOle(utils::OleToMsSince1970(ole) / 1000 * 1000);
}

constexpr double kSecond = 1.0 / utils::kSecondsPerDay;

// A server with a JPEG, an H.264 and an MPEG-4 camera of small pictures.
class ProbeExport : public ::testing::Test
{
protected:
    void SetUp() override
    {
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
        m_from = WholeSecond(m_server.Archive().BeginOle() + (20 * 60 - 5) * kSecond) + kSecond;
        m_to = m_from + 20 * kSecond;
    }

    QStringList Export(int camera, const QString& file, const QStringList& more = {}) const
    {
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

    // The times the server recorded for a camera in the range, in ms since
    // the first (the range as the probe reads its times).
    std::vector<std::int64_t> Recorded(int index) const
    {
        const double from = avto::ParseEventTime(TimeArgument(m_from).toStdString());
        const double to = avto::ParseEventTime(TimeArgument(m_to).toStdString());
        const sim::Recording& recording = m_server.Archive();
        std::vector<std::int64_t> ms;
        for (auto frame = recording.Step({recording.ToMs(from) - 1, index}, true, {index});
             frame && recording.ToOle(frame->ms) <= to; frame = recording.Step(*frame, true, {index}))
            ms.push_back(frame->ms);
        for (std::size_t i = ms.size(); i-- > 0;)
            ms[i] -= ms.front();
        return ms;
    }

    sim::OrloSimServer m_server{SimConfig(0, 3, "pw")};
    TempFolder m_folder;
    double m_from = 0;
    double m_to = 0;
};

struct ExportCase
{
    const char* name;
    int camera;
    const char* format;
    const char* suffix;
    AVCodecID codec;
    bool progress;
};

void PrintTo(const ExportCase& c, std::ostream* out)
{
    *out << c.name;
}

class ProbeExportCases : public ProbeExport, public ::testing::WithParamInterface<ExportCase>
{
};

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
    ASSERT_GT(recorded.size(), 200u);
    const ClipFacts clip = ReadClip(file);
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.codec, c.codec);
    ASSERT_EQ(clip.ms.size(), recorded.size());
    EXPECT_EQ(clip.ms.back() - clip.ms.front(), recorded.back());
    std::int64_t longest = 0;
    for (std::size_t i = 1; i < clip.ms.size(); ++i)
        longest = std::max(longest, clip.ms[i] - clip.ms[i - 1]);
    EXPECT_EQ(longest, 10040); // the recording's 10-second gap and one frame

    if (c.progress) {
        // Every line is a progress line, counting up, or the one result line
        // at the end.
        std::istringstream lines(run.out);
        std::string line;
        int lastPictures = 0;
        long long lastDone = 0;
        std::vector<std::string> results;
        while (std::getline(lines, line)) {
            int pictures = 0;
            long long done = 0, total = 0, skipped = -1;
            char tail = 0;
            if (std::sscanf(line.c_str(), "progress %d %lld %lld%c", &pictures, &done, &total, &tail) == 3) {
                ASSERT_TRUE(results.empty()) << line;
                EXPECT_GE(pictures, lastPictures);
                EXPECT_GE(done, lastDone);
                EXPECT_LE(done, total);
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
        EXPECT_EQ(lastPictures, static_cast<int>(recorded.size()));
    } else {
        EXPECT_EQ(run.out, "");
    }

    run = Probe({"--verify", file});
    EXPECT_EQ(run.exitCode, 0) << run.out;
    for (const std::string& item :
         {"clip of camera " + std::to_string(c.camera) + ", server " + Address(m_server).toStdString(),
          ": " + std::to_string(recorded.size()) + ", 0 skipped, 1 gaps", std::string("gap after "),
          std::string(" ms\n"), std::string("at station post 1")})
        EXPECT_NE(run.out.find(item), std::string::npos) << item << "\n" << run.out;

    std::string content = ReadFile(file);
    content[content.size() / 2] = static_cast<char>(content[content.size() / 2] ^ 1);
    ASSERT_TRUE(WriteFile(file, content));
    run = Probe({"--verify", file});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("SHA-256 differs"), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(Cameras, ProbeExportCases,
                         ::testing::Values(ExportCase{"JpegOriginal", 1, "original", "mkv", AV_CODEC_ID_MJPEG, true},
                                           ExportCase{"H264Original", 2, "original", "mp4", AV_CODEC_ID_H264, false},
                                           ExportCase{"Mpeg4Original", 3, "original", "mp4", AV_CODEC_ID_MPEG4, false},
                                           ExportCase{"JpegEncoded", 1, "mp4", "mp4", AV_CODEC_ID_H264, false}),
                         [](const ::testing::TestParamInfo<ExportCase>& info) { return info.param.name; });

TEST_F(ProbeExport, SaysWhatFailedWithItsCodeAndLeavesNoClip)
{
    ASSERT_TRUE(WriteFile(m_folder.File("a-file"), "not a folder"));
    ASSERT_TRUE(QDir().mkpath(m_folder.File("damaged-key")));
    ASSERT_TRUE(WriteFile(m_folder.File("damaged-key/evidence-key.json"), "{\"no\": \"key\"}"));
    struct Case
    {
        const char* code;
        QString file;
        QStringList arguments; // replacing the camera's export
        bool clipKept;
    };
    const QString clip = m_folder.File("clip.mkv");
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
        for (int i = 0; i + 1 < c.arguments.size(); i += 2)
            arguments[arguments.indexOf(c.arguments[i]) + 1] = c.arguments[i + 1];
        const ProbeRun run = Probe(arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << c.code;
        EXPECT_NE(run.out.find(std::string("result error ") + c.code + " "), std::string::npos) << run.out;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(QFileInfo::exists(c.file), c.clipKept) << c.code;
        EXPECT_FALSE(QFileInfo::exists(c.file + ".part")) << c.code;
        EXPECT_FALSE(QFileInfo::exists(c.file + ".manifest.json")) << c.code;
        QFile::remove(c.file);
    }
    // A wrong command line says so in the result line too.
    const ProbeRun run = Probe({Address(m_server), "--export", "1", "--progress", clip});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find("result error usage --export needs --from and --to"), std::string::npos) << run.out;
}

TEST_F(ProbeExport, CancelledBySigtermLeavesNoClipAndExitsWithThree)
{
    // Half an hour of pictures: far longer than the first progress line.
    m_from = WholeSecond(m_server.Archive().BeginOle()) + kSecond;
    m_to = m_from + 1800 * kSecond;
    const QString file = m_folder.File("clip.mkv");
    QProcess process;
    process.start(LOKTARA_PROBE, Export(1, file, {"--progress"}));
    ASSERT_TRUE(process.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(WaitUntil(
        [&] {
            process.waitForReadyRead(100);
            out += process.readAllStandardOutput();
            return out.contains("progress ");
        },
        std::chrono::seconds(30)))
        << out.toStdString();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 3);
    EXPECT_TRUE(out.contains("\nresult error cancelled ")) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QFileInfo::exists(file + ".part"));
    EXPECT_FALSE(QFileInfo::exists(file + ".manifest.json"));
}

} // namespace
