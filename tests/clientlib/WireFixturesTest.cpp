// The wire layouts checked against byte fixtures written by hand from the
// protocol's tables (tests/data/clientlib), so that the library and the
// simulated server, which share their headers, cannot agree on a mistake.
//
// The library must send the request fixtures byte for byte and read the
// reply fixtures into the expected values; the simulated server must answer
// the request fixtures with the reply fixtures.

#include "sim/LiveStreams.h"
#include "support/ScriptedServer.h"
#include "support/SimFixture.h"
#include "wire/OrloLimits.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstring>

using namespace test_support;
using namespace clientlib;
using boost::asio::ip::tcp;
namespace proto = orlo_protocol;

namespace {

constexpr double kClock = 46000.5;

class WireFixtures : public LibraryTest
{
protected:
    void TearDown() override
    {
        SetClockForTests(0);
        LibraryTest::TearDown();
    }
};

// The steps of the archive scenario, in the order each server sees them.
enum ArchiveStep : std::size_t
{
    kLogin,
    kOpen,
    kRange,
    kSeekForward,
    kReadNext,
    kSeekBackward,
    kReadPrevious,
    kClose,
};

// The arguments of an archive read, in and out; the buffers start filled
// with a sentinel so that bytes written past a block show.
struct ArchiveRead
{
    static constexpr unsigned char kUntouched = 0x5A;

    int step = 0;
    int camera = 0;
    int value = 4351;
    double time = 0;
    int extraLength = 16;
    int dataLength = 64;
    unsigned char extra[16];
    unsigned char data[64];

    ArchiveRead() { Refill(); }
    // The caller's buffers as given before each read: full room, sentinel.
    void Refill()
    {
        extraLength = sizeof extra;
        dataLength = sizeof data;
        std::memset(extra, kUntouched, sizeof extra);
        std::memset(data, kUntouched, sizeof data);
    }
    Bytes Data() const { return Bytes(data, data + dataLength); }
    Bytes Extra() const { return Bytes(extra, extra + extraLength); }
};

int ReadArchive(int channel, bool forward, bool* mask, ArchiveRead& r)
{
    return forward ? OrloClient_Arch_ReadNextAJPG(channel, r.step, &r.camera, mask, &r.value, &r.time, r.extra,
                                                  &r.extraLength, r.data, &r.dataLength)
                   : OrloClient_Arch_ReadPrevAJPG(channel, r.step, &r.camera, mask, &r.value, &r.time, r.extra,
                                                  &r.extraLength, r.data, &r.dataLength);
}

} // namespace

TEST_F(WireFixtures, LibraryWritesTheRequestsAndReadsTheReplies)
{
    const char* names[] = {"login", "watchdog", "status", "name", "live", "operator"};
    std::vector<ScriptedServer::Exchange> script;
    for (const char* name : names)
        script.push_back(ScriptedServer::Named(name));
    ScriptedServer server(script);
    SetClockForTests(kClock);
    const int handle = Open("127.0.0.1", server.Port());
    ASSERT_EQ(WaitForState(handle), kStateConnected);

    // Login.
    TServerData data{};
    EXPECT_EQ(Login(handle, "secret", &data), 1);
    EXPECT_EQ(server.Received(0), script[0].request);
    EXPECT_EQ(data.firstCamera, 16);
    EXPECT_EQ(data.lastCamera, 19);
    EXPECT_EQ(data.cameraCount, 4);
    EXPECT_EQ(Bytes(data.present, data.present + 5), (Bytes{1, 1, 0, 1, 0}));

    // Watchdog: the alarm table from entry 16 on.
    int counter = -1;
    EXPECT_EQ(OrloClient_WD(&counter), 0);
    EXPECT_EQ(server.Received(1), script[1].request);
    TCamAlarmData alarm{};
    OrloClient_GetAlarmInfo(17, &alarm);
    EXPECT_EQ(alarm.word32, 1);
    EXPECT_EQ(alarm.word34, 0);
    OrloClient_GetAlarmInfo(18, &alarm);
    EXPECT_EQ(alarm.word32, 0);
    EXPECT_EQ(alarm.word34, 1);
    EXPECT_EQ(OrloClient_GetDMCamStatus(16), 1);
    EXPECT_EQ(OrloClient_GetDMCamStatus(19), 0);

    // Statuses.
    TCamStatusData statuses[4] = {};
    std::vector<unsigned char> extra(orlo_limits::kStatusScratchSize);
    EXPECT_EQ(OrloClient_GetCamsStatus(handle, statuses, extra.data()), 1);
    EXPECT_EQ(server.Received(2), script[2].request);
    EXPECT_EQ(statuses[0].motion, 0);
    EXPECT_EQ(statuses[1].motion, 1);

    // A camera's name.
    char name[128] = {};
    int length = sizeof name;
    EXPECT_EQ(OrloClient_ReadCamName(handle, 17, name, &length), 1);
    EXPECT_EQ(server.Received(3), script[3].request);
    EXPECT_EQ(std::string(name, static_cast<std::size_t>(length)), "\xC4\xE2\xEE\xF0");

    // Live pictures of two cameras.
    TRealCamReqFromServer records[2] = {};
    for (int i = 0; i < 2; ++i) {
        records[i].camera = 16 + i;
        records[i].widthLimit = 3840;
        records[i].heightLimit = 2400;
    }
    records[1].time = 46000.25;
    records[1].frameNumber = 7;
    std::vector<unsigned char> blocks(2 * 8000000);
    int count = 2;
    EXPECT_EQ(OrloClient_GetRealSerialAJPG(handle, &count, records, blocks.data()), 1);
    EXPECT_EQ(server.Received(4), script[4].request);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(records[0].camera, 16);
    EXPECT_EQ(records[0].widthLimit, 320);
    EXPECT_EQ(records[0].heightLimit, 240);
    EXPECT_EQ(records[0].pictureLength, 6);
    EXPECT_EQ(records[0].overlayLength, 0);
    EXPECT_EQ(records[0].leading1Length, 3);
    EXPECT_EQ(records[0].leading2Length, 2);
    EXPECT_EQ(records[0].trailingLength, 1);
    EXPECT_EQ(records[0].frameNumber, 8);
    EXPECT_DOUBLE_EQ(records[0].time, 46000.75);
    EXPECT_EQ(records[1].camera, 17);
    EXPECT_EQ(records[1].pictureLength, 4);
    EXPECT_EQ(records[1].overlayLength, 27);
    EXPECT_EQ(records[1].frameNumber, 9);
    // The blocks, back to back in the buffer, as they came.
    const Bytes& reply = script[4].reply;
    const Bytes expectedBlocks(reply.begin() + 80 + 96, reply.end());
    EXPECT_EQ(Bytes(blocks.begin(), blocks.begin() + static_cast<long>(expectedBlocks.size())), expectedBlocks);

    // The operator's answer.
    char text[8] = {'o', 'k', ' ', ' ', ' ', ' ', ' ', ' '};
    EXPECT_EQ(OrloClient_OperatorAns(text, true, 42), 1);
    EXPECT_EQ(server.Received(5), script[5].request);
}

TEST_F(WireFixtures, ConfigurationEventAndPtzRequests)
{
    const char* names[] = {"login", "write-config", "cruise", "protocol-event", "tele", "schedule"};
    std::vector<ScriptedServer::Exchange> script;
    for (const char* name : names)
        script.push_back(ScriptedServer::Named(name));
    ScriptedServer server(script);
    SetClockForTests(kClock);
    const int handle = Open("127.0.0.1", server.Port());
    ASSERT_EQ(WaitForState(handle), kStateConnected);
    TServerData data{};
    ASSERT_EQ(Login(handle, "secret", &data), 1); // cameras 16..19

    // A 5-byte name and 100 bytes of data: 185 bytes, A = 5, B = 100.
    char name[] = "plan1";
    std::vector<std::uint8_t> config(100);
    for (std::size_t i = 0; i < config.size(); ++i)
        config[i] = static_cast<std::uint8_t>(i);
    EXPECT_EQ(OrloClient_WriteConfig(handle, name, 5, config.data(), 100), 1);
    EXPECT_EQ(server.Received(1), script[1].request);

    // Tour 0 goes out as A = 1, to the server that carries camera 17.
    EXPECT_EQ(OrloClient_WriteCamCruiseCurrent(17, 0), 1);
    EXPECT_EQ(server.Received(2), script[2].request);

    // 600 bytes announced: 511 characters and a terminating zero.
    char text[512 + 16];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(OrloClient_GetProtocolEvent(handle, text), 1);
    EXPECT_EQ(server.Received(3), script[3].request);
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(std::string(text, 11), "<W>4097</W>");
    EXPECT_EQ(text[512], '#'); // nothing written past the 512 bytes

    unsigned char block[16] = {};
    block[4] = 30;
    block[5] = 40;
    EXPECT_EQ(OrloClient_OrloCamTele(handle, 17, kTeleUp, block), 1);
    EXPECT_EQ(server.Received(4), script[4].request);

    // Block B empty: its length becomes 0 and C to F are still read.
    std::uint8_t b1[8] = {}, b2[8] = {}, b3[8] = {};
    int l1 = sizeof b1, l2 = sizeof b2, l3 = sizeof b3;
    char t1[8], t2[8], t3[4];
    std::memset(t2, '#', sizeof t2);
    EXPECT_EQ(OrloClient_ReadShedule(handle, b1, &l1, b2, &l2, b3, &l3, t1, sizeof t1, t2, sizeof t2, t3, sizeof t3),
              1);
    EXPECT_EQ(server.Received(5), script[5].request);
    EXPECT_EQ(Bytes(b1, b1 + l1), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(l2, 0);
    EXPECT_EQ(Bytes(b3, b3 + l3), (Bytes{5, 6}));
    EXPECT_STREQ(t1, "abc");
    EXPECT_STREQ(t2, "");
    EXPECT_STREQ(t3, "nig"); // cut to its buffer of 4, terminated inside it
}

TEST_F(WireFixtures, ControlProtocolAndMaskRequests)
{
    const char* names[] = {"login",          "fast-digit",    "set-operator", "action",    "protocol-count",
                           "protocol-start", "protocol-read", "read-mask",    "write-mask"};
    std::vector<ScriptedServer::Exchange> script;
    for (const char* name : names)
        script.push_back(ScriptedServer::Named(name));
    ScriptedServer server(script);
    SetClockForTests(kClock);
    const int handle = Open("127.0.0.1", server.Port());
    ASSERT_EQ(WaitForState(handle), kStateConnected);
    TServerData data{};
    ASSERT_EQ(Login(handle, "secret", &data), 1); // cameras 16..19

    // Addressed by camera: the camera goes in the target.
    EXPECT_EQ(OrloClient_SetFastDigitCam(18), 1);
    EXPECT_EQ(server.Received(1), script[1].request);
    EXPECT_EQ(OrloClient_SetOperator(19, 5, 7), 1);
    EXPECT_EQ(server.Received(2), script[2].request);
    EXPECT_EQ(OrloClient_Action(handle, 3), 1);
    EXPECT_EQ(server.Received(3), script[3].request);

    EXPECT_EQ(OrloClient_ProtocolItemCount(handle), 300);
    EXPECT_EQ(server.Received(4), script[4].request);
    EXPECT_EQ(OrloClient_ProtocolGetStartItem(handle), 1234);
    EXPECT_EQ(server.Received(5), script[5].request);

    // 20 bytes announced into room for 16: the item is cut there, and the
    // rest is consumed so that the next exchange starts in step.
    int item = 1234;
    char text[16 + 4];
    std::memset(text, '#', sizeof text);
    EXPECT_EQ(OrloClient_ProtocolRead(handle, &item, text, 16), 7);
    EXPECT_EQ(server.Received(6), script[6].request);
    EXPECT_EQ(std::string(text, 16), "item 1234: motio");
    EXPECT_EQ(text[16], '#');

    // Our library reports a mask that arrived with 1.
    char name[] = "zone";
    unsigned char mask[32];
    std::memset(mask, '#', sizeof mask);
    EXPECT_EQ(OrloClient_ReadMask(handle, name, 4, mask, sizeof mask), 1);
    EXPECT_EQ(server.Received(7), script[7].request);
    EXPECT_EQ(Bytes(mask, mask + 9), (Bytes{0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, '#'}));

    unsigned char newMask[] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
    EXPECT_EQ(OrloClient_WriteMask(handle, name, 4, newMask, sizeof newMask), 1);
    EXPECT_EQ(server.Received(8), script[8].request);
}

// Archive channel 3 (its odd base 0x600) over two servers with cameras
// 16..19 and 20..27: each read sends the mask bytes of the chosen server's
// own cameras, and each reply's fields land in the caller's values.
TEST_F(WireFixtures, ArchiveRequestsCarryTheMaskAndRepliesFillTheOutputs)
{
    const std::vector<ScriptedServer::Exchange> first = {
        ScriptedServer::Named("login"),
        ScriptedServer::Named("archive-open"),
        ScriptedServer::Named("archive-range"),
        ScriptedServer::Named("archive-seek-forward"),
        ScriptedServer::Named("archive-read-next"),
        ScriptedServer::Named("archive-seek-backward"),
        ScriptedServer::Files("archive-read-prev-request.hex", "archive-read-prev-end-reply.hex"),
        ScriptedServer::Named("archive-close"),
    };
    const std::vector<ScriptedServer::Exchange> second = {
        ScriptedServer::Files("login-request.hex", "login-second-server-reply.hex"),
        ScriptedServer::Named("archive-open"),
        ScriptedServer::Named("archive-range-second"),
        ScriptedServer::Files("archive-seek-forward-request.hex", "archive-seek-forward-second-reply.hex"),
        ScriptedServer::Named("archive-read-next-second"),
        ScriptedServer::Files("archive-seek-backward-request.hex", "archive-seek-backward-second-reply.hex"),
        ScriptedServer::Named("archive-read-prev-second"),
        ScriptedServer::Named("archive-close"),
    };
    ScriptedServer one(first), two(second);
    auto sent = [&](const ScriptedServer& server, const std::vector<ScriptedServer::Exchange>& script,
                    ArchiveStep step) {
        EXPECT_EQ(server.Received(step), script[step].request)
            << "step " << step << " to the server of cameras " << (&server == &one ? "16..19" : "20..27");
    };
    auto bothSent = [&](ArchiveStep step) {
        sent(one, first, step);
        sent(two, second, step);
    };

    SetClockForTests(kClock);
    const int h1 = Open("127.0.0.1", one.Port());
    const int h2 = Open("127.0.0.1", two.Port());
    ASSERT_EQ(WaitForState(h1), kStateConnected);
    ASSERT_EQ(WaitForState(h2), kStateConnected);
    TServerData data{};
    ASSERT_EQ(Login(h1, "secret", &data), 1);
    ASSERT_EQ(Login(h2, "secret", &data), 1);
    ASSERT_EQ(data.firstCamera, 20);
    ASSERT_EQ(data.cameraCount, 8);
    constexpr int kChannel = 3;

    EXPECT_EQ(OrloClient_Arch_Open(kChannel), 1);
    bothSent(kOpen);

    // The second server is asked with the range gathered from the first.
    double begin = 0, end = 0;
    EXPECT_EQ(OrloClient_Arch_GetInfo(kChannel, &begin, &end), 1);
    bothSent(kRange);
    EXPECT_DOUBLE_EQ(begin, 46000.25);
    EXPECT_DOUBLE_EQ(end, 46000.75);

    // Forward from 12:00: the first server offers 12:45, the second 13:30.
    EXPECT_EQ(OrloClient_Arch_FindData(kChannel, 46000.5, true), 2);
    bothSent(kSeekForward);
    EXPECT_DOUBLE_EQ(OrloClient_Arch_GetCurrent(kChannel), 46000.53125);

    // Cameras 3 and 30 belong to neither server.
    bool mask[orlo_limits::kCameraIndices] = {};
    for (int camera : {3, 17, 19, 20, 22, 27, 30})
        mask[camera] = true;

    // 12:45 comes first: the first server, with the bytes of cameras 16..19.
    ArchiveRead r;
    r.step = 2;
    r.time = 46000.5;
    EXPECT_EQ(ReadArchive(kChannel, true, mask, r), 1);
    sent(one, first, kReadNext);
    EXPECT_EQ(r.camera, 17);
    EXPECT_EQ(r.value, 42);
    EXPECT_DOUBLE_EQ(r.time, 46000.59375);
    EXPECT_EQ(r.Data(), (Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}));
    EXPECT_EQ(r.Extra(), (Bytes{0xE1, 0xE2, 0xE3}));
    EXPECT_EQ(r.data[6], ArchiveRead::kUntouched);
    EXPECT_EQ(r.extra[3], ArchiveRead::kUntouched);
    EXPECT_DOUBLE_EQ(OrloClient_Arch_GetCurrent(kChannel), 46000.53125);

    // The first server moved on to 14:15, so 13:30 of the second comes next;
    // the values the last read gave back go out again.
    r.Refill();
    EXPECT_EQ(ReadArchive(kChannel, true, mask, r), 1);
    sent(two, second, kReadNext);
    EXPECT_EQ(r.camera, 22);
    EXPECT_EQ(r.value, 43);
    EXPECT_DOUBLE_EQ(r.time, 46000.625);
    EXPECT_EQ(r.Data(), (Bytes{0xFF, 0xD8, 0xFF, 0xD9}));
    EXPECT_EQ(r.extraLength, 0);
    EXPECT_EQ(r.extra[0], ArchiveRead::kUntouched);
    EXPECT_DOUBLE_EQ(OrloClient_Arch_GetCurrent(kChannel), 46000.5625);

    // Backward from 12:00: 11:15 and 10:30; the second answers A = 0 and
    // still takes part.
    EXPECT_EQ(OrloClient_Arch_FindData(kChannel, 46000.5, false), 1);
    bothSent(kSeekBackward);
    EXPECT_DOUBLE_EQ(OrloClient_Arch_GetCurrent(kChannel), 46000.46875);

    // 11:15 is the latest: the first server, which has nothing further.
    r = ArchiveRead();
    r.step = 1;
    r.time = 46000.5;
    EXPECT_EQ(ReadArchive(kChannel, false, mask, r), 1);
    sent(one, first, kReadPrevious);
    EXPECT_EQ(r.camera, 19);
    EXPECT_EQ(r.value, 44);
    EXPECT_DOUBLE_EQ(r.time, 46000.5);
    EXPECT_EQ(r.dataLength, 0);
    EXPECT_EQ(r.extraLength, 0);
    EXPECT_DOUBLE_EQ(OrloClient_Arch_GetCurrent(kChannel), 46000.46875);

    r.Refill();
    EXPECT_EQ(ReadArchive(kChannel, false, mask, r), 1);
    sent(two, second, kReadPrevious);
    EXPECT_EQ(r.camera, 27);
    EXPECT_EQ(r.value, 45);
    EXPECT_DOUBLE_EQ(r.time, 46000.40625);
    EXPECT_EQ(r.Data(), (Bytes{0xFF, 0xD8, 0xFF, 0xDB, 0x00}));
    EXPECT_EQ(r.Extra(), (Bytes{0x0A, 0x0B}));
    EXPECT_DOUBLE_EQ(OrloClient_Arch_GetCurrent(kChannel), 46000.4375);

    EXPECT_EQ(OrloClient_Arch_Close(kChannel), 1);
    bothSent(kClose);
}

TEST_F(WireFixtures, SimulatorAnswersTheRequestsWithTheReplies)
{
    sim::OrloSimServer server(SimConfig(16, 4, "secret"));
    server.UpdateCamera(1, [](sim::CameraState& c) {
        c.marked = true;
        c.motion = true;
        c.name = "\xC4\xE2\xEE\xF0";
    });
    server.UpdateCamera(2, [](sim::CameraState& c) {
        c.present = false;
        c.working = false;
    });
    server.UpdateCamera(3, [](sim::CameraState& c) { c.detectorOn = false; });
    ASSERT_TRUE(server.Start());

    boost::asio::io_context io;
    tcp::socket socket(io);
    socket.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(server.Port())});
    auto exchange = [&](const char* name) {
        const Bytes request = WireFixture(std::string(name) + "-request.hex");
        boost::asio::write(socket, boost::asio::buffer(request));
        Bytes reply(proto::kHeaderSize);
        boost::asio::read(socket, boost::asio::buffer(reply));
        std::uint32_t length = 0;
        std::memcpy(&length, reply.data() + 4, 4);
        EXPECT_GE(length, 80u) << name;
        EXPECT_LT(length, 1u << 24) << name;
        reply.resize(length);
        boost::asio::read(socket, boost::asio::buffer(reply.data() + proto::kHeaderSize, length - proto::kHeaderSize));
        return reply;
    };
    for (const char* name : {"login", "watchdog", "status", "name", "operator"})
        EXPECT_EQ(exchange(name), WireFixture(std::string(name) + "-reply.hex")) << name;

    // The live pictures are the simulator's own; their framing follows the
    // fixture: header fields, records, and the blocks each record announces.
    // Camera 17 holds frame 7, which the simulator has left behind only
    // after about 280 ms: until then it would rightly not be answered.
    ASSERT_TRUE(test_support::WaitUntil([&] { return server.Streams().Now(1).frameNumber > 7; }));
    const Bytes live = exchange("live");
    const Bytes expected = WireFixture("live-reply.hex");
    EXPECT_EQ(Bytes(live.begin(), live.begin() + 4), Bytes(expected.begin(), expected.begin() + 4)); // magic
    EXPECT_EQ(Bytes(live.begin() + 8, live.begin() + 16), Bytes(expected.begin() + 8, expected.begin() + 16));
    EXPECT_EQ(Bytes(live.begin() + 24, live.begin() + 32), Bytes(expected.begin() + 24, expected.begin() + 32));
    std::int64_t blocks = 0;
    for (int i = 0; i < 2; ++i) {
        TRealCamReqFromServer r;
        std::memcpy(&r, live.data() + 80 + i * 48, sizeof r);
        EXPECT_EQ(r.camera, 16 + i);
        EXPECT_GT(r.pictureLength, 4);
        EXPECT_GT(r.time, 45000.0);
        blocks += r.leading1Length + r.leading2Length + r.pictureLength + r.overlayLength + r.trailingLength;
    }
    EXPECT_EQ(static_cast<std::int64_t>(live.size()), 80 + 96 + blocks);
    TRealCamReqFromServer first;
    std::memcpy(&first, live.data() + 80, sizeof first);
    const std::size_t picture = 80 + 96 + static_cast<std::size_t>(first.leading1Length + first.leading2Length);
    EXPECT_EQ(Bytes(live.begin() + static_cast<long>(picture), live.begin() + static_cast<long>(picture) + 3),
              (Bytes{0xFF, 0xD8, 0xFF}));
}
