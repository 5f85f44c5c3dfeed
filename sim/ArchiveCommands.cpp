// The server's answers to archive playback on channels 0 to 3: open and
// close, the recorded range, seeking to the nearest frame, and reading the
// next or previous frame of the cameras a client asks for.

#include "OrloSimServer.h"

#include "sim/LiveStreams.h"
#include "sim/Recording.h"

#include <climits>
#include <vector>

namespace sim {

Bytes OrloSimServer::RecordedPicture(std::uint64_t connection, int channel, const Recording::Frame& frame, bool forward)
{
    const int number = m_config.firstCamera + frame.camera + 1;
    const StreamConfig config = m_streams->Config(frame.camera);
    if (config.codec == VideoCodec::Jpeg)
        return m_streams->ArchivePicture(frame.camera, number, m_recording->FrameIndex(frame.camera, frame.ms),
                                         m_recording->ToOle(frame.ms));
    if (forward && m_recording->TakeFromSentBlock(connection, channel, frame))
        return std::make_shared<std::vector<std::uint8_t>>(
            ContinuationMarker(config.codec, config.width, config.height, m_recording->ToOle(frame.ms)));
    // A new block from this frame: forward, the camera's frames up to a
    // block's length; backward, this one frame alone.
    std::vector<Recording::Frame> frames{frame};
    if (forward) {
        const int per = m_streams->BlockFrames(frame.camera);
        while (static_cast<int>(frames.size()) < per) {
            const auto after = m_recording->Step(frames.back(), true, {frame.camera});
            if (!after)
                break;
            frames.push_back(*after);
        }
    }
    std::vector<std::pair<long long, double>> recorded;
    for (const Recording::Frame& f : frames)
        recorded.emplace_back(m_recording->FrameIndex(f.camera, f.ms), m_recording->ToOle(f.ms));
    Bytes block = m_streams->ArchiveBlock(frame.camera, number, recorded);
    m_recording->SetSentBlock(connection, channel, frame.camera, std::move(frames));
    return block;
}

void OrloSimServer::InstallArchiveHandlers()
{
    for (int channel = 0; channel < 4; ++channel) {
        const std::uint16_t base = orlo_protocol::ArchiveChannelBase(channel);
        auto command = [base](std::uint16_t operation) { return static_cast<std::uint16_t>(base + operation); };

        SetHandler(command(orlo_protocol::kArchOpen), [](const ReceivedRequest&, Reply& reply) { reply.header.a = 1; });
        SetHandler(command(orlo_protocol::kArchClose),
                   [](const ReceivedRequest&, Reply& reply) { reply.header.a = 1; });
        SetHandler(command(orlo_protocol::kArchGetInfo), [this](const ReceivedRequest&, Reply& reply) {
            reply.header.begin = m_recording->BeginOle();
            reply.header.end = m_recording->EndOle();
            reply.header.a = 1;
        });

        // Seek: the nearest recorded frame at or after (B = 1) or at or
        // before the time; reading then starts there. A = -1: none.
        SetHandler(
            command(orlo_protocol::kArchFindData), [this, channel](const ReceivedRequest& request, Reply& reply) {
                const bool forward = request.header.b != 0;
                std::vector<int> cameras;
                for (int i = 0; i < m_config.cameraCount; ++i)
                    if (Camera(i).present)
                        cameras.push_back(i);
                const auto found = m_recording->Seek(request.header.time, forward, cameras);
                reply.header.time = found ? m_recording->ToOle(*found) : request.header.time;
                reply.header.a = found ? 1 : -1;
                m_recording->ClearSentBlocks(request.connection, channel);
                if (found)
                    m_recording->SetPosition(request.connection, channel,
                                             {*found, forward ? -1 : INT_MAX}); // every camera of that time comes first
            });

        // Read next or previous: the frame after the client's position among
        // the cameras of the mask (A bytes, this server's cameras in order).
        for (const bool forward : {true, false}) {
            const std::uint16_t read = command(forward ? orlo_protocol::kArchReadNext : orlo_protocol::kArchReadPrev);
            SetHandler(read, [this, channel, forward](const ReceivedRequest& request, Reply& reply) {
                const std::int64_t maskBytes = std::min<std::int64_t>(
                    request.header.a, static_cast<std::int64_t>(request.bytes.size()) - orlo_protocol::kHeaderSize);
                std::vector<int> cameras;
                for (int i = 0; i < m_config.cameraCount && i < maskBytes; ++i)
                    if (request.bytes[orlo_protocol::kHeaderSize + static_cast<std::size_t>(i)] != 0 &&
                        Camera(i).present)
                        cameras.push_back(i);
                const Recording::Frame position = m_recording->Position(request.connection, channel);
                const auto next = m_recording->Step(position, forward, cameras);
                reply.header.d = request.header.d;
                if (!next) {
                    // Nothing further in this direction.
                    reply.header.a = 0;
                    reply.header.time = m_recording->ToOle(position.ms);
                    return;
                }
                m_recording->SetPosition(request.connection, channel, *next);
                const double time = m_recording->ToOle(next->ms);
                const Bytes picture = RecordedPicture(request.connection, channel, *next, forward);
                reply.header.a = 1;
                reply.header.c = m_config.firstCamera + next->camera;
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
