// The AVC pipeline with a scripted decoder library: block acceptance, the
// background decoding of live streams and their paced delivery, and the
// archive decoders.

#include "FakeAvcLibrary.h"

#include "support/TestSupport.h"
#include "decoding/MPEG4FrameStorage.h"
#include "decoding/MPEG4SequenceProcessor.h"
#include "decoding/Sequence.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <future>
#include <memory>
#include <thread>
#include <vector>

using namespace processing;
using fake_avc::Block;
using fake_avc::Payload;
using test_support::WaitUntil;

namespace {

constexpr double kMs = 1.0 / 86400000;
constexpr double kStreamStart = 46000.5; // a stream time unrelated to the clock

std::vector<double> Times(double first, int count, double stepMs)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(first + i * stepMs * kMs);
    return times;
}

// A processor of its own over the fake library, with a clock the test moves.
class Processor : public ::testing::Test
{
protected:
    void SetUp() override { fake_avc::Reset(); }

    std::shared_ptr<MPEG4SequenceProcessor> Make(bool timed)
    {
        auto decoder = std::make_unique<MPEG4SequenceDecoder>(m_binding);
        if (timed)
            return std::make_shared<MPEG4TimedSequenceProcessor>(1, MPEG4SequenceProcessor::Limits{}, m_pool,
                                                                 std::move(decoder), [this] { return m_now; });
        return std::make_shared<MPEG4SequenceProcessor>(1, MPEG4SequenceProcessor::Limits{}, m_pool,
                                                        std::move(decoder));
    }

    // Waits until every task the processor has been given has run.
    static void Settle(MPEG4SequenceProcessor& processor)
    {
        std::promise<void> done;
        processor.PostAfterPending([&done] { done.set_value(); });
        ASSERT_EQ(done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }

    static bool Add(MPEG4SequenceProcessor& processor, const std::vector<std::uint8_t>& block)
    {
        return processor.AddData(block.data(), static_cast<int>(block.size()));
    }

    // Takes frames until none is left, settling after each; their first bytes.
    static std::vector<int> Drain(MPEG4SequenceProcessor& processor)
    {
        std::vector<int> values;
        TOrloFrame frame;
        for (;;) {
            Settle(processor);
            if (!processor.GetFrame(frame))
                return values;
            values.push_back(frame.data.at(0));
        }
    }

    AvcDecoderBinding m_binding = fake_avc::Binding();
    utils::ThreadPool m_pool{1};
    double m_now = 45000.25;
};

} // namespace

TEST(ParseBlock, AcceptsOnlyWellFormedBlocks)
{
    const std::vector<std::uint8_t> h264 = Payload(2, 1, 0);
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> block;
        int kind; // 0: rejected
    } cases[] = {
        {"H.264 start code", Block({1.0}, h264), 2},
        {"MPEG-4 start code", Block({1.0}, Payload(1, 1, 0)), 1},
        {"no frames", Block({}, h264), 0},
        {"payload under 4 bytes", Block({1.0}, {0, 0, 1}), 0},
        {"start code 00 00 02", Block({1.0}, {0, 0, 2, 5, 5}), 0},
        {"header only", std::vector<std::uint8_t>(27, 0), 0},
    };
    for (const Case& c : cases) {
        const auto sequence = ParseBlock(c.block.data(), static_cast<int>(c.block.size()), true);
        EXPECT_EQ(sequence ? sequence->kind : 0, c.kind) << c.what;
    }

    // A payload that runs past the buffer, and a frame count whose times
    // would wrap a 32-bit size around to a small one.
    std::vector<std::uint8_t> block = Block({1.0}, h264);
    const std::uint32_t longPayload = 1000;
    std::memcpy(block.data() + 8, &longPayload, 4);
    EXPECT_EQ(ParseBlock(block.data(), static_cast<int>(block.size()), false), nullptr);
    block = Block({1.0}, h264);
    const std::uint32_t wrapping = 0x20000001; // 8 x n = 2^32 + 8
    std::memcpy(block.data() + 20, &wrapping, 4);
    EXPECT_EQ(ParseBlock(block.data(), static_cast<int>(block.size()), false), nullptr);
    EXPECT_EQ(ParseBlock(nullptr, 100, false), nullptr);

    const std::vector<std::uint8_t> good = Block({1.0, 2.0}, h264);
    const auto copied = ParseBlock(good.data(), static_cast<int>(good.size()), true);
    const auto referenced = ParseBlock(good.data(), static_cast<int>(good.size()), false);
    ASSERT_TRUE(copied && referenced);
    EXPECT_EQ(copied->frameTimes, (std::vector<double>{1.0, 2.0}));
    EXPECT_NE(copied->payload, good.data() + 44);
    EXPECT_EQ(referenced->payload, good.data() + 44);
    EXPECT_EQ(std::vector<std::uint8_t>(copied->payload, copied->payload + copied->payloadLength), h264);
}

TEST_F(Processor, RejectedBlocksNeverReachTheDecoderAndLiveBlocksAreCopied)
{
    auto processor = Make(false);
    std::vector<std::uint8_t> bad = Block({1.0}, {0, 0, 2, 1, 9});
    EXPECT_FALSE(Add(*processor, bad));
    EXPECT_FALSE(processor->AddData(nullptr, 10));
    std::vector<std::uint8_t> good = Block(Times(kStreamStart, 2, 40), Payload(2, 2, 50));
    EXPECT_TRUE(Add(*processor, good));
    std::fill(good.begin(), good.end(), 0xEE); // the caller reuses its buffer at once
    EXPECT_EQ(Drain(*processor), (std::vector<int>{50, 51}));
    EXPECT_EQ(fake_avc::Snapshot().fedFirst, (std::vector<std::uint8_t>{50}));
}

TEST_F(Processor, DecodingAheadNeverOverwritesAFrameNotYetHandedOut)
{
    // Six frames fill the slots; taking them one by one makes room for the
    // other four while three still wait ahead.
    auto processor = Make(false);
    ASSERT_TRUE(Add(*processor, Block(Times(kStreamStart, 10, 40), Payload(2, 10, 0))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_F(Processor, DuplicateFirstTimeIsIgnored)
{
    auto processor = Make(false);
    EXPECT_TRUE(Add(*processor, Block(Times(kStreamStart, 1, 40), Payload(2, 1, 10))));
    EXPECT_TRUE(Add(*processor, Block(Times(kStreamStart, 1, 40), Payload(2, 1, 20))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{10}));
}

TEST_F(Processor, FirstFrameAtOnceThenPacedByTheClock)
{
    auto processor = Make(true);
    TOrloFrame frame;
    EXPECT_FALSE(processor->GetFrame(frame)); // nothing decoded yet
    ASSERT_TRUE(Add(*processor, Block(Times(kStreamStart, 6, 100), Payload(2, 6, 0))));
    Settle(*processor);

    ASSERT_TRUE(processor->GetFrame(frame)); // the first at once, whatever the clock
    EXPECT_EQ(frame.time, kStreamStart);
    EXPECT_EQ(frame.data.size(), std::size_t(fake_avc::kWidth * fake_avc::kHeight * 2));
    EXPECT_EQ(frame.packed, 1);
    EXPECT_EQ(frame.valid, 1);
    EXPECT_FALSE(processor->GetFrame(frame)); // 100 ms ahead
    m_now += 70 * kMs;                        // 30 ms ahead: due
    ASSERT_TRUE(processor->GetFrame(frame));
    EXPECT_EQ(frame.data[0], 1);

    m_now += 55 * kMs; // frame 2 is 75 ms ahead
    Settle(*processor);
    EXPECT_FALSE(processor->GetFrame(frame));
    m_now += 40 * kMs; // 35 ms ahead
    ASSERT_TRUE(processor->GetFrame(frame));
    EXPECT_EQ(frame.data[0], 2);

    // Frame 3 is due at 300 ms; at 500 ms it is late: taken, not returned,
    // and the next comes at once, anchoring the line again.
    m_now += 335 * kMs;
    Settle(*processor);
    EXPECT_FALSE(processor->GetFrame(frame));
    Settle(*processor);
    ASSERT_TRUE(processor->GetFrame(frame));
    EXPECT_EQ(frame.data[0], 4);
    Settle(*processor);
    EXPECT_FALSE(processor->GetFrame(frame)); // frame 5 is 100 ms after the new anchor
    m_now += 90 * kMs;
    ASSERT_TRUE(processor->GetFrame(frame));
    EXPECT_EQ(frame.data[0], 5);
}

TEST_F(Processor, FrameMoreThanASecondAheadComesAtTheNextCall)
{
    auto processor = Make(true);
    ASSERT_TRUE(Add(*processor, Block(Times(kStreamStart, 1, 100), Payload(2, 1, 1))));
    ASSERT_TRUE(Add(*processor, Block(Times(kStreamStart + 5000 * kMs, 2, 100), Payload(2, 2, 2))));
    Settle(*processor);
    TOrloFrame frame;
    ASSERT_TRUE(processor->GetFrame(frame));
    Settle(*processor);
    EXPECT_FALSE(processor->GetFrame(frame)); // 5 s ahead: no waiting across the gap
    ASSERT_TRUE(processor->GetFrame(frame));
    EXPECT_EQ(frame.time, kStreamStart + 5000 * kMs);
    EXPECT_FALSE(processor->GetFrame(frame)); // paced again from there
}

TEST_F(Processor, NinthBlockDropsTheNewestWhileTheCurrentIsEarly)
{
    auto processor = Make(false);
    // One frame a block: four frames wait ahead and decoding pauses on the
    // fifth block, so blocks arriving later find the current index at 4.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(Add(*processor, Block({kStreamStart + i}, Payload(2, 1, static_cast<std::uint8_t>(i)))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(Processor, NinthBlockDropsTheOldestOnceTheCurrentIsFurther)
{
    auto processor = Make(false);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(Add(*processor, Block({kStreamStart + i}, Payload(2, 1, static_cast<std::uint8_t>(i)))));
    Settle(*processor);
    TOrloFrame frame;
    ASSERT_TRUE(processor->GetFrame(frame)); // decoding moves on to the sixth block
    Settle(*processor);
    for (int i = 6; i < 9; ++i)
        ASSERT_TRUE(Add(*processor, Block({kStreamStart + i}, Payload(2, 1, static_cast<std::uint8_t>(i)))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(Processor, SameKindSharesTheDecoderAndAKindChangeReleasesIt)
{
    auto processor = Make(false);
    ASSERT_TRUE(Add(*processor, Block({kStreamStart}, Payload(2, 1, 1))));
    ASSERT_TRUE(Add(*processor, Block({kStreamStart + 1}, Payload(2, 1, 2))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{1, 2}));
    EXPECT_EQ(fake_avc::Snapshot().obtainedKinds, (std::vector<int>{100}));

    ASSERT_TRUE(Add(*processor, Block({kStreamStart + 2}, Payload(1, 1, 3))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{3}));
    const fake_avc::Calls calls = fake_avc::Snapshot();
    EXPECT_EQ(calls.obtainedKinds, (std::vector<int>{100, 400}));
    EXPECT_EQ(calls.released, 1);
}

TEST_F(Processor, UsedUpBlockIsNotFedAgainWhenTheNextArrives)
{
    auto processor = Make(false);
    ASSERT_TRUE(Add(*processor, Block(Times(kStreamStart, 2, 40), Payload(2, 2, 10))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{10, 11}));
    EXPECT_TRUE(processor->NeedsData());
    ASSERT_TRUE(Add(*processor, Block(Times(kStreamStart + 80 * kMs, 2, 40), Payload(2, 2, 20))));
    EXPECT_EQ(Drain(*processor), (std::vector<int>{20, 21}));
    EXPECT_EQ(fake_avc::Snapshot().fedFirst, (std::vector<std::uint8_t>{10, 20}));
}

namespace {

class Storage : public ::testing::Test
{
protected:
    void SetUp() override { fake_avc::Reset(); }

    MPEG4FrameStorage m_storage{fake_avc::Binding(),
                                MPEG4FrameStorage::Clocks{[this] { return m_local; }, [this] { return m_utc; }}, 1};
    double m_local = 45000.25;
    double m_utc = 45000.0;
};

bool Decode(MPEG4FrameStorage& storage, int key, const std::vector<std::uint8_t>& block)
{
    return storage.DecodeArchive(key, block.data(), static_cast<int>(block.size()));
}

} // namespace

TEST_F(Storage, LiveStreamsByKeyUntilCleared)
{
    const std::vector<std::uint8_t> block = Block(Times(kStreamStart, 2, 40), Payload(2, 2, 7));
    EXPECT_FALSE(m_storage.NeedsData(3));
    ASSERT_TRUE(m_storage.AddData(3, block.data(), static_cast<int>(block.size())));
    TOrloFrame frame;
    ASSERT_TRUE(WaitUntil([&] { return m_storage.GetFrame(3, frame); }));
    EXPECT_EQ(frame.data[0], 7);
    EXPECT_FALSE(m_storage.GetFrame(4, frame));
    m_storage.ClearStreams();
    EXPECT_FALSE(m_storage.GetFrame(3, frame));
    EXPECT_FALSE(m_storage.NeedsData(3));
}

TEST_F(Storage, StreamsClearedFromAnotherThreadWhileFramesAreTaken)
{
    // The link thread drops idle live decoders while the frame path feeds
    // and takes frames.
    std::atomic<bool> stop{false};
    std::thread clearer([&] {
        while (!stop.load())
            m_storage.ClearStreams();
    });
    TOrloFrame frame;
    for (int i = 0; i < 300; ++i) {
        const std::vector<std::uint8_t> block =
            Block(Times(kStreamStart + i, 3, 40), Payload(2, 3, static_cast<std::uint8_t>(i)));
        EXPECT_TRUE(m_storage.AddData(1, block.data(), static_cast<int>(block.size())));
        m_storage.NeedsData(1);
        m_storage.GetFrame(1, frame);
    }
    stop.store(true);
    clearer.join();
    // Whatever was cleared, the storage still decodes.
    m_storage.ClearStreams();
    const std::vector<std::uint8_t> block = Block(Times(kStreamStart + 1000, 1, 40), Payload(2, 1, 9));
    ASSERT_TRUE(m_storage.AddData(1, block.data(), static_cast<int>(block.size())));
    ASSERT_TRUE(WaitUntil([&] { return m_storage.GetFrame(1, frame); }));
    EXPECT_EQ(frame.data[0], 9);
}

TEST_F(Storage, ArchiveBlocksDecodeIndependently)
{
    std::vector<std::uint8_t> first = Block(Times(kStreamStart, 2, 40), Payload(2, 2, 10));
    ASSERT_TRUE(Decode(m_storage, 5, first));
    std::fill(first.begin(), first.end(), 0xEE); // the link reads the next picture into its buffer
    TOrloFrame frame;
    ASSERT_TRUE(m_storage.GetArchiveFrame(5, frame));
    EXPECT_EQ(frame.time, kStreamStart);
    EXPECT_EQ(frame.valid, 1);
    EXPECT_EQ(frame.packed, 1);
    EXPECT_EQ(frame.data[0], 10);

    // The next block gets a fresh decoder whatever its kind; the rest of the
    // one before is gone with it.
    ASSERT_TRUE(Decode(m_storage, 5, Block(Times(kStreamStart + 1, 1, 40), Payload(2, 1, 30))));
    ASSERT_TRUE(m_storage.GetArchiveFrame(5, frame));
    EXPECT_EQ(frame.data[0], 30);
    EXPECT_EQ(frame.time, kStreamStart + 1);
    EXPECT_FALSE(m_storage.GetArchiveFrame(5, frame));
    EXPECT_FALSE(m_storage.GetArchiveFrame(6, frame));
    fake_avc::Calls calls = fake_avc::Snapshot();
    EXPECT_EQ(calls.obtainedKinds, (std::vector<int>{100, 100}));
    EXPECT_EQ(calls.released, 1);

    // A rejected block leaves the entry as it was.
    EXPECT_FALSE(Decode(m_storage, 5, Block({1.0}, {0, 0, 2, 1, 1})));
    EXPECT_EQ(fake_avc::Snapshot().obtainedKinds.size(), 2u);
}

TEST_F(Storage, IdleArchiveEntriesGoAfterTwoMinutes)
{
    const double minute = 1.0 / 1440;
    ASSERT_TRUE(Decode(m_storage, 1, Block({kStreamStart}, Payload(2, 2, 1))));
    TOrloFrame frame;
    ASSERT_TRUE(m_storage.GetArchiveFrame(1, frame));
    m_utc += 1.5 * minute;
    ASSERT_TRUE(Decode(m_storage, 2, Block({kStreamStart}, Payload(2, 2, 2))));
    ASSERT_TRUE(m_storage.GetArchiveFrame(2, frame));

    m_utc += 1.0 * minute; // key 1 last used 2.5 minutes ago, key 2 one minute ago
    ASSERT_TRUE(Decode(m_storage, 3, Block({kStreamStart}, Payload(2, 1, 3))));
    EXPECT_FALSE(m_storage.GetArchiveFrame(1, frame)); // its second picture is gone with it
    EXPECT_EQ(fake_avc::Snapshot().released, 1);       // key 1's decoder
    ASSERT_TRUE(m_storage.GetArchiveFrame(2, frame));
    EXPECT_EQ(frame.data[0], 3);
}

TEST(StorageWithoutLibrary, RefusesLiveBlocksAndGivesNoArchivePictures)
{
    // The test program's folder holds no decoder library.
    MPEG4FrameStorage storage;
    ASSERT_FALSE(storage.IsDecoderAvailable());
    EXPECT_FALSE(storage.LoadError().empty());
    const std::vector<std::uint8_t> block = Block({kStreamStart}, Payload(2, 1, 1));
    EXPECT_FALSE(storage.AddData(1, block.data(), static_cast<int>(block.size())));
    EXPECT_FALSE(storage.NeedsData(1));
    EXPECT_TRUE(storage.DecodeArchive(1, block.data(), static_cast<int>(block.size())));
    TOrloFrame frame;
    EXPECT_FALSE(storage.GetArchiveFrame(1, frame));
}
