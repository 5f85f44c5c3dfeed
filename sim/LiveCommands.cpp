// The server's answers to the status, camera name and live picture requests.

#include "sim/Commands.h"

#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "wire/OrloRecords.h"

#include <algorithm>
#include <cstring>

namespace sim {

void InstallLiveCommands(OrloSimServer& server)
{
    // Statuses: one record per camera, the motion byte first.
    server.SetHandler(orlo_protocol::kCmdCamsStatus, [&server](const ReceivedRequest&, Reply& reply) {
        // Cameras that are not present get a record too, so a record's position gives the camera's
        // index.
        for (int i = 0; i < server.Config().cameraCount; ++i) {
            TCamStatusData status{};
            status.motion = server.Camera(i).motion ? 1 : 0;
            reply.Append(&status, sizeof status);
        }
        reply.header.a = static_cast<std::int32_t>(reply.payload.size());
        reply.header.d = 0;
    });

    // A camera's name (target: its global index), in the servers' code page.
    server.SetHandler(orlo_protocol::kCmdReadCamName, [&server](const ReceivedRequest& request, Reply& reply) {
        // Requests carry global indexes, while the server's cameras count from 0: with firstCamera
        // 5, target 7 is index 2. An index outside the range gets a reply without a name.
        const int index = request.header.target - server.Config().firstCamera;
        if (index < 0 || index >= server.Config().cameraCount)
            return;
        const std::string name = server.Camera(index).name;
        reply.Append(name.data(), name.size());
        reply.header.a = static_cast<std::int32_t>(name.size());
    });

    // Live pictures: for every requested camera that has a newer frame than
    // the client holds, its record and its blocks (picture, then overlay).
    // While the pictures are stalled no camera has a newer frame.
    server.SetHandler(orlo_protocol::kCmdGetRealSerialAJPG, [&server](const ReceivedRequest& request, Reply& reply) {
        // This is the same answer as when no camera has anything new, so a client cannot tell the
        // two apart.
        if (server.LivePicturesStalled()) {
            reply.header.a = 0;
            reply.header.b = -1;
            reply.header.target = 0;
            return;
        }
        const std::size_t payload = request.bytes.size() - orlo_protocol::kHeaderSize;
        // The target field is the client's own count of its records, so it is limited to the whole
        // records that really arrived. A target of 4 with two and a half records gives 2, and a
        // negative one gives 0.
        const int asked =
            std::clamp<int>(request.header.target, 0, static_cast<int>(payload / sizeof(TRealCamReqFromServer)));
        // Records and blocks are gathered apart because in the reply all the records come before
        // the first block.
        std::vector<TRealCamReqFromServer> answered;
        std::vector<std::uint8_t> blocks;
        for (int i = 0; i < asked; ++i) {
            TRealCamReqFromServer r;
            // Copied out because the bytes in the request need not be aligned for the record type.
            std::memcpy(&r, request.bytes.data() + orlo_protocol::kHeaderSize + i * sizeof r, sizeof r);
            const int index = r.camera - server.Config().firstCamera;
            // A camera that is unknown or not present is passed over without a record; the others
            // are still answered.
            if (index < 0 || index >= server.Config().cameraCount || !server.Camera(index).present)
                continue;
            // Taken once per camera, so that the picture, the overlay and the frame number sent
            // belong to the same moment.
            const LiveStreams::Current now = server.Streams().Now(index);
            // Only equality counts: a client holding any other number, even a higher one, is sent
            // the current frame.
            if (r.frameNumber == now.frameNumber)
                continue; // the client holds the newest frame
            const StreamConfig config = server.Streams().Config(index);
            if (config.codec != VideoCodec::Jpeg) {
                // Compressed: the newest complete block, once.
                TRealCamReqFromServer a{};
                // LiveBlock fills in the frame number and time that go into the record; they are
                // the block's own and may differ from those in now.
                const Bytes block =
                    server.Streams().LiveBlock(index, r.camera + 1, now.frameNumber, &a.frameNumber, &a.time);
                // The block's number has to be compared as well. If the client holds block 20 and
                // the stream is at frame 23, the check above lets the request through, but the
                // newest block may still be 20 and would be sent again.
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
            const Bytes picture = server.Streams().FullPicture(index, r.camera + 1, now.frameNumber);
            const Bytes overlay = server.Streams().ClockOverlay(index, now.time);
            TRealCamReqFromServer a{};
            a.camera = r.camera;
            a.widthLimit = config.width;
            a.heightLimit = config.height;
            a.time = now.time;
            a.frameNumber = now.frameNumber;
            // A missing picture or overlay gets length 0 and adds no bytes below, so the lengths
            // keep matching the blocks. The record goes out even so.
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
        // A covers the records only, so it is also the offset in the payload where the blocks
        // start. The client finds each block by adding up the lengths in the records, and target
        // tells how many records there are.
        reply.header.a = static_cast<std::int32_t>(answered.size() * sizeof(TRealCamReqFromServer));
        reply.header.b = 0;
        reply.header.target = static_cast<std::int32_t>(answered.size());
    });
}

} // namespace sim
