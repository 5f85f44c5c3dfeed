#pragma once

#include <string>

namespace probe {

// orlo-probe --verify FILE: checks FILE against FILE.manifest.json and prints
// the outcome. Exit status 0 when verified, 1 when anything does not match.
int VerifyEvidence(const std::string& file);

} // namespace probe
