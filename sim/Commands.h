#pragma once

// The server's answers to the protocol's commands, by group: each installs
// its handlers on the server and answers from the server's state.

#include <string>

namespace sim {

class OrloSimServer;

// Logging in, the watchdog and the operator's answer.
void InstallBaseCommands(OrloSimServer& server);
// Camera statuses, camera names and live pictures.
void InstallLiveCommands(OrloSimServer& server);
// The event protocol, external events, the motion detector switch and PTZ.
void InstallEventCommands(OrloSimServer& server);
// Named configurations and masks, camera programs, cruise tours, camera
// parameters and the schedule, from an in-memory store.
void InstallConfigCommands(OrloSimServer& server);
// Archive playback on channels 0 to 3.
void InstallArchiveCommands(OrloSimServer& server);

// The event text of a recognised plate: event type 4097, the camera's
// global index, the time (local time now when none is given) and the plate
// (given in UTF-8, written in the servers' code page).
std::string PlateEventText(int cameraIndex, const std::string& plateUtf8, const std::string& time);

} // namespace sim
