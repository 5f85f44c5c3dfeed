// Archive playback over all connected servers: a channel (0..3) opens,
// closes, asks the range and seeks on every server, and reading merges the
// servers' archives by time, always taking the next frame from the server
// whose frame comes first in the reading direction.

#include "clientlib/Library.h"
#include "clientlib/OrloApi.h"
#include "utils/OleTime.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace clientlib {

using namespace detail;
using orlo_protocol::Header;

namespace {

constexpr double kLatest = 99999.0; // later than any archive time

// A time a server gives for its archive: one that is not a date the program
// shows cannot be true, and a reply carrying it is no data, as from a server
// without an archive.
bool Possible(double time)
{
    return utils::IsShownOleDate(time);
}

// The command of an operation on a channel; 0 for a channel outside 0..3.
std::uint16_t ChannelCommand(int channel, std::uint16_t operation)
{
    const std::uint16_t base = orlo_protocol::ArchiveChannelBase(channel);
    return base == 0 ? 0 : static_cast<std::uint16_t>(base + operation);
}

// One exchange with each connected server, in handle order, each server's
// lock taken in turn (never two at once); `take` handles each reply that
// was read (its payload consumed afterwards). Gives whether any reply came.
// Called with the archive lock held.
template <typename Prepare, typename Take> bool EachConnected(std::uint16_t command, Prepare prepare, Take take)
{
    bool answered = false;
    for (const std::shared_ptr<TServerDM>& connection : Connections()) {
        HeldConnection c = Connected(connection);
        if (!c)
            continue;
        prepare(*c, BeginRequest(command));
        Header reply;
        if (!Exchange(*c, {}, reply))
            continue;
        answered = true;
        take(*c, reply);
        ConsumeRest(*c, reply, 0);
    }
    return answered;
}

} // namespace

int OrloClient_Arch_Open(int channel)
{
    const std::uint16_t command = ChannelCommand(channel, orlo_protocol::kArchOpen);
    if (!command)
        return 0;
    std::lock_guard<std::mutex> lock(Lib().archiveMutex);
    int result = 0;
    EachConnected(
        command, [](TServerDM&, Header&) {},
        [&](TServerDM&, const Header& reply) {
            if (ReplyMatches(reply, command) && reply.a != 0)
                result = 1;
        });
    return result;
}

int OrloClient_Arch_Close(int channel)
{
    const std::uint16_t command = ChannelCommand(channel, orlo_protocol::kArchClose);
    if (!command)
        return 0;
    std::lock_guard<std::mutex> lock(Lib().archiveMutex);
    return EachConnected(
               command, [](TServerDM&, Header&) {}, [](TServerDM&, const Header&) {})
               ? 1
               : 0;
}

int OrloClient_Arch_GetInfo(int channel, double* begin, double* end)
{
    const std::uint16_t command = ChannelCommand(channel, orlo_protocol::kArchGetInfo);
    if (!command)
        return 0;
    std::lock_guard<std::mutex> lock(Lib().archiveMutex);
    double earliest = kLatest, latest = 0.0;
    int result = 0;
    EachConnected(
        command,
        [&](TServerDM&, Header& request) {
            request.begin = earliest;
            request.end = latest;
        },
        [&](TServerDM&, const Header& reply) {
            if (!ReplyMatches(reply, command) || !Possible(reply.begin) || !Possible(reply.end))
                return;
            if (reply.begin < earliest)
                earliest = reply.begin;
            if (reply.end > latest)
                latest = reply.end;
            result = 1;
        });
    if (begin)
        *begin = earliest;
    if (end)
        *end = latest;
    return result;
}

double OrloClient_Arch_GetCurrent(int channel)
{
    if (channel < 0 || channel >= kArchiveChannels)
        return 0.0;
    return Lib().archiveCurrent[channel].load();
}

int OrloClient_Arch_FindData(int channel, double time, bool forward)
{
    const std::uint16_t command = ChannelCommand(channel, orlo_protocol::kArchFindData);
    if (!command)
        return -1;
    const double preset = forward ? kLatest : 0.0;
    double closest = preset;
    int result = -1;
    std::lock_guard<std::mutex> lock(Lib().archiveMutex);
    EachConnected(
        command,
        [&](TServerDM& c, Header& request) {
            c.nextArchiveTime[channel] = preset;
            c.archiveHasData[channel] = false;
            request.time = time;
            request.b = forward ? 1 : 0;
        },
        [&](TServerDM& c, const Header& reply) {
            if (!ReplyMatches(reply, command) || reply.a < 0 || !Possible(reply.time))
                return;
            c.archiveHasData[channel] = true;
            c.nextArchiveTime[channel] = reply.time;
            if (std::fabs(reply.time - time) < std::fabs(closest - time))
                closest = reply.time;
            result = std::max(result, reply.a);
        });
    Lib().archiveCurrent[channel].store(closest);
    return result;
}

namespace {

// Reads the next (forward) or previous frame of the channel from the server
// whose next frame comes first in that direction.
int ReadArchive(int channel, bool forward, int step, int* camera, bool* cameraMask, int* value, double* time,
                void* extra, int* extraLength, void* data, int* dataLength)
{
    const std::uint16_t command =
        ChannelCommand(channel, forward ? orlo_protocol::kArchReadNext : orlo_protocol::kArchReadPrev);
    if (!command || !camera || !cameraMask || !value || !time || !extraLength || !dataLength)
        return -1;
    Library& lib = Lib();
    std::lock_guard<std::mutex> lock(lib.archiveMutex);

    // Strictly earlier (later) wins: on equal times the lowest handle. The
    // pass is the archive lock's; only the chosen server's lock is taken.
    std::shared_ptr<TServerDM> candidate;
    double best = forward ? kLatest : 0.0;
    for (const std::shared_ptr<TServerDM>& c : Connections()) {
        if (c->State() != kStateConnected || !c->archiveHasData[channel])
            continue;
        const double next = c->nextArchiveTime[channel];
        if (forward ? next < best : next > best) {
            best = next;
            candidate = c;
        }
    }
    HeldConnection chosen = Connected(candidate);
    if (!chosen)
        return -1;
    lib.archiveCurrent[channel].store(best);

    // The mask bytes of the chosen server's own cameras.
    const int first = std::clamp(chosen->serverData.firstCamera, 0, kAlarmEntries);
    const int count = std::clamp(chosen->serverData.cameraCount, 0, kAlarmEntries - first);
    const int dataCapacity = std::max(*dataLength, 0);
    const int extraCapacity = std::max(*extraLength, 0);
    Header& request = BeginRequest(command);
    request.a = count;
    request.b = step;
    request.c = *camera;
    request.d = *value;
    request.e = *extraLength;
    request.f = *dataLength;
    request.time = *time;
    Header reply;
    if (!Exchange(*chosen, {{cameraMask + first, count}}, reply))
        return -1;
    if (!ReplyMatches(reply, command)) {
        RejectReply(*chosen, reply);
        return -1;
    }
    // The picture and the extra data, each cut to the caller's buffer.
    const std::int64_t picture = std::max(reply.f, 0), more = std::max(reply.e, 0);
    if (!ReadBlock(*chosen, data, picture, data ? dataCapacity : 0) ||
        !ReadBlock(*chosen, extra, more, extra ? extraCapacity : 0) || !ConsumeRest(*chosen, reply, picture + more))
        return -1;

    if (reply.a != 0 && !Possible(reply.time)) {
        // No picture, and nothing further from this server.
        *dataLength = 0;
        *extraLength = 0;
        chosen->archiveHasData[channel] = false;
        return -1;
    }
    chosen->nextArchiveTime[channel] = reply.time;
    *camera = reply.c;
    *value = reply.d;
    if (reply.a != 0) {
        *dataLength = static_cast<int>(std::min<std::int64_t>(picture, data ? dataCapacity : 0));
        *extraLength = static_cast<int>(std::min<std::int64_t>(more, extra ? extraCapacity : 0));
        *time = reply.time;
        const double current = lib.archiveCurrent[channel].load();
        if (forward && current <= 0)
            lib.archiveCurrent[channel].store(reply.time - utils::kOleMillisecond);
        if (!forward && current >= kLatest)
            lib.archiveCurrent[channel].store(reply.time + utils::kOleMillisecond);
    } else {
        // Nothing further in this direction from this server.
        *dataLength = 0;
        *extraLength = 0;
        chosen->archiveHasData[channel] = false;
    }
    return 1;
}

} // namespace

int OrloClient_Arch_ReadNextAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time,
                                 void* extra, int* extraLength, void* data, int* dataLength)
{
    return ReadArchive(channel, true, step, camera, cameraMask, value, time, extra, extraLength, data, dataLength);
}

int OrloClient_Arch_ReadPrevAJPG(int channel, int step, int* camera, bool* cameraMask, int* value, double* time,
                                 void* extra, int* extraLength, void* data, int* dataLength)
{
    return ReadArchive(channel, false, step, camera, cameraMask, value, time, extra, extraLength, data, dataLength);
}

} // namespace clientlib
