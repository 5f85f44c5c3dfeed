#include "serverlink/OrloLinker.h"
#include "serverlink/WireText.h"

#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using test_support::SimConfig;
using test_support::WaitUntil;
namespace proto = orlo_protocol;

namespace {

// The result of the call is dropped, so a camera that no server carries is not told apart here.
// Use it for cameras of connected servers.
CameraStatusInfo StatusOf(OrloLinker& link, int camera)
{
    CameraStatusInfo info;
    link.GetCameraStatus(camera, &info);
    return info;
}

// Servers are told apart by port because all simulators share one address. A port that is not
// listed gives -1, so a check such as "not 3" also passes for a server missing from the list.
int StateOf(OrloLinker& link, int port)
{
    std::vector<ServerStateInfo> states;
    link.GetServerStates(states);
    for (const ServerStateInfo& s : states)
        if (s.port == port)
            return s.state;
    return -1;
}

class Link : public ::testing::Test
{
protected:
    // A failed start is only recorded, because ASSERT_ needs a function returning void; the caller
    // still gets the object.
    std::unique_ptr<sim::OrloSimServer> Sim(const sim::ServerConfig& config)
    {
        auto server = std::make_unique<sim::OrloSimServer>(config);
        EXPECT_TRUE(server->Start());
        return server;
    }

    void Add(const sim::OrloSimServer& server, const std::string& password = "secret")
    {
        int count = 0;
        ASSERT_EQ(m_link.AddServer("127.0.0.1", 0, server.Port(), 1, password, &count, false), 0);
    }

    // Counts the servers for which the link gives a camera range. This proves a connection, not an
    // accepted login: the wrong password test passes through here with a camera count of 0. Tests
    // that need the login to have worked check the cameras as well.
    bool Connected(int servers)
    {
        return WaitUntil([&] {
            std::vector<ServerCameraRange> ranges;
            return m_link.GetServerCameraRanges(ranges) == 0 && static_cast<int>(ranges.size()) == servers;
        });
    }

    OrloLinker m_link{2};
};

} // namespace

TEST(LinkPassword, NormalisedAsTheServerExpects)
{
    struct Case
    {
        const char* typed;
        const char* sent;
    };
    // The result is always compared over exactly 8 bytes: shorter input is padded with spaces,
    // longer input is cut, and capitals become small. Cyrillic letters turn into the Latin letters
    // on the same keys, so "пароль" gives "gfhjkm" and two spaces. The 27-letter case keeps only
    // its first eight keys. "ё" comes out as its Windows-1251 byte, 0xb8.
    for (const Case c : {Case{"secret", "secret  "}, Case{"LongPassword", "longpass"}, Case{"", "        "},
                         Case{"пароль", "gfhjkm  "}, Case{"ПАРОЛЬ12", "gfhjkm12"},
                         Case{"фисвуапршолдьтщзйкыегмцчнях", "abcdefgh"}, Case{"ъэжюбё", "]';.,\xb8  "}})
        EXPECT_EQ(NormalizePassword(c.typed), std::string(c.sent, 8)) << c.typed;
}

TEST_F(Link, ServerListRules)
{
    int count = 0;
    // Port 0 is replaced when the entry is stored, which is why the next call, with port 5001 and
    // a capital in the name, already counts as the same server. The differing second argument does
    // not make it a new one; only the last argument set to true lets the duplicate in.
    EXPECT_EQ(m_link.AddServer("host", 0, 0, 0, "p", &count, false), 0);
    EXPECT_EQ(m_link.AddServer("Host", 100, 5001, 0, "p", &count, false), link_result::kAlreadyListed);
    EXPECT_EQ(m_link.AddServer("Host", 100, 5001, 0, "p", &count, true), 0);
    EXPECT_EQ(count, 2);
    // Starts at 2 because the table already holds "host" and its permitted duplicate; 29 more fill
    // it to 31.
    for (int i = 2; i < OrloLinker::kMaxServers; ++i)
        EXPECT_EQ(m_link.AddServer("h" + std::to_string(i), 0, 5001, 0, "", &count, false), 0);
    EXPECT_EQ(count, 31);
    EXPECT_EQ(m_link.AddServer("one-too-many", 0, 5001, 0, "", &count, false), link_result::kFailed);

    std::vector<ServerStateInfo> states;
    ASSERT_EQ(m_link.GetServerStates(states), 0);
    ASSERT_EQ(states.size(), 31u);
    EXPECT_EQ(states[0].port, 5001); // port 0 becomes 5001
    EXPECT_EQ(states[0].state, 0);
    EXPECT_EQ(states[0].cameraCount, 0);
    EXPECT_EQ(m_link.RemoveAllServers(), 0);
    m_link.GetServerStates(states);
    EXPECT_TRUE(states.empty());
}

TEST_F(Link, TwoServersRangesNamesAndStatusChanges)
{
    // First index 0 with 4 cameras gives numbers 1 to 4, and first index 10 with 3 cameras gives
    // 11 to 13. The gap from 5 to 10 is used below for cameras on no server.
    auto a = Sim(SimConfig(0, 4));
    auto b = Sim(SimConfig(10, 3));
    b->UpdateCamera(0, [](sim::CameraState& c) { c.name = "\xc2\xf5\xee\xe4"; }); // "Вход" in Windows-1251
    // Index 2 of this server is camera 13. Being absent makes it unavailable but does not take it
    // out of the range, the names or the statuses.
    b->UpdateCamera(2, [](sim::CameraState& c) { c.present = false; });
    Add(*a);
    Add(*b);
    EXPECT_EQ(m_link.ConnectServers(), 0);
    ASSERT_TRUE(Connected(2));

    std::vector<ServerCameraRange> ranges;
    m_link.GetServerCameraRanges(ranges);
    EXPECT_EQ(ranges[0].firstCamera, 1);
    EXPECT_EQ(ranges[0].lastCamera, 4);
    EXPECT_EQ(ranges[1].firstCamera, 11);
    EXPECT_EQ(ranges[1].lastCamera, 13);
    EXPECT_EQ(ranges[1].cameraCount, 3);

    std::string name;
    EXPECT_EQ(m_link.GetCameraName(11, name), 0);
    EXPECT_EQ(name, "Вход");
    EXPECT_EQ(m_link.GetCameraName(2, name), 0);
    EXPECT_EQ(name, "Camera 2");
    // Two kinds of failure are kept apart: 0 and 2049 lie outside the numbers 1 to 2048, while 7
    // is a valid number that no server carries. The name left over from the call before must be
    // cleared on failure.
    EXPECT_EQ(m_link.GetCameraName(0, name), link_result::kBadArgument);
    EXPECT_EQ(name, "");
    EXPECT_EQ(m_link.GetCameraName(2049, name), link_result::kBadArgument);
    EXPECT_EQ(m_link.GetCameraName(7, name), link_result::kFailed);
    std::vector<CameraNameInfo> names;
    m_link.GetCameraNames(names);
    // Four cameras of the first server and three of the second, the absent one included.
    EXPECT_EQ(names.size(), 7u);

    bool available = true;
    m_link.IsCameraAvailable(13, &available);
    EXPECT_FALSE(available);
    m_link.IsCameraAvailable(12, &available);
    EXPECT_TRUE(available);
    std::string host, password;
    int port = 0, bandwidth = 0, handle = 0;
    EXPECT_EQ(m_link.GetCameraServer(12, host, password, &port, &bandwidth), 0);
    EXPECT_EQ(port, b->Port());
    // Add passes no such figure, only 0 and 1 beside the port, so this value is the link's own.
    EXPECT_EQ(bandwidth, 524288);
    EXPECT_EQ(m_link.GetCameraServerHandle(12, &handle), 0);
    EXPECT_EQ(handle, 2);
    EXPECT_EQ(m_link.GetCameraServerHandle(8, &handle), link_result::kFailed);

    // Every camera's state follows what its server reports.
    for (int camera : {1, 2, 3, 4, 11, 12}) {
        // Camera 12, for example, is index 12 - 11 = 1 on the second server. Camera 13 is left out
        // of the loop because it is absent.
        sim::OrloSimServer& server = camera < 10 ? *a : *b;
        const int index = camera < 10 ? camera - 1 : camera - 11;
        server.UpdateCamera(index, [](sim::CameraState& c) {
            c.motion = true;
            c.marked = true;
            c.working = false;
        });
        EXPECT_TRUE(WaitUntil([&] {
            const CameraStatusInfo s = StatusOf(m_link, camera);
            return s.status.motion == 1 && s.marked == 1 && s.working == 0;
        })) << camera;
        // Turning all three flags back means the second wait cannot be met by the status read for
        // the first one; the link has to fetch a new one.
        server.UpdateCamera(index, [](sim::CameraState& c) {
            c.motion = false;
            c.marked = false;
            c.working = true;
        });
        EXPECT_TRUE(WaitUntil([&] {
            const CameraStatusInfo s = StatusOf(m_link, camera);
            return s.status.motion == 0 && s.marked == 0 && s.working == 1;
        })) << camera;
    }
    std::vector<CameraStatusInfo> statuses;
    ASSERT_EQ(m_link.GetCameraStatuses(statuses), 0);
    ASSERT_EQ(statuses.size(), 7u);
    // Statuses follow the order in which the servers were added: positions 0 to 3 are cameras 1 to
    // 4, so position 4 is camera 11 and position 6 is the absent camera 13.
    EXPECT_EQ(statuses[4].camera, 11);
    EXPECT_EQ(statuses[6].present, 0);
    EXPECT_EQ(statuses[0].detectorOn, 1);
}

TEST_F(Link, CyrillicPasswordArrivesAsLatinKeys)
{
    auto server = Sim(SimConfig(0, 2, "пароль"));
    Add(*server, "ПАРОЛЬ");
    m_link.ConnectServers();
    ASSERT_TRUE(Connected(1));
    // Both sides started from Cyrillic, one in small letters and one in capitals, and meet in the
    // same 8 bytes.
    EXPECT_EQ(server->LastLoginText(), "gfhjkm  ");
    std::vector<ServerStateInfo> states;
    m_link.GetServerStates(states);
    // The camera count shows that the login was accepted; Connected alone would also hold after a
    // refusal.
    EXPECT_EQ(states[0].cameraCount, 2);
}

// A refused password is reported as such, tried again at the pace of
// repairs (never faster), and a new password is tried at the next round.
TEST_F(Link, WrongPasswordIsRefusedRetriedAtTheRepairPaceAndANewOneTakesEffect)
{
    auto server = Sim(SimConfig(0, 2, "right"));
    Add(*server, "wrong");
    m_link.ConnectServers();
    ASSERT_TRUE(Connected(1));
    const auto state = [&] {
        std::vector<ServerStateInfo> states;
        m_link.GetServerStates(states);
        return states.at(0);
    };
    // State 3 describes the connection, which stays up after a refusal. The refusal shows only in
    // loginRefused and in the missing cameras.
    EXPECT_EQ(state().state, 3);
    EXPECT_EQ(state().cameraCount, 0);
    EXPECT_TRUE(state().loginRefused);
    bool available = true;
    m_link.IsCameraAvailable(1, &available);
    EXPECT_FALSE(available);

    // Every status round sends the server one watchdog request.
    EXPECT_EQ(server->RequestCount(proto::kCmdData), 1);
    // Counting rounds on the server rather than measuring seconds keeps the pace check valid on a
    // slow machine.
    const int rounds = server->RequestCount(proto::kCmdWatchdog);
    ASSERT_TRUE(WaitUntil([&] { return server->RequestCount(proto::kCmdData) >= 2; }, std::chrono::seconds(30)));
    // The second login is due after 15 rounds. One round may already have passed between the first
    // login and the reading of the count, so 14 is the least that can be asked for.
    EXPECT_GE(server->RequestCount(proto::kCmdWatchdog) - rounds, 14);
    EXPECT_TRUE(state().loginRefused);

    // No server is listed at the next port, so nothing is changed and the call fails.
    EXPECT_EQ(m_link.SetServerPassword("127.0.0.1", server->Port() + 1, "right"), link_result::kFailed);
    EXPECT_EQ(m_link.SetServerPassword("127.0.0.1", server->Port(), "right"), link_result::kOk);
    const int changedAt = server->RequestCount(proto::kCmdWatchdog);
    ASSERT_TRUE(WaitUntil([&] { return state().cameraCount == 2; }));
    // The login is due at the next round; the second one allows for a round that goes by before
    // the wait sees the cameras.
    EXPECT_LE(server->RequestCount(proto::kCmdWatchdog) - changedAt, 2);
    EXPECT_FALSE(state().loginRefused);
    m_link.IsCameraAvailable(1, &available);
    EXPECT_TRUE(available);
}

TEST_F(Link, ConnectServersReturnsWithinItsBudgetWhenAServerNeverAnswers)
{
    // A listener whose backlog is full: further connection requests go
    // unanswered.
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port, which is read back below.
    boost::asio::ip::tcp::acceptor acceptor(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    acceptor.listen(0);
    const int port = acceptor.local_endpoint().port();
    std::vector<int> fillers;
    // Nothing ever accepts these connections, so they use up the listener's queue. The sockets are
    // non-blocking because a connect that gets no answer would otherwise hold up the test itself.
    for (int i = 0; i < 4; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<unsigned short>(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
        fillers.push_back(fd);
    }
    int count = 0;
    m_link.AddServer("127.0.0.1", 0, port, 1, "", &count, false);
    const auto start = std::chrono::steady_clock::now();
    // An unanswered attempt is not an error of the call: it returns 0 and leaves the attempt
    // pending, which the state 1 below shows. A server not yet tried has 0, a connected one 3.
    EXPECT_EQ(m_link.ConnectServers(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(StateOf(m_link, port), 1);
    for (int fd : fillers)
        ::close(fd);
}

// No server is added here, so a speed is kept for a camera number whether or not a server carries
// it. 150 is cut to 99, and -3 is raised to 0, which then reads back as the default.
TEST_F(Link, SpeedsDefaultTo20AndAreClamped)
{
    int speed = 0;
    EXPECT_EQ(m_link.GetHorizontalSpeed(5, &speed), 0);
    EXPECT_EQ(speed, 20);
    m_link.SetHorizontalSpeed(5, 150);
    m_link.GetHorizontalSpeed(5, &speed);
    EXPECT_EQ(speed, 99);
    m_link.SetVerticalSpeed(5, -3);
    m_link.GetVerticalSpeed(5, &speed);
    EXPECT_EQ(speed, 20); // 0 counts as unset
    m_link.SetVerticalSpeed(6, 45);
    m_link.GetVerticalSpeed(6, &speed);
    EXPECT_EQ(speed, 45);
    EXPECT_EQ(m_link.UnsupportedOperationA(1), link_result::kNotSupported);
    EXPECT_EQ(m_link.UnsupportedOperationB(1, 2), link_result::kNotSupported);
    unsigned char block[16] = {};
    // The null block is refused by itself; the call after it passes a real block, so there the
    // camera is the reason.
    EXPECT_EQ(m_link.CameraTeleRaw(1, 0, nullptr), link_result::kBadArgument);
    EXPECT_EQ(m_link.CameraTeleRaw(1, 0, block), link_result::kBadArgument); // camera on no server
}

TEST_F(Link, NothingIsPolledAfterDisconnect)
{
    auto server = Sim(SimConfig(0, 2));
    Add(*server);
    m_link.ConnectServers();
    ASSERT_TRUE(Connected(1));
    // Polling must be seen to run before it is stopped, otherwise the unchanged counts below would
    // prove nothing.
    ASSERT_TRUE(WaitUntil([&] { return server->RequestCount(proto::kCmdCamsStatus) > 0; }));
    EXPECT_EQ(m_link.DisconnectServers(), 0);
    // Read only after DisconnectServers has returned, so requests sent while it was still at work
    // do not count.
    const int watchdogs = server->RequestCount(proto::kCmdWatchdog);
    const int statuses = server->RequestCount(proto::kCmdCamsStatus);
    // Longer than the second between two polls, so a poll that went on would show in the counts.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    EXPECT_EQ(server->RequestCount(proto::kCmdWatchdog), watchdogs);
    EXPECT_EQ(server->RequestCount(proto::kCmdCamsStatus), statuses);
    std::vector<ServerStateInfo> states;
    m_link.GetServerStates(states);
    // The server stays in the list; only its handle and state go back to what they were before
    // connecting.
    EXPECT_EQ(states[0].handle, 0);
    EXPECT_EQ(states[0].state, 0);
}

TEST_F(Link, ServerTakenDownIsReportedAndRepairedWhenItReturns)
{
    auto server = Sim(SimConfig(0, 2));
    Add(*server);
    m_link.ConnectServers();
    ASSERT_TRUE(Connected(1));
    const int logins = server->RequestCount(proto::kCmdData);

    server->TakeDown();
    EXPECT_TRUE(WaitUntil([&] { return StateOf(m_link, server->Port()) != 3; }));
    bool available = true;
    // Asked without another wait: once the state is no longer 3, the cameras must already be gone
    // as well.
    m_link.IsCameraAvailable(1, &available);
    EXPECT_FALSE(available);
    std::vector<ServerCameraRange> ranges;
    m_link.GetServerCameraRanges(ranges);
    EXPECT_TRUE(ranges.empty());

    ASSERT_TRUE(server->BringUp());
    // Repaired after 15 bad polls (one a second), then logged in again.
    EXPECT_TRUE(WaitUntil([&] { return StateOf(m_link, server->Port()) == 3; }, std::chrono::seconds(25)));
    EXPECT_TRUE(Connected(1));
    // A restored connection is not enough; the higher count shows that the link sent its login
    // again.
    EXPECT_GT(server->RequestCount(proto::kCmdData), logins);
    m_link.IsCameraAvailable(1, &available);
    EXPECT_TRUE(available);
}

TEST_F(Link, NonsenseServerDataStaysInsideTheTables)
{
    struct Case
    {
        int first, last, count;
        int expectedCount;
    };
    // The tables hold indexes 0 to 2047 and a server's record has 140 presence bytes, and both
    // limits apply. From 2040 only 2048 - 2040 = 8 cameras fit, and 100000 cameras are cut to 140.
    // A first index outside the tables, or a last one before the first, leaves none.
    const Case cases[] = {
        {2040, 2200, 160, 8},       // runs past index 2047
        {2048, 2050, 3, 0},         // starts outside the tables
        {-5, 10, 16, 0},            // negative first index
        {100, 100000, 100000, 140}, // more cameras than presence bytes
        {10, 5, 4, 0},              // last before first
        {0, 2147483647, 2147483647, 140},
    };
    for (const Case& c : cases) {
        auto server = Sim(SimConfig(0, 4));
        // The case is captured by copy because the simulator keeps the hook beyond this statement.
        server->SetReplyHook(proto::kCmdData, [c](const sim::ReceivedRequest&, sim::Reply& reply) {
            TServerData data{};
            data.firstCamera = c.first;
            data.lastCamera = c.last;
            data.cameraCount = c.count;
            std::memset(data.present, 1, sizeof data.present);
            reply.payload.assign(reinterpret_cast<const std::uint8_t*>(&data),
                                 reinterpret_cast<const std::uint8_t*>(&data) + sizeof data);
            // The hook replaces the payload, so the length in the header has to be set to match
            // it.
            reply.header.a = sizeof data;
            reply.header.b = 1;
        });
        // Each case gets a new link, so nothing from an earlier case can be left in its tables.
        // Declared after the server, it is also destroyed before it.
        OrloLinker link(2);
        int count = 0;
        link.AddServer("127.0.0.1", 0, server->Port(), 1, "secret", &count, false);
        link.ConnectServers();
        std::vector<ServerStateInfo> states;
        ASSERT_TRUE(WaitUntil([&] {
            link.GetServerStates(states);
            return states[0].state == 3;
        }));
        std::vector<CameraStatusInfo> statuses;
        // The state can read 3 before the login answer is in, so the count is waited for
        // separately.
        ASSERT_TRUE(WaitUntil([&] {
            link.GetCameraStatuses(statuses);
            return static_cast<int>(statuses.size()) == c.expectedCount;
        })) << c.first
            << " " << statuses.size();
        std::vector<CameraNameInfo> names;
        link.GetCameraNames(names);
        EXPECT_EQ(static_cast<int>(names.size()), c.expectedCount) << c.first;
        // Preset to true so that the check fails if the call leaves the flag unwritten.
        bool available = true;
        link.IsCameraAvailable(2049, &available);
        EXPECT_FALSE(available);
        std::string name;
        EXPECT_NE(link.GetCameraName(2049, name), 0);
    }
}

TEST_F(Link, QueriesFromManyThreadsWhileServersDropAndReturn)
{
    auto a = Sim(SimConfig(0, 4));
    auto b = Sim(SimConfig(4, 4));
    Add(*a);
    Add(*b);
    m_link.ConnectServers();
    ASSERT_TRUE(Connected(2));
    std::atomic<bool> stop{false};
    std::atomic<int> calls{0};
    std::vector<std::thread> threads;
    // Thread t asks for the name of camera 1 + t on the steady server and for the availability of
    // camera 5 + t on the one that comes and goes, so both are read throughout.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            while (!stop) {
                std::vector<CameraStatusInfo> statuses;
                std::vector<ServerStateInfo> states;
                std::string name;
                bool available;
                m_link.GetCameraStatuses(statuses);
                m_link.GetServerStates(states);
                m_link.GetCameraName(1 + t, name);
                m_link.IsCameraAvailable(5 + t, &available);
                ++calls;
            }
        });
    // Three rounds last about three seconds, far fewer than the 15 polls that lead to a repair.
    // The second server therefore need not be connected at the end, and its state is not checked.
    for (int round = 0; round < 3; ++round) {
        b->TakeDown();
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        b->BringUp();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // Has to come before the joins, as the threads loop until they see it.
    stop = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_GT(calls.load(), 10);
    // The server that stayed up was never disturbed.
    EXPECT_EQ(StateOf(m_link, a->Port()), 3);
}

namespace {

// Destruction tests change the library's time-outs; the fixture puts them
// back.
class LinkDestruction : public test_support::LibraryTest
{
};

} // namespace

// Destroyed while its thread waits on a server that stopped answering, the
// link waits for the thread only so long, then ends the exchange and joins.
TEST_F(LinkDestruction, EndsAnExchangeThatOutlastsTheWaitForItsThread)
{
    // An exchange waits 40 s for its answer; the link waits 100 ms for its
    // thread.
    clientlib::SetSocketTimeoutMs(40000);
    auto server = StartSim(SimConfig(0, 2));
    auto link = std::make_unique<OrloLinker>(2, std::string(), 100);
    int count = 0;
    ASSERT_EQ(link->AddServer("127.0.0.1", 0, server->Port(), 1, "secret", &count, false), 0);
    link->ConnectServers();
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<ServerCameraRange> ranges;
        return link->GetServerCameraRanges(ranges) == 0 && ranges.size() == 1;
    }));

    // Set only now, because the connection and the login before it need answers.
    server->SetFault(sim::Fault::Stall);
    const auto requests = [&] {
        return server->RequestCount(proto::kCmdWatchdog) + server->RequestCount(proto::kCmdCamsStatus);
    };
    // Counted after the stall began, so a higher count means a request that will get no answer.
    const int before = requests();
    // The link's thread has asked and waits for an answer that never comes.
    ASSERT_TRUE(WaitUntil([&] { return requests() > before; }));
    const auto start = std::chrono::steady_clock::now();
    link.reset();
    // Half of the 40 s an exchange may wait: finishing sooner shows that the exchange was broken
    // off and did not run into its own time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(WaitUntil([&] { return server->OpenConnections() == 0; }));
}
