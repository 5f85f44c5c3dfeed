// Reading and writing the servers' and cameras' configuration: named
// configurations and masks, camera programs, cruise tours, current camera
// parameters and schedules. The library passes their contents through
// unchanged; every reply block is cut to the caller's buffer and the rest of
// it read and dropped.

#include "clientlib/Library.h"
#include "clientlib/OrloApi.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace clientlib {

using namespace detail;
using orlo_protocol::Header;

namespace {

// The bytes of a caller's block that may be used. A null pointer or a negative length counts as 0,
// so a request never announces bytes it cannot send and a read never writes through null: a length
// of -5 gives 0.
std::int64_t Size(const void* data, std::int64_t length)
{
    return data ? std::max<std::int64_t>(length, 0) : 0;
}

// A request addressed by handle whose reply is taken as soon as its header
// has arrived (the rest is dropped).
int HeaderReadRequest(int handle, std::uint16_t command, std::int32_t a, std::int32_t b,
                      std::initializer_list<Block> payload)
{
    // The holder keeps the connection's lock until the function returns, so the request and its
    // reply stay together as one exchange.
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    // Exchange is not handed this header; it sends the one BeginRequest began, so A and B must be
    // set before it is called.
    Header& request = BeginRequest(command);
    request.a = a;
    request.b = b;
    Header reply;
    if (!Exchange(*c, payload, reply))
        return -1;
    // The result depends neither on this call nor on ReplyMatches: 1 means that a reply header
    // arrived, not that the server accepted the write or the deletion.
    ConsumeRest(*c, reply, 0);
    return 1;
}

// Begin and end of a camera set-up: the reply must answer and say yes (A).
int CamSet(std::uint16_t command, int handle)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    BeginRequest(command);
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    if (!ReplyMatches(reply, command)) {
        RejectReply(*c, reply);
        return -1;
    }
    // The rest is read before the answer is judged. A refusal must also leave the connection at
    // the start of the next reply, or the next exchange would take leftover bytes for its header.
    if (!ConsumeRest(*c, reply, 0))
        return -1;
    // A refusal (A of 0 or less) gives the same -1 as a failed exchange.
    return reply.a > 0 ? 1 : -1;
}

// Reads a named configuration or mask into the caller's buffer.
int ReadNamed(std::uint16_t command, int handle, char* name, int nameLength, void* buffer, int capacity)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    const std::int64_t nameSize = Size(name, nameLength);
    // In the request A is the length of the name, in the reply the length of the contents.
    BeginRequest(command).a = static_cast<std::int32_t>(nameSize);
    Header reply;
    if (!Exchange(*c, {{name, nameSize}}, reply))
        return -1;
    if (!ReplyMatches(reply, command)) {
        RejectReply(*c, reply);
        return -1;
    }
    // A negative length counts as an empty block. With A = 5000 and a capacity of 4096 the buffer
    // gets 4096 bytes and 904 are dropped; ConsumeRest is told 5000, since the dropped bytes have
    // left the stream too. The caller gets 1 either way and is not told how much was kept.
    const std::int64_t announced = std::max(reply.a, 0);
    if (!ReadBlock(*c, buffer, announced, Size(buffer, capacity)) || !ConsumeRest(*c, reply, announced))
        return -1;
    return 1;
}

// Reads a block whose capacity the caller passes in *length, which then
// receives the bytes kept (0 first, so a reply that does not answer leaves
// 0). Taken only from a reply that answers the request.
bool ReadIntoLength(TServerDM& c, const Header& reply, std::uint16_t command, void* buffer, int* length, int capacity)
{
    if (!ReplyMatches(reply, command)) {
        RejectReply(c, reply);
        // True although nothing was kept: false is reserved for a read that fails, so here the
        // caller learns of the empty result from *length alone.
        return true;
    }
    const std::int64_t announced = std::max(reply.a, 0);
    const std::int64_t room = Size(buffer, capacity);
    // The length is stored only after the whole reply has been read, so a failure halfway leaves
    // the 0. With room for 256 bytes, 300 announced gives 256 and 100 announced gives 100.
    if (!ReadBlock(c, buffer, announced, room) || !ConsumeRest(c, reply, announced))
        return false;
    *length = static_cast<int>(std::min(announced, room));
    return true;
}

} // namespace

int OrloClient_BeginCamSet(int handle)
{
    return CamSet(orlo_protocol::kCmdBeginCamSet, handle);
}

int OrloClient_EndCamSet(int handle)
{
    return CamSet(orlo_protocol::kCmdEndCamSet, handle);
}

int OrloClient_GetRunConfig(int handle, char* buffer, int capacity)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    BeginRequest(orlo_protocol::kCmdGetRunConfig);
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    // Emptied before the reply is checked, because a reply that does not answer still returns 1
    // and the caller must then find an empty text, not its old contents. A failed exchange leaves
    // the buffer as it was.
    if (buffer && capacity > 0)
        buffer[0] = '\0';
    if (!ReplyMatches(reply, orlo_protocol::kCmdGetRunConfig)) {
        RejectReply(*c, reply);
        return 1;
    }
    const std::int64_t announced = std::max(reply.a, 0);
    // ReadText keeps the closing zero within the capacity, so the text itself can fill at most one
    // byte less than the buffer.
    if (!ReadText(*c, buffer, announced, Size(buffer, capacity), nullptr) || !ConsumeRest(*c, reply, announced))
        return -1;
    return 1;
}

int OrloClient_ReadConfig(int handle, char* name, int nameLength, void* buffer, int capacity)
{
    return ReadNamed(orlo_protocol::kCmdReadConfig, handle, name, nameLength, buffer, capacity);
}

int OrloClient_ReadMask(int handle, char* name, int nameLength, void* buffer, int capacity)
{
    return ReadNamed(orlo_protocol::kCmdReadMask, handle, name, nameLength, buffer, capacity);
}

int OrloClient_WriteConfig(int handle, char* name, int nameLength, void* data, int length)
{
    // Name and data go out one after the other, with their sizes in A and B in the same order;
    // these sizes mark where the name ends and the data begins.
    const std::int64_t nameSize = Size(name, nameLength), dataSize = Size(data, length);
    return HeaderReadRequest(handle, orlo_protocol::kCmdWriteConfig, static_cast<std::int32_t>(nameSize),
                             static_cast<std::int32_t>(dataSize), {{name, nameSize}, {data, dataSize}});
}

int OrloClient_WriteMask(int handle, char* name, int nameLength, void* data, int length)
{
    const std::int64_t nameSize = Size(name, nameLength), dataSize = Size(data, length);
    return HeaderReadRequest(handle, orlo_protocol::kCmdWriteMask, static_cast<std::int32_t>(nameSize),
                             static_cast<std::int32_t>(dataSize), {{name, nameSize}, {data, dataSize}});
}

int OrloClient_DeleteConfig(int handle, char* name, int nameLength)
{
    // A deletion carries the name alone, so B is 0.
    const std::int64_t nameSize = Size(name, nameLength);
    return HeaderReadRequest(handle, orlo_protocol::kCmdDeleteConfig, static_cast<std::int32_t>(nameSize), 0,
                             {{name, nameSize}});
}

int OrloClient_WriteCamProgram(int handle, char* name, int nameLength, void* data, int length)
{
    const std::int64_t nameSize = Size(name, nameLength), dataSize = Size(data, length);
    return HeaderReadRequest(handle, orlo_protocol::kCmdWriteCamProgram, static_cast<std::int32_t>(nameSize),
                             static_cast<std::int32_t>(dataSize), {{name, nameSize}, {data, dataSize}});
}

int OrloClient_ReadCamProgram(int handle, char* name, int nameLength, void* buffer, int* length)
{
    HeldConnection c = Connected(handle);
    if (!c || !length)
        return -1;
    // The caller's *length is the capacity on entry and the result on return. It must be saved
    // before the 0 is stored, or nothing would fit. Without a connection the function has already
    // returned and the caller's value stays.
    const int capacity = *length;
    *length = 0;
    const std::int64_t nameSize = Size(name, nameLength);
    BeginRequest(orlo_protocol::kCmdReadCamProgram).a = static_cast<std::int32_t>(nameSize);
    Header reply;
    // A result of 1 with *length 0 can mean an empty program or a reply that did not answer,
    // because ReadIntoLength gives true for both.
    if (!Exchange(*c, {{name, nameSize}}, reply) ||
        !ReadIntoLength(*c, reply, orlo_protocol::kCmdReadCamProgram, buffer, length, capacity))
        return -1;
    return 1;
}

int OrloClient_ReadCamCruise(int camera, void* buffer, int* length)
{
    // Here the camera number, not a handle, finds the server, and it travels in target as well.
    // The length works as in OrloClient_ReadCamProgram.
    HeldConnection c = ConnectedForCamera(camera);
    if (!c || !length)
        return -1;
    const int capacity = *length;
    *length = 0;
    BeginRequest(orlo_protocol::kCmdReadCamCruise).target = camera;
    Header reply;
    if (!Exchange(*c, {}, reply) ||
        !ReadIntoLength(*c, reply, orlo_protocol::kCmdReadCamCruise, buffer, length, capacity))
        return -1;
    return 1;
}

// The caller counts tours from 0, so 0 is sent as 1. The sum is made unsigned because signed
// overflow is undefined: 2147483647 is sent as -2147483648, and -1 as 0.
int OrloClient_WriteCamCruiseCurrent(int camera, int value)
{
    HeldConnection c = ConnectedForCamera(camera);
    if (!c)
        return -1;
    Header& request = BeginRequest(orlo_protocol::kCmdWriteCamCruiseCurrent);
    request.target = camera;
    // The server counts tours from 1 (wrapping like the 32-bit field it is).
    request.a = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    ConsumeRest(*c, reply, 0);
    return 1;
}

int OrloClient_WriteCamParamToCurrentConfig(int handle, int camera, void* data, int length)
{
    // The handle picks the server and the camera only goes along in target, whereas in
    // OrloClient_WriteCamCruiseCurrent the camera itself picks the server.
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    const std::int64_t dataSize = Size(data, length);
    Header& request = BeginRequest(orlo_protocol::kCmdWriteCamParamToCurrentConfig);
    request.target = camera;
    request.a = static_cast<std::int32_t>(dataSize);
    Header reply;
    if (!Exchange(*c, {{data, dataSize}}, reply))
        return -1;
    ConsumeRest(*c, reply, 0);
    return 1;
}

int OrloClient_ReadCamCurrentParam(int handle, int camera, void* buffer, int capacity)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    Header& request = BeginRequest(orlo_protocol::kCmdReadCamCurrentParam);
    request.target = camera;
    // The server is told the capacity, but the length read below is the reply's own A, cut to the
    // buffer again, so a longer answer cannot write past it.
    request.a = capacity;
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    if (!ReplyMatches(reply, orlo_protocol::kCmdReadCamCurrentParam)) {
        RejectReply(*c, reply);
        // The buffer has not been written here, so 1 tells that the server replied, not that
        // parameters came.
        return 1;
    }
    const std::int64_t announced = std::max(reply.a, 0);
    if (!ReadBlock(*c, buffer, announced, Size(buffer, capacity)) || !ConsumeRest(*c, reply, announced))
        return -1;
    return 1;
}

int OrloClient_ReadShedule(int handle, void* buffer1, int* length1, void* buffer2, int* length2, void* buffer3,
                           int* length3, char* text1, int capacity1, char* text2, int capacity2, char* text3,
                           int capacity3)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    BeginRequest(orlo_protocol::kCmdReadShedule);
    Header reply;
    if (!Exchange(*c, {}, reply))
        return -1;
    if (!ReplyMatches(reply, orlo_protocol::kCmdReadShedule)) {
        RejectReply(*c, reply);
        return 1;
    }
    // A to F announce six blocks in the order in which they arrive: three buffers, then three
    // texts. All must be read in this order, even those the caller does not want, since each block
    // starts where the one before it ends.
    const std::int64_t announced[6] = {std::max(reply.a, 0), std::max(reply.b, 0), std::max(reply.c, 0),
                                       std::max(reply.d, 0), std::max(reply.e, 0), std::max(reply.f, 0)};
    void* const buffers[3] = {buffer1, buffer2, buffer3};
    int* const lengths[3] = {length1, length2, length3};
    for (int i = 0; i < 3; ++i) {
        // A null buffer or length pointer gives no room: the block is read and dropped, and the
        // next one is still found at its place. With 100 bytes announced and a capacity of 64, the
        // caller's length stays 64; with 40 announced it becomes 40.
        const std::int64_t room = lengths[i] ? Size(buffers[i], *lengths[i]) : 0;
        if (!ReadBlock(*c, buffers[i], announced[i], room))
            return -1;
        if (lengths[i])
            *lengths[i] = static_cast<int>(std::min(announced[i], room));
    }
    char* const texts[3] = {text1, text2, text3};
    const int capacities[3] = {capacity1, capacity2, capacity3};
    for (int i = 0; i < 3; ++i)
        if (!ReadText(*c, texts[i], announced[3 + i], Size(texts[i], capacities[i]), nullptr))
            return -1;
    // The full announced sizes count, cut or not. The sum is 64-bit because six 32-bit lengths can
    // pass 2147483647. Sizes of 100, 200, 0, 10, 0 and 5 give 315, and ConsumeRest drops what the
    // reply holds beyond that.
    std::int64_t taken = 0;
    for (std::int64_t n : announced)
        taken += n;
    return ConsumeRest(*c, reply, taken) ? 1 : -1;
}

int OrloClient_WriteShedule(int handle, void* buffer1, int length1, void* buffer2, int length2, void* buffer3,
                            int length3, char* text1, int length4, char* text2, int length5, char* text3, int length6)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    // Each size is worked out once and used for both header and payload, so that A to F announce
    // exactly the bytes that follow, in the same order. A null block is announced as 0.
    const std::int64_t sizes[6] = {Size(buffer1, length1), Size(buffer2, length2), Size(buffer3, length3),
                                   Size(text1, length4),   Size(text2, length5),   Size(text3, length6)};
    Header& request = BeginRequest(orlo_protocol::kCmdWriteShedule);
    request.a = static_cast<std::int32_t>(sizes[0]);
    request.b = static_cast<std::int32_t>(sizes[1]);
    request.c = static_cast<std::int32_t>(sizes[2]);
    request.d = static_cast<std::int32_t>(sizes[3]);
    request.e = static_cast<std::int32_t>(sizes[4]);
    request.f = static_cast<std::int32_t>(sizes[5]);
    Header reply;
    if (!Exchange(*c,
                  {{buffer1, sizes[0]},
                   {buffer2, sizes[1]},
                   {buffer3, sizes[2]},
                   {text1, sizes[3]},
                   {text2, sizes[4]},
                   {text3, sizes[5]}},
                  reply))
        return -1;
    ConsumeRest(*c, reply, 0);
    return 1;
}

} // namespace clientlib
