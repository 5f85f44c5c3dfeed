/*
 * Answers questions about a simulated archive without storing any frame: frame k of a camera lies
 * at k * 1000 / fps milliseconds after the origin, and each query computes the one it needs.
 * FrameAt does this for one camera, jumping the gaps and refusing times outside the recording;
 * Seek and Step run it for each camera given and keep the nearest result in the reading direction.
 * The rest is bookkeeping per connection and channel, where a reader stands and which blocks it
 * holds, guarded by one mutex. The origin and the gaps are fixed at construction, so the frame
 * arithmetic takes no lock.
 */
#include "Recording.h"

#include "utils/OleTime.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {

// The smallest multiple of step at or above value (steps from 0).
std::int64_t CeilTo(std::int64_t value, double step)
{
    // Returns the count of steps, not a time. The small tolerance keeps a value already on a step
    // there despite division error: 80 with step 40 gives 2.
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(value) / step - 1e-9));
}

} // namespace

Recording::Recording(double startOle, std::function<int(int)> fps)
    : m_originOle(startOle - kLengthBeforeStartMs / utils::kMsPerDay), m_fps(std::move(fps))
{
    m_gaps = {{20 * 60 * 1000, 20 * 60 * 1000 + 10 * 1000}, {40 * 60 * 1000, 40 * 60 * 1000 + 30 * 1000}};
}

double Recording::ToOle(std::int64_t ms) const
{
    return m_originOle + static_cast<double>(ms) / utils::kMsPerDay;
}

std::int64_t Recording::ToMs(double ole) const
{
    // Rounds rather than truncates, since a date made by ToOle may come back a hair below its
    // whole millisecond.
    return std::llround((ole - m_originOle) * utils::kMsPerDay);
}

std::int64_t Recording::NowMs() const
{
    return ToMs(utils::OleNow());
}

double Recording::BeginOle() const
{
    return m_originOle;
}

double Recording::EndOle() const
{
    return ToOle(NowMs());
}

int Recording::Fps(int camera) const
{
    // A rate of zero or less counts as 1, which keeps the step in FrameAt finite.
    return std::max(m_fps(camera), 1);
}

std::int64_t Recording::FrameIndex(int camera, std::int64_t ms) const
{
    // Numbers run on through the gaps: at 25 fps the last frame before the first gap is 29999 and
    // the first after it is 30250.
    return std::llround(static_cast<double>(ms) * Fps(camera) / 1000.0);
}

std::optional<std::int64_t> Recording::FrameAt(int camera, std::int64_t ms, bool forward) const
{
    const double step = 1000.0 / Fps(camera);
    const std::int64_t end = NowMs();
    std::int64_t k = forward ? CeilTo(ms, step) : static_cast<std::int64_t>(std::floor(ms / step + 1e-9));
    // Each gap costs at most one jump, so four rounds are enough for two gaps; more gaps need a
    // higher bound.
    for (int round = 0; round < 4; ++round) {
        const std::int64_t at = std::llround(static_cast<double>(k) * step);
        if (at < 0 || at > end)
            return std::nullopt;
        const auto gap =
            std::find_if(m_gaps.begin(), m_gaps.end(), [at](const auto& g) { return at >= g.first && at < g.second; });
        if (gap == m_gaps.end())
            return at;
        // Step over the gap in the reading direction.
        k = forward ? CeilTo(gap->second, step) : static_cast<std::int64_t>(std::floor(gap->first / step - 1e-9));
    }
    return std::nullopt;
}

std::optional<std::int64_t> Recording::Seek(double ole, bool forward, const std::vector<int>& cameras) const
{
    // Without the upper limit, a backward seek from far in the future would start past the end,
    // where FrameAt finds nothing.
    const std::int64_t ms = std::clamp<std::int64_t>(ToMs(ole), -1, NowMs() + 1);
    std::optional<std::int64_t> best;
    for (int camera : cameras) {
        const std::optional<std::int64_t> at = FrameAt(camera, std::max<std::int64_t>(ms, 0), forward);
        if (at && (!best || (forward ? *at < *best : *at > *best)))
            best = at;
    }
    return best;
}

// Cameras break ties in time. With cameras 0 to 2 at 25 fps, forward from (40, 1) only camera 2
// may still use 40, giving (40, 2); from there all start at 41 and the result is (80, 0).
std::optional<Recording::Frame> Recording::Step(const Frame& position, bool forward,
                                                const std::vector<int>& cameras) const
{
    std::optional<Frame> best;
    auto before = [](const Frame& a, const Frame& b) { return a.ms < b.ms || (a.ms == b.ms && a.camera < b.camera); };
    for (int camera : cameras) {
        // The camera's first frame past the position in the reading order.
        const bool sameTimeCounts = forward ? camera > position.camera : camera < position.camera;
        std::int64_t from = position.ms;
        if (!sameTimeCounts)
            from += forward ? 1 : -1;
        // Backward, nothing precedes time 0. Forward, this is the {-1, -1} that Position returns
        // for a reader without a position, so its first step gives the recording's first frame.
        if (from < 0) {
            if (!forward)
                continue;
            from = 0;
        }
        const std::optional<std::int64_t> at = FrameAt(camera, from, forward);
        if (!at)
            continue;
        const Frame candidate{*at, camera};
        if (!best || (forward ? before(candidate, *best) : before(*best, candidate)))
            best = candidate;
    }
    return best;
}

void Recording::SetPosition(std::uint64_t connection, int channel, const Frame& position)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_positions[{connection, channel}] = position;
}

Recording::Frame Recording::Position(std::uint64_t connection, int channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_positions.find({connection, channel});
    return it == m_positions.end() ? Frame{-1, -1} : it->second;
}

void Recording::SetSentBlock(std::uint64_t connection, int channel, int camera, std::vector<Frame> frames)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Reading starts at 1 because the block's first frame counts as read once sent. Blocks of the
    // reader's other cameras stay.
    m_sentBlocks[{connection, channel}][camera] = SentBlock{std::move(frames), 1};
}

bool Recording::TakeFromSentBlock(std::uint64_t connection, int channel, const Frame& frame)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto reader = m_sentBlocks.find({connection, channel});
    if (reader == m_sentBlocks.end())
        return false;
    const auto block = reader->second.find(frame.camera);
    if (block == reader->second.end())
        return false;
    SentBlock& sent = block->second;
    // Frames must be taken in order. After a block of 0, 40, 80 only 40 matches, then 80; a
    // mismatch leaves the count unchanged.
    if (sent.read >= sent.frames.size() || sent.frames[sent.read].ms != frame.ms)
        return false;
    ++sent.read;
    return true;
}

void Recording::ClearSentBlocks(std::uint64_t connection, int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sentBlocks.erase({connection, channel});
}

} // namespace sim
