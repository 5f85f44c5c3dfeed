// orlo-probe run as an administrator runs it, against simulated servers.

#include "ProbeRun.h"
#include "support/ScriptedServer.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace test_support;
using namespace probe_test;
namespace proto = orlo_protocol;

TEST(Probe, CameraNamesCannotForgeTerminalOutput)
{
    sim::OrloSimServer server(SimConfig(0, 2, "pw"));
    // An escape sequence that clears a terminal's screen, a line break that would start a line of
    // its own, and a bell.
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
    // Replaces the answer to the login's data request just before it is sent; the rest of the
    // server behaves as usual.
    nonsense.SetReplyHook(proto::kCmdData, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        TServerData data{};
        // The range and the count agree with each other (3001 - 3000 + 1 = 2), so it is the camera
        // numbers themselves that must be turned down.
        data.firstCamera = 3000;
        data.lastCamera = 3001;
        data.cameraCount = 2;
        reply.payload.assign(reinterpret_cast<const std::uint8_t*>(&data),
                             reinterpret_cast<const std::uint8_t*>(&data) + sizeof data);
        // The header has to announce the payload's real size and carry a positive answer, or the
        // login would fail for another reason than the one tested.
        reply.header.a = sizeof data;
        reply.header.b = 1;
    });
    ASSERT_TRUE(refusing.Start());
    ASSERT_TRUE(nonsense.Start());
    // Both servers are given to one run, which shows that the first one's failure does not keep
    // the second from being tried and reported.
    const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", Address(refusing), Address(nonsense)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    const std::string first = Address(refusing).toStdString() + ": login refused (wrong password?)";
    const std::string second = Address(nonsense).toStdString() + ": the server reports cameras the program cannot use";
    EXPECT_NE(run.err.find(first), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(second), std::string::npos) << run.err;
}

// The probe names what a login's answer came to as the program does: an
// answer without server data is a refusal, whatever its answer code; a
// missing reply, or one that is not an answer to the login, is none. The
// peer answers the login with bytes written by hand (tests/data/clientlib)
// and every later request with an empty reply.
TEST(Probe, NamesWhatTheLoginsAnswerCameTo)
{
    struct Case
    {
        const char* what;
        // A null here also changes how the peer ends: it closes instead of answering.
        const char* reply; // the reply fixture; null: the connection closes
        // Follows directly after the server's address, so the text begins with the colon.
        const char* says;  // on the server's line, or of its cameras
        int exitCode;
    };
    const Case cases[] = {
        {"A 0, B -1", "login-no-data-minus-one-reply.hex", ": login refused (wrong password?), answer -1", 1},
        {"A 0, B 0", "login-no-data-zero-reply.hex", ": login refused (wrong password?), answer 0", 1},
        {"A 0, B 1", "login-no-data-one-reply.hex", ": login refused (wrong password?), answer 1", 1},
        {"A 152, B 1", "login-reply.hex", ": connected, cameras 17..20 (4)", 0},
        {"no reply", nullptr, ": login failed (the server did not answer the login)", 1},
        {"wrong magic", "login-wrong-magic-reply.hex", ": login failed (the server did not answer the login)", 1},
        {"wrong command", "login-wrong-command-reply.hex", ": login failed (the server did not answer the login)", 1},
    };
    for (const Case& c : cases) {
        // The login is the one scripted exchange. Its reply stays empty unless the case names a
        // fixture.
        ScriptedServer::Exchange login{WireFixture("login-request.hex"), {}, {}};
        if (c.reply)
            login.reply = WireFixture(c.reply);
        // After a real reply the probe may send more requests, and the empty answers keep those
        // from hanging until the time-out.
        ScriptedServer server({login},
                              c.reply ? ScriptedServer::AfterScript::AnswerEmpty : ScriptedServer::AfterScript::Close);
        const QString address = QString("127.0.0.1:%1").arg(server.Port());
        const ProbeRun run = Probe({"--timeout", "10", "--password", "secret", address});
        ASSERT_TRUE(run.finished) << c.what;
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what << "\n" << run.err;
        const std::string line = address.toStdString() + c.says;
        // A successful login is reported on standard output, a failed one on standard error.
        EXPECT_NE((c.exitCode == 0 ? run.out : run.err).find(line), std::string::npos) << c.what << "\n"
                                                                                       << run.out << run.err;
    }
}

TEST(Probe, TakesThePasswordFromTheEnvironmentOrAFile)
{
    sim::OrloSimServer server(SimConfig(0, 2, "hidden"));
    ASSERT_TRUE(server.Start());
    // A copy of this process's environment, so the password is seen by the probe but does not leak
    // into the other tests.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("ORLO_PROBE_PASSWORD", "hidden");
    ProbeRun run = Probe({"--timeout", "10", Address(server)}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;

    TempFolder folder;
    // Ends in a line break, as editors write files. The login succeeds only if that break is not
    // taken as part of the password.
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
    // No server runs in this test: each mistake has to be found from the arguments alone.
    struct Case
    {
        QStringList arguments;
        const char* says;
    };
    // Among these, --timeout as the last argument has no value left to take, and the reversed
    // range has valid times in the wrong order.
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
        // Status 2 is kept apart from 1, which stands for a run that was tried and failed.
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // The message must also point to the help, whatever the mistake was.
        EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
    }
}

TEST(Probe, TheSimulatorListsItsOptionsAndCommandsAndNamesAWrongOption)
{
    ProbeRun run = RunProgram(LOKTARA_SIM, {"--help"});
    EXPECT_EQ(run.exitCode, 0);
    // Options begin with dashes; the others are commands with their placeholders, so both lists
    // have to be in the help.
    for (const char* item : {"--cameras", "--h264", "--mpeg4", "--protocol-items", "--archive-fault", "fault F",
                             "archive-fault MODE", "video N", "quit"})
        EXPECT_NE(run.out.find(item), std::string::npos) << item;
    struct Case
    {
        QStringList arguments;
        const char* says;
    };
    // The last case has a well-formed date that does not exist, 31 February, so checking the
    // digits alone would let it through.
    for (const Case& c : {Case{{"--bogus"}, "unknown option '--bogus'"}, Case{{"--port"}, "--port needs a value"},
                          Case{{"--cameras", "0"}, "'0' is not a valid value"},
                          Case{{"--protocol-items", "0"}, "option --protocol-items: '0' is not a valid value"},
                          Case{{"--archive-fault", "garbage 31.02.2026 10:00:00"}, "is not a valid value"}}) {
        run = RunProgram(LOKTARA_SIM, c.arguments);
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 2) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

TEST(Probe, EndsWithinItsTimeOutWhenAServerDrips)
{
    sim::OrloSimServer server(SimConfig(0, 2, "pw"));
    // Has to be shorter than the probe's 3-second time-out. Each byte then arrives in time, and a
    // limit that started anew with every read would never run out.
    server.SetDripIntervalMs(1000);
    server.SetFault(sim::Fault::Drip);
    ASSERT_TRUE(server.Start());
    // One byte a second: the login answer alone would take minutes.
    const ProbeRun run =
        Probe({"--timeout", "3", "--password", "pw", Address(server)}, QProcessEnvironment::systemEnvironment(), 20000);
    // The 20-second deadline is the real check: a probe that waited for the whole answer would be
    // stopped there and leave this false.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
}

TEST(Probe, PrintsEventsAndPlateLines)
{
    sim::OrloSimServer server(SimConfig(0, 4, "pw"));
    ASSERT_TRUE(server.Start());
    server.QueueEvent("<W>1</W><C>0</C><S>door opened</S>");
    // The camera index counts from 0 and is printed from 1, so 2 becomes "plate 3". The digits
    // after the point are a number of milliseconds, not a decimal fraction, so .5 is printed as
    // .005.
    server.QueuePlate(2, "А123ВС77", "01.02.2016 10:11:12.5");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The plate has Cyrillic letters and is compared byte for byte, so the locale is fixed instead
    // of being left to the machine.
    environment.insert("LC_ALL", "C.UTF-8");
    const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", "--events", "2", Address(server)}, environment);
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The event's text must come through unchanged behind the server's address, with its line
    // ended.
    const std::string events = "event " + Address(server).toStdString() + " <W>1</W><C>0</C><S>door opened</S>\n";
    EXPECT_NE(run.out.find(events), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nplate 3 01.02.2016 10:11:12.005 А123ВС77\n"), std::string::npos) << run.out;
    // Nothing may be left waiting at the server, which shows that the probe fetched both items.
    EXPECT_EQ(server.PendingEvents(), 0);
}

// A server whose events never run out: --events ends in its time, and the
// other server's events are printed meanwhile.
TEST(Probe, EventsEndInTimeAndEveryServerIsHeardWhenOneFloods)
{
    sim::OrloSimServer flooding(SimConfig(0, 2, "pw"));
    // Carries cameras 2 and 3, so the event queued below for camera 3 is one of its own.
    sim::OrloSimServer other(SimConfig(2, 2, "pw"));
    flooding.SetFault(sim::Fault::EndlessEvents);
    ASSERT_TRUE(flooding.Start());
    ASSERT_TRUE(other.Start());
    other.QueueEvent("<W>1</W><C>3</C><S>door opened</S>");
    const ProbeRun run =
        Probe({"--timeout", "10", "--password", "pw", "--events", "2", Address(flooding), Address(other)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string event = "event " + Address(other).toStdString() + " <W>1</W><C>3</C><S>door opened</S>\n";
    // The flooding server can fill the output with a great many lines, so a failure message shows
    // just the beginning.
    EXPECT_NE(run.out.find(event), std::string::npos) << run.out.substr(0, 2000);
    EXPECT_NE(run.out.find("event " + Address(flooding).toStdString() + " <W>1</W><C>0</C><S>flood "),
              std::string::npos);
}

// Events naming a camera the server does not carry are not printed; a
// plate's time keeps its milliseconds of a fraction however long.
TEST(Probe, PrintsOnlyEventsOfTheServersCamerasWithTimesToTheMillisecond)
{
    struct Case
    {
        const char* camera; // the <C> field
        std::string time;
        // Null means that nothing of the event may appear in the output.
        const char* line; // the plate line printed, or none
    };
    // The server has cameras 0 to 3. The second number does not fit in 32 bits, so it must not
    // wrap round to a valid camera. The fourth time has 400 digits after the point, 123 and then
    // 397 nines: it is cut to .123, not rounded up to .124.
    const Case cases[] = {
        {"1025", "01.02.2016 10:11:12", nullptr},
        {"99999999999", "01.02.2016 10:11:12", nullptr},
        {"4", "01.02.2016 10:11:12", nullptr}, // one past the server's last
        {"2", "01.02.2016 10:11:12.123" + std::string(397, '9'), "plate 3 01.02.2016 10:11:12.123 P3\n"},
        {"3", "01.02.2016 10:11:12.5", "plate 4 01.02.2016 10:11:12.005 P4\n"},
    };
    sim::OrloSimServer server(SimConfig(0, 4, "pw"));
    ASSERT_TRUE(server.Start());
    std::vector<std::string> texts;
    for (const Case& c : cases) {
        // The size is read before the text is added, so the plates are named P0 to P4 after their
        // cases, matching the P3 and P4 in the expected lines.
        texts.push_back("<W>4097</W><C>" + std::string(c.camera) + "</C><T>" + c.time + "</T><S>P" +
                        std::to_string(texts.size()) + "</S>");
        server.QueueEvent(texts.back());
    }
    const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", "--events", "2", Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Events that are missing below were therefore fetched and dropped by the probe, not left
    // undelivered.
    EXPECT_EQ(server.PendingEvents(), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const Case& c = cases[i];
        // Compares two yes-or-no answers: the event's own text is printed exactly when a plate
        // line is expected.
        EXPECT_EQ(run.out.find("<C>" + std::string(c.camera) + "</C>") != std::string::npos, c.line != nullptr)
            << c.camera << "\n"
            << run.out;
        if (c.line) {
            // The leading line break makes sure that the plate line starts a line and is not a
            // part of another.
            EXPECT_NE(run.out.find(std::string("\n") + c.line), std::string::npos) << run.out;
        }
    }
    // Camera numbers are printed one higher, so these are what the plate lines for 1025 and
    // 99999999999 would look like.
    EXPECT_EQ(run.out.find("plate 1026"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("plate 100000000000"), std::string::npos) << run.out;
}

TEST(Probe, SendsOnePtzCommand)
{
    sim::OrloSimServer server(SimConfig(0, 4, "pw"));
    // Index 3 is camera 4 on the command line, the one the second run tries to move.
    server.UpdateCamera(3, [](sim::CameraState& c) { c.ptz = false; });
    ASSERT_TRUE(server.Start());
    ProbeRun run =
        Probe({"--timeout", "10", "--password", "pw", "--ptz", "2", "right", "--speed", "30,40", Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("ptz camera 2 right: accepted"), std::string::npos) << run.out;
    // Index 1 is camera 2. The state is read from the server, so the test sees what arrived and
    // not just what the probe printed.
    const sim::PtzState ptz = server.Ptz(1);
    EXPECT_EQ(ptz.lastFunction, kTeleRight);
    // The horizontal speed comes first in "30,40". Two different values would show them swapped.
    EXPECT_EQ(ptz.horizontalSpeed, 30);
    EXPECT_EQ(ptz.verticalSpeed, 40);

    // A camera that takes no PTZ commands: refused, exit status 1.
    run = Probe({"--timeout", "10", "--password", "pw", "--ptz", "4", "stop", Address(server)});
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("ptz camera 4 stop: the server refused it"), std::string::npos) << run.err;
}

// A PTZ reply that does not answer the command (a wrong magic, every field
// at 2^31-1) is no confirmation: not accepted, exit status 1.
TEST(Probe, APtzReplyThatDoesNotAnswerTheCommandIsAFailure)
{
    // Each fault gets a server of its own, so the command count below starts at zero.
    for (const sim::Fault fault : {sim::Fault::PtzWrongMagic, sim::Fault::PtzSaturated}) {
        sim::OrloSimServer server(SimConfig(0, 4, "pw"));
        server.SetFault(fault);
        ASSERT_TRUE(server.Start());
        const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", "--ptz", "2", "right", Address(server)});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << static_cast<int>(fault);
        // The command did reach the server, and was not sent again after the bad answer.
        EXPECT_EQ(server.Ptz(1).commands, 1);
        EXPECT_EQ(run.out.find("accepted"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("ptz camera 2 right: the server refused it or gave no valid answer"), std::string::npos)
            << run.err;
    }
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
    // Loading the file proves that it holds a whole picture of the expected size; a check that it
    // exists would pass on a broken one.
    EXPECT_EQ(picture.size(), QSize(704, 576));

    // At a given time: the picture recorded then.
    const std::string at = "05.01.2000 10:00:00";
    // Writes over the picture of the first run.
    run = Probe({"--timeout", "10", "--password", "pw", "--archive", "1", "--at", QString::fromStdString(at), file,
                 Address(server)});
    ASSERT_TRUE(run.finished);
    // Long before the recording: its first picture, after that time.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The asked time must not be passed off as the picture's own: the line has to give the time at
    // which the picture was recorded.
    EXPECT_EQ(run.out.find("picture of 05.01.2000"), std::string::npos) << run.out;
}

// Archive times that cannot be true are no recording: a range of NaN to
// +infinity, or recorded pictures with a NaN time.
TEST(Probe, ImpossibleArchiveTimesAreNoRecording)
{
    struct Case
    {
        sim::Fault fault;
        const char* says;
    };
    // The first fault spoils the archive's range, the second the times of single pictures, so each
    // check in the probe is reached by itself.
    for (const Case& c :
         {Case{sim::Fault::ImpossibleArchiveRange, "orlo-probe: the servers have no archive\n"},
          Case{sim::Fault::ImpossiblePictureTimes, "orlo-probe: no recorded picture of camera 2 near that time\n"}}) {
        sim::OrloSimServer server(SimConfig(0, 2, "pw"));
        server.SetFault(c.fault);
        ASSERT_TRUE(server.Start());
        // Made anew for each fault, so a file left by the first could not be taken for one of the
        // second.
        TempFolder folder;
        const QString file = folder.File("recorded.png");
        const ProbeRun run = Probe({"--timeout", "10", "--password", "pw", "--archive", "2", file, Address(server)});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 1) << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        // An OLE time of zero is 30 December 1899, so this year in the output would mean that an
        // impossible time had been printed as a date.
        EXPECT_EQ(run.out.find("1899"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("2173"), std::string::npos) << run.out;
        // A null image means that no readable picture was written under the asked name.
        EXPECT_TRUE(QImage(file).isNull());
    }
}
