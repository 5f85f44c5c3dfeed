// Through the whole live path (frame worker, link, library): a server that
// stops answering holds up only its own cameras.

#include "clientlib/OrloApi.h"
#include "clientlib/TServerDM.h"
#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "support/LinkFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

using test_support::LinkWithServers;
using test_support::WaitUntil;
namespace proto = orlo_protocol;

namespace {

// Counts the live frames of two cameras.
struct FrameCounter
{
    int cameraA = 0;
    int cameraB = 0;
    std::atomic<int> framesA{0};
    std::atomic<int> framesB{0};

    static int Callback(int camera, double, int, int, int, int, const unsigned char*, void* context)
    {
        auto* self = static_cast<FrameCounter*>(context);
        if (camera == self->cameraA)
            ++self->framesA;
        if (camera == self->cameraB)
            ++self->framesB;
        return 0;
    }
};

// Requests a server received that a status round or a live fetch sends.
int RoundRequests(const sim::OrloSimServer& server)
{
    return server.RequestCount(proto::kCmdGetRealSerialAJPG) + server.RequestCount(proto::kCmdCamsStatus) +
           server.RequestCount(proto::kCmdWatchdog);
}

} // namespace

TEST_F(LinkWithServers, AStalledServerDoesNotHoldUpAnotherServersPictures)
{
    // Long enough for the answering server's frames to be counted while
    // the stalled one's exchange waits.
    clientlib::SetSocketTimeoutMs(6000);
    sim::StreamConfig stream;
    stream.width = 176;
    stream.height = 144;
    stream.fps = 10;
    sim::OrloSimServer& stalling = AddSim(0, 2);
    sim::OrloSimServer& answering = AddSim(2, 2);
    for (sim::OrloSimServer* server : {&stalling, &answering})
        for (int i = 0; i < 2; ++i)
            server->SetStream(i, stream);
    Connect();
    std::vector<ServerStateInfo> states;
    ASSERT_EQ(m_link.GetServerStates(states), 0);
    ASSERT_EQ(states.size(), 2u);
    const int handleA = states[0].port == stalling.Port() ? states[0].handle : states[1].handle;

    FrameCounter counter;
    counter.cameraA = 1;
    counter.cameraB = 3;
    ASSERT_EQ(m_link.SubscribeLive(1, nullptr, 0, 25, &FrameCounter::Callback, &counter), 0);
    ASSERT_EQ(m_link.SubscribeLive(3, nullptr, 0, 25, &FrameCounter::Callback, &counter), 0);
    ASSERT_TRUE(WaitUntil([&] { return counter.framesA >= 3 && counter.framesB >= 3; }));

    // From the first request the stalled server gets, an exchange with it
    // waits for its time-out (its connection reads "connected" until then).
    stalling.SetFault(sim::Fault::Stall);
    const int before = RoundRequests(stalling);
    ASSERT_TRUE(WaitUntil([&] { return RoundRequests(stalling) > before; }));
    const auto waiting = [&] {
        TSocketState state = 0;
        clientlib::OrloClient_State(&state, handleA);
        return state == kStateConnected;
    };
    const int framesB = counter.framesB;
    // The answering server's camera at its rate, 10 a second: a second's
    // worth of pictures well before the stalled exchange gives up.
    WaitUntil([&] { return counter.framesB >= framesB + 10 || !waiting(); }, std::chrono::seconds(20));
    const bool stillWaiting = waiting();
    EXPECT_GE(counter.framesB, framesB + 10);
    EXPECT_TRUE(stillWaiting) << "the stalled exchange gave up before the other camera's pictures came";

    m_link.UnsubscribeLive(1, &FrameCounter::Callback, &counter);
    m_link.UnsubscribeLive(3, &FrameCounter::Callback, &counter);
    // The stalled exchange need not be waited for at the end.
    m_link.BeginShutdown();
    clientlib::SetSocketTimeoutMs(10000);
}
