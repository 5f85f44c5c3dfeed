#pragma once

#include <QString>

#include <string>
#include <vector>

namespace bench {

class SimProcess;

// The ways a soak run makes a simulated server misbehave, each for a while.
enum class SoakFault
{
    LiveStall,     // console "stall S": no live pictures, the connection stays
    DownUp,        // console "down", then "up": connections dropped, then taken again
    Refuse,        // "fault refuse": new connections refused, those made stay
    CloseMidReply, // "fault close": half a reply, then the connection closed
    NoAnswers,     // "fault stall": requests read, never answered
    WrongMagic,    // "fault magic": replies with a wrong header
    WrongCommand,  // "fault command": replies to another command
    HugeLengths,   // "fault huge": replies announcing lengths beyond any buffer
    Drip,          // "fault drip": every reply one byte a second
    Stopped,       // SIGSTOP, then SIGCONT: the process frozen, its sockets open
    KillRestart,   // SIGKILL, then a new process on the same port
};

// The faults in the order a run cycles through them.
const std::vector<SoakFault>& AllSoakFaults();
// The name a fault is chosen by (--faults) and reported under.
const char* SoakFaultName(SoakFault fault);
// How long the fault lasts unless a run sets one length for all.
int SoakFaultSeconds(SoakFault fault);
// Faults named in a comma-separated list; false (with the bad name in
// `bad`) when a name is unknown.
bool ParseSoakFaults(const std::string& list, std::vector<SoakFault>& faults, std::string& bad);

// Begins the fault on the server; `seconds` is how long it will last (the
// live stall ends by itself after that time).
void BeginSoakFault(SoakFault fault, SimProcess& sim, int seconds);
// Ends it; false when the server could not be brought back (a killed one
// that did not start again on its port).
bool EndSoakFault(SoakFault fault, SimProcess& sim);

} // namespace bench
