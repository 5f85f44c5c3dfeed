#include "SoakFaults.h"

#include "LiveRig.h"

#include <QThread>

#include <signal.h>

#include <sstream>

namespace bench {

namespace {

struct FaultInfo
{
    SoakFault fault;
    const char* name;
    const char* console; // the console's "fault" mode, or null
    int seconds;         // how long it lasts unless the run says
};

// How long a fault lasts. The link loses a connection at once when the
// server drops it or answers nonsense, and when an exchange goes unanswered
// for the client library's time-out (10 s); it connects again 15 bad polls
// (one a second) after the loss, then every 30. So that the windows can be
// back within seconds of a fault's end, a fault that costs the connection
// ends before that first repair: 10 s when the loss is at once, 20 s when
// it waits for the time-out. One that keeps the connection lasts 5 s
// (longer than the 3 s after which a window marks its picture stale), a
// frozen process too: less than the time-out, the connections must outlive
// it. (A shorter fault that costs the connection is waited out until the
// repair: with --fault-length 4 the windows come back 11-12 s after it.)
constexpr int kKeeps = 5, kLosesAtOnce = 10, kLosesAfterTimeOut = 20;

// The order a run cycles through: the kinds of trouble first (pictures
// stop, the connection goes, garbage comes, the process freezes, it dies),
// then the simulator's other fault modes.
constexpr FaultInfo kFaults[] = {
    {SoakFault::LiveStall, "stall", nullptr, kKeeps},
    {SoakFault::DownUp, "down", nullptr, kLosesAtOnce},
    {SoakFault::WrongMagic, "magic", "magic", kLosesAtOnce},
    {SoakFault::Stopped, "sigstop", nullptr, kKeeps},
    {SoakFault::KillRestart, "kill", nullptr, kLosesAtOnce},
    {SoakFault::CloseMidReply, "close", "close", kLosesAtOnce},
    {SoakFault::NoAnswers, "silent", "stall", kLosesAfterTimeOut},
    {SoakFault::WrongCommand, "command", "command", kKeeps},
    {SoakFault::HugeLengths, "huge", "huge", kLosesAtOnce},
    {SoakFault::Drip, "drip", "drip", kLosesAfterTimeOut},
    {SoakFault::Refuse, "refuse", "refuse", kKeeps},
};

const FaultInfo& Info(SoakFault fault)
{
    for (const FaultInfo& info : kFaults)
        if (info.fault == fault)
            return info;
    return kFaults[0];
}

} // namespace

const std::vector<SoakFault>& AllSoakFaults()
{
    static const std::vector<SoakFault> all = [] {
        std::vector<SoakFault> faults;
        for (const FaultInfo& info : kFaults)
            faults.push_back(info.fault);
        return faults;
    }();
    return all;
}

const char* SoakFaultName(SoakFault fault)
{
    return Info(fault).name;
}

int SoakFaultSeconds(SoakFault fault)
{
    return Info(fault).seconds;
}

bool ParseSoakFaults(const std::string& list, std::vector<SoakFault>& faults, std::string& bad)
{
    faults.clear();
    std::istringstream in(list);
    std::string name;
    while (std::getline(in, name, ',')) {
        bool known = false;
        for (const FaultInfo& info : kFaults)
            if (name == info.name) {
                faults.push_back(info.fault);
                known = true;
            }
        if (!known) {
            bad = name;
            return false;
        }
    }
    return !faults.empty();
}

void BeginSoakFault(SoakFault fault, SimProcess& sim, int seconds)
{
    const FaultInfo& info = Info(fault);
    switch (fault) {
    case SoakFault::LiveStall: sim.Command(QString("stall %1").arg(seconds)); break;
    case SoakFault::DownUp: sim.Command("down"); break;
    case SoakFault::Stopped: sim.Signal(SIGSTOP); break;
    case SoakFault::KillRestart: sim.Kill(); break;
    default: sim.Command(QString("fault ") + info.console); break;
    }
}

bool EndSoakFault(SoakFault fault, SimProcess& sim)
{
    switch (fault) {
    case SoakFault::LiveStall: return true; // over by itself
    case SoakFault::DownUp: sim.Command("up"); return true;
    case SoakFault::Stopped: sim.Signal(SIGCONT); return true;
    case SoakFault::KillRestart: {
        // The port may be held for a moment (a client's connect attempt on
        // it): tried again for a few seconds.
        const int port = sim.Port();
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (sim.Start(port))
                return true;
            QThread::msleep(500);
        }
        return false;
    }
    default: sim.Command("fault none"); return true;
    }
}

} // namespace bench
