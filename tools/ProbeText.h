#pragma once

#include <string>

namespace probe {

// Texts from outside (a server, a manifest) as the terminal may show them:
// control characters (and invisible formatting characters that could reorder
// a line) are written as \u{...}, so that nothing read can move the cursor,
// change colours or forge an output line.
std::string Printable(const std::string& local);

} // namespace probe
