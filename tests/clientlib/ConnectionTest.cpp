/*
 * Drives the client library's connection calls against simulated servers and checks how
 * connecting, logging in and single exchanges succeed or fail. A test usually starts a server,
 * connects a handle to it, and only then sets a fault or a reply hook, so that the trouble hits an
 * exchange and not the connect. The result of the call tells that the exchange failed, and the
 * state read afterwards tells why: refused, unreachable or timed out, or failed. Time-outs are set
 * before the handle is opened, and a fault is cleared before the same server is expected to answer
 * again.
 */
#include "support/SimFixture.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <thread>
#include <vector>

using namespace test_support;
using namespace clientlib;
namespace proto = orlo_protocol;

namespace {

// A port on 127.0.0.1 that nothing listens on.
int ClosedPort()
{
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes when the function returns, so
    // nothing listens on the returned number afterwards.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return acceptor.local_endpoint().port();
}

} // namespace

class Connection : public LibraryTest
{
};

TEST_F(Connection, ConnectsAndLogsIn)
{
    auto server = StartSim(SimConfig(16, 8, "secret"));
    // The camera number counts from the server's own first camera: 2 here is camera 18 of 16..23,
    // and it shows up below as present[2].
    server->UpdateCamera(2, [](sim::CameraState& c) { c.present = false; });
    const int handle = Connect(*server);
    EXPECT_EQ(handle, 1);

    TServerData data{};
    EXPECT_EQ(Login(handle, "secret", &data), 1);
    EXPECT_EQ(data.firstCamera, 16);
    EXPECT_EQ(data.lastCamera, 23);
    EXPECT_EQ(data.cameraCount, 8);
    EXPECT_EQ(data.present[1], 1);
    EXPECT_EQ(data.present[2], 0);
    // The password travels padded with blanks to eight characters, so the six of "secret" are
    // followed by two.
    EXPECT_EQ(server->LastLoginText(), "secret  ");

    TServerData refused{};
    // The 99 makes the clearing visible: a refused login overwrites the caller's record with a
    // count of 0, while a malformed reply leaves the record untouched.
    refused.cameraCount = 99;
    EXPECT_LT(Login(handle, "wrong", &refused), 0);
    EXPECT_EQ(refused.cameraCount, 0);
}

TEST_F(Connection, FailedConnectsReportTheirCause)
{
    struct Case
    {
        const char* what;
        std::function<int()> open;
        int state;
    };
    const int closed = ClosedPort();
    const Case cases[] = {
        {"closed port", [&] { return Open("127.0.0.1", closed); }, kStateRefused},
        {"name that does not resolve", [&] { return OpenByName("no-such-host.invalid", 5001); }, kStateUnreachable},
    };
    for (const Case& c : cases) {
        // A connect that fails still yields a positive handle. Its outcome arrives later and is
        // seen only in the state, which is why the test waits for it before trying to log in.
        const int handle = c.open();
        ASSERT_GT(handle, 0) << c.what;
        EXPECT_EQ(WaitForState(handle), c.state) << c.what;
        TServerData data{};
        EXPECT_EQ(Login(handle, "secret", &data), -1) << c.what;
    }
}

TEST_F(Connection, ServerClosingMidReplyLeavesStateFailed)
{
    auto server = StartSim();
    const int handle = Connect(*server);
    server->SetFault(sim::Fault::CloseMidReply);
    TServerData data{};
    EXPECT_EQ(Login(handle, "secret", &data), -1);
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateFailed);
}

TEST_F(Connection, SilentServerFailsTheReadAfterTheTimeOut)
{
    // The short time-out keeps the test quick. The elapsed time is checked only from below, with
    // 50 ms of slack, to show that the login really waited instead of failing at once.
    SetSocketTimeoutMs(300);
    auto server = StartSim();
    const int handle = Connect(*server);
    server->SetFault(sim::Fault::Stall);
    TServerData data{};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Login(handle, "secret", &data), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateUnreachable);

    // Repairing reconnects; the server answers again once it stops stalling.
    server->SetFault(sim::Fault::None);
    // The result 1 does not mean that the connection is up again, so the state is awaited before
    // the next login.
    EXPECT_EQ(OrloClient_RepairConnection(handle), 1);
    EXPECT_EQ(WaitForState(handle), kStateConnected);
    EXPECT_EQ(Login(handle, "secret", &data), 1);
}

// The time-out must bound the whole exchange and not just each read. With 1000 ms allowed and a
// byte every 100 ms, only about 10 of the 80 header bytes arrive before the deadline.
TEST_F(Connection, DrippingServerIsCutOffAtTheExchangeDeadline)
{
    // One byte every 100 ms: each read gets something well within the
    // time-out, but the 80-byte reply header alone would take 8 s.
    SetSocketTimeoutMs(1000);
    auto server = StartSim();
    const int handle = Connect(*server);
    server->SetDripIntervalMs(100);
    server->SetFault(sim::Fault::Drip);
    TServerData data{};
    EXPECT_EQ(Login(handle, "secret", &data), -1);
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateUnreachable); // timed out
}

TEST_F(Connection, InterruptEndsAnExchangeThatWaitsOnAStalledServer)
{
    auto server = StartSim(); // the default time-out of 10 s
    const int handle = Connect(*server);
    server->SetFault(sim::Fault::Stall);
    // The count is taken before the login starts. Seeing it rise proves that the server has the
    // request, so the interrupt meets an exchange already waiting for its reply.
    const int loginsBefore = server->RequestCount(proto::kCmdData);
    auto login = std::async(std::launch::async, [handle] {
        TServerData data{};
        return Login(handle, "secret", &data);
    });
    ASSERT_TRUE(WaitUntil([&] { return server->RequestCount(proto::kCmdData) > loginsBefore; }));
    InterruptExchanges();
    // Five seconds is well under the default time-out of 10 s, so a login that ends in this time
    // was ended by the interrupt. The state agrees: failed, where a time-out would give
    // unreachable.
    ASSERT_EQ(login.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(login.get(), -1);
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateFailed);

    // The connection is repaired as after any failure.
    server->SetFault(sim::Fault::None);
    OrloClient_RepairConnection(handle);
    EXPECT_EQ(WaitForState(handle), kStateConnected);
}

TEST_F(Connection, ConnectAttemptGivenUpByCloseDoesNotBlockTheNextConnect)
{
    // A listener whose queue is full and that never accepts: a connect to it
    // hangs until its time-out.
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor full(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    // The acceptor already listens once constructed; listening again with 0 shrinks its queue.
    // Linux still admits a connection at a backlog of 0, hence the several fillers below.
    full.listen(0);
    const auto endpoint = full.local_endpoint();
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because a connect to the full queue would otherwise hang the test itself.
        // The descriptors stay open to the end so that the queue remains full.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(endpoint.port());
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to); // stays pending
        fillers.push_back(fd);
    }

    // The attempt may run for 8 s but closing waits only 200 ms, so the attempt is certain to
    // outlive the close. This is the situation under test.
    SetSocketTimeoutMs(8000);
    SetConnectWaitMs(200);
    const int handle = Open("127.0.0.1", endpoint.port());
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    ASSERT_EQ(state, kStateConnecting);
    // Closing waits 200 ms for the hanging attempt, then gives it up.
    OrloClient_CloseAll();
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateNotConnected);

    // The same connection object, now to a server that answers: a fresh
    // attempt starts and its outcome counts.
    auto server = StartSim();
    ASSERT_EQ(Open("127.0.0.1", server->Port()), handle);
    // The limit of 5 s is shorter than the old attempt's 8 s, so a new connect that had to wait
    // for the old one would fail here.
    EXPECT_EQ(WaitForState(handle, std::chrono::seconds(5)), kStateConnected);
    TServerData data{};
    EXPECT_EQ(Login(handle, "secret", &data), 1);
    // The given-up attempt ends by itself and changes nothing.
    EXPECT_TRUE(WaitUntil([] { return RunningConnectThreads() == 0; }));
    // Read again only after the old attempt's thread has ended, when a late result of it would
    // already have overwritten the state.
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateConnected);
    for (int fd : fillers)
        ::close(fd);
}

TEST_F(Connection, RequestBytesAreOneHeaderWithItsLength)
{
    auto server = StartSim();
    const int handle = Connect(*server);
    TServerData data{};
    Login(handle, "abc", &data);
    const sim::ReceivedRequest request = server->LastRequest(proto::kCmdData);
    ASSERT_EQ(request.bytes.size(), 80u);
    EXPECT_EQ(request.header.length, 80u);
    EXPECT_EQ(request.header.magic, proto::kMagic);
    EXPECT_EQ(request.header.session, 0);
    EXPECT_EQ(request.header.a, 0);
    // The text field is the last 8 bytes of the 80-byte header, from offset 72, so a login needs
    // no payload.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(request.bytes.data() + 72), 8), "abc     ");
    // Times are counted in days, so this only shows that the field holds a recent date and was not
    // left at 0.
    EXPECT_GT(request.header.time, 45000.0);

    char text[8] = {'o', 'k', 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(OrloClient_OperatorAns(text, true, 77), 1);
    const sim::ReceivedRequest answer = server->LastRequest(proto::kCmdOperatorAns);
    EXPECT_EQ(answer.bytes.size(), 80u);
    EXPECT_EQ(answer.header.a, 1);
    EXPECT_EQ(answer.header.b, 77);
    EXPECT_EQ(answer.header.text[0], 'o');
}

TEST_F(Connection, WatchdogFillsOnlyTheAnnouncedAlarmEntries)
{
    auto server = StartSim(SimConfig(0, 4));
    const int handle = Connect(*server);
    // The server answers three records for cameras 10..12.
    server->SetReplyHook(proto::kCmdWatchdog, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        reply.payload.clear();
        reply.header.target = 10;
        reply.header.g = 3;
        for (int i = 0; i < 3; ++i) {
            TCamAlarmData record{};
            record.detectorOn = 1;
            record.word32 = static_cast<std::uint16_t>(100 + i);
            reply.Append(&record, sizeof record);
        }
    });
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int counter = -1;
    EXPECT_EQ(OrloClient_WD(&counter), 0);
    EXPECT_EQ(counter, 0);
    // The range reaches two cameras past either end of the announced 10..12. Camera 11 must hold
    // 101, while 9 and 13 must still read 0.
    for (int camera = 8; camera <= 14; ++camera) {
        TCamAlarmData record{};
        EXPECT_EQ(OrloClient_GetAlarmInfo(camera, &record), 1);
        const bool inside = camera >= 10 && camera <= 12;
        EXPECT_EQ(record.word32, inside ? 100 + camera - 10 : 0) << camera;
        EXPECT_EQ(OrloClient_GetDMCamStatus(camera), inside ? 1 : 0) << camera;
    }
    (void)handle;
}

TEST_F(Connection, WatchdogCountsServersThatFail)
{
    auto good = StartSim(SimConfig(0, 2));
    auto bad = StartSim(SimConfig(2, 2));
    Connect(*good);
    Connect(*bad);
    bad->SetFault(sim::Fault::CloseMidReply);
    int counter = 0;
    // One server failing gives -1, yet the good server is still asked in the same round, as its
    // two requests after two calls show.
    EXPECT_EQ(OrloClient_WD(&counter), -1);
    // The failed server is no longer connected and is skipped next time.
    EXPECT_EQ(OrloClient_WD(&counter), 0);
    EXPECT_EQ(good->RequestCount(proto::kCmdWatchdog), 2);
}

TEST_F(Connection, OverlongRepliesAreCutAndTheConnectionStaysInStep)
{
    auto server = StartSim(SimConfig(0, 4));
    const int handle = Connect(*server);

    // Login data longer than a TServerData.
    server->SetReplyHook(proto::kCmdData, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        // Resizing keeps the 152 bytes the simulator filled in and adds 48 of 0xEE. The camera
        // count therefore stays 4, and a stray 0xEE in the record would stand out.
        reply.payload.resize(152 + 48, 0xEE);
        reply.header.a = static_cast<std::int32_t>(reply.payload.size());
    });
    TServerData data{};
    EXPECT_EQ(Login(handle, "secret", &data), 1);
    EXPECT_EQ(data.cameraCount, 4);
    EXPECT_EQ(data.present[139], 0);

    // Alarm records running past the last table entry.
    server->SetReplyHook(proto::kCmdWatchdog, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        reply.payload.clear();
        reply.header.target = 2046;
        reply.header.g = 5;
        for (int i = 0; i < 5; ++i) {
            TCamAlarmData record{};
            record.word32 = static_cast<std::uint16_t>(7 + i);
            reply.Append(&record, sizeof record);
        }
    });
    int counter = 0;
    EXPECT_EQ(OrloClient_WD(&counter), 0);
    TCamAlarmData last{};
    OrloClient_GetAlarmInfo(2047, &last);
    // The five records carry 7..11 for cameras 2046 onwards. Camera 2047, the last entry, gets the
    // second one, 8, and the other three are dropped.
    EXPECT_EQ(last.word32, 8);
    // Records before the table's start are dropped as well.
    server->SetReplyHook(proto::kCmdWatchdog, [](const sim::ReceivedRequest&, sim::Reply& reply) {
        reply.payload.assign(3 * sizeof(TCamAlarmData), 0x11);
        reply.header.target = -2;
        reply.header.g = 3;
    });
    EXPECT_EQ(OrloClient_WD(&counter), 0);
    TCamAlarmData first{};
    OrloClient_GetAlarmInfo(0, &first);
    // The records stand for cameras -2, -1 and 0, so only the third lands in the table. Its bytes
    // of 0x11 read as 0x1111.
    EXPECT_EQ(first.word32, 0x1111);

    // The connection is still in step: an ordinary exchange works.
    server->SetReplyHook(proto::kCmdData, nullptr);
    // Surplus bytes must be read off the stream even though they are not stored; left there, they
    // would be taken for the start of this reply.
    EXPECT_EQ(Login(handle, "secret", &data), 1);
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateConnected);
}

TEST_F(Connection, MalformedRepliesFailAndNeverLeaveTheStreamOutOfStep)
{
    struct Case
    {
        sim::Fault fault;
        int stateAfter; // a reply that cannot be framed closes the connection
    };
    // A reply to the wrong command still has a valid frame and can be read to its end, so that
    // connection survives. With a wrong magic or impossible lengths the next reply's start cannot
    // be found.
    for (const Case c : {Case{sim::Fault::WrongMagic, kStateFailed}, Case{sim::Fault::WrongCommand, kStateConnected},
                         Case{sim::Fault::HugeLengths, kStateFailed}}) {
        auto server = StartSim(SimConfig(0, 4));
        const int handle = Connect(*server);
        server->SetFault(c.fault);
        TServerData data{};
        // Differs from the server's 4 cameras, so an untouched record can be told from a filled
        // one.
        data.cameraCount = 5;
        EXPECT_EQ(Login(handle, "secret", &data), -1);
        // Nothing usable came: the caller's record is left as it was.
        EXPECT_EQ(data.cameraCount, 5);
        TSocketState state = 0;
        OrloClient_State(&state, handle);
        EXPECT_EQ(state, c.stateAfter) << static_cast<int>(c.fault);

        server->SetFault(sim::Fault::None);
        if (state == kStateConnected) {
            EXPECT_EQ(Login(handle, "secret", &data), 1);
            EXPECT_EQ(data.cameraCount, 4);
        }
        OrloClient_CloseAll();
    }
}

TEST_F(Connection, HandlesAreReusedAfterCloseAllAndLimitedTo63)
{
    auto server = StartSim();
    std::vector<int> handles;
    for (int i = 0; i < 63; ++i)
        handles.push_back(Open("127.0.0.1", server->Port()));
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(handles[static_cast<std::size_t>(i)], i + 1);
    EXPECT_EQ(Open("127.0.0.1", server->Port()), -1);
    EXPECT_EQ(WaitForState(63), kStateConnected);

    // A handle above the count reports state 0.
    OrloClient_CloseAll();
    // The 7 shows that the state is written even for a handle no longer in use. The call returns
    // the handle it was given.
    TSocketState state = 7;
    EXPECT_EQ(OrloClient_State(&state, 5), 5);
    EXPECT_EQ(state, kStateNotConnected);
    EXPECT_EQ(Open("127.0.0.1", server->Port()), 1);
    EXPECT_EQ(WaitForState(1), kStateConnected);
}

TEST_F(Connection, OpeningFromManyThreadsNeverHandsOutMoreThan63)
{
    auto server = StartSim();
    std::atomic<int> granted{0};
    std::vector<std::thread> threads;
    // Four threads make 80 attempts for 63 places, so exactly 17 must be turned away. A race in
    // handing out handles would change the total.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i)
                if (Open("127.0.0.1", server->Port()) > 0)
                    ++granted;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(granted.load(), 63);
}

TEST_F(Connection, RepairLeavesAConnectedHandleAlone)
{
    auto server = StartSim();
    const int handle = Connect(*server);
    EXPECT_EQ(OrloClient_RepairConnection(handle), 1);
    TSocketState state = 0;
    OrloClient_State(&state, handle);
    EXPECT_EQ(state, kStateConnected);
    // The server registers a connection's session on its own threads.
    EXPECT_TRUE(WaitUntil([&] { return server->OpenConnections() == 1; }));
    // Handle 40 was never opened, and the call still answers 1.
    EXPECT_EQ(OrloClient_RepairConnection(40), 1);
}

TEST_F(Connection, OperatorAnswerNeedsAConnectedServer)
{
    char text[8] = {};
    EXPECT_EQ(OrloClient_OperatorAns(text, false, 1), 0);
}

TEST_F(Connection, TwoConnectionsToOneServerAreIndependent)
{
    auto server = StartSim();
    const int a = Connect(*server);
    const int b = Connect(*server);
    TServerData data{};
    EXPECT_EQ(Login(a, "secret", &data), 1);
    // The fault applies to the whole server, so only the second handle is used while it is set,
    // and it is cleared before the first logs in again.
    server->SetFault(sim::Fault::CloseMidReply);
    EXPECT_EQ(Login(b, "secret", &data), -1);
    server->SetFault(sim::Fault::None);
    EXPECT_EQ(Login(a, "secret", &data), 1);
    TSocketState state = 0;
    OrloClient_State(&state, b);
    EXPECT_EQ(state, kStateFailed);
}
