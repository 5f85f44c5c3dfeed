// orlo-probe: checks that a video server can be reached and logged in to.
//
//   orlo-probe HOST[:PORT] --password P [--module 1|2] [--timeout SECONDS]
//
// It connects through the client library (the built-in one by default, the
// library next to the program with --module 1), logs in and prints the
// connection state, the server's camera range and the alarm table entries of
// its cameras. Exit status 0 when it logged in and the server offers cameras;
// otherwise non-zero with a one-line reason.

#include "serverlink/OrloModule.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

const char* StateText(int state)
{
    switch (state) {
    case kStateNotConnected: return "not connected";
    case kStateConnecting: return "connecting";
    case kStateFailed: return "connection failed or lost";
    case kStateConnected: return "connected";
    case kStateUnreachable: return "host not found, unreachable or timed out";
    case kStateRefused: return "connection refused";
    default: return "unknown state";
    }
}

bool IsDottedIPv4(const std::string& host)
{
    in_addr address;
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

bool Resolves(const std::string& host)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (result)
        freeaddrinfo(result);
    return rc == 0;
}

int Fail(const char* reason)
{
    std::fprintf(stderr, "orlo-probe: %s\n", reason);
    return 1;
}

void Usage()
{
    std::fprintf(stderr, "usage: orlo-probe HOST[:PORT] --password P [--module 1|2] [--timeout SECONDS]\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string target;
    std::string password;
    int kind = 2;
    int timeoutSeconds = 15;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--password" && value) {
            password = value;
            ++i;
        } else if (arg == "--module" && value) {
            kind = std::atoi(value);
            ++i;
        } else if (arg == "--timeout" && value) {
            timeoutSeconds = std::atoi(value);
            ++i;
        } else if (!arg.empty() && arg[0] != '-' && target.empty()) {
            target = arg;
        } else {
            Usage();
            return 2;
        }
    }
    if (target.empty() || (kind != 1 && kind != 2) || timeoutSeconds <= 0) {
        Usage();
        return 2;
    }
    std::string host = target;
    int port = 5001;
    if (const auto colon = target.rfind(':'); colon != std::string::npos) {
        host = target.substr(0, colon);
        port = std::atoi(target.c_str() + colon + 1);
        if (port <= 0 || port > 65535) {
            Usage();
            return 2;
        }
    }

    std::unique_ptr<OrloDllModule> module =
        kind == 1 ? std::make_unique<OrloDllModule>() : std::make_unique<OrloDllCustomLibModule>();
    if (module->Load() != 0)
        return Fail("the client library (OrloDll.dll) was not found");
    if (kind == 1)
        std::printf("client library: %s\n", module->LoadedFile().c_str());

    if (!IsDottedIPv4(host) && !Resolves(host))
        return Fail(("host not found: " + host).c_str());

    const bool dotted = IsDottedIPv4(host);
    std::string name = dotted ? "" : host;
    std::string address = dotted ? host : "";
    const int handle = module->OpenServer(name.data(), address.data(), port, 500000, 1);
    if (handle <= 0)
        return Fail("no connection could be opened");

    TSocketState state = kStateConnecting;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        module->State(&state, handle);
        if (state != kStateConnecting && state != kStateNotConnected)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("%s:%d: %s\n", host.c_str(), port, StateText(state));
    if (state != kStateConnected) {
        module->CloseAll();
        if (state == kStateRefused)
            return Fail("connection refused");
        if (state == kStateConnecting || state == kStateNotConnected || state == kStateUnreachable)
            return Fail("timed out (the host does not answer)");
        return Fail(StateText(state));
    }

    // The server takes the password as 8 bytes, padded with spaces.
    char login[8];
    std::memset(login, ' ', sizeof login);
    std::memcpy(login, password.data(), std::min<std::size_t>(password.size(), sizeof login));
    TServerData data{};
    const int answer = module->Data(&data, login, handle);
    if (answer <= 0 || data.cameraCount <= 0) {
        module->CloseAll();
        return Fail(answer == -1 ? "no answer to the login" : "login refused (wrong password?)");
    }
    std::printf("logged in: cameras %d..%d (%d)\n", data.firstCamera + 1, data.lastCamera + 1, data.cameraCount);

    int events = 0;
    module->WD(&events);
    for (int i = 0; i < data.cameraCount && i < 140; ++i) {
        const int camera = data.firstCamera + i;
        TCamAlarmData alarm{};
        module->GetAlarmInfo(camera, &alarm);
        std::printf("  camera %4d: %s, detector %s, %s%s\n", camera + 1, data.present[i] ? "present" : "absent",
                    alarm.detectorOn ? "on" : "off", alarm.word34 == 0 ? "working" : "not working",
                    alarm.word32 ? ", marked" : "");
    }
    module->CloseAll();
    return 0;
}
