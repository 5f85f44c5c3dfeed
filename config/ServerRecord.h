#pragma once

#include "wire/OrloLimits.h"

#include <string>
#include <vector>

// One video server as configured by the user.
struct ServerRecord
{
    std::string Address;  // host name or dotted IPv4 address
    std::string Username; // the password sent to the server when connecting
    int Port = orlo_limits::kDefaultPort;
    int Traffic = orlo_limits::kLinkBandwidth;
    int Status = 0; // kept in memory only, never written to a file
};

// Ordered by Address, byte by byte, then by Port.
bool operator<(const ServerRecord& a, const ServerRecord& b);
// Equal when Address and Port are equal; the other fields play no part.
bool operator==(const ServerRecord& a, const ServerRecord& b);
inline bool operator!=(const ServerRecord& a, const ServerRecord& b)
{
    return !(a == b);
}

// Sorts the list and keeps the first record of every run of equal records.
void SortAndRemoveDuplicates(std::vector<ServerRecord>& servers);
