#pragma once

#include <string>

namespace evidence {
class TrustedKeys;
}

namespace probe {

// Exit statuses of orlo-probe --verify (a wrong command line exits with 2).
constexpr int kVerified = 0;        // intact, and signed by a trusted key
constexpr int kNotVerified = 1;     // changed, unreadable, badly signed, or signed by a key not trusted
constexpr int kSignerUnchecked = 3; // intact and signed by the key inside, no trusted key given

// Reads --key HEX or --keys FILE into `trusted`: how many arguments it used
// (2); 0 when `arg` is neither; -1, with *problem, for a value that is not a
// key or a keys file that cannot be read or has a line that is not a key.
int ReadVerifyOption(const std::string& arg, const char* value, evidence::TrustedKeys& trusted, std::string* problem);

// orlo-probe --verify FILE: checks FILE against FILE.manifest.json and the
// manifest's signer against the trusted keys, and prints the outcome. Gives
// the exit status: kVerified only when a trusted key signed it.
int VerifyEvidence(const std::string& file, const evidence::TrustedKeys& trusted);

} // namespace probe
