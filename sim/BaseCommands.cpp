// The server's answers to logging in, the watchdog and the operator's answer.

#include "OrloSimServer.h"

#include "wire/OrloRecords.h"
#include "wire/PasswordKeys.h"
#include "sim/TextCodec.h"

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

void OrloSimServer::InstallBaseHandlers()
{
    // Login: the server's camera range, or a refusal (no data, B = -2).
    SetHandler(orlo_protocol::kCmdData, [this](const ReceivedRequest& request, Reply& reply) {
        if (!PasswordMatches(m_config.password, request.header.text)) {
            reply.header.a = 0;
            reply.header.b = -2;
            return;
        }
        TServerData data{};
        data.firstCamera = m_config.firstCamera;
        data.lastCamera = m_config.firstCamera + m_config.cameraCount - 1;
        data.cameraCount = m_config.cameraCount;
        for (int i = 0; i < m_config.cameraCount; ++i)
            data.present[i] = Camera(i).present ? 1 : 0;
        reply.Append(&data, sizeof data);
        reply.header.a = sizeof data;
        reply.header.b = 1;
    });

    // Watchdog: the alarm records of every camera.
    SetHandler(orlo_protocol::kCmdWatchdog, [this](const ReceivedRequest&, Reply& reply) {
        reply.header.target = m_config.firstCamera;
        reply.header.g = m_config.cameraCount;
        for (int i = 0; i < m_config.cameraCount; ++i) {
            const CameraState camera = Camera(i);
            TCamAlarmData record{};
            record.detectorOn = camera.detectorOn ? 1 : 0;
            record.word32 = camera.marked ? 1 : 0;
            record.word34 = camera.working ? 0 : 1;
            reply.Append(&record, sizeof record);
        }
    });

    SetHandler(orlo_protocol::kCmdOperatorAns, [](const ReceivedRequest&, Reply&) {});
}

} // namespace sim
