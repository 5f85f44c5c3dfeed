// A server that stops answering holds up only the exchanges with it: while
// an exchange with it waits for its time-out, the library goes on talking to
// the other servers.

#include "support/SimFixture.h"
#include "wire/OrloLimits.h"

#include <functional>
#include <future>
#include <vector>

using namespace test_support;
using namespace clientlib;
namespace proto = orlo_protocol;

namespace {

bool Done(std::future<int>& call)
{
    return call.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TRealCamReqFromServer LiveRequest(int camera)
{
    TRealCamReqFromServer r{};
    r.camera = camera;
    r.widthLimit = 3840;
    r.heightLimit = 2400;
    return r;
}

} // namespace

class StalledServer : public LibraryTest
{
};

TEST_F(StalledServer, ExchangesWithAnotherServerGoOnWhileOneWaitsForItsTimeOut)
{
    SetSocketTimeoutMs(5000);
    auto stalling = StartSim(SimConfig(0, 2));
    auto answering = StartSim(SimConfig(2, 2));
    const int handleA = Connect(*stalling);
    const int handleB = Connect(*answering);
    TServerData data{};
    ASSERT_EQ(Login(handleA, "secret", &data), 1);
    ASSERT_EQ(Login(handleB, "secret", &data), 1);

    std::vector<unsigned char> pictures(static_cast<std::size_t>(orlo_limits::kBytesPerCamera));
    // What is done with the answering server (or, locally, with the stalled
    // one) while the stalled one keeps an exchange waiting; each must
    // succeed this many times before that exchange's time-out.
    constexpr int kEnough = 10;
    struct Case
    {
        const char* what;
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"live pictures by handle",
         [&] {
             TRealCamReqFromServer record = LiveRequest(2);
             int count = 1;
             return OrloClient_GetRealSerialAJPG(handleB, &count, &record, pictures.data()) == 1 && count == 1;
         }},
        {"statuses by handle",
         [&] {
             TCamStatusData statuses[orlo_limits::kCamerasPerServer] = {};
             return OrloClient_GetCamsStatus(handleB, statuses) == 1;
         }},
        // The stalled server comes first in handle order: finding the
        // camera's server passes it by without waiting for it.
        {"a command by camera", [&] { return OrloClient_SetDMCamStatus(2, true) == 1; }},
        {"the stalled server's state, read locally",
         [&] {
             TSocketState state = 0;
             return OrloClient_State(&state, handleA) == handleA && state == kStateConnected;
         }},
    };

    stalling->SetFault(sim::Fault::Stall);
    const int asked = stalling->RequestCount(proto::kCmdCamsStatus);
    std::future<int> stalled = std::async(std::launch::async, [handleA] {
        TCamStatusData statuses[orlo_limits::kCamerasPerServer] = {};
        return OrloClient_GetCamsStatus(handleA, statuses);
    });
    ASSERT_TRUE(WaitUntil([&] { return stalling->RequestCount(proto::kCmdCamsStatus) > asked; }));

    for (const Case& c : cases) {
        int completed = 0;
        while (completed < kEnough && !Done(stalled))
            if (c.call())
                ++completed;
        // Counted while the stalled exchange was still waiting.
        EXPECT_EQ(completed, kEnough) << c.what;
    }
    EXPECT_FALSE(Done(stalled)) << "the stalled exchange ended before the others were done";
    EXPECT_EQ(stalled.get(), -1);
    TSocketState state = 0;
    OrloClient_State(&state, handleA);
    EXPECT_EQ(state, kStateUnreachable);
}
