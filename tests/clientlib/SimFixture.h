#pragma once

// A simulated server on 127.0.0.1 (any free port) and helpers to drive the
// built-in client library against it.

#include "clientlib/OrloApi.h"
#include "clientlib/TServerDM.h"
#include "sim/OrloSimServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace test_support {

inline sim::ServerConfig SimConfig(int firstCamera = 0, int cameras = 16, const std::string& password = "secret")
{
    sim::ServerConfig config;
    config.firstCamera = firstCamera;
    config.cameraCount = cameras;
    config.password = password;
    return config;
}

// Polls the connection's state until it leaves "connecting" or the
// deadline passes.
inline int WaitForState(int handle, std::chrono::milliseconds deadline = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    TSocketState state = kStateConnecting;
    while (std::chrono::steady_clock::now() < end) {
        clientlib::OrloClient_State(&state, handle);
        if (state != kStateConnecting && state != kStateNotConnected)
            return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return state;
}

// Polls until the condition holds or the deadline passes.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

inline int Open(const std::string& address, int port)
{
    std::string name;
    std::string host = address;
    return clientlib::OrloClient_OpenServer(name.data(), host.data(), port, 500000, 1);
}

inline int OpenByName(const std::string& hostName, int port)
{
    std::string name = hostName;
    std::string address;
    return clientlib::OrloClient_OpenServer(name.data(), address.data(), port, 500000, 1);
}

inline int Login(int handle, const std::string& password, TServerData* out)
{
    char text[8];
    std::memset(text, ' ', sizeof text);
    std::memcpy(text, password.data(), std::min<std::size_t>(password.size(), 8));
    return clientlib::OrloClient_Data(out, text, handle);
}

// Every test starts and ends with no connection handed out.
class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override { clientlib::OrloClient_CloseAll(); }
    void TearDown() override
    {
        clientlib::OrloClient_CloseAll();
        clientlib::SetSocketTimeoutMs(10000);
    }

    std::unique_ptr<sim::OrloSimServer> StartSim(const sim::ServerConfig& config = SimConfig())
    {
        auto server = std::make_unique<sim::OrloSimServer>(config);
        EXPECT_TRUE(server->Start());
        return server;
    }

    // Opens a connection to the server and waits until it is connected.
    int Connect(const sim::OrloSimServer& server)
    {
        const int handle = Open("127.0.0.1", server.Port());
        EXPECT_GT(handle, 0);
        EXPECT_EQ(WaitForState(handle), kStateConnected);
        return handle;
    }
};

} // namespace test_support
