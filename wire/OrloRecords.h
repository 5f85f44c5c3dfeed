#pragma once

// Records that cross the client library's boundary. Their layouts are
// byte-exact: the maker's library and ours both use them.

#include "wire/OrloLimits.h"
#include <cstddef>

#include <cstdint>

#pragma pack(push, 1)

// A server's camera range, filled by OrloClient_Data.
struct TServerData
{
    std::int32_t firstCamera; // 0-based global index of the first camera
    std::int32_t lastCamera;
    std::int32_t cameraCount;
    std::uint8_t present[orlo_limits::kCamerasPerServer]; // per camera of the server: non-zero when present
};

// Connection state written by OrloClient_State.
using TSocketState = std::int32_t;
enum SocketStateValue : std::int32_t
{
    kStateNotConnected = 0,
    kStateConnecting = 1,
    kStateFailed = 2,
    kStateConnected = 3,
    kStateUnreachable = 5,
    kStateRefused = 6,
};

// One camera's status, 12 bytes; byte 0 is non-zero while it reports motion.
struct TCamStatusData
{
    std::uint8_t motion;
    std::uint8_t b1, b2, b3;
    std::uint16_t w4;
    std::uint8_t b6, b7;
    std::uint16_t w8;
    std::uint8_t b10, b11;
};

// One camera's alarm record, 40 bytes.
struct TCamAlarmData
{
    std::uint8_t detectorOn;
    std::uint8_t pad1;
    std::uint16_t word2;
    std::uint16_t word4;
    std::uint8_t pad6[2];
    double real8;
    std::int32_t int16;
    std::uint8_t pad20[4];
    double real24;
    std::uint16_t word32; // non-zero marks the camera
    std::uint16_t word34; // zero while the camera works
    std::uint8_t pad36[4];
};

// A live-frame request record, overwritten by the answer, 48 bytes.
struct TRealCamReqFromServer
{
    std::int32_t camera;
    std::int32_t widthLimit;
    std::int32_t heightLimit;
    std::int32_t reserved12;
    std::int32_t overlayLength;
    std::int32_t pictureLength;
    double time;
    std::int32_t frameNumber;
    std::int32_t leading1Length;
    std::int32_t leading2Length;
    std::int32_t trailingLength;
};

#pragma pack(pop)

// PTZ function code passed by value.
using TOrloTeleFunction = std::int32_t;
// The PTZ function codes the program sends.
enum TeleFunctionCode : TOrloTeleFunction
{
    kTeleProbe = 0, // does the camera take PTZ commands?
    kTeleStop = 1,
    kTeleUp = 17,
    kTeleDown = 18,
    kTeleLeft = 19,
    kTeleRight = 20,
};

static_assert(sizeof(TServerData) == 152, "TServerData layout");
static_assert(offsetof(TServerData, present) == 12, "TServerData layout");
static_assert(sizeof(TSocketState) == 4, "TSocketState layout");
static_assert(sizeof(TCamStatusData) == 12, "TCamStatusData layout");
static_assert(offsetof(TCamStatusData, w4) == 4 && offsetof(TCamStatusData, w8) == 8, "TCamStatusData layout");
static_assert(sizeof(TCamAlarmData) == 40, "TCamAlarmData layout");
static_assert(offsetof(TCamAlarmData, word2) == 2 && offsetof(TCamAlarmData, word4) == 4 &&
                  offsetof(TCamAlarmData, real8) == 8 && offsetof(TCamAlarmData, int16) == 16 &&
                  offsetof(TCamAlarmData, real24) == 24 && offsetof(TCamAlarmData, word32) == 32 &&
                  offsetof(TCamAlarmData, word34) == 34,
              "TCamAlarmData layout");
static_assert(sizeof(TRealCamReqFromServer) == 48, "TRealCamReqFromServer layout");
static_assert(offsetof(TRealCamReqFromServer, overlayLength) == 16 &&
                  offsetof(TRealCamReqFromServer, pictureLength) == 20 && offsetof(TRealCamReqFromServer, time) == 24 &&
                  offsetof(TRealCamReqFromServer, frameNumber) == 32 &&
                  offsetof(TRealCamReqFromServer, leading1Length) == 36 &&
                  offsetof(TRealCamReqFromServer, leading2Length) == 40 &&
                  offsetof(TRealCamReqFromServer, trailingLength) == 44,
              "TRealCamReqFromServer layout");
