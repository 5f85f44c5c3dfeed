// The server's answers to archive playback on channels 0 to 3: open and
// close, the recorded range, seeking to the nearest frame, and reading the
// next or previous frame of the cameras a client asks for; from the archive
// fault's time on, forward reads answer as the fault says.

#include "sim/Commands.h"

#include "sim/ArchiveFaults.h"
#include "sim/LiveStreams.h"
#include "sim/OrloSimServer.h"
#include "sim/Recording.h"

#include <climits>
#include <limits>
#include <vector>

namespace sim {

namespace {

// Bytes that start as a JPEG and are none.
Bytes GarbageJpeg()
{
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::vector<std::uint8_t>{0xFF, 0xD8, 0xFF, 0xE0});
    bytes->insert(bytes->end(), 200, 0x55);
    bytes->insert(bytes->end(), {0xFF, 0xD9});
    return bytes;
}

// A block header with frame times over a payload that is no stream.
Bytes GarbageBlock(const StreamConfig& config, const std::vector<double>& times)
{
    const std::vector<std::uint8_t> payload(64, 0xAB);
    return std::make_shared<std::vector<std::uint8_t>>(
        BuildVideoBlock(config.codec, config.width, config.height, times, payload));
}

// The picture of a recorded frame for a reader: a JPEG, or for a compressed
// camera a block starting at the frame or the marker of a frame whose
// picture came in the block sent before. With `spoil`, a JPEG or a block is
// garbage instead, and `spoiled` gets the times of the pictures it stands
// for (a marker is never spoiled).
Bytes RecordedPicture(OrloSimServer& server, std::uint64_t connection, int channel, const Recording::Frame& frame,
                      bool forward, bool spoil, std::vector<double>& spoiled)
{
    const int number = server.Config().firstCamera + frame.camera + 1;
    const StreamConfig config = server.Streams().Config(frame.camera);
    if (config.codec == VideoCodec::Jpeg) {
        if (spoil) {
            spoiled = {server.Archive().ToOle(frame.ms)};
            return GarbageJpeg();
        }
        return server.Streams().ArchivePicture(frame.camera, number,
                                               server.Archive().FrameIndex(frame.camera, frame.ms),
                                               server.Archive().ToOle(frame.ms));
    }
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
    Bytes block;
    if (spoil) {
        for (const auto& [index, time] : recorded)
            spoiled.push_back(time);
        block = GarbageBlock(config, spoiled);
    } else {
        block = server.Streams().ArchiveBlock(frame.camera, number, recorded);
    }
    server.Archive().SetSentBlock(connection, channel, frame.camera, std::move(frames));
    return block;
}

// The picture recorded before the reader's position, as a reply of its own
// (a compressed camera's as a block of that one picture): false at the
// recording's beginning.
bool EarlierPicture(OrloSimServer& server, const Recording::Frame& position, const std::vector<int>& cameras,
                    ArchiveFaults::SentReply& out)
{
    if (position.ms < 0)
        return false;
    const auto before = server.Archive().Step(position, false, cameras);
    if (!before)
        return false;
    const int number = server.Config().firstCamera + before->camera + 1;
    const long long index = server.Archive().FrameIndex(before->camera, before->ms);
    out.time = server.Archive().ToOle(before->ms);
    out.camera = number - 1;
    out.picture = server.Streams().Config(before->camera).codec == VideoCodec::Jpeg
                      ? server.Streams().ArchivePicture(before->camera, number, index, out.time)
                      : server.Streams().ArchiveBlock(before->camera, number, {{index, out.time}});
    return out.picture != nullptr;
}

void Answer(Reply& reply, const ArchiveFaults::SentReply& sent)
{
    reply.header.a = 1;
    reply.header.c = sent.camera;
    reply.header.time = sent.time;
    reply.header.e = 0;
    reply.header.f = sent.picture ? static_cast<std::int32_t>(sent.picture->size()) : 0;
    if (sent.picture)
        reply.Append(sent.picture->data(), sent.picture->size());
}

// A reply that goes wrong in place of the reader's next picture, when the
// fault is due: the last reply again, or an earlier picture.
bool AnswerOutOfTurn(OrloSimServer& server, const ReceivedRequest& request, int channel, ArchiveFault fault,
                     const Recording::Frame& position, const std::vector<int>& cameras, Reply& reply)
{
    ArchiveFaults& faults = server.BadArchive();
    if ((fault != ArchiveFault::Duplicates && fault != ArchiveFault::OutOfOrder) ||
        !faults.Due(request.connection, channel))
        return false;
    ArchiveFaults::SentReply again;
    const bool have = fault == ArchiveFault::Duplicates ? faults.Last(request.connection, channel, again)
                                                        : EarlierPicture(server, position, cameras, again);
    if (!have)
        return false;
    faults.Taken(request.connection, channel);
    faults.Note({again.time});
    Answer(reply, again);
    return true;
}

// Read next or previous: the frame after the client's position among the
// cameras of the mask (A bytes, this server's cameras in order).
void AnswerRead(OrloSimServer& server, int channel, bool forward, const ReceivedRequest& request, Reply& reply)
{
    const std::int64_t maskBytes = std::min<std::int64_t>(
        request.header.a, static_cast<std::int64_t>(request.bytes.size()) - orlo_protocol::kHeaderSize);
    std::vector<int> cameras;
    for (int i = 0; i < server.Config().cameraCount && i < maskBytes; ++i)
        if (request.bytes[orlo_protocol::kHeaderSize + static_cast<std::size_t>(i)] != 0 && server.Camera(i).present)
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
    const double time = server.Archive().ToOle(next->ms);
    ArchiveFaults& faults = server.BadArchive();
    const ArchiveFault fault = forward ? faults.At(time) : ArchiveFault::None;
    if (fault == ArchiveFault::Stop) {
        reply.send = false;
        return;
    }
    if (AnswerOutOfTurn(server, request, channel, fault, position, cameras, reply))
        return;
    server.Archive().SetPosition(request.connection, channel, *next);
    const bool spoil = fault == ArchiveFault::Undecodable && faults.Due(request.connection, channel);
    std::vector<double> spoiled;
    const ArchiveFaults::SentReply sent{
        time, server.Config().firstCamera + next->camera,
        RecordedPicture(server, request.connection, channel, *next, forward, spoil, spoiled)};
    if (!spoiled.empty()) {
        faults.Taken(request.connection, channel);
        faults.Note(spoiled);
    }
    if (fault != ArchiveFault::None) {
        faults.Remember(request.connection, channel, sent);
        faults.Count(request.connection, channel);
    }
    Answer(reply, sent);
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
            const bool impossible = server.CurrentFault() == Fault::ImpossibleArchiveRange;
            reply.header.begin = impossible ? std::numeric_limits<double>::quiet_NaN() : server.Archive().BeginOle();
            reply.header.end = impossible ? std::numeric_limits<double>::infinity() : server.Archive().EndOle();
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

        for (const bool forward : {true, false}) {
            const std::uint16_t read = command(forward ? orlo_protocol::kArchReadNext : orlo_protocol::kArchReadPrev);
            server.SetHandler(read, [&server, channel, forward](const ReceivedRequest& request, Reply& reply) {
                AnswerRead(server, channel, forward, request, reply);
                if (reply.header.a != 0 && server.CurrentFault() == Fault::ImpossiblePictureTimes)
                    reply.header.time = std::numeric_limits<double>::quiet_NaN();
            });
        }
    }
}

} // namespace sim
