// External events and detector switching, the servers' event protocol, PTZ
// and console commands, and the plate-recognition feed: one request and one
// reply each.

#include "clientlib/Library.h"
#include "clientlib/OrloApi.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace clientlib {

using namespace detail;
using orlo_protocol::Header;

namespace {

// The size of a caller's block, 0 for a null one or a negative length.
std::int64_t Size(const void* data, std::int64_t length)
{
    return data ? std::max<std::int64_t>(length, 0) : 0;
}

// A reply whose header alone counts: the rest of it is read and dropped.
bool HeaderRead(TServerDM& c, const Header& reply)
{
    // Whether the rest could be read does not change the result: the header is already complete in
    // the caller's copy. The constant true lets CameraCommand return this call as its own result.
    ConsumeRest(c, reply, 0);
    return true;
}

// A reply that must answer the request (command and magic): false, with the
// reply consumed, when it does not.
bool Checked(TServerDM& c, const Header& reply, std::uint16_t command)
{
    if (ReplyMatches(reply, command))
        return true;
    RejectReply(c, reply);
    return false;
}

} // namespace

int OrloClient_SetExternalEvent(int camera, bool a, bool b, int cValue, int d)
{
    HeldConnection c = ConnectedForCamera(camera);
    if (!c)
        return -1;
    Header& request = BeginRequest(orlo_protocol::kCmdSetExternalEvent);
    request.target = camera;
    request.a = a ? 1 : 0;
    request.b = b ? 1 : 0;
    request.c = cValue;
    request.d = d;
    Header reply;
    // The order matters: || stops at the first failure, so ConsumeRest is not called for a reply
    // that Checked has already rejected and consumed.
    if (!Exchange(*c, {}, reply) || !Checked(*c, reply, orlo_protocol::kCmdSetExternalEvent) ||
        !ConsumeRest(*c, reply, 0))
        return -1;
    return reply.a;
}

int OrloClient_SetExternalEvent_X(int handle, int value)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    Header& request = BeginRequest(orlo_protocol::kCmdSetExternalEventX);
    // A is fixed at 1 and the caller's value goes in B. The reply's A is not passed on, unlike in
    // OrloClient_SetExternalEvent.
    request.a = 1;
    request.b = value;
    Header reply;
    if (!Exchange(*c, {}, reply) || !Checked(*c, reply, orlo_protocol::kCmdSetExternalEventX) ||
        !ConsumeRest(*c, reply, 0))
        return -1;
    return 1;
}

int OrloClient_SetDMCamStatus(int camera, bool on)
{
    HeldConnection c = ConnectedForCamera(camera);
    if (!c)
        return -1;
    Header& request = BeginRequest(orlo_protocol::kCmdSetDMCamStatus);
    request.target = camera;
    request.a = on ? 1 : 0;
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    // The reply is not matched against the command, so 1 means that a header came, not that the
    // detector was switched. OrloClient_GetDMCamStatus reads the alarm table, which this call
    // leaves unchanged and OrloClient_WD fills.
    HeaderRead(*c, reply);
    return 1;
}

int OrloClient_SetFastDigitCam(int camera)
{
    HeldConnection c = ConnectedForCamera(camera);
    if (!c)
        return -1;
    BeginRequest(orlo_protocol::kCmdSetFastDigitCam).target = camera;
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    HeaderRead(*c, reply);
    return 1;
}

namespace {

// Point of interest and operator: the camera and two values, header read.
bool CameraCommand(std::uint16_t command, int camera, int a, int b, Header& reply)
{
    // The connection's lock is let go on return. The reply is the caller's own header, so
    // OrloClient_SetPointOfInterest can still take A from it afterwards.
    HeldConnection c = ConnectedForCamera(camera);
    if (!c)
        return false;
    Header& request = BeginRequest(command);
    request.target = camera;
    // The two values travel in B and C, not in A and B; A stays as BeginRequest left it.
    request.b = a;
    request.c = b;
    if (!Exchange(*c, {}, reply))
        return false;
    return HeaderRead(*c, reply);
}

} // namespace

int OrloClient_SetPointOfInterest(int camera, int a, int b)
{
    Header reply;
    // The reply is looked at only after true, because on false it may not have been filled.
    return CameraCommand(orlo_protocol::kCmdSetPointOfInterest, camera, a, b, reply) ? reply.a : -1;
}

int OrloClient_SetOperator(int camera, int a, int b)
{
    Header reply;
    return CameraCommand(orlo_protocol::kCmdSetOperator, camera, a, b, reply) ? 1 : -1;
}

int OrloClient_Action(int handle, int value)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    BeginRequest(orlo_protocol::kCmdAction).a = value;
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    HeaderRead(*c, reply);
    return 1;
}

int OrloClient_OrloCamTele(int handle, int camera, TOrloTeleFunction function, unsigned char* block)
{
    // The caller must pass at least 16 readable bytes: the block comes without a length, so a
    // shorter one cannot be noticed here.
    constexpr int kBlockSize = 16;
    HeldConnection c = Connected(handle);
    // Failure is 0 in this function, not the -1 used by its neighbours.
    if (!c || !block)
        return 0;
    Header& request = BeginRequest(orlo_protocol::kCmdOrloCamTele);
    request.target = camera;
    request.a = kBlockSize;
    request.b = function;
    Header reply;
    if (!Exchange(*c, {{block, kBlockSize}}, reply) || !Checked(*c, reply, orlo_protocol::kCmdOrloCamTele))
        return 0;
    HeaderRead(*c, reply);
    return reply.b;
}

int OrloClient_ExtPultSwitchCam(int handle, int value)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    // A announces 16 bytes that the request does not carry, as servers expect.
    Header& request = BeginRequest(orlo_protocol::kCmdExtPultSwitchCam);
    // The value goes in target, where the camera commands put the camera number.
    request.target = value;
    request.a = 16;
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    HeaderRead(*c, reply);
    return reply.b;
}

int OrloClient_AvtoDetect(char* data, int length, int* values, int count, int camera)
{
    HeldConnection c = ConnectedForCamera(camera);
    if (!c)
        return -1;
    const std::int64_t dataSize = Size(data, length);
    // Size is applied to a count here, not to bytes; null or negative gives no values. B announces
    // values while the payload is measured in bytes, hence the factor 4 below: three values are
    // announced as 3 and sent as 12 bytes. A, by contrast, counts bytes.
    const std::int64_t valueCount = Size(values, count);
    Header& request = BeginRequest(orlo_protocol::kCmdAvtoDetect);
    request.target = camera;
    request.time = Now();
    request.a = static_cast<std::int32_t>(dataSize);
    request.b = static_cast<std::int32_t>(valueCount);
    Header reply;
    if (!Exchange(*c, {{data, dataSize}, {values, valueCount * 4}}, reply))
        return -1;
    HeaderRead(*c, reply);
    return 1;
}

int OrloClient_GetProtocolEvent(int handle, char* text)
{
    // The caller's text holds 512 bytes: at most 511 characters and a zero.
    constexpr std::int64_t kTextSize = 512;
    if (!text)
        return -1;
    // Cleared before the connection is looked up, so that the early exits with -1 leave an empty
    // text, not the previous event.
    text[0] = '\0';
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    BeginRequest(orlo_protocol::kCmdGetProtocolEvent);
    Header reply;
    if (!Exchange(*c, {}, reply) || !Checked(*c, reply, orlo_protocol::kCmdGetProtocolEvent))
        return -1;
    // Without a text the result is -1, the same as for a failure, but the payload is still
    // consumed so that the next exchange starts at a header.
    if (reply.a <= 0) {
        ConsumeRest(*c, reply, 0);
        return -1;
    }
    // For 600 announced bytes the text keeps 511 characters, and ConsumeRest is told 600 because
    // ReadText has read the dropped ones as well.
    if (!ReadText(*c, text, reply.a, kTextSize, nullptr) || !ConsumeRest(*c, reply, reply.a))
        return -1;
    return reply.b;
}

namespace {

// Item count and start item of the event protocol: the reply's A.
int ProtocolValue(std::uint16_t command, int handle)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    BeginRequest(command);
    Header reply;
    // All three steps must succeed before A counts: the exchange, the match with the command and
    // the reading of the rest.
    if (!Exchange(*c, {}, reply) || !Checked(*c, reply, command) || !ConsumeRest(*c, reply, 0))
        return -1;
    return reply.a;
}

} // namespace

int OrloClient_ProtocolItemCount(int handle)
{
    return ProtocolValue(orlo_protocol::kCmdProtocolItemCount, handle);
}

int OrloClient_ProtocolGetStartItem(int handle)
{
    return ProtocolValue(orlo_protocol::kCmdProtocolGetStartItem, handle);
}

int OrloClient_ProtocolRead(int handle, int* item, void* buffer, int capacity)
{
    HeldConnection c = Connected(handle);
    if (!c || !item)
        return -1;
    // The item is only read through the pointer and never written back, so a caller that walks
    // through the protocol must set it before each call.
    BeginRequest(orlo_protocol::kCmdProtocolRead).a = *item;
    Header reply;
    if (!Exchange(*c, {}, reply) || !Checked(*c, reply, orlo_protocol::kCmdProtocolRead))
        return -1;
    if (reply.a <= 0) {
        ConsumeRest(*c, reply, 0);
        return -1;
    }
    // An item longer than the capacity is cut without any sign of it in the result, which is B as
    // the server sent it.
    if (!ReadBlock(*c, buffer, reply.a, Size(buffer, capacity)) || !ConsumeRest(*c, reply, reply.a))
        return -1;
    return reply.b;
}

} // namespace clientlib
