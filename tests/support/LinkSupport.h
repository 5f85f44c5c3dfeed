#pragma once

// A server link connected to a simulated server, for the tests of what sits
// on top of the link.

#include "serverlink/OrloLinker.h"
#include "sim/OrloSimServer.h"

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A link with the server added, connected, and camera 1 available (or the
// wait given up).
std::shared_ptr<OrloLinker> ConnectedLink(const sim::OrloSimServer& server, const std::string& password);
// A link with every server added (one password for all), connected, and
// the first camera of each available (or the wait given up).
std::shared_ptr<OrloLinker> ConnectedLink(const std::vector<const sim::OrloSimServer*>& servers,
                                          const std::string& password);

} // namespace test_support
