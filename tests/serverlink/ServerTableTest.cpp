// The link's server table and connection upkeep on their own, without a
// network: a module that answers what the test says stands in for the
// client library.

#include "serverlink/ServerTable.h"
#include "platform/ManualResetEvent.h"
#include "serverlink/FramePath.h"
#include "serverlink/OrloModule.h"
#include "serverlink/ServerConnections.h"

#include <gtest/gtest.h>

#include <cstring>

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

// The client library as far as the upkeep of connections uses it.
class ScriptedModule : public OrloDllModule
{
public:
    bool IsLoaded() const override { return true; }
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
    int Data(TServerData* out, char*, int) override
    {
        *out = ::Data(0, 3, 4);
        return 1;
    }
    int ReadCamName(int, int, void*, int* length) override
    {
        *length = 0;
        return 1;
    }

    TSocketState state = kStateConnected;
    std::vector<int> repaired;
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
        ServerTable table;
        ScriptedModule module;
        FramePath frames(table, &module);
        platform::ManualResetEvent stop;
        ServerConnections connections(table, frames, &module, stop);
        AddLoggedIn(table, 4, Data(0, 3, 4));
        module.state = stuck;

        int failures[ServerTable::kMaxServers] = {};
        for (int poll = 0; poll < 14; ++poll)
            connections.PollStates(failures);
        EXPECT_TRUE(module.repaired.empty()) << stuck;
        EXPECT_FALSE(table.Servers()[0].dataValid);
        connections.PollStates(failures);
        EXPECT_EQ(module.repaired, std::vector<int>{4}) << stuck;

        // Back up: logged in again and the count starts afresh.
        module.state = kStateConnected;
        connections.PollStates(failures);
        EXPECT_TRUE(table.Servers()[0].dataValid);
        EXPECT_EQ(failures[0], 0);
    }
}
