// orlo-sim: a simulated video server for tests, demos and trying things out.
//
//   orlo-sim [--address A] [--port P] [--first N] [--cameras N]
//            [--password P] [--names "name 1,name 2,..."]
//
// It prints the port it listens on, then takes commands on its standard
// input (camera numbers are global and 1-based, as users see them):
//   motion N on|off   mark N on|off   working N on|off   present N on|off
//   detector N on|off name N TEXT     down   up   fault none|refuse|close|
//   stall|magic|command|huge|drip     status   quit
// ("fault drip" sends every reply one byte a second.)

#include "clientlib/wire/OrloLimits.h"
#include "sim/OrloSimServer.h"
#include "sim/TextCodec.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

void Usage()
{
    std::fprintf(stderr, "usage: orlo-sim [--address A] [--port P] [--first N] [--cameras N] [--password P] "
                         "[--names \"n1,n2,...\"]\n");
}

bool ParseInt(const char* text, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end || value < -2147483647L || value > 2147483647L)
        return false;
    out = static_cast<int>(value);
    return true;
}

bool ParseSwitch(const std::string& word, bool& on)
{
    if (word == "on" || word == "1")
        on = true;
    else if (word == "off" || word == "0")
        on = false;
    else
        return false;
    return true;
}

sim::Fault ParseFault(const std::string& word, bool& ok)
{
    ok = true;
    if (word == "none")
        return sim::Fault::None;
    if (word == "refuse")
        return sim::Fault::RefuseConnections;
    if (word == "close")
        return sim::Fault::CloseMidReply;
    if (word == "stall")
        return sim::Fault::Stall;
    if (word == "magic")
        return sim::Fault::WrongMagic;
    if (word == "command")
        return sim::Fault::WrongCommand;
    if (word == "huge")
        return sim::Fault::HugeLengths;
    if (word == "drip")
        return sim::Fault::Drip;
    ok = false;
    return sim::Fault::None;
}

void PrintStatus(const sim::OrloSimServer& server)
{
    const sim::ServerConfig& c = server.Config();
    std::printf("%s on %s:%d, cameras %d..%d, %d connection(s)\n", server.IsUp() ? "up" : "down", c.address.c_str(),
                server.Port(), c.firstCamera + 1, c.firstCamera + c.cameraCount, server.OpenConnections());
    for (int i = 0; i < c.cameraCount; ++i) {
        const sim::CameraState s = server.Camera(i);
        std::printf("  %3d %-24s%s%s%s%s%s\n", c.firstCamera + i + 1, sim::Cp1251ToUtf8(s.name).c_str(),
                    s.present ? " present" : " absent", s.working ? " working" : " not-working",
                    s.motion ? " motion" : "", s.marked ? " marked" : "", s.detectorOn ? " detector" : "");
    }
    std::fflush(stdout);
}

// Runs one console command; false for "quit".
bool RunCommand(sim::OrloSimServer& server, const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    if (!(in >> word))
        return true;
    const sim::ServerConfig& c = server.Config();
    auto camera = [&](int& index) {
        int number = 0;
        std::string text;
        if (!(in >> text) || !ParseInt(text.c_str(), number) || number - 1 < c.firstCamera ||
            number - 1 >= c.firstCamera + c.cameraCount) {
            std::printf("no such camera\n");
            return false;
        }
        index = number - 1 - c.firstCamera;
        return true;
    };
    auto flagCommand = [&](bool sim::CameraState::*field) {
        int index;
        std::string value;
        bool on;
        if (!camera(index) || !(in >> value) || !ParseSwitch(value, on)) {
            std::printf("usage: %s N on|off\n", word.c_str());
            return;
        }
        server.UpdateCamera(index, [&](sim::CameraState& s) { s.*field = on; });
    };
    if (word == "quit" || word == "exit")
        return false;
    if (word == "motion")
        flagCommand(&sim::CameraState::motion);
    else if (word == "mark")
        flagCommand(&sim::CameraState::marked);
    else if (word == "working")
        flagCommand(&sim::CameraState::working);
    else if (word == "present")
        flagCommand(&sim::CameraState::present);
    else if (word == "detector")
        flagCommand(&sim::CameraState::detectorOn);
    else if (word == "name") {
        int index;
        std::string name;
        if (camera(index) && std::getline(in >> std::ws, name))
            server.UpdateCamera(index, [&](sim::CameraState& s) { s.name = sim::Utf8ToCp1251(name); });
    } else if (word == "down")
        server.TakeDown();
    else if (word == "up") {
        if (!server.BringUp())
            std::printf("cannot listen on port %d\n", server.Port());
    } else if (word == "fault") {
        std::string name;
        bool ok = false;
        in >> name;
        const sim::Fault fault = ParseFault(name, ok);
        if (ok)
            server.SetFault(fault);
        else
            std::printf("faults: none refuse close stall magic command huge drip\n");
    } else if (word == "status")
        PrintStatus(server);
    else
        std::printf("unknown command %s\n", word.c_str());
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    sim::ServerConfig config;
    config.port = orlo_limits::kDefaultPort;
    std::string names;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = value != nullptr;
        if (arg == "--address" && ok)
            config.address = value;
        else if (arg == "--port" && ok)
            ok = ParseInt(value, config.port) && config.port >= 0 && config.port < 65536;
        else if (arg == "--first" && ok)
            ok = ParseInt(value, config.firstCamera) && config.firstCamera >= 0 &&
                 config.firstCamera < orlo_limits::kCameraIndices;
        else if (arg == "--cameras" && ok)
            ok = ParseInt(value, config.cameraCount) && config.cameraCount > 0 &&
                 config.cameraCount <= orlo_limits::kCamerasPerServer;
        else if (arg == "--password" && ok)
            config.password = value;
        else if (arg == "--names" && ok)
            names = value;
        else
            ok = false;
        if (!ok) {
            Usage();
            return 2;
        }
        ++i;
    }
    if (config.firstCamera + config.cameraCount > orlo_limits::kCameraIndices) {
        std::fprintf(stderr, "orlo-sim: cameras beyond index 2047\n");
        return 2;
    }

    // Signals are taken by the main thread only, with sigwait.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    sim::OrloSimServer server(config);
    std::istringstream nameList(names);
    std::string name;
    for (int i = 0; std::getline(nameList, name, ','); ++i)
        server.UpdateCamera(i, [&](sim::CameraState& s) { s.name = sim::Utf8ToCp1251(name); });
    if (!server.Start()) {
        std::fprintf(stderr, "orlo-sim: cannot listen on %s:%d\n", config.address.c_str(), config.port);
        return 1;
    }
    std::printf("orlo-sim listening on %s:%d, cameras %d..%d\n", config.address.c_str(), server.Port(),
                config.firstCamera + 1, config.firstCamera + config.cameraCount);
    std::fflush(stdout);

    std::thread console([&server] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (!RunCommand(server, line)) {
                kill(getpid(), SIGTERM);
                return;
            }
        }
    });
    console.detach();

    int sig = 0;
    sigwait(&signals, &sig);
    server.Stop();
    return 0;
}
