/*
 * Starts simulated servers and drives the client library against them through small helpers that
 * pass on its handles and states. Connect opens a connection and then polls its state until it
 * settles. LibraryTest closes the library's connections before and after each test and resets the
 * time-outs afterwards, because that state outlives a single test.
 */
#include "SimFixture.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace test_support {

sim::ServerConfig SimConfig(int firstCamera, int cameras, const std::string& password)
{
    sim::ServerConfig config;
    config.firstCamera = firstCamera;
    config.cameraCount = cameras;
    config.password = password;
    return config;
}

int WaitForState(int handle, std::chrono::milliseconds deadline)
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    // Also the result when the deadline is zero, as the loop then does not run.
    TSocketState state = kStateConnecting;
    while (std::chrono::steady_clock::now() < end) {
        clientlib::OrloClient_State(&state, handle);
        if (state != kStateConnecting && state != kStateNotConnected)
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return state;
}

int Open(const std::string& address, int port)
{
    // The library takes writable char pointers, so it gets local copies, not the caller's const
    // string.
    std::string name;
    std::string host = address;
    return clientlib::OrloClient_OpenServer(name.data(), host.data(), port, 500000, 1);
}

int OpenByName(const std::string& hostName, int port)
{
    std::string name = hostName;
    std::string address;
    return clientlib::OrloClient_OpenServer(name.data(), address.data(), port, 500000, 1);
}

int Login(int handle, const std::string& password, TServerData* out)
{
    char text[8];
    // Eight bytes without a terminator: "secret" gets two spaces after it, and a longer password
    // is cut to its first eight bytes.
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, password.data(), std::min<std::size_t>(password.size(), 8));
    return clientlib::OrloClient_Data(out, text, handle);
}

void LibraryTest::SetUp()
{
    clientlib::OrloClient_CloseAll();
}

void LibraryTest::TearDown()
{
    clientlib::OrloClient_CloseAll();
    clientlib::SetSocketTimeoutMs(10000);
    clientlib::SetConnectWaitMs(10000);
}

std::unique_ptr<sim::OrloSimServer> LibraryTest::StartSim(const sim::ServerConfig& config)
{
    auto server = std::make_unique<sim::OrloSimServer>(config);
    EXPECT_TRUE(server->Start());
    return server;
}

int LibraryTest::Connect(const sim::OrloSimServer& server)
{
    const int handle = Open("127.0.0.1", server.Port());
    EXPECT_GT(handle, 0);
    EXPECT_EQ(WaitForState(handle), kStateConnected);
    return handle;
}

} // namespace test_support
