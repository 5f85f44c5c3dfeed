// The server's answers to the configuration commands, from an in-memory
// store: named configurations and masks, camera programs, cruise tours,
// current camera parameters and the schedule.

#include "OrloSimServer.h"

#include "sim/ConfigStore.h"

#include <algorithm>

namespace sim {

namespace {

using Bytes = ConfigStore::Bytes;

// The payload bytes from offset (after the header) on, at most size of them.
Bytes Payload(const ReceivedRequest& request, std::int64_t offset, std::int64_t size)
{
    const std::int64_t available = static_cast<std::int64_t>(request.bytes.size()) - orlo_protocol::kHeaderSize;
    const std::int64_t from = std::clamp<std::int64_t>(offset, 0, available);
    const std::int64_t to = std::clamp<std::int64_t>(from + std::max<std::int64_t>(size, 0), from, available);
    const auto begin = request.bytes.begin() + orlo_protocol::kHeaderSize;
    return Bytes(begin + from, begin + to);
}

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

void OrloSimServer::InstallConfigHandlers()
{
    SetHandler(orlo_protocol::kCmdBeginCamSet, [this](const ReceivedRequest&, Reply& reply) {
        WithConfig([&](ConfigStore& store) { store.inCamSet = true; });
        reply.header.a = 1;
    });
    SetHandler(orlo_protocol::kCmdEndCamSet, [this](const ReceivedRequest&, Reply& reply) {
        WithConfig([&](ConfigStore& store) {
            reply.header.a = store.inCamSet ? 1 : 0;
            store.inCamSet = false;
        });
    });
    SetHandler(orlo_protocol::kCmdGetRunConfig, [this](const ReceivedRequest&, Reply& reply) {
        WithConfig([&](ConfigStore& store) { Answer(reply, Bytes(store.runConfig.begin(), store.runConfig.end())); });
    });

    // Named configurations, masks and programs: read, write, delete.
    struct Named
    {
        std::uint16_t read, write;
        std::map<std::string, Bytes> ConfigStore::*items;
    };
    for (const Named named :
         {Named{orlo_protocol::kCmdReadConfig, orlo_protocol::kCmdWriteConfig, &ConfigStore::configs},
          Named{orlo_protocol::kCmdReadMask, orlo_protocol::kCmdWriteMask, &ConfigStore::masks},
          Named{orlo_protocol::kCmdReadCamProgram, orlo_protocol::kCmdWriteCamProgram, &ConfigStore::programs}}) {
        SetHandler(named.read, [this, named](const ReceivedRequest& request, Reply& reply) {
            WithConfig([&](ConfigStore& store) {
                const auto& items = store.*named.items;
                const auto it = items.find(Name(request));
                if (it != items.end())
                    Answer(reply, it->second);
            });
        });
        SetHandler(named.write, [this, named](const ReceivedRequest& request, Reply&) {
            const std::string name = Name(request);
            const Bytes data = Payload(request, request.header.a, request.header.b);
            WithConfig([&](ConfigStore& store) {
                (store.*named.items)[name] = data;
                if (named.items == &ConfigStore::configs)
                    store.runConfig = name;
            });
        });
    }
    SetHandler(orlo_protocol::kCmdDeleteConfig, [this](const ReceivedRequest& request, Reply&) {
        WithConfig([&](ConfigStore& store) { store.configs.erase(Name(request)); });
    });

    // Per camera (target, the global index): cruise tours and parameters.
    SetHandler(orlo_protocol::kCmdReadCamCruise, [this](const ReceivedRequest& request, Reply& reply) {
        WithConfig([&](ConfigStore& store) { Answer(reply, store.cruises[request.header.target]); });
    });
    SetHandler(orlo_protocol::kCmdWriteCamCruiseCurrent, [this](const ReceivedRequest& request, Reply&) {
        WithConfig([&](ConfigStore& store) { store.currentCruise[request.header.target] = request.header.a - 1; });
    });
    SetHandler(orlo_protocol::kCmdReadCamCurrentParam, [this](const ReceivedRequest& request, Reply& reply) {
        WithConfig([&](ConfigStore& store) { Answer(reply, store.parameters[request.header.target]); });
    });
    SetHandler(orlo_protocol::kCmdWriteCamParamToCurrentConfig, [this](const ReceivedRequest& request, Reply&) {
        const Bytes data = Payload(request, 0, request.header.a);
        WithConfig([&](ConfigStore& store) { store.parameters[request.header.target] = data; });
    });

    // The schedule: six blocks, their lengths in A..F.
    SetHandler(orlo_protocol::kCmdReadShedule, [this](const ReceivedRequest&, Reply& reply) {
        WithConfig([&](ConfigStore& store) {
            std::int32_t* lengths[6] = {&reply.header.a, &reply.header.b, &reply.header.c,
                                        &reply.header.d, &reply.header.e, &reply.header.f};
            for (int i = 0; i < 6; ++i) {
                reply.Append(store.schedule[i].data(), store.schedule[i].size());
                *lengths[i] = static_cast<std::int32_t>(store.schedule[i].size());
            }
        });
    });
    SetHandler(orlo_protocol::kCmdWriteShedule, [this](const ReceivedRequest& request, Reply&) {
        const std::int32_t lengths[6] = {request.header.a, request.header.b, request.header.c,
                                         request.header.d, request.header.e, request.header.f};
        Bytes blocks[6];
        std::int64_t offset = 0;
        for (int i = 0; i < 6; ++i) {
            blocks[i] = Payload(request, offset, lengths[i]);
            offset += std::max(lengths[i], 0);
        }
        WithConfig([&](ConfigStore& store) {
            for (int i = 0; i < 6; ++i)
                store.schedule[i] = blocks[i];
        });
    });
}

} // namespace sim
