// libFuzzer target: the built-in client library reading what a server sends,
// through a real connection object. The input is the byte stream of one
// server's replies, fed through a socket; the library logs in, reads the
// alarm table, the statuses, a camera name and live pictures of three
// cameras from it, as the server link would, until the stream ends.

#include "clientlib/OrloApi.h"
#include "clientlib/TServerDM.h"
#include "platform/DebugOutput.h"
#include "wire/OrloLimits.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

void Exchanges(int handle)
{
    char login[8] = {'s', 'e', 'c', 'r', 'e', 't', ' ', ' '};
    TServerData data{};
    clientlib::OrloClient_Data(&data, login, handle);

    int counter = 0;
    clientlib::OrloClient_WD(&counter);
    TCamAlarmData alarm{};
    clientlib::OrloClient_GetAlarmInfo(data.firstCamera, &alarm);

    // As the server link passes them: room for every camera of a server and
    // the module's scratch buffer.
    static TCamStatusData statuses[140];
    static std::vector<unsigned char> extra(orlo_limits::kStatusScratchSize);
    clientlib::OrloClient_GetCamsStatus(handle, statuses, extra.data());

    char name[128];
    int length = sizeof name;
    clientlib::OrloClient_ReadCamName(handle, data.firstCamera, name, &length);

    TRealCamReqFromServer records[3] = {};
    for (int i = 0; i < 3; ++i)
        records[i].camera = i; // the cameras asked for play no part in reading the answer
    static std::vector<unsigned char> blocks(3 * 8000000);
    int count = 3;
    clientlib::OrloClient_GetRealSerialAJPG(handle, &count, records, blocks.data());
    char text[8] = {};
    clientlib::OrloClient_OperatorAns(text, false, 0);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The library's error lines are not wanted for every input.
    platform::ConfigureDebugOutput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxInput)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return 0;
    // The whole stream is written (and the server's side closed) before the
    // library reads: the buffer of the socket holds it.
    const int room = 4 * static_cast<int>(kMaxInput);
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    std::size_t written = 0;
    while (written < size) {
        const ssize_t n = write(pair[1], data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    shutdown(pair[1], SHUT_WR);
    const int handle = clientlib::AdoptConnectedSocket(pair[0]);
    if (handle > 0)
        Exchanges(handle);
    else
        close(pair[0]);
    clientlib::OrloClient_CloseAll();
    close(pair[1]);
    return 0;
}
