// The server's answers to the configuration commands, from an in-memory
// store: named configurations and masks, camera programs, cruise tours,
// current camera parameters and the schedule.

#include "sim/Commands.h"

#include "sim/ConfigStore.h"
#include "sim/OrloSimServer.h"

#include <algorithm>

namespace sim {

namespace {

using Bytes = ConfigStore::Bytes;

// The payload bytes from offset (after the header) on, at most size of them.
Bytes Payload(const ReceivedRequest& request, std::int64_t offset, std::int64_t size)
{
    // The request must hold at least a whole header; otherwise available would be negative and the
    // bounds of the clamps below would cross.
    const std::int64_t available = static_cast<std::int64_t>(request.bytes.size()) - orlo_protocol::kHeaderSize;
    // Offset and size come from the client, so both ends are held within the payload. With 20
    // payload bytes, offset 15 and size 10, from is 15 and to is cut from 25 to 20, which gives 5
    // bytes. A negative size gives none. The 64-bit sums cannot overflow on the header's 32-bit
    // values.
    const std::int64_t from = std::clamp<std::int64_t>(offset, 0, available);
    const std::int64_t to = std::clamp<std::int64_t>(from + std::max<std::int64_t>(size, 0), from, available);
    const auto begin = request.bytes.begin() + orlo_protocol::kHeaderSize;
    return Bytes(begin + from, begin + to);
}

// The name is the first A bytes of the payload, with no terminator expected; an A that is too
// large takes whatever the payload has.
std::string Name(const ReceivedRequest& request)
{
    const Bytes name = Payload(request, 0, request.header.a);
    return std::string(name.begin(), name.end());
}

void Answer(Reply& reply, const Bytes& bytes)
{
    reply.Append(bytes.data(), bytes.size());
    reply.header.a = static_cast<std::int32_t>(bytes.size());
}

} // namespace

// The handlers keep a reference to the server, so it must outlive them. They reach the store only
// inside WithConfig.
void InstallConfigCommands(OrloSimServer& server)
{
    server.SetHandler(orlo_protocol::kCmdBeginCamSet, [&server](const ReceivedRequest&, Reply& reply) {
        server.WithConfig([&](ConfigStore& store) { store.inCamSet = true; });
        reply.header.a = 1;
    });
    server.SetHandler(orlo_protocol::kCmdEndCamSet, [&server](const ReceivedRequest&, Reply& reply) {
        server.WithConfig([&](ConfigStore& store) {
            // The flag is read before it is cleared, so a second end without a new begin answers
            // 0. It belongs to the store, not to a connection, so clients share it.
            reply.header.a = store.inCamSet ? 1 : 0;
            store.inCamSet = false;
        });
    });
    server.SetHandler(orlo_protocol::kCmdGetRunConfig, [&server](const ReceivedRequest&, Reply& reply) {
        server.WithConfig(
            [&](ConfigStore& store) { Answer(reply, Bytes(store.runConfig.begin(), store.runConfig.end())); });
    });

    // Named configurations, masks and programs: read, write, delete.
    struct Named
    {
        std::uint16_t read, write;
        // Points to one of the store's maps, so that a single pair of handlers serves
        // configurations, masks and programs alike.
        std::map<std::string, Bytes> ConfigStore::*items;
    };
    for (const Named named :
         {Named{orlo_protocol::kCmdReadConfig, orlo_protocol::kCmdWriteConfig, &ConfigStore::configs},
          Named{orlo_protocol::kCmdReadMask, orlo_protocol::kCmdWriteMask, &ConfigStore::masks},
          Named{orlo_protocol::kCmdReadCamProgram, orlo_protocol::kCmdWriteCamProgram, &ConfigStore::programs}}) {
        // named is captured by value because the loop variable is gone by the time a request comes
        // in.
        server.SetHandler(named.read, [&server, named](const ReceivedRequest& request, Reply& reply) {
            server.WithConfig([&](ConfigStore& store) {
                const auto& items = store.*named.items;
                // find leaves the map as it is, where indexing would add an empty entry for each
                // unknown name. For such a name the reply is left untouched.
                const auto it = items.find(Name(request));
                if (it != items.end())
                    Answer(reply, it->second);
            });
        });
        server.SetHandler(named.write, [&server, named](const ReceivedRequest& request, Reply&) {
            const std::string name = Name(request);
            // The data follows straight after the name: with A = 4 and B = 100, the name is bytes
            // 0 to 3 and the data bytes 4 to 103.
            const Bytes data = Payload(request, request.header.a, request.header.b);
            server.WithConfig([&](ConfigStore& store) {
                (store.*named.items)[name] = data;
                // Writing a configuration also makes it the running one, which kCmdGetRunConfig
                // then reports. Masks and programs leave that name alone.
                if (named.items == &ConfigStore::configs)
                    store.runConfig = name;
            });
        });
    }
    server.SetHandler(orlo_protocol::kCmdDeleteConfig, [&server](const ReceivedRequest& request, Reply&) {
        server.WithConfig([&](ConfigStore& store) { store.configs.erase(Name(request)); });
    });

    // Per camera (target, the global index): cruise tours and parameters.
    server.SetHandler(orlo_protocol::kCmdReadCamCruise, [&server](const ReceivedRequest& request, Reply& reply) {
        // Indexing creates an empty entry for a camera without a tour, so the answer is then no
        // data and A = 0.
        server.WithConfig([&](ConfigStore& store) { Answer(reply, store.cruises[request.header.target]); });
    });
    server.SetHandler(orlo_protocol::kCmdWriteCamCruiseCurrent, [&server](const ReceivedRequest& request, Reply&) {
        // The client counts tours from 1 and the store from 0: A = 1 is kept as 0, and A = 0 as
        // -1.
        server.WithConfig(
            [&](ConfigStore& store) { store.currentCruise[request.header.target] = request.header.a - 1; });
    });
    server.SetHandler(orlo_protocol::kCmdReadCamCurrentParam, [&server](const ReceivedRequest& request, Reply& reply) {
        server.WithConfig([&](ConfigStore& store) { Answer(reply, store.parameters[request.header.target]); });
    });
    server.SetHandler(
        orlo_protocol::kCmdWriteCamParamToCurrentConfig, [&server](const ReceivedRequest& request, Reply&) {
            const Bytes data = Payload(request, 0, request.header.a);
            // Replaces the camera's whole block; nothing is merged with the earlier one.
            server.WithConfig([&](ConfigStore& store) { store.parameters[request.header.target] = data; });
        });

    // The schedule: six blocks, their lengths in A..F.
    server.SetHandler(orlo_protocol::kCmdReadShedule, [&server](const ReceivedRequest&, Reply& reply) {
        server.WithConfig([&](ConfigStore& store) {
            // Pointers into the reply's header let the loop fill A to F in step with the blocks.
            // The blocks are appended without separators, so these lengths are the only way to
            // split them.
            std::int32_t* lengths[6] = {&reply.header.a, &reply.header.b, &reply.header.c,
                                        &reply.header.d, &reply.header.e, &reply.header.f};
            for (int i = 0; i < 6; ++i) {
                reply.Append(store.schedule[i].data(), store.schedule[i].size());
                *lengths[i] = static_cast<std::int32_t>(store.schedule[i].size());
            }
        });
    });
    server.SetHandler(orlo_protocol::kCmdWriteShedule, [&server](const ReceivedRequest& request, Reply&) {
        const std::int32_t lengths[6] = {request.header.a, request.header.b, request.header.c,
                                         request.header.d, request.header.e, request.header.f};
        Bytes blocks[6];
        // Kept in 64 bits because six 32-bit lengths can add up to more than 32 bits hold.
        std::int64_t offset = 0;
        for (int i = 0; i < 6; ++i) {
            blocks[i] = Payload(request, offset, lengths[i]);
            // Lengths of 10, 0 and 5 put the blocks at offsets 0, 10 and 10. A negative length
            // counts as zero here, as it does in Payload, so the later blocks stay in place.
            offset += std::max(lengths[i], 0);
        }
        // The request is fully split up before the store is touched, and all six blocks are
        // replaced within one WithConfig call.
        server.WithConfig([&](ConfigStore& store) {
            for (int i = 0; i < 6; ++i)
                store.schedule[i] = blocks[i];
        });
    });
}

} // namespace sim
