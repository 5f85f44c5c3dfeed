#pragma once

#include "config/ServerRecord.h"

#include <string>

// The server of a camera window: the text shown in its title (the server's
// address, ":" and its port) and a copy of its record.
struct ServerEntry
{
    std::string text;
    ServerRecord server;
};
