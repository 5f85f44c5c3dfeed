/*
 * Starts simulated servers, lists each on the fixture's link under the port it reports, then
 * connects them all and waits for their camera ranges.
 */
#include "LinkFixture.h"

#include "support/SimFixture.h"
#include "support/TestSupport.h"

namespace test_support {

sim::OrloSimServer& LinkWithServers::AddSim(int first, int cameras)
{
    return AddSim(SimConfig(first, cameras));
}

sim::OrloSimServer& LinkWithServers::AddSim(const sim::ServerConfig& config)
{
    m_sims.push_back(std::make_unique<sim::OrloSimServer>(config));
    EXPECT_TRUE(m_sims.back()->Start());
    int count = 0;
    EXPECT_EQ(m_link.AddServer("127.0.0.1", 0, m_sims.back()->Port(), 1, "secret", &count, false), 0);
    return *m_sims.back();
}

void LinkWithServers::Connect()
{
    m_link.ConnectServers();
    // A failed assertion leaves only Connect(), so the calling test body continues unless it
    // checks for the failure.
    ASSERT_TRUE(WaitUntil([&] {
        std::vector<ServerCameraRange> ranges;
        return m_link.GetServerCameraRanges(ranges) == 0 && ranges.size() == m_sims.size();
    }));
}

} // namespace test_support
