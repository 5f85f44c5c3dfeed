// Through the whole live path (frame worker, link, library): a server that
// stops answering holds up only its own cameras, whatever waits on it.

#include "clientlib/OrloApi.h"
#include "clientlib/TServerDM.h"
#include "serverlink/OrloLinker.h"
#include "sim/LiveStreams.h"
#include "support/LinkFixture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

using test_support::WaitUntil;
namespace proto = orlo_protocol;

namespace {

// Counts the live frames of two cameras.
struct FrameCounter
{
    static constexpr int kCameraA = 1; // on the server that stalls
    static constexpr int kCameraB = 3; // on the one that answers
    std::atomic<int> framesA{0};
    std::atomic<int> framesB{0};

    static int Callback(int camera, double, int, int, int, int, const unsigned char*, void* context)
    {
        auto* self = static_cast<FrameCounter*>(context);
        if (camera == kCameraA)
            ++self->framesA;
        if (camera == kCameraB)
            ++self->framesB;
        return 0;
    }
};

} // namespace

// Two servers of two cameras each, a camera of each subscribed and getting
// pictures; the exchanges time out after 6 s.
class StalledLink : public test_support::LinkWithServers
{
protected:
    void SetUp() override
    {
        clientlib::SetSocketTimeoutMs(6000);
        sim::StreamConfig stream;
        stream.width = 176;
        stream.height = 144;
        stream.fps = 10;
        m_stalling = &AddSim(0, 2);
        m_answering = &AddSim(2, 2);
        for (sim::OrloSimServer* server : {m_stalling, m_answering})
            for (int i = 0; i < 2; ++i)
                server->SetStream(i, stream);
        Connect();
        std::vector<ServerStateInfo> states;
        ASSERT_EQ(m_link.GetServerStates(states), 0);
        ASSERT_EQ(states.size(), 2u);
        m_handleA = states[0].port == m_stalling->Port() ? states[0].handle : states[1].handle;
        for (int camera : {FrameCounter::kCameraA, FrameCounter::kCameraB})
            ASSERT_EQ(m_link.SubscribeLive(camera, nullptr, 0, 25, &FrameCounter::Callback, &m_counter), 0);
        ASSERT_TRUE(WaitUntil([&] { return m_counter.framesA >= 3 && m_counter.framesB >= 3; }));
    }

    void TearDown() override
    {
        for (int camera : {FrameCounter::kCameraA, FrameCounter::kCameraB})
            m_link.UnsubscribeLive(camera, &FrameCounter::Callback, &m_counter);
        // The stalled exchange need not be waited for at the end.
        m_link.BeginShutdown();
        clientlib::SetSocketTimeoutMs(10000);
    }

    // The answering server's camera at its rate, 10 a second: a second's
    // worth of pictures while something still waits on the other server.
    void ExpectPicturesOfTheOtherServerWhile(const std::function<bool()>& waiting)
    {
        const int before = m_counter.framesB;
        WaitUntil([&] { return m_counter.framesB >= before + 10 || !waiting(); }, std::chrono::seconds(20));
        const bool stillWaiting = waiting();
        EXPECT_GE(m_counter.framesB, before + 10);
        EXPECT_TRUE(stillWaiting) << "the stalled exchange ended before the other camera's pictures came";
    }

    FrameCounter m_counter;
    sim::OrloSimServer* m_stalling = nullptr;
    sim::OrloSimServer* m_answering = nullptr;
    int m_handleA = 0;
};

TEST_F(StalledLink, TheOtherServersPicturesGoOnWhileItsOwnWait)
{
    // From the first request the stalled server gets (a live request or a
    // status round's), an exchange with it waits for its time-out; its
    // connection reads "connected" until then.
    const auto requests = [&] {
        return m_stalling->RequestCount(proto::kCmdGetRealSerialAJPG) +
               m_stalling->RequestCount(proto::kCmdCamsStatus) + m_stalling->RequestCount(proto::kCmdWatchdog);
    };
    m_stalling->SetFault(sim::Fault::Stall);
    const int before = requests();
    ASSERT_TRUE(WaitUntil([&] { return requests() > before; }));
    ExpectPicturesOfTheOtherServerWhile([&] {
        TSocketState state = 0;
        clientlib::OrloClient_State(&state, m_handleA);
        return state == kStateConnected;
    });
}

TEST_F(StalledLink, TheOtherServersPicturesGoOnWhileACommandToItWaits)
{
    // The server takes the PTZ command and never answers it.
    m_stalling->SetReplyHook(proto::kCmdOrloCamTele,
                             [](const sim::ReceivedRequest&, sim::Reply& reply) { reply.send = false; });
    const int before = m_stalling->RequestCount(proto::kCmdOrloCamTele);
    std::future<int> command =
        std::async(std::launch::async, [&] { return m_link.CameraTele(FrameCounter::kCameraA, kTeleLeft, 10, 10, 0); });
    ASSERT_TRUE(WaitUntil([&] { return m_stalling->RequestCount(proto::kCmdOrloCamTele) > before; }));
    ExpectPicturesOfTheOtherServerWhile(
        [&] { return command.wait_for(std::chrono::seconds(0)) != std::future_status::ready; });
    EXPECT_EQ(command.get(), link_result::kFailed);
}
