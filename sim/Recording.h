#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace sim {

// What a simulated server has recorded: every camera's frames at its frame
// rate, from an hour before the server started until now, but for two gaps
// (10 seconds, 20 minutes in, and 30 seconds, 40 minutes in). Frames are
// ordered by time, then by camera; times are counted in milliseconds from
// the recording's start.
class Recording
{
public:
    static constexpr std::int64_t kLengthBeforeStartMs = 3600 * 1000;

    struct Frame
    {
        std::int64_t ms = 0; // since the start of the recording
        int camera = 0;      // index within the server
    };

    // startOle: when the server started (OLE date); fps: a camera's rate.
    Recording(double startOle, std::function<int(int camera)> fps);

    double BeginOle() const;
    double EndOle() const; // now
    double ToOle(std::int64_t ms) const;
    std::int64_t ToMs(double ole) const;

    // The time of the frame nearest to `ole` at or after it (forward) or at or
    // before it, of any of the cameras; none beyond the recording's ends.
    std::optional<std::int64_t> Seek(double ole, bool forward, const std::vector<int>& cameras) const;
    // The frame after (forward) or before `position` in (time, camera) order
    // among the cameras; none at the ends.
    std::optional<Frame> Step(const Frame& position, bool forward, const std::vector<int>& cameras) const;
    // The frame number of a camera's frame at this time.
    std::int64_t FrameIndex(int camera, std::int64_t ms) const;

    // Where each client's reading stands, per connection and channel.
    void SetPosition(std::uint64_t connection, int channel, const Frame& position);
    Frame Position(std::uint64_t connection, int channel) const;

    // The frames of the compressed block last sent to a reader for one of
    // its cameras: the reader decodes the block's later pictures itself and
    // is sent only a marker for each of those frames.
    void SetSentBlock(std::uint64_t connection, int channel, int camera, std::vector<Frame> frames);
    // True when `frame` is the next unread frame of the block sent for its
    // camera; it then counts as read.
    bool TakeFromSentBlock(std::uint64_t connection, int channel, const Frame& frame);
    // A seek starts every camera of the reader afresh.
    void ClearSentBlocks(std::uint64_t connection, int channel);

private:
    std::int64_t NowMs() const;
    int Fps(int camera) const;
    // The first frame time of the camera at or after (forward) / at or before
    // ms that lies outside the gaps and inside the recording.
    std::optional<std::int64_t> FrameAt(int camera, std::int64_t ms, bool forward) const;

    double m_originOle;
    std::function<int(int)> m_fps;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_gaps; // [from, to)
    mutable std::mutex m_mutex;
    std::map<std::pair<std::uint64_t, int>, Frame> m_positions;
    struct SentBlock
    {
        std::vector<Frame> frames;
        std::size_t read = 0;
    };
    std::map<std::pair<std::uint64_t, int>, std::map<int, SentBlock>> m_sentBlocks;
};

} // namespace sim
