#pragma once

#include "utils/ThreadPool.h"
#include "decoding/MPEG4SequenceDecoder.h"
#include "decoding/OrloTimeLine.h"
#include "decoding/Sequence.h"
#include "decoding/TOrloFrame.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace processing {

// One live AVC stream: the blocks received, decoded in the background in
// small batches into a fixed set of frame slots, and the decoded frames
// handed out in time order.
//
// Decoding runs in tasks on the processor's strand of the storage's pool, one
// at a time; every task holds the processor, so it outlives its removal from
// the storage. The slots and the position are shared with the caller's
// thread under the processor's lock.
class MPEG4SequenceProcessor : public std::enable_shared_from_this<MPEG4SequenceProcessor>
{
public:
    struct Limits
    {
        int forwardKeep = 3;  // decoding pauses with more frames than this ahead
        int forwardBatch = 6; // most frames decoded in one step
        int slotCount = 6;    // decoded frames kept
    };
    static constexpr int kMaxSequences = 8;

    MPEG4SequenceProcessor(int key, const Limits& limits, utils::ThreadPool& pool,
                           std::unique_ptr<MPEG4SequenceDecoder> decoder);
    virtual ~MPEG4SequenceProcessor();
    MPEG4SequenceProcessor(const MPEG4SequenceProcessor&) = delete;
    MPEG4SequenceProcessor& operator=(const MPEG4SequenceProcessor&) = delete;

    // Takes a live block (copied) for decoding; false when it is rejected.
    virtual bool AddData(const std::uint8_t* data, int length);
    // True while the processor is short of blocks.
    virtual bool NeedsData();
    // The decoded frame next after the position, if any; it becomes the
    // position. Asks for the next decoding step either way.
    virtual bool GetFrame(TOrloFrame& out);

    // The time of the frame GetFrame would hand out.
    bool PeekFrameTime(double* time);
    int Key() const { return m_key; }
    // Runs the task on the processor's strand once every task posted before
    // it has run.
    void PostAfterPending(std::function<void()> task);

protected:
    void PostDecodeStep();

private:
    enum Step
    {
        kIdle = 0,
        kFeed = 1,   // the current sequence must be fed to the decoder
        kDecode = 2, // decoding the current sequence
    };

    void HandleSequence(const std::shared_ptr<Sequence>& sequence);
    void DecodeStep();
    bool Feed(Sequence& sequence);
    void MoveOn();
    int PlanBatch(Sequence& sequence);
    void DecodeBatch(Sequence& sequence, int count);
    void StoreStaging();
    // The filled slot with the smallest time after the position; -1: none.
    int NextSlot() const;

    const int m_key;
    const Limits m_limits;
    utils::ThreadPool::Strand m_strand;

    // Touched by strand tasks only.
    std::unique_ptr<MPEG4SequenceDecoder> m_decoder;
    int m_decoderKind = 0;
    std::vector<std::shared_ptr<Sequence>> m_sequences; // by first frame time
    std::size_t m_current = 0;
    Step m_step = kIdle;
    TOrloFrame m_staging;

    std::atomic<bool> m_needsData{true};

    // Guarded by m_mutex.
    std::mutex m_mutex;
    std::vector<TOrloFrame> m_slots;
    double m_position = 0;
};

// A processor that hands out frames at the pace of their times: the first
// frame at once, anchoring a wall-clock time line; afterwards each when it is
// due within 40 ms. A late frame is dropped, and after it, or before a frame
// more than a second ahead, the line is anchored afresh.
class MPEG4TimedSequenceProcessor : public MPEG4SequenceProcessor
{
public:
    // The clock gives the local wall-clock time as an OLE date.
    MPEG4TimedSequenceProcessor(int key, const Limits& limits, utils::ThreadPool& pool,
                                std::unique_ptr<MPEG4SequenceDecoder> decoder, std::function<double()> clock = {});

    bool GetFrame(TOrloFrame& out) override;

private:
    OrloTimeLine m_timeLine;
};

} // namespace processing
