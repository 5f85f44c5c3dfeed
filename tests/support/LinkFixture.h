#pragma once

// A server link connected to simulated servers, for the tests of the link
// itself (no GUI involved).

#include "serverlink/OrloLinker.h"
#include "sim/OrloSimServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace test_support {

class LinkWithServers : public ::testing::Test
{
protected:
    // Starts a server of `cameras` cameras from index `first` (password
    // "secret") and lists it on the link.
    sim::OrloSimServer& AddSim(int first, int cameras);
    // The same with a configuration of the test's; the link logs in with
    // "secret".
    sim::OrloSimServer& AddSim(const sim::ServerConfig& config);
    // Connects the listed servers and waits until every one offers its
    // cameras.
    void Connect();

    std::vector<std::unique_ptr<sim::OrloSimServer>> m_sims;
    OrloLinker m_link{2};
};

} // namespace test_support
