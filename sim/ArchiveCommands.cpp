// The server's answers to archive playback on channels 0 to 3: open and
// close, the recorded range, seeking to the nearest frame, and reading the
// next or previous frame of the cameras a client asks for.

#include "sim/Commands.h"

#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "sim/Recording.h"

#include <climits>
#include <vector>

namespace sim {

namespace {

// The picture of a recorded frame for a reader: a JPEG, or for a compressed
// camera a block starting at the frame or the marker of a frame whose
// picture came in the block sent before.
Bytes RecordedPicture(OrloSimServer& server, std::uint64_t connection, int channel, const Recording::Frame& frame,
                      bool forward)
{
    const int number = server.Config().firstCamera + frame.camera + 1;
    const StreamConfig config = server.Streams().Config(frame.camera);
    if (config.codec == VideoCodec::Jpeg)
        return server.Streams().ArchivePicture(frame.camera, number,
                                               server.Archive().FrameIndex(frame.camera, frame.ms),
                                               server.Archive().ToOle(frame.ms));
    if (forward && server.Archive().TakeFromSentBlock(connection, channel, frame))
        return std::make_shared<std::vector<std::uint8_t>>(
            ContinuationMarker(config.codec, config.width, config.height, server.Archive().ToOle(frame.ms)));
    // A new block from this frame: forward, the camera's frames up to a
    // block's length; backward, this one frame alone.
    std::vector<Recording::Frame> frames{frame};
    if (forward) {
        const int per = server.Streams().BlockFrames(frame.camera);
        while (static_cast<int>(frames.size()) < per) {
            const auto after = server.Archive().Step(frames.back(), true, {frame.camera});
            if (!after)
                break;
            frames.push_back(*after);
        }
    }
    std::vector<std::pair<long long, double>> recorded;
    for (const Recording::Frame& f : frames)
        recorded.emplace_back(server.Archive().FrameIndex(f.camera, f.ms), server.Archive().ToOle(f.ms));
    Bytes block = server.Streams().ArchiveBlock(frame.camera, number, recorded);
    server.Archive().SetSentBlock(connection, channel, frame.camera, std::move(frames));
    return block;
}

} // namespace

void InstallArchiveCommands(OrloSimServer& server)
{
    for (int channel = 0; channel < 4; ++channel) {
        const std::uint16_t base = orlo_protocol::ArchiveChannelBase(channel);
        auto command = [base](std::uint16_t operation) { return static_cast<std::uint16_t>(base + operation); };

        server.SetHandler(command(orlo_protocol::kArchOpen),
                          [](const ReceivedRequest&, Reply& reply) { reply.header.a = 1; });
        server.SetHandler(command(orlo_protocol::kArchClose),
                          [](const ReceivedRequest&, Reply& reply) { reply.header.a = 1; });
        server.SetHandler(command(orlo_protocol::kArchGetInfo), [&server](const ReceivedRequest&, Reply& reply) {
            reply.header.begin = server.Archive().BeginOle();
            reply.header.end = server.Archive().EndOle();
            reply.header.a = 1;
        });

        // Seek: the nearest recorded frame at or after (B = 1) or at or
        // before the time; reading then starts there. A = -1: none.
        server.SetHandler(command(orlo_protocol::kArchFindData), [&server, channel](const ReceivedRequest& request,
                                                                                    Reply& reply) {
            const bool forward = request.header.b != 0;
            std::vector<int> cameras;
            for (int i = 0; i < server.Config().cameraCount; ++i)
                if (server.Camera(i).present)
                    cameras.push_back(i);
            const auto found = server.Archive().Seek(request.header.time, forward, cameras);
            reply.header.time = found ? server.Archive().ToOle(*found) : request.header.time;
            reply.header.a = found ? 1 : -1;
            server.Archive().ClearSentBlocks(request.connection, channel);
            if (found)
                server.Archive().SetPosition(request.connection, channel,
                                             {*found, forward ? -1 : INT_MAX}); // every camera of that time comes first
        });

        // Read next or previous: the frame after the client's position among
        // the cameras of the mask (A bytes, this server's cameras in order).
        for (const bool forward : {true, false}) {
            const std::uint16_t read = command(forward ? orlo_protocol::kArchReadNext : orlo_protocol::kArchReadPrev);
            server.SetHandler(read, [&server, channel, forward](const ReceivedRequest& request, Reply& reply) {
                const std::int64_t maskBytes = std::min<std::int64_t>(
                    request.header.a, static_cast<std::int64_t>(request.bytes.size()) - orlo_protocol::kHeaderSize);
                std::vector<int> cameras;
                for (int i = 0; i < server.Config().cameraCount && i < maskBytes; ++i)
                    if (request.bytes[orlo_protocol::kHeaderSize + static_cast<std::size_t>(i)] != 0 &&
                        server.Camera(i).present)
                        cameras.push_back(i);
                const Recording::Frame position = server.Archive().Position(request.connection, channel);
                const auto next = server.Archive().Step(position, forward, cameras);
                reply.header.d = request.header.d;
                if (!next) {
                    // Nothing further in this direction.
                    reply.header.a = 0;
                    reply.header.time = server.Archive().ToOle(position.ms);
                    return;
                }
                server.Archive().SetPosition(request.connection, channel, *next);
                const double time = server.Archive().ToOle(next->ms);
                const Bytes picture = RecordedPicture(server, request.connection, channel, *next, forward);
                reply.header.a = 1;
                reply.header.c = server.Config().firstCamera + next->camera;
                reply.header.time = time;
                reply.header.e = 0;
                reply.header.f = picture ? static_cast<std::int32_t>(picture->size()) : 0;
                if (picture)
                    reply.Append(picture->data(), picture->size());
            });
        }
    }
}

} // namespace sim
