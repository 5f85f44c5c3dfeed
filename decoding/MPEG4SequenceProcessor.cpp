/*
 * Turns the blocks of one stream into pictures in time order. AddData parses on the caller's
 * thread and posts two strand tasks: one files the sequence by its first frame time, the other
 * advances the idle, feed and decode states. A step feeds the current sequence if needed, plans
 * one batch from the slots it may overwrite and swaps the decoded pictures in. GetFrame posts the
 * next step, so taking pictures is what drives decoding. The timed variant first looks at the next
 * frame's time to choose between waiting, handing out and dropping.
 */
#include "MPEG4SequenceProcessor.h"

#include "utils/OleTime.h"

#include <cmath>
#include <utility>

namespace processing {

MPEG4SequenceProcessor::MPEG4SequenceProcessor(int key, const Limits& limits, utils::ThreadPool& pool,
                                               std::unique_ptr<MPEG4SequenceDecoder> decoder)
    : m_key(key), m_limits(limits), m_strand(pool), m_decoder(std::move(decoder)), m_slots(limits.slotCount)
{
}

MPEG4SequenceProcessor::~MPEG4SequenceProcessor() = default;

bool MPEG4SequenceProcessor::AddData(const std::uint8_t* data, int length)
{
    if (!data || length == 0)
        return false;
    // Copied: the caller reuses its buffer as soon as this returns.
    std::shared_ptr<Sequence> sequence = ParseBlock(data, length, true);
    if (!sequence)
        return false;
    // Needs the processor to be owned by a shared_ptr already. The decoding step is posted second
    // so that it finds the new sequence filed.
    auto self = shared_from_this();
    m_strand.Post([self, sequence] { self->HandleSequence(sequence); });
    m_strand.Post([self] { self->DecodeStep(); });
    return true;
}

bool MPEG4SequenceProcessor::NeedsData()
{
    return m_needsData.load();
}

void MPEG4SequenceProcessor::PostDecodeStep()
{
    auto self = shared_from_this();
    m_strand.Post([self] { self->DecodeStep(); });
}

void MPEG4SequenceProcessor::PostAfterPending(std::function<void()> task)
{
    m_strand.Post(std::move(task));
}

void MPEG4SequenceProcessor::HandleSequence(const std::shared_ptr<Sequence>& sequence)
{
    const bool wasIdle = m_step == kIdle;
    // A block starting at the same time as one still held counts as a repeat and is ignored.
    for (const auto& held : m_sequences)
        if (held->FirstTime() == sequence->FirstTime())
            return;

    // After the last sequence whose first frame time is smaller.
    std::size_t at = m_sequences.size();
    // With 10, 20 and 40 held, a block starting at 30 stops at index 2 and goes in before 40.
    while (at > 0 && !(m_sequences[at - 1]->FirstTime() < sequence->FirstTime()))
        --at;
    m_sequences.insert(m_sequences.begin() + static_cast<std::ptrdiff_t>(at), sequence);
    // An insertion at or before the current sequence shifts it up by one, and the index must
    // follow. The very first insertion has no earlier current to follow.
    if (at <= m_current && m_sequences.size() > 1)
        ++m_current;

    // With nine held and m_current at 6, two are dropped from the front, which leaves four before
    // the current one. Below 5 the last by time goes instead; that is index 8, so it is not the
    // current one.
    if (m_sequences.size() > static_cast<std::size_t>(kMaxSequences)) {
        if (m_current >= 5) {
            const std::size_t drop = m_current - 4;
            m_sequences.erase(m_sequences.begin(), m_sequences.begin() + static_cast<std::ptrdiff_t>(drop));
            m_current = 4;
        } else {
            m_sequences.pop_back();
        }
    }

    if (wasIdle) {
        // A current sequence that has been decoded to its end is not fed
        // again: decoding goes on with the one after it. Feeding it twice
        // would decode every block twice and, for a stream whose blocks
        // depend on the ones before, hand the decoder the wrong references.
        const Sequence& current = *m_sequences[m_current];
        const bool usedUp = current.nextFrame >= current.FrameCount();
        if (usedUp && m_current + 1 < m_sequences.size()) {
            ++m_current;
            m_step = kFeed;
        } else if (!usedUp) {
            m_step = kFeed;
        }
    }

    if (m_current + 1 < m_sequences.size())
        m_needsData.store(false);
}

bool MPEG4SequenceProcessor::Feed(Sequence& sequence)
{
    // The handle is kept while the kind stays the same, because blocks may depend on those before
    // them and a new handle would have lost those pictures.
    if (sequence.kind != m_decoderKind) {
        m_decoder->Reset(sequence.kind);
        m_decoderKind = sequence.kind;
    }
    return m_decoder->HasHandle() &&
           m_decoder->SetBytes(sequence.payload, static_cast<int>(sequence.payloadLength)) == 0;
}

void MPEG4SequenceProcessor::MoveOn()
{
    if (m_current + 1 < m_sequences.size()) {
        ++m_current;
        m_step = kFeed;
    } else {
        // m_current stays on the finished sequence, so HandleSequence can go on from there when a
        // later one arrives.
        m_step = kIdle;
    }
}

void MPEG4SequenceProcessor::DecodeStep()
{
    if (m_sequences.empty()) {
        m_needsData.store(true);
        m_step = kIdle;
        return;
    }
    if (m_step == kIdle) {
        m_needsData.store(true);
        return;
    }
    Sequence& sequence = *m_sequences[m_current];
    if (m_step == kFeed) {
        // nextFrame counts frames planned and taken counts pictures received; both start over with
        // each feed.
        sequence.nextFrame = 0;
        sequence.taken = 0;
        m_step = kDecode;
        if (!Feed(sequence)) {
            MoveOn();
            return;
        }
    }

    const int count = PlanBatch(sequence);
    if (count > 0)
        DecodeBatch(sequence, count);

    const bool last = m_current + 1 == m_sequences.size();
    const int unplanned = sequence.FrameCount() - sequence.nextFrame;
    // Asks for more before the frames run out. In full batches of six, a last sequence of 25
    // frames has 7 unplanned after the third batch and 1 after the fourth, which sets the flag.
    if (last && unplanned < 5)
        m_needsData.store(true);
    if (unplanned <= 0)
        MoveOn();
}

int MPEG4SequenceProcessor::PlanBatch(Sequence& sequence)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int ahead = 0;
    for (const TOrloFrame& slot : m_slots)
        if (slot.width != 0 && slot.time > m_position)
            ++ahead;
    // With the default limits, four frames ahead pause decoding, three ahead allow min(6, 6 - 3) =
    // 3 more, and none ahead a full six.
    if (ahead > m_limits.forwardKeep)
        return 0;
    // No more than the slots not holding a frame still to be handed out:
    // a decoded frame replaces the oldest slot, which must never be one of
    // those.
    int count = m_limits.forwardBatch;
    count = std::min(count, m_limits.slotCount - ahead);
    count = std::min(count, sequence.FrameCount() - sequence.nextFrame);
    if (count <= 0)
        return 0;
    // Counted before decoding, so a sequence gets used up even if the library gives fewer pictures
    // than it has times.
    sequence.nextFrame += count;
    return count;
}

void MPEG4SequenceProcessor::DecodeBatch(Sequence& sequence, int count)
{
    for (int i = 0; i < count; ++i) {
        int width = 0, height = 0, format = 0;
        if (m_decoder->GetFrameInfo(&width, &height, &format) != 0)
            return;
        int length = 0;
        if (!PictureLength(width, height, format, &length))
            return;
        // Only strand tasks touch the staging frame, so the library call runs without m_mutex and
        // does not hold up GetFrame.
        m_staging.width = width;
        m_staging.height = height;
        m_staging.packed = format != avc_decoder_api::kFormatLuminance ? 1 : 0;
        m_staging.data.resize(static_cast<std::size_t>(length));
        // The decoder may give more pictures than the block has times; they
        // keep the last time.
        const int timeIndex = std::min(sequence.taken, sequence.FrameCount() - 1);
        m_staging.time = sequence.frameTimes[static_cast<std::size_t>(timeIndex)];
        m_staging.valid = 1;
        if (m_decoder->GetFrame(m_staging.data.data(), length) != 0)
            return;
        ++sequence.taken;
        StoreStaging();
    }
}

void MPEG4SequenceProcessor::StoreStaging()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Width 0 marks an empty slot. Those are filled first; after that the smallest time is
    // replaced.
    int target = -1;
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].width == 0) {
            target = static_cast<int>(i);
            break;
        }
    if (target < 0) {
        target = 0;
        for (std::size_t i = 1; i < m_slots.size(); ++i)
            if (m_slots[i].time < m_slots[static_cast<std::size_t>(target)].time)
                target = static_cast<int>(i);
    }
    // Exchanged, not copied: the replaced frame's buffer takes the next picture.
    std::swap(m_slots[static_cast<std::size_t>(target)], m_staging);
}

int MPEG4SequenceProcessor::NextSlot() const
{
    int best = -1;
    for (std::size_t i = 0; i < m_slots.size(); ++i) {
        const TOrloFrame& slot = m_slots[i];
        // Strictly later, so a frame is not handed out twice though it stays in its slot. Of
        // several pictures with the same time, only one comes out.
        if (slot.width == 0 || !(slot.time > m_position))
            continue;
        if (best < 0 || slot.time < m_slots[static_cast<std::size_t>(best)].time)
            best = static_cast<int>(i);
    }
    return best;
}

bool MPEG4SequenceProcessor::PeekFrameTime(double* time)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const int next = NextSlot();
    if (next < 0)
        return false;
    *time = m_slots[static_cast<std::size_t>(next)].time;
    return true;
}

bool MPEG4SequenceProcessor::GetFrame(TOrloFrame& out)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const int next = NextSlot();
        if (next >= 0) {
            const TOrloFrame& slot = m_slots[static_cast<std::size_t>(next)];
            out.time = slot.time;
            out.width = slot.width;
            out.height = slot.height;
            out.packed = slot.packed;
            out.valid = slot.valid;
            // Copied rather than moved out, as the slot keeps its frame until StoreStaging
            // replaces it.
            out.data.assign(slot.data.begin(), slot.data.end());
            m_position = slot.time;
            found = true;
        }
    }
    // Posted even when nothing was found, since a processor with no frame ready needs a step to
    // produce one.
    PostDecodeStep();
    return found;
}

MPEG4TimedSequenceProcessor::MPEG4TimedSequenceProcessor(int key, const Limits& limits, utils::ThreadPool& pool,
                                                         std::unique_ptr<MPEG4SequenceDecoder> decoder,
                                                         std::function<double()> clock)
    : MPEG4SequenceProcessor(key, limits, pool, std::move(decoder)), m_timeLine(1.0, std::move(clock))
{
}

bool MPEG4TimedSequenceProcessor::GetFrame(TOrloFrame& out)
{
    bool late = false;
    if (!m_timeLine.NeedsSync()) {
        double next = 0;
        if (!PeekFrameTime(&next)) {
            // The base GetFrame, which would ask for the step, is not reached on this path.
            PostDecodeStep();
            return false;
        }
        // Milliseconds until the frame is due. At 30 it is handed out now; at 200 the caller is
        // told to come back. At 1500 this call also returns false, but the next one skips the
        // check, takes the frame and anchors on it. At -10 the frame is dropped and the next one
        // taken becomes the anchor.
        const double d = (next - m_timeLine.Position()) * utils::kMsPerDay;
        if (d < 0 || d > 1000)
            m_timeLine.SetNeedsSync();
        late = d < 0;
        if (d > 40)
            return false;
    }
    // A late frame is taken as well: that moves the position past it and asks for the next step.
    // The caller's frame is overwritten although the result is false.
    const bool taken = MPEG4SequenceProcessor::GetFrame(out);
    if (late)
        return false;
    if (taken && m_timeLine.NeedsSync())
        m_timeLine.Sync(out.time);
    return taken;
}

} // namespace processing
