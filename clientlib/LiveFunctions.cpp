// Live pictures, camera statuses and camera names.

#include "clientlib/Library.h"
#include "clientlib/OrloApi.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace clientlib {

using namespace detail;
using orlo_protocol::Header;

namespace {

// Reads the blocks of one answered live record into data (at most capacity
// bytes). A record whose blocks do not fit what is left of the buffer is read
// and dropped and its lengths become 0, so the caller's walk over the buffer
// stays right.
bool ReadRecordBlocks(TServerDM& c, TRealCamReqFromServer& record, unsigned char* data, std::int64_t& used,
                      std::int64_t capacity)
{
    std::int32_t* lengths[] = {&record.leading1Length, &record.leading2Length, &record.pictureLength,
                               &record.overlayLength, &record.trailingLength};
    std::int64_t total = 0;
    for (std::int32_t* length : lengths)
        total += std::max<std::int32_t>(*length, 0);
    if (total > capacity - used) {
        if (!ReadBlock(c, nullptr, total, 0))
            return false;
        for (std::int32_t* length : lengths)
            *length = 0;
        return true;
    }
    for (std::int32_t* length : lengths) {
        if (*length <= 0)
            continue;
        if (!c.ReadExact(data + used, *length))
            return false;
        used += *length;
    }
    return true;
}

} // namespace

int OrloClient_GetRealSerialAJPG(int handle, int* count, TRealCamReqFromServer* records, unsigned char* data)
{
    HeldConnection c = Connected(handle);
    if (!c || !count)
        return -1;
    const int requested = std::clamp(*count, 0, kMaxLiveRecords);
    Header& request = BeginRequest(orlo_protocol::kCmdGetRealSerialAJPG);
    request.time = Now();
    request.target = requested;
    request.a = requested * static_cast<int>(sizeof(TRealCamReqFromServer));
    request.b = c->options;
    AppendPayload(records, static_cast<std::size_t>(request.a));
    if (!SendRequest(*c))
        return -1;
    *count = 0;
    Header reply;
    if (!ReadReplyHeader(*c, reply))
        return -1;
    if (!ReplyMatches(reply, orlo_protocol::kCmdGetRealSerialAJPG)) {
        RejectReply(*c, reply);
        return -1;
    }
    int result = -1;
    if (reply.a > 0) {
        constexpr std::int64_t kRecord = sizeof(TRealCamReqFromServer);
        // The records answered, of which the caller's array holds at most the
        // ones it asked for; further records are read and their blocks
        // dropped, so the stream stays in step.
        if (reply.a > kMaxDiscard) {
            c->Close();
            c->SetState(kStateFailed);
            return -1;
        }
        const int total = static_cast<int>(std::clamp<std::int64_t>(reply.target, 0, reply.a / kRecord));
        const int kept = std::min(total, requested);
        if (kept > 0 && !c->ReadExact(records, static_cast<int>(kept * kRecord)))
            return -1;
        std::int64_t extraBlocks = 0;
        for (int i = kept; i < total; ++i) {
            TRealCamReqFromServer dropped;
            if (!c->ReadExact(&dropped, static_cast<int>(kRecord)))
                return -1;
            for (std::int32_t length : {dropped.leading1Length, dropped.leading2Length, dropped.pictureLength,
                                        dropped.overlayLength, dropped.trailingLength})
                extraBlocks += std::max<std::int32_t>(length, 0);
        }
        if (!ReadBlock(*c, nullptr, reply.a - total * kRecord, 0))
            return -1;
        *count = kept;
        std::int64_t used = 0;
        const std::int64_t dataCapacity = std::int64_t(requested) * kLiveBytesPerCamera;
        for (int i = 0; i < kept; ++i)
            if (!ReadRecordBlocks(*c, records[i], data, used, dataCapacity))
                return -1;
        if (!ReadBlock(*c, nullptr, extraBlocks, 0))
            return -1;
        result = 1;
    }
    if (reply.b == -1) {
        if (requested > 0)
            records[0].pictureLength = 0;
        return 1;
    }
    return result;
}

namespace {

int GetCamsStatus(int handle, TCamStatusData* out, unsigned char* extra, std::int64_t extraCapacity)
{
    HeldConnection c = Connected(handle);
    if (!c)
        return -1;
    BeginRequest(orlo_protocol::kCmdCamsStatus);
    Header reply;
    if (!SendRequest(*c) || !ReadReplyHeader(*c, reply))
        return -1;
    if (!ReplyMatches(reply, orlo_protocol::kCmdCamsStatus)) {
        // Not an answer to this request: reported as a failure rather than
        // as a set of zero statuses.
        RejectReply(*c, reply);
        return -1;
    }
    // out holds one record per camera of the server (as its data announced).
    const std::int64_t cameras = std::clamp(c->serverData.cameraCount, 0, kMaxServerCameras);
    if (!ReadBlock(*c, out, reply.a, cameras * static_cast<std::int64_t>(sizeof(TCamStatusData))))
        return -1;
    if (!ReadBlock(*c, extra, reply.d, extraCapacity))
        return -1;
    return 1;
}

} // namespace

int OrloClient_GetCamsStatus(int handle, TCamStatusData* out)
{
    // The second status payload is read and not kept: nothing asks for it.
    unsigned char extra[kExtraStatusSize];
    return GetCamsStatus(handle, out, extra, kExtraStatusSize);
}

int OrloClient_GetCamsStatus(int handle, TCamStatusData* out, unsigned char* extra)
{
    return GetCamsStatus(handle, out, extra, kStatusScratchSize);
}

int OrloClient_ReadCamName(int handle, int camera, void* buffer, int* length)
{
    HeldConnection c = Connected(handle);
    if (!c || !length)
        return -1;
    // The caller passes its buffer's size in *length.
    const int capacity = std::max(*length, 0);
    *length = 0;
    Header& request = BeginRequest(orlo_protocol::kCmdReadCamName);
    request.time = 0;
    request.target = camera;
    Header reply;
    if (!SendRequest(*c) || !ReadReplyHeader(*c, reply))
        return -1;
    if (!ReplyMatches(reply, orlo_protocol::kCmdReadCamName)) {
        RejectReply(*c, reply);
        return 1;
    }
    if (reply.a > 0) {
        if (!ReadBlock(*c, buffer, reply.a, capacity))
            return -1;
        *length = std::min(reply.a, capacity);
    }
    return 1;
}

} // namespace clientlib
