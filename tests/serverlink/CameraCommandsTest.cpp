// The link's camera commands on their own: a client library that records
// what it is asked stands in for the servers.

#include "serverlink/CameraCommands.h"
#include "platform/CriticalSection.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/PtzSpeeds.h"
#include "serverlink/ServerTable.h"

#include "support/FakeOrloModule.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Remembers the PTZ blocks and external events it is sent.
class RecordingModule : public test_support::FakeOrloModule
{
public:
    struct Tele
    {
        int handle;
        int camera;
        TOrloTeleFunction function;
        std::array<unsigned char, 16> block;
    };
    struct Event
    {
        int camera;
        bool a, b;
        int c, d;
    };

    int OrloCamTele(int handle, int camera, TOrloTeleFunction function, unsigned char* block) override
    {
        Tele tele{handle, camera, function, {}};
        std::memcpy(tele.block.data(), block, tele.block.size());
        teles.push_back(tele);
        return 1;
    }
    int SetExternalEvent(int camera, bool a, bool b, int c, int d) override
    {
        events.push_back({camera, a, b, c, d});
        return 1;
    }

    std::vector<Tele> teles;
    std::vector<Event> events;
};

// A server (handle 3) with cameras 1 to 4, camera 3 not present.
struct Commands
{
    explicit Commands(bool libraryLoaded = true)
    {
        int count = 0;
        table.Add("host", 0, 5001, 1, "pw", &count, false);
        LinkedServer& s = table.Servers().back();
        s.handle = 3;
        s.state = kStateConnected;
        s.serverData.firstCamera = 0;
        s.serverData.lastCamera = 3;
        s.serverData.cameraCount = 4;
        std::memset(s.serverData.present, 1, sizeof s.serverData.present);
        s.serverData.present[2] = 0;
        s.dataValid = true;
        commands = std::make_unique<CameraCommands>(module, libraryLoaded, table, speeds, lock);
    }

    ServerTable table;
    RecordingModule module;
    PtzSpeeds speeds;
    platform::CriticalSection lock;
    std::unique_ptr<CameraCommands> commands;
};

} // namespace

// A PTZ command goes to the camera's server with the speeds given (clamped)
// or stored for the camera; a camera not present or on no server gets none.
TEST(CameraCommands, PtzBlocksCarryTheSpeedsToTheCamerasServer)
{
    Commands c;
    c.speeds.SetHorizontal(1, 45);
    EXPECT_EQ(c.commands->CameraTeleDefault(1, kTeleUp), link_result::kOk);
    EXPECT_EQ(c.commands->CameraTele(2, kTeleLeft, 150, -1, 0x1FF), link_result::kOk);
    ASSERT_EQ(c.module.teles.size(), 2u);
    const RecordingModule::Tele& stored = c.module.teles[0];
    EXPECT_EQ(stored.handle, 3);
    EXPECT_EQ(stored.camera, 0);
    EXPECT_EQ(stored.function, kTeleUp);
    EXPECT_EQ(stored.block[4], 45);
    EXPECT_EQ(stored.block[5], PtzSpeeds::kDefaultSpeed);
    const RecordingModule::Tele& given = c.module.teles[1];
    EXPECT_EQ(given.camera, 1);
    EXPECT_EQ(given.block[4], 99);
    EXPECT_EQ(given.block[5], 0);
    EXPECT_EQ(given.block[8], 0xFF);

    EXPECT_EQ(c.commands->CameraTeleDefault(3, kTeleUp), link_result::kNotAvailable);
    EXPECT_EQ(c.commands->CameraTeleDefault(5, kTeleUp), link_result::kBadArgument);
    EXPECT_EQ(c.commands->CameraTeleRaw(1, kTeleStop, nullptr), link_result::kBadArgument);
    EXPECT_EQ(c.module.teles.size(), 2u);
}

// An alarm set from the program lasts a day at level 10; cleared, both are 0.
TEST(CameraCommands, AlarmsAreExternalEventsOfTheCamera)
{
    Commands c;
    EXPECT_EQ(c.commands->SetCameraAlarm(2, true), link_result::kOk);
    EXPECT_EQ(c.commands->SetCameraAlarm(2, false), link_result::kOk);
    ASSERT_EQ(c.module.events.size(), 2u);
    const RecordingModule::Event& on = c.module.events[0];
    EXPECT_EQ(on.camera, 1);
    EXPECT_FALSE(on.a);
    EXPECT_TRUE(on.b);
    EXPECT_EQ(on.c, 86400);
    EXPECT_EQ(on.d, 10);
    EXPECT_EQ(c.module.events[1].c, 0);
    EXPECT_EQ(c.module.events[1].d, 0);
}

// Without a library every command says so and nothing is sent.
TEST(CameraCommands, WithoutALibraryNothingIsSent)
{
    Commands c(false);
    std::string text;
    EXPECT_EQ(c.commands->CameraTeleDefault(1, kTeleUp), link_result::kLibraryNotLoaded);
    EXPECT_EQ(c.commands->SetCameraAlarm(1, true), link_result::kLibraryNotLoaded);
    EXPECT_EQ(c.commands->GetProtocolEvent(3, text), link_result::kLibraryNotLoaded);
    std::vector<ProtocolItem> items;
    EXPECT_EQ(c.commands->ReadProtocolItems(3, 0, 10, items), link_result::kLibraryNotLoaded);
    EXPECT_TRUE(c.module.teles.empty());
    EXPECT_TRUE(c.module.events.empty());
}
