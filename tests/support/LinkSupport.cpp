/*
 * Builds links that are already connected to running simulated servers, for tests that manage the
 * servers themselves. Servers are listed first, then connected, then polled until a camera of each
 * is available; the wait's outcome is not reported, so a link is returned either way.
 */
#include "LinkSupport.h"

#include "support/TestSupport.h"

namespace test_support {

std::shared_ptr<OrloLinker> ConnectedLink(const sim::OrloSimServer& server, const std::string& password)
{
    auto link = std::make_shared<OrloLinker>(2);
    int count = 0;
    link->AddServer("127.0.0.1", 0, server.Port(), 1, password, &count, false);
    link->ConnectServers();
    WaitUntil([&] {
        bool available = false;
        link->IsCameraAvailable(1, &available);
        return available;
    });
    return link;
}

std::shared_ptr<OrloLinker> ConnectedLink(const std::vector<const sim::OrloSimServer*>& servers,
                                          const std::string& password)
{
    auto link = std::make_shared<OrloLinker>(2);
    for (const sim::OrloSimServer* server : servers) {
        int count = 0;
        link->AddServer("127.0.0.1", 0, server->Port(), 1, password, &count, false);
    }
    link->ConnectServers();
    WaitUntil([&] {
        for (const sim::OrloSimServer* server : servers) {
            bool available = false;
            // One camera stands for the whole server: with firstCamera 16, camera 17 is asked for.
            link->IsCameraAvailable(server->Config().firstCamera + 1, &available);
            if (!available)
                return false;
        }
        return true;
    });
    return link;
}

} // namespace test_support
