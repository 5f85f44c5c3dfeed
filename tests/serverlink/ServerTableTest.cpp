// The link's server table and connection upkeep on their own, without a
// network: a module that answers what the test says stands in for the
// client library.

#include "serverlink/ServerTable.h"
#include "platform/ManualResetEvent.h"
#include "serverlink/FramePath.h"
#include "serverlink/ServerConnections.h"
#include "serverlink/WireText.h"

#include "support/FakeOrloModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TServerData Data(int first, int last, int count)
{
    TServerData data{};
    data.firstCamera = first;
    data.lastCamera = last;
    data.cameraCount = count;
    std::memset(data.present, 1, sizeof data.present);
    return data;
}

// A server of the table logged in with the given data.
LinkedServer& AddLoggedIn(ServerTable& table, int handle, const TServerData& data)
{
    int count = 0;
    EXPECT_EQ(table.Add("host" + std::to_string(handle), 0, 5001, 1, "pw", &count, false), 0);
    LinkedServer& s = table.Servers().back();
    s.handle = handle;
    s.state = kStateConnected;
    s.serverData = data;
    s.dataValid = true;
    return s;
}

// The client library as far as the upkeep of connections uses it: the
// connection state and the login answer are the test's, repairs and logins
// are recorded.
class ScriptedModule : public test_support::FakeOrloModule
{
public:
    int State(TSocketState* out, int) override
    {
        *out = state;
        return 1;
    }
    int RepairConnection(int handle) override
    {
        repaired.push_back(handle);
        return 1;
    }
    int Data(TServerData* out, char* password, int) override
    {
        logins.emplace_back(password, 8);
        if (!loginAnswered)
            return -1; // nothing usable came back: the record is not written
        *out = loginCameras > 0 ? ::Data(0, loginCameras - 1, loginCameras) : TServerData{};
        return loginResult;
    }
    int ReadCamName(int, int, void*, int* length) override
    {
        *length = 0;
        return 1;
    }

    TSocketState state = kStateConnected;
    std::vector<int> repaired;
    // The answer to a login: the result and the cameras offered.
    int loginResult = 1;
    int loginCameras = 4;
    bool loginAnswered = true;
    std::vector<std::string> logins; // the passwords sent
};

// The upkeep of one table's connections with a scripted library.
struct Upkeep
{
    ServerTable table;
    ScriptedModule module;
    FramePath frames{table, module};
    platform::ManualResetEvent stop;
    ServerConnections connections{table, frames, module, stop};
    int failures[ServerTable::kMaxServers] = {};

    void Poll(int times)
    {
        for (int i = 0; i < times; ++i)
            connections.PollStates(failures);
    }
};

} // namespace

TEST(ServerTable, SpansStayInsideTheTables)
{
    struct Case
    {
        int first, last, count;
        int expectedFirst, expectedCount;
    };
    const Case cases[] = {
        {0, 15, 16, 0, 16},
        {2040, 2200, 160, 2040, 8},      // runs past index 2047
        {2048, 2050, 3, 0, 0},           // starts outside the tables
        {-5, 10, 16, 0, 0},              // negative first index
        {100, 100000, 100000, 100, 140}, // more cameras than presence bytes
        {10, 5, 4, 0, 0},                // last before first
        {0, 2147483647, 2147483647, 0, 140},
        {7, 9, 0, 0, 0}, // no cameras
    };
    for (const Case& c : cases) {
        const CameraSpan span = ServerTable::SpanOf(Data(c.first, c.last, c.count));
        EXPECT_EQ(span.count, c.expectedCount) << c.first << " " << c.count;
        if (c.expectedCount > 0) {
            EXPECT_EQ(span.first, c.expectedFirst) << c.first;
        }
    }
}

TEST(ServerTable, CamerasAreFoundOnTheFirstServerWithValidDataThatCarriesThem)
{
    ServerTable table;
    LinkedServer& offline = AddLoggedIn(table, 1, Data(0, 7, 8));
    offline.dataValid = false;
    LinkedServer& a = AddLoggedIn(table, 2, Data(0, 7, 8));
    a.serverData.present[3] = 0;
    AddLoggedIn(table, 3, Data(8, 15, 8));

    bool present = false;
    EXPECT_EQ(table.FindCameraServer(2, &present), 2);
    EXPECT_TRUE(present);
    EXPECT_EQ(table.FindCameraServer(3, &present), 2);
    EXPECT_FALSE(present);
    EXPECT_EQ(table.FindCameraServer(8, &present), 3);
    EXPECT_EQ(table.FindCameraServer(16, &present), 0);
    EXPECT_EQ(table.FindCameraServer(-1, &present), 0);
    EXPECT_EQ(table.FindCameraServer(2048, &present), 0);
    EXPECT_TRUE(table.IsCameraAvailable(9));
    EXPECT_FALSE(table.IsCameraAvailable(4)); // not present

    std::vector<ServerStateInfo> states;
    table.States(states);
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0].cameraCount, 0); // data not valid
    EXPECT_EQ(states[2].firstCamera, 9);
    EXPECT_EQ(states[2].lastCamera, 16);

    std::vector<CameraStatusInfo> statuses;
    table.CameraStatuses(statuses);
    EXPECT_EQ(statuses.size(), 16u);
    CameraStatusInfo status;
    ASSERT_TRUE(table.CameraStatus(4, status));
    EXPECT_EQ(status.handle, 2);
    EXPECT_EQ(status.present, 0);
    EXPECT_FALSE(table.CameraStatus(17, status));
}

TEST(ServerTable, ListRules)
{
    ServerTable table;
    int count = 0;
    EXPECT_EQ(table.Add("Host", 0, 0, 1, "", &count, false), 0);
    EXPECT_EQ(table.Servers()[0].port, 5001);
    EXPECT_EQ(table.Servers()[0].bandwidth, 524288);
    EXPECT_EQ(table.Add("host", 0, 5001, 1, "", &count, false), link_result::kAlreadyListed);
    EXPECT_EQ(table.Add("host", 0, 5001, 1, "", &count, true), 0);
    for (int i = 2; i < ServerTable::kMaxServers; ++i)
        EXPECT_EQ(table.Add("h" + std::to_string(i), 0, 5001, 1, "", &count, false), 0);
    EXPECT_EQ(count, ServerTable::kMaxServers);
    EXPECT_EQ(table.Add("one-more", 0, 5001, 1, "", &count, false), link_result::kFailed);
}

// A connection that reads "not connected" although it was opened (closed
// under the link, or its connect attempt given up) is repaired like any
// failing one, after 15 bad polls.
TEST(ServerConnections, OpenedConnectionStuckInNotConnectedIsRepaired)
{
    for (const TSocketState stuck : {kStateNotConnected, kStateRefused}) {
        Upkeep upkeep;
        AddLoggedIn(upkeep.table, 4, Data(0, 3, 4));
        upkeep.module.state = stuck;

        upkeep.Poll(14);
        EXPECT_TRUE(upkeep.module.repaired.empty()) << stuck;
        EXPECT_FALSE(upkeep.table.Servers()[0].dataValid);
        upkeep.Poll(1);
        EXPECT_EQ(upkeep.module.repaired, std::vector<int>{4}) << stuck;
        // Then after twice as many.
        upkeep.Poll(29);
        EXPECT_EQ(upkeep.module.repaired, std::vector<int>{4}) << stuck;
        upkeep.Poll(1);
        EXPECT_EQ(upkeep.module.repaired, (std::vector<int>{4, 4})) << stuck;

        // Back up: logged in again and the count starts afresh.
        upkeep.module.state = kStateConnected;
        upkeep.Poll(1);
        EXPECT_TRUE(upkeep.table.Servers()[0].dataValid);
        EXPECT_EQ(upkeep.failures[0], 0);
    }
}

// A server that refused the password is logged in to again at the pace of
// repairs (after 15 polls, then every 30), never faster; what the server
// answers then decides whether the password still counts as refused.
TEST(ServerConnections, RefusedPasswordIsTriedAgainAtTheRepairPace)
{
    struct Case
    {
        const char* answer;
        int result;
        int cameras;
        bool refusedAfter;
    };
    for (const Case c : {Case{"refused again", 0, 0, true}, Case{"no answer", -1, 0, true},
                         Case{"accepted", 1, 4, false}, Case{"accepted without cameras", 1, 0, false}}) {
        Upkeep upkeep;
        LinkedServer& server = AddLoggedIn(upkeep.table, 4, Data(0, 3, 4));
        server.loginRefused = true;
        upkeep.module.loginResult = 0;
        upkeep.module.loginCameras = 0;

        upkeep.Poll(14);
        EXPECT_TRUE(upkeep.module.logins.empty()) << c.answer;
        upkeep.Poll(1);
        EXPECT_EQ(upkeep.module.logins.size(), 1u) << c.answer;
        EXPECT_TRUE(server.loginRefused) << c.answer;
        upkeep.Poll(29);
        EXPECT_EQ(upkeep.module.logins.size(), 1u) << c.answer;

        upkeep.module.loginResult = c.result;
        upkeep.module.loginCameras = c.cameras;
        upkeep.Poll(1);
        EXPECT_EQ(upkeep.module.logins.size(), 2u) << c.answer;
        EXPECT_EQ(server.loginRefused, c.refusedAfter) << c.answer;
        // A login the server took is not repeated.
        upkeep.Poll(30);
        EXPECT_EQ(upkeep.module.logins.size(), c.refusedAfter ? 3u : 2u) << c.answer;
        EXPECT_TRUE(upkeep.module.repaired.empty()) << c.answer;
    }
}

// A login that got nothing usable back leaves the server offering nothing
// and says so, password aside. While the connection stays up the login is
// tried again at the pace of repairs; a connection made again starts afresh.
TEST(ServerConnections, UnansweredLoginIsSaidTriedAgainAndGoesWithItsConnection)
{
    Upkeep upkeep;
    LinkedServer& server = AddLoggedIn(upkeep.table, 4, Data(0, 3, 4));
    server.dataValid = false;
    upkeep.module.loginAnswered = false;
    upkeep.Poll(1);
    ASSERT_EQ(upkeep.module.logins.size(), 1u);
    EXPECT_TRUE(server.loginUnanswered);
    EXPECT_FALSE(server.loginRefused);
    std::vector<ServerStateInfo> states;
    upkeep.table.States(states);
    EXPECT_TRUE(states[0].loginUnanswered);
    EXPECT_EQ(states[0].cameraCount, 0);
    EXPECT_EQ(upkeep.table.FindCameraServer(0, nullptr), 0);

    upkeep.Poll(14);
    EXPECT_EQ(upkeep.module.logins.size(), 1u);
    upkeep.Poll(1);
    EXPECT_EQ(upkeep.module.logins.size(), 2u);
    EXPECT_TRUE(server.loginUnanswered);

    // The connection is lost and made again at the repair's pace (counted
    // on from the login tried again: 30 bad polls).
    upkeep.module.state = kStateFailed;
    upkeep.Poll(29);
    EXPECT_TRUE(server.loginUnanswered);
    EXPECT_TRUE(upkeep.module.repaired.empty());
    upkeep.Poll(1);
    EXPECT_EQ(upkeep.module.repaired, std::vector<int>{4});
    EXPECT_FALSE(server.loginUnanswered);
    upkeep.module.state = kStateConnected;
    upkeep.module.loginAnswered = true;
    upkeep.Poll(1);
    EXPECT_FALSE(server.loginUnanswered);
    EXPECT_EQ(upkeep.table.FindCameraServer(0, nullptr), 4);
}

// A new password for a server that refused the old one is sent at the next
// poll; a server that took its password keeps its session.
TEST(ServerConnections, NewPasswordIsTriedAtTheNextPollOnlyWhereTheOldWasRefused)
{
    for (const bool refused : {true, false}) {
        Upkeep upkeep;
        LinkedServer& server = AddLoggedIn(upkeep.table, 4, Data(0, 3, 4));
        server.loginRefused = refused;
        EXPECT_FALSE(upkeep.table.SetPassword("host5", 5001, "Right")) << "no such server";
        EXPECT_FALSE(upkeep.table.SetPassword("host4", 5002, "Right")) << "another port";
        EXPECT_TRUE(upkeep.table.SetPassword("HOST4", 5001, "Right")) << refused;
        EXPECT_EQ(server.password, "Right");
        EXPECT_EQ(server.login, NormalizePassword("Right"));
        upkeep.Poll(1);
        EXPECT_EQ(upkeep.module.logins, refused ? std::vector<std::string>{"right   "} : std::vector<std::string>{})
            << refused;
        EXPECT_FALSE(server.loginRefused);
        EXPECT_TRUE(server.dataValid);
    }
}

// The same password again changes nothing, not even for a refused server.
TEST(ServerConnections, TheSamePasswordAgainChangesNothing)
{
    Upkeep upkeep;
    LinkedServer& server = AddLoggedIn(upkeep.table, 4, Data(0, 3, 4));
    server.loginRefused = true;
    EXPECT_TRUE(upkeep.table.SetPassword("host4", 5001, "pw"));
    EXPECT_TRUE(server.dataValid);
    upkeep.Poll(1);
    EXPECT_TRUE(upkeep.module.logins.empty());
}
