// The server's answers to logging in, the watchdog and the operator's answer.

#include "sim/Commands.h"

#include "sim/OrloSimServer.h"
#include "sim/TextCodec.h"
#include "wire/OrloRecords.h"
#include "wire/PasswordKeys.h"

#include <cstring>

namespace sim {

namespace {

// The server keeps its password in the form clients send it.
bool PasswordMatches(const std::string& password, const std::uint8_t* text)
{
    const std::string expected = orlo_protocol::PasswordOnTheWire(Utf8ToCp1251(password));
    return std::memcmp(expected.data(), text, 8) == 0;
}

} // namespace

void InstallBaseCommands(OrloSimServer& server)
{
    // Login: the server's camera range, or a refusal (no data, B = -2).
    server.SetHandler(orlo_protocol::kCmdData, [&server](const ReceivedRequest& request, Reply& reply) {
        if (!PasswordMatches(server.Config().password, request.header.text)) {
            reply.header.a = 0;
            reply.header.b = -2;
            return;
        }
        TServerData data{};
        data.firstCamera = server.Config().firstCamera;
        data.lastCamera = server.Config().firstCamera + server.Config().cameraCount - 1;
        data.cameraCount = server.Config().cameraCount;
        for (int i = 0; i < server.Config().cameraCount; ++i)
            data.present[i] = server.Camera(i).present ? 1 : 0;
        reply.Append(&data, sizeof data);
        reply.header.a = sizeof data;
        reply.header.b = 1;
    });

    // Watchdog: the alarm records of every camera.
    server.SetHandler(orlo_protocol::kCmdWatchdog, [&server](const ReceivedRequest&, Reply& reply) {
        reply.header.target = server.Config().firstCamera;
        reply.header.g = server.Config().cameraCount;
        for (int i = 0; i < server.Config().cameraCount; ++i) {
            const CameraState camera = server.Camera(i);
            TCamAlarmData record{};
            record.detectorOn = camera.detectorOn ? 1 : 0;
            record.word32 = camera.marked ? 1 : 0;
            record.word34 = camera.working ? 0 : 1;
            reply.Append(&record, sizeof record);
        }
    });

    server.SetHandler(orlo_protocol::kCmdOperatorAns, [](const ReceivedRequest&, Reply&) {});
}

} // namespace sim
