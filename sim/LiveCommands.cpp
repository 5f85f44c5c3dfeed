// The server's answers to the status, camera name and live picture requests.

#include "OrloSimServer.h"

#include "wire/OrloRecords.h"
#include "sim/LiveStreams.h"

#include <algorithm>
#include <cstring>

namespace sim {

void OrloSimServer::InstallLiveHandlers()
{
    // Statuses: one record per camera, the motion byte first.
    SetHandler(orlo_protocol::kCmdCamsStatus, [this](const ReceivedRequest&, Reply& reply) {
        for (int i = 0; i < m_config.cameraCount; ++i) {
            TCamStatusData status{};
            status.motion = Camera(i).motion ? 1 : 0;
            reply.Append(&status, sizeof status);
        }
        reply.header.a = static_cast<std::int32_t>(reply.payload.size());
        reply.header.d = 0;
    });

    // A camera's name (target: its global index), in the servers' code page.
    SetHandler(orlo_protocol::kCmdReadCamName, [this](const ReceivedRequest& request, Reply& reply) {
        const int index = request.header.target - m_config.firstCamera;
        if (index < 0 || index >= m_config.cameraCount)
            return;
        const std::string name = Camera(index).name;
        reply.Append(name.data(), name.size());
        reply.header.a = static_cast<std::int32_t>(name.size());
    });

    // Live pictures: for every requested camera that has a newer frame than
    // the client holds, its record and its blocks (picture, then overlay).
    // While the pictures are stalled no camera has a newer frame.
    SetHandler(orlo_protocol::kCmdGetRealSerialAJPG, [this](const ReceivedRequest& request, Reply& reply) {
        if (LivePicturesStalled()) {
            reply.header.a = 0;
            reply.header.b = -1;
            reply.header.target = 0;
            return;
        }
        const std::size_t payload = request.bytes.size() - orlo_protocol::kHeaderSize;
        const int asked =
            std::clamp<int>(request.header.target, 0, static_cast<int>(payload / sizeof(TRealCamReqFromServer)));
        std::vector<TRealCamReqFromServer> answered;
        std::vector<std::uint8_t> blocks;
        for (int i = 0; i < asked; ++i) {
            TRealCamReqFromServer r;
            std::memcpy(&r, request.bytes.data() + orlo_protocol::kHeaderSize + i * sizeof r, sizeof r);
            const int index = r.camera - m_config.firstCamera;
            if (index < 0 || index >= m_config.cameraCount || !Camera(index).present)
                continue;
            const LiveStreams::Current now = m_streams->Now(index);
            if (r.frameNumber == now.frameNumber)
                continue; // the client holds the newest frame
            const StreamConfig config = m_streams->Config(index);
            if (config.codec != VideoCodec::Jpeg) {
                // Compressed: the newest complete block, once.
                TRealCamReqFromServer a{};
                const Bytes block = m_streams->LiveBlock(index, r.camera + 1, now.frameNumber, &a.frameNumber, &a.time);
                if (!block || r.frameNumber == a.frameNumber)
                    continue;
                a.camera = r.camera;
                a.widthLimit = config.width;
                a.heightLimit = config.height;
                a.pictureLength = static_cast<std::int32_t>(block->size());
                answered.push_back(a);
                blocks.insert(blocks.end(), block->begin(), block->end());
                continue;
            }
            const Bytes picture = m_streams->FullPicture(index, r.camera + 1, now.frameNumber);
            const Bytes overlay = m_streams->ClockOverlay(index, now.time);
            TRealCamReqFromServer a{};
            a.camera = r.camera;
            a.widthLimit = config.width;
            a.heightLimit = config.height;
            a.time = now.time;
            a.frameNumber = now.frameNumber;
            a.pictureLength = picture ? static_cast<std::int32_t>(picture->size()) : 0;
            a.overlayLength = overlay ? static_cast<std::int32_t>(overlay->size()) : 0;
            answered.push_back(a);
            if (picture)
                blocks.insert(blocks.end(), picture->begin(), picture->end());
            if (overlay)
                blocks.insert(blocks.end(), overlay->begin(), overlay->end());
        }
        if (answered.empty()) {
            reply.header.a = 0;
            reply.header.b = -1;
            reply.header.target = 0;
            return;
        }
        reply.Append(answered.data(), answered.size() * sizeof(TRealCamReqFromServer));
        reply.Append(blocks.data(), blocks.size());
        reply.header.a = static_cast<std::int32_t>(answered.size() * sizeof(TRealCamReqFromServer));
        reply.header.b = 0;
        reply.header.target = static_cast<std::int32_t>(answered.size());
    });
}

} // namespace sim
