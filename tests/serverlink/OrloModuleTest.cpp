/*
 * Checks how OrloDllModule finds a client library in a folder, fills its table of entries and
 * calls through it, and how OrloDllCustomLibModule offers the same calls from built-in functions.
 * Load comes first: until it succeeds, and again after Unload, entries are empty and calls through
 * them give 0. The loading tests each point a module at a folder holding a different set of
 * libraries. Both kinds then go through one session with a simulated server, in the order open,
 * wait for the connection, log in, query, close.
 */
#include "serverlink/OrloModule.h"

#include "support/SimFixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <memory>
#include <thread>

namespace {

// Each scenario is a subfolder of its own, so what a test finds depends only on the folder it
// names. The root comes from the build as a macro.
std::string Folder(const std::string& scenario)
{
    return std::string(LOKTARA_FAKE_LIBRARIES) + "/" + scenario;
}

constexpr int kOpenServer = 0;

} // namespace

TEST(OrloModule, TriesTheTenNamesInOrder)
{
    // With one name per folder, this shows that each of the ten is tried. The precedence between
    // names is shown only by the folder with two libraries below.
    for (const char* name : {"OrloDll9", "OrloDll8", "OrloDll7", "OrloDll6", "OrloDll5", "OrloDll4", "OrloDll3",
                             "OrloDll2", "OrloDll1", "OrloDll"}) {
        OrloDllModule module(Folder(std::string("only-") + name));
        ASSERT_EQ(module.Load(), 0) << name;
        EXPECT_TRUE(module.IsLoaded());
        EXPECT_EQ(module.LoadedFile(), Folder(std::string("only-") + name) + "/lib" + name + ".so");
    }
    // A numbered library wins over the plain name.
    OrloDllModule both(Folder("three-and-plain"));
    ASSERT_EQ(both.Load(), 0);
    EXPECT_EQ(both.LoadedFile(), Folder("three-and-plain") + "/libOrloDll3.so");
    // The answer comes from the library itself; the plain library in the test without archive
    // functions answers 8 instead.
    EXPECT_EQ(both.OpenServer(nullptr, nullptr, 0, 0, 0), 7);
}

TEST(OrloModule, NoLibraryGivesMinus510AndCallsNothing)
{
    OrloDllModule module(Folder("none"));
    EXPECT_EQ(module.Load(), OrloDllModule::kNotLoaded);
    EXPECT_FALSE(module.IsLoaded());
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(module.HasEntry(i));
    // A call through an empty entry must return zero of its type rather than jump to a null
    // address.
    EXPECT_EQ(module.OpenServer(nullptr, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(module.Arch_GetCurrent(0), 0.0);
}

TEST(OrloModule, MissingExportsLeaveEntriesEmpty)
{
    OrloDllModule module(Folder("plain-without-archive"));
    ASSERT_EQ(module.Load(), 0);
    // Positions 40 to 46 are the seven archive functions this library does not export. Their
    // absence must neither fail the load nor shift the entries after them.
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(module.HasEntry(i), i < 40 || i > 46) << i;
    EXPECT_EQ(module.OpenServer(nullptr, nullptr, 0, 0, 0), 8);
    double begin = 1, end = 1;
    EXPECT_EQ(module.Arch_Open(0), 0);
    EXPECT_EQ(module.Arch_GetInfo(0, &begin, &end), 0);
    EXPECT_EQ(module.Arch_GetCurrent(0), 0.0);

    // Unloading must empty the table too, since its addresses would otherwise point into a library
    // that is gone.
    module.Unload();
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_FALSE(module.HasEntry(kOpenServer));
}

TEST(OrloModule, FaultInsideTheLibraryBecomesAResultAndAFaultText)
{
    OrloDllModule module(Folder("faulting"));
    ASSERT_EQ(module.Load(), 0);
    // The fault gives the same 0 as a missing entry, so only the fault text tells the two apart.
    // It names the function and the Windows code for an access violation.
    EXPECT_EQ(module.OpenServer(nullptr, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(LastModuleFault(), "!SEHOpenServer: Exception 0xc0000005");
    // The program goes on and the next call works.
    EXPECT_EQ(module.CloseAll(), 0);
    // Preset to 1 so that a sum of 0 shows all four were cleared when the call failed.
    unsigned major = 1, minor = 1, release = 1, build = 1;
    EXPECT_FALSE(module.GetVersion(major, minor, release, build));
    EXPECT_EQ(major + minor + release + build, 0u);
}

TEST(OrloModule, BuiltInKindLoadsWithoutAnyLibrary)
{
    OrloDllCustomLibModule module;
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_EQ(module.Load(), 0);
    EXPECT_TRUE(module.IsLoaded());
    EXPECT_TRUE(module.LoadedFile().empty());
    // Loading succeeds with only part of the table required here; the check covers positions 0 to
    // 7 and 10 and says nothing of the others.
    for (int position : {0, 1, 2, 3, 4, 5, 6, 7, 10})
        EXPECT_TRUE(module.HasEntry(position)) << position;
    module.Unload();
    EXPECT_FALSE(module.IsLoaded());
}

// Both kinds against a simulated server: the stand-in library next to the
// program (kind 1) and the built-in functions (kind 2).
class ModuleAgainstServer : public ::testing::TestWithParam<int>
{
};

TEST_P(ModuleAgainstServer, ConnectsLogsInAndReadsAlarms)
{
    std::unique_ptr<OrloDllModule> module = GetParam() == 1 ? std::make_unique<OrloDllModule>(LOKTARA_RUNTIME_DIR)
                                                            : std::make_unique<OrloDllCustomLibModule>();
    ASSERT_EQ(module->Load(), 0);
    if (GetParam() == 1) {
        EXPECT_EQ(module->LoadedFile(), std::string(LOKTARA_RUNTIME_DIR) + "/libOrloDll.so");
    }

    sim::OrloSimServer server(test_support::SimConfig(32, 6, "pw"));
    ASSERT_TRUE(server.Start());
    // Index 1 on a server starting at 32 is camera index 33, the one queried for its alarm below.
    server.UpdateCamera(1, [](sim::CameraState& c) { c.marked = true; });
    std::string name, address = "127.0.0.1";
    const int handle = module->OpenServer(name.data(), address.data(), server.Port(), 500000, 1);
    ASSERT_EQ(handle, 1);
    TSocketState state = kStateConnecting;
    // Gives up after 2000 pauses of 5 ms, about 10 seconds. Any state other than these two ends
    // the loop at once, so a refused connection fails the test without the full wait.
    for (int i = 0; i < 2000 && (state == kStateConnecting || state == kStateNotConnected); ++i) {
        module->State(&state, handle);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(state, kStateConnected);
    // Exactly 8 bytes, padded with spaces and without a terminating zero. The module is called
    // directly here, so the test supplies the padded form itself.
    char login[8] = {'p', 'w', ' ', ' ', ' ', ' ', ' ', ' '};
    TServerData data{};
    EXPECT_EQ(module->Data(&data, login, handle), 1);
    // Indexes count from 0 at this level: 6 cameras from 32 end at 32 + 6 - 1 = 37.
    EXPECT_EQ(data.firstCamera, 32);
    EXPECT_EQ(data.lastCamera, 37);
    int counter = 0;
    EXPECT_EQ(module->WD(&counter), 0);
    TCamAlarmData alarm{};
    EXPECT_EQ(module->GetAlarmInfo(33, &alarm), 1);
    EXPECT_EQ(alarm.word32, 1);
    EXPECT_EQ(module->GetDMCamStatus(33), 1);
    EXPECT_EQ(module->CloseAll(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModuleAgainstServer, ::testing::Values(1, 2));

TEST(OrloModule, StandInLibraryExportsTheMakersNames)
{
    // The names written out by hand, not built from the function list.
    void* library = dlopen(LOKTARA_RUNTIME_DIR "/libOrloDll.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // dlsym finds a function only under its exact exported name. The part after the dollar sign
    // carries the parameter types, such as TServerData, so a changed signature would need a
    // changed name.
    for (const char* name : {"OrloClient_OpenServer$qqspct1iii", "OrloClient_Data$qqsp11TServerDatapci",
                             "OrloClient_State$qqsp12TSocketStatei", "OrloClient_WD$qqspi",
                             "OrloClient_GetRealSerialAJPG$qqsipip21TRealCamReqFromServerpuc",
                             "OrloClient_GetCamsStatus$qqsip14TCamStatusDatapuc", "OrloClient_CloseAll$qqsv"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    dlclose(library);
}

// A fault inside our own built-in functions is not caught: caught, it would
// jump over the library lock's release and leave every later call blocked.
TEST(OrloModuleDeathTest, FaultInTheBuiltInFunctionsIsNotSwallowed)
{
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    // In the "threadsafe" style the child process runs this test again from its start. Everything
    // from here to the death check therefore happens in the child as well, with a server and a
    // connection of its own.
    OrloDllCustomLibModule module;
    ASSERT_EQ(module.Load(), 0);
    sim::OrloSimServer server(test_support::SimConfig(0, 4, "pw"));
    ASSERT_TRUE(server.Start());
    std::string name, address = "127.0.0.1";
    const int handle = module.OpenServer(name.data(), address.data(), server.Port(), 500000, 1);
    ASSERT_GT(handle, 0);
    // The login below needs an established connection, and OpenServer returns before there is one.
    ASSERT_TRUE(test_support::WaitUntil([&] {
        TSocketState state = kStateNotConnected;
        module.State(&state, handle);
        return state == kStateConnected;
    }));
    char login[8] = {'p', 'w', ' ', ' ', ' ', ' ', ' ', ' '};
    TServerData data{};
    ASSERT_EQ(module.Data(&data, login, handle), 1);
    // The statuses are read into a null buffer: a fault in our own code.
    EXPECT_DEATH(module.GetCamsStatus(handle, nullptr), "");
    // Reached only in the parent process, whose connection was not touched by the fault.
    module.CloseAll();
}
