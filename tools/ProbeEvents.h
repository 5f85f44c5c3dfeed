#pragma once

#include <string>

class IOrloServerManager;

namespace probe {

// A time as the probe prints it: DD.MM.YYYY HH:MM:SS.zzz, or "-" for 0.
std::string EventTimeText(double ole);

// Prints the servers' events as they come (a line "event HOST:PORT TEXT"
// each, and for a recognised plate "plate CAMERA DD.MM.YYYY HH:MM:SS.zzz
// PLATE") until the time is up, whatever the servers send: each server is
// asked for a share of its events in turn, and an event about a camera the
// server does not carry is not printed.
void WatchEvents(IOrloServerManager& link, int seconds);

} // namespace probe
