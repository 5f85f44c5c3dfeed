// The event, PTZ and configuration functions against the simulated server.

#include "support/SimFixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace test_support;
using namespace clientlib;

namespace {

class EventsAndConfig : public LibraryTest
{
protected:
    // A connection logged in to a server with cameras 8..11.
    int LoggedIn(const sim::OrloSimServer& server)
    {
        const int handle = Connect(server);
        TServerData data{};
        EXPECT_EQ(Login(handle, "secret", &data), 1);
        return handle;
    }
};

} // namespace

TEST_F(EventsAndConfig, EventsExternalEventsAndTheDetector)
{
    auto server = StartSim(SimConfig(8, 4));
    const int handle = LoggedIn(*server);
    char text[512];
    EXPECT_EQ(OrloClient_GetProtocolEvent(handle, text), -1); // none yet
    server->QueuePlate(9, "P1", "01.02.2016 10:11:12");
    server->QueueEvent("<W>1</W>");
    EXPECT_EQ(OrloClient_ProtocolItemCount(handle), 2);
    EXPECT_EQ(OrloClient_GetProtocolEvent(handle, text), 1);
    EXPECT_STREQ(text, "<W>4097</W><C>9</C><T>01.02.2016 10:11:12</T><S>P1</S>");
    EXPECT_EQ(OrloClient_GetProtocolEvent(handle, text), 1);
    EXPECT_STREQ(text, "<W>1</W>");
    EXPECT_EQ(OrloClient_GetProtocolEvent(handle, text), -1);
    EXPECT_EQ(OrloClient_GetProtocolEvent(handle, nullptr), -1);

    // Addressed by camera: the server that carries it; none for others.
    EXPECT_EQ(OrloClient_SetExternalEvent(10, false, true, 86400, 10), 1);
    EXPECT_TRUE(server->Camera(2).marked);
    EXPECT_EQ(OrloClient_SetExternalEvent(10, false, true, 0, 0), 1);
    EXPECT_FALSE(server->Camera(2).marked);
    EXPECT_EQ(OrloClient_SetExternalEvent(40, false, true, 0, 0), -1);
    EXPECT_EQ(OrloClient_SetDMCamStatus(11, false), 1);
    EXPECT_FALSE(server->Camera(3).detectorOn);
    EXPECT_EQ(OrloClient_SetExternalEvent_X(handle, 5), 1);
    EXPECT_EQ(OrloClient_ExtPultSwitchCam(handle, 9), 1);
    EXPECT_EQ(OrloClient_SetPointOfInterest(9, 1, 2), 1);
    char plateData[] = "ABC";
    int values[2] = {1, 2};
    EXPECT_EQ(OrloClient_AvtoDetect(plateData, 3, values, 2, 9), 1);
    EXPECT_EQ(server->LastRequest(orlo_protocol::kCmdAvtoDetect).bytes.size(), 80u + 3 + 8);

    // PTZ on a connection that is not connected: 0 without traffic.
    const int requests = server->RequestCount(orlo_protocol::kCmdOrloCamTele);
    unsigned char block[16] = {};
    EXPECT_EQ(OrloClient_OrloCamTele(handle + 1, 9, kTeleUp, block), 0);
    EXPECT_EQ(server->RequestCount(orlo_protocol::kCmdOrloCamTele), requests);
}

// A PTZ reply that does not answer the command (another command, a wrong
// magic, every field at 2^31-1) is no confirmation; a reply that cannot be
// framed closes the connection, the others leave it in step.
TEST_F(EventsAndConfig, PtzRepliesThatDoNotAnswerTheCommandAreNoConfirmation)
{
    struct Case
    {
        sim::Fault fault;
        int stateAfter;
    };
    for (const Case c : {Case{sim::Fault::WrongCommand, kStateConnected}, Case{sim::Fault::PtzWrongMagic, kStateFailed},
                         Case{sim::Fault::PtzSaturated, kStateFailed}}) {
        auto server = StartSim(SimConfig(8, 4));
        const int handle = LoggedIn(*server);
        unsigned char block[16] = {};
        ASSERT_EQ(OrloClient_OrloCamTele(handle, 9, kTeleUp, block), 1);
        server->SetFault(c.fault);
        EXPECT_EQ(OrloClient_OrloCamTele(handle, 9, kTeleUp, block), 0) << static_cast<int>(c.fault);
        EXPECT_EQ(server->Ptz(1).commands, 2); // the server had it
        TSocketState state = 0;
        OrloClient_State(&state, handle);
        EXPECT_EQ(state, c.stateAfter) << static_cast<int>(c.fault);
        server->SetFault(sim::Fault::None);
        if (state == kStateConnected) {
            EXPECT_EQ(OrloClient_OrloCamTele(handle, 9, kTeleStop, block), 1);
        }
        OrloClient_CloseAll();
    }
}

// The protocol log keeps what was raised before any client came, numbers its
// texts for good and lets the oldest go when it is full; reading it takes
// nothing from the events waiting to be handed out.
TEST_F(EventsAndConfig, ProtocolLogNumbersItsTextsForGood)
{
    sim::ServerConfig config = SimConfig(8, 4);
    config.protocolItems = 4;
    auto server = StartSim(config);
    for (int i = 0; i < 3; ++i)
        server->QueueEvent("event " + std::to_string(i));
    const int handle = LoggedIn(*server);
    for (int i = 3; i < 6; ++i)
        server->QueueEvent("event " + std::to_string(i));

    EXPECT_EQ(OrloClient_ProtocolItemCount(handle), 4);
    EXPECT_EQ(OrloClient_ProtocolGetStartItem(handle), 2);
    struct Case
    {
        int item;
        const char* text; // null: not kept (the server answers A = 0)
    };
    // Items gone, kept and not yet raised, in turns: every answer leaves the
    // connection in step for the next.
    const Case cases[] = {{0, nullptr}, {2, "event 2"}, {1, nullptr},  {4, "event 4"},
                          {6, nullptr}, {5, "event 5"}, {-1, nullptr}, {3, "event 3"}};
    for (const Case& c : cases) {
        int item = c.item;
        char text[512];
        std::memset(text, 0, sizeof text);
        if (c.text) {
            EXPECT_EQ(OrloClient_ProtocolRead(handle, &item, text, sizeof text), 1) << c.item;
            EXPECT_STREQ(text, c.text);
        } else {
            EXPECT_EQ(OrloClient_ProtocolRead(handle, &item, text, sizeof text), -1) << c.item;
            EXPECT_STREQ(text, "") << c.item;
        }
    }

    // Every event raised waits to be handed out, the ones from before the
    // client connected included.
    EXPECT_EQ(server->PendingEvents(), 6);
    char text[512];
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(OrloClient_GetProtocolEvent(handle, text), 1);
        EXPECT_EQ(std::string(text), "event " + std::to_string(i));
    }
    EXPECT_EQ(OrloClient_ProtocolItemCount(handle), 4); // handing out leaves the log as it is
}

TEST_F(EventsAndConfig, ConfigurationRoundTrips)
{
    auto server = StartSim(SimConfig(8, 4));
    const int handle = LoggedIn(*server);
    EXPECT_EQ(OrloClient_EndCamSet(handle), -1); // not begun
    EXPECT_EQ(OrloClient_BeginCamSet(handle), 1);
    EXPECT_EQ(OrloClient_EndCamSet(handle), 1);

    char name[] = "night";
    std::vector<std::uint8_t> config = {1, 2, 3, 4, 5};
    EXPECT_EQ(OrloClient_WriteConfig(handle, name, 5, config.data(), 5), 1);
    std::uint8_t read[16] = {};
    EXPECT_EQ(OrloClient_ReadConfig(handle, name, 5, read, sizeof read), 1);
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 5), config);
    // A buffer smaller than the configuration takes what fits; the next
    // exchange is still in step.
    std::uint8_t small[2] = {};
    EXPECT_EQ(OrloClient_ReadConfig(handle, name, 5, small, sizeof small), 1);
    EXPECT_EQ(small[1], 2);
    char running[4];
    EXPECT_EQ(OrloClient_GetRunConfig(handle, running, sizeof running), 1);
    EXPECT_STREQ(running, "nig"); // "night", cut and terminated in 4 bytes
    EXPECT_EQ(OrloClient_DeleteConfig(handle, name, 5), 1);

    char program[] = "tour";
    std::uint8_t steps[3] = {7, 8, 9};
    EXPECT_EQ(OrloClient_WriteCamProgram(handle, program, 4, steps, 3), 1);
    int length = sizeof read;
    EXPECT_EQ(OrloClient_ReadCamProgram(handle, program, 4, read, &length), 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(read[2], 9);

    std::uint8_t parameters[6] = {6, 5, 4, 3, 2, 1};
    EXPECT_EQ(OrloClient_WriteCamParamToCurrentConfig(handle, 9, parameters, 6), 1);
    std::memset(read, 0, sizeof read);
    EXPECT_EQ(OrloClient_ReadCamCurrentParam(handle, 9, read, sizeof read), 1);
    EXPECT_EQ(read[5], 1);
    EXPECT_EQ(OrloClient_WriteCamCruiseCurrent(9, 2), 1);
    length = sizeof read;
    EXPECT_EQ(OrloClient_ReadCamCruise(9, read, &length), 1);
    EXPECT_EQ(length, 0); // no tour recorded

    std::uint8_t b1[2] = {1, 2}, b3[1] = {3};
    char t1[] = "mon", t2[] = "";
    EXPECT_EQ(OrloClient_WriteShedule(handle, b1, 2, nullptr, 0, b3, 1, t1, 3, t2, 0, nullptr, 0), 1);
    std::uint8_t r1[4], r2[4], r3[4];
    int l1 = 4, l2 = 4, l3 = 4;
    char s1[8], s2[8], s3[8];
    EXPECT_EQ(OrloClient_ReadShedule(handle, r1, &l1, r2, &l2, r3, &l3, s1, 8, s2, 8, s3, 8), 1);
    EXPECT_EQ(l1, 2);
    EXPECT_EQ(l2, 0);
    EXPECT_EQ(l3, 1);
    EXPECT_EQ(r3[0], 3);
    EXPECT_STREQ(s1, "mon");
    EXPECT_STREQ(s3, "");
}
