/*
 * Polls the servers for protocol events until a time limit and prints the accepted ones, with a
 * second line for a recognised plate. Each round fetches fresh server states, takes up to
 * kEventsPerPoll events from each server in turn, flushes stdout and sleeps briefly. Text copied
 * from an event goes through Printable before it reaches a line.
 */
#include "ProbeEvents.h"

#include "app/OrloAvtoHelper.h"
#include "serverlink/IOrloServerManager.h"
#include "tools/ProbeText.h"
#include "utils/OleTime.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace probe {

std::string EventTimeText(double ole)
{
    if (ole == 0)
        return "-";
    const utils::OleDateParts p = utils::OleToParts(ole);
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d.%03d", p.day, p.month, p.year, p.hour, p.minute,
                  p.second, p.millisecond);
    return text;
}

namespace {

constexpr int kPlateEventType = 4097;

void PrintEvent(const ServerStateInfo& s, const std::string& text)
{
    std::printf("event %s:%d %s\n", s.host.c_str(), s.port, Printable(text).c_str());
    const std::optional<long long> camera = avto::EventCamera(text);
    // atoi gives 0 for an empty or non-numeric W value, so such an event prints no plate line.
    if (camera && std::atoi(avto::ExtractTag(text, "W").c_str()) == kPlateEventType) {
        const std::string time = avto::ExtractTag(text, "T");
        // An event's camera 0 is printed as 1.
        std::printf("plate %lld %s %s\n", *camera + 1,
                    EventTimeText(time.empty() ? 0 : avto::ParseEventTime(time)).c_str(),
                    Printable(avto::ExtractTag(text, "S")).c_str());
    }
}

} // namespace

void WatchEvents(IOrloServerManager& link, int seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::vector<ServerStateInfo> states;
        link.GetServerStates(states);
        for (const ServerStateInfo& s : states) {
            // Testing the clock before each event too keeps a server with a long queue from
            // holding the loop past the end time.
            for (int taken = 0; taken < avto::OrloAvtoHelper::kEventsPerPoll && Clock::now() < end; ++taken) {
                std::string text;
                if (link.GetProtocolEvent(s.handle, text) != 0 || text.empty())
                    break;
                if (avto::AcceptServerEvent(text, s))
                    PrintEvent(s, text);
            }
            std::fflush(stdout);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

} // namespace probe
