// The link's frame path on its own: a client library that records what it
// is asked stands in for the servers.

#include "serverlink/FramePath.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/ServerTable.h"

#include "support/FakeOrloModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

// Answers live requests with no picture and remembers each call's server and
// camera count.
class RecordingModule : public test_support::FakeOrloModule
{
public:
    int GetRealSerialAJPG(int handle, int* count, TRealCamReqFromServer*, unsigned char*) override
    {
        calls.emplace_back(handle, *count);
        *count = 0;
        return 1;
    }

    std::vector<std::pair<int, int>> calls; // handle, cameras asked
};

// A table of servers logged in with consecutive camera spans.
void AddServer(ServerTable& table, int handle, int first, int count)
{
    int servers = 0;
    ASSERT_EQ(table.Add("host" + std::to_string(handle), 0, 5001, 1, "pw", &servers, false), 0);
    LinkedServer& s = table.Servers().back();
    s.handle = handle;
    s.state = kStateConnected;
    s.serverData.firstCamera = first;
    s.serverData.lastCamera = first + count - 1;
    s.serverData.cameraCount = count;
    std::memset(s.serverData.present, 1, sizeof s.serverData.present);
    s.dataValid = true;
}

} // namespace

// Up to 32 cameras of a server go in one library call; the receive buffer
// holds the bytes of 32 cameras at the most.
TEST(FramePath, CamerasOfAServerAreAskedForUpTo32ACall)
{
    struct Case
    {
        int cameras;
        std::vector<std::pair<int, int>> calls;
        std::size_t bufferCameras;
    };
    const Case cases[] = {
        {1, {{1, 1}}, 1},
        {32, {{1, 32}}, 32},
        {40, {{1, 32}, {1, 8}}, 32},
        {70, {{1, 32}, {1, 32}, {1, 6}}, 32},
    };
    for (const Case& c : cases) {
        ServerTable table;
        AddServer(table, 1, 0, 100);
        RecordingModule module;
        FramePath frames(table, module);
        std::vector<int> cameras;
        for (int i = 1; i <= c.cameras; ++i)
            cameras.push_back(i);
        std::vector<TOrloFrame> out;
        int count = -1;
        EXPECT_EQ(frames.GetLiveFrames(&count, cameras, out, kFrameModeBgr), link_result::kOk) << c.cameras;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(module.calls, c.calls) << c.cameras;
        EXPECT_EQ(frames.LiveBufferSize(), c.bufferCameras * FramePath::kLiveBytesPerCamera) << c.cameras;
    }
}

// Each server is asked for its own cameras; cameras of no server are not
// asked for, and a call with none available says so.
TEST(FramePath, EachServerIsAskedForItsOwnCameras)
{
    ServerTable table;
    AddServer(table, 1, 0, 4);
    AddServer(table, 2, 10, 4);
    RecordingModule module;
    FramePath frames(table, module);
    std::vector<TOrloFrame> out;
    int count = 0;
    EXPECT_EQ(frames.GetLiveFrames(&count, {1, 11, 12, 7}, out, kFrameModeBgr), link_result::kOk);
    EXPECT_EQ(module.calls, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
    module.calls.clear();
    EXPECT_EQ(frames.GetLiveFrames(&count, {7, 20}, out, kFrameModeBgr), link_result::kNotAvailable);
    EXPECT_TRUE(module.calls.empty());
}
