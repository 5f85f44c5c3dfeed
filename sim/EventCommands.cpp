// The server's answers to the event protocol, external events, the motion
// detector switch, PTZ and the console commands.

#include "sim/Commands.h"

#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "sim/TextCodec.h"
#include "wire/OrloRecords.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace sim {

namespace {

// Pixels a second the picture turns per PTZ speed step.
constexpr double kPanPixelsPerStep = 4.0;

// The local time now as event texts carry it: DD.MM.YYYY HH:MM:SS.zzz.
std::string EventTimeNow()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const int milliseconds =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d.%03d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, milliseconds);
    return text;
}

// An event text as the reply's payload (A = its length, B = 1), or none
// (A = 0, B = 0).
void AnswerText(Reply& reply, bool found, const std::string& text)
{
    if (!found || text.empty()) {
        reply.header.a = 0;
        reply.header.b = 0;
        return;
    }
    reply.Append(text.data(), text.size());
    reply.header.a = static_cast<std::int32_t>(text.size());
    reply.header.b = 1;
}

} // namespace

std::string PlateEventText(int cameraIndex, const std::string& plateUtf8, const std::string& time)
{
    return "<W>4097</W><C>" + std::to_string(cameraIndex) + "</C><T>" + (time.empty() ? EventTimeNow() : time) +
           "</T><S>" + Utf8ToCp1251(plateUtf8) + "</S>";
}

void InstallEventCommands(OrloSimServer& server)
{
    // The oldest event not handed out yet (A = its length, B = 1), or none;
    // a server that never runs out makes one up when none is waiting.
    auto flooded = std::make_shared<std::atomic<long long>>(0);
    server.SetHandler(orlo_protocol::kCmdGetProtocolEvent, [&server, flooded](const ReceivedRequest&, Reply& reply) {
        std::string text;
        bool found = server.TakeEvent(text);
        if (!found && server.CurrentFault() == Fault::EndlessEvents) {
            text = "<W>1</W><C>" + std::to_string(server.Config().firstCamera) + "</C><S>flood " +
                   std::to_string(++*flooded) + "</S>";
            found = true;
        }
        AnswerText(reply, found, text);
    });
    // The protocol log: how many texts it keeps, the number of the oldest,
    // and the text of a number (A = its length, B = 1; A = 0 when the
    // number is not kept).
    server.SetHandler(orlo_protocol::kCmdProtocolItemCount,
                      [&server](const ReceivedRequest&, Reply& reply) { reply.header.a = server.ProtocolItemCount(); });
    server.SetHandler(orlo_protocol::kCmdProtocolGetStartItem, [&server](const ReceivedRequest&, Reply& reply) {
        reply.header.a = static_cast<std::int32_t>(server.ProtocolStartItem());
    });
    server.SetHandler(orlo_protocol::kCmdProtocolRead, [&server](const ReceivedRequest& request, Reply& reply) {
        std::string text;
        const bool found = server.ProtocolItem(request.header.a, text);
        AnswerText(reply, found, text);
    });

    // An external event on a camera: a lasting one (C, its duration, above 0)
    // marks it, a zero one clears the mark.
    server.SetHandler(orlo_protocol::kCmdSetExternalEvent, [&server](const ReceivedRequest& request, Reply& reply) {
        const int index = request.header.target - server.Config().firstCamera;
        server.UpdateCamera(index, [&](CameraState& c) { c.marked = request.header.c > 0; });
        reply.header.a = 1;
    });
    server.SetHandler(orlo_protocol::kCmdSetExternalEventX, [](const ReceivedRequest&, Reply&) {});
    server.SetHandler(orlo_protocol::kCmdSetDMCamStatus, [&server](const ReceivedRequest& request, Reply&) {
        const int index = request.header.target - server.Config().firstCamera;
        server.UpdateCamera(index, [&](CameraState& c) { c.detectorOn = request.header.a != 0; });
    });
    for (std::uint16_t command : {orlo_protocol::kCmdSetFastDigitCam, orlo_protocol::kCmdSetOperator,
                                  orlo_protocol::kCmdAction, orlo_protocol::kCmdAvtoDetect})
        server.SetHandler(command, [](const ReceivedRequest&, Reply&) {});
    server.SetHandler(orlo_protocol::kCmdSetPointOfInterest,
                      [](const ReceivedRequest&, Reply& reply) { reply.header.a = 1; });
    server.SetHandler(orlo_protocol::kCmdExtPultSwitchCam,
                      [](const ReceivedRequest&, Reply& reply) { reply.header.b = 1; });

    // PTZ: B = 1 when the camera takes the command. A move turns the camera
    // at the block's speeds (byte 4 across, byte 5 up and down) until a stop:
    // the scene slides the other way through the picture.
    server.SetHandler(orlo_protocol::kCmdOrloCamTele, [&server](const ReceivedRequest& request, Reply& reply) {
        const int index = request.header.target - server.Config().firstCamera;
        if (index < 0 || index >= server.Config().cameraCount) {
            reply.header.b = 0;
            return;
        }
        std::uint8_t block[16] = {};
        const std::size_t payload = request.bytes.size() - orlo_protocol::kHeaderSize;
        std::memcpy(block, request.bytes.data() + orlo_protocol::kHeaderSize, std::min(payload, sizeof block));
        const int function = request.header.b;
        server.RecordPtz(index, function, block[4], block[5]);
        const CameraState camera = server.Camera(index);
        if (!camera.present || !camera.ptz) {
            reply.header.b = 0;
            return;
        }
        const double h = block[4] * kPanPixelsPerStep, v = block[5] * kPanPixelsPerStep;
        switch (function) {
        case kTeleUp: server.Streams().SetPanVelocity(index, 0, v); break;
        case kTeleDown: server.Streams().SetPanVelocity(index, 0, -v); break;
        case kTeleLeft: server.Streams().SetPanVelocity(index, h, 0); break;
        case kTeleRight: server.Streams().SetPanVelocity(index, -h, 0); break;
        case kTeleStop: server.Streams().SetPanVelocity(index, 0, 0); break;
        default: break; // the availability probe and other functions
        }
        reply.header.b = 1;
    });
}

} // namespace sim
