#pragma once

// A simulated server on 127.0.0.1 (any free port) and helpers to drive the
// built-in client library against it.

#include "clientlib/OrloApi.h"
#include "clientlib/TServerDM.h"
#include "sim/OrloSimServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

namespace test_support {

sim::ServerConfig SimConfig(int firstCamera = 0, int cameras = 16, const std::string& password = "secret");

// Polls the connection's state until it leaves "connecting" (and "not
// connected") or the deadline passes; gives the last state seen.
int WaitForState(int handle, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Opens a connection by dotted address or by host name.
int Open(const std::string& address, int port);
int OpenByName(const std::string& hostName, int port);

// Logs in with the password padded with spaces to 8 bytes.
int Login(int handle, const std::string& password, TServerData* out);

// Every test starts and ends with no connection handed out and the
// library's time-outs at their defaults.
class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<sim::OrloSimServer> StartSim(const sim::ServerConfig& config = SimConfig());
    // Opens a connection to the server and waits until it is connected.
    int Connect(const sim::OrloSimServer& server);
};

} // namespace test_support
