/*
 * Checks the thread pool's sizing, task order, delays, strands, shutdown and handling of
 * exceptions. Tasks record what they did in variables of the test and count a Latch down; the test
 * waits on the latch before it reads them. The shutdown test instead lets the pool's destructor do
 * the waiting.
 */
#include "utils/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Counts down and lets a test wait for zero with a deadline.
class Latch
{
public:
    explicit Latch(int count) : m_count(count) {}
    void CountDown()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The count changes under the lock, so a waiter cannot miss the last step between testing
        // the count and going to sleep.
        if (--m_count <= 0)
            m_done.notify_all();
    }
    bool Wait(std::chrono::milliseconds deadline = 10s)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The predicate covers spurious wake-ups and a count that reached zero before the wait
        // began. False means the deadline passed, so a lost task fails the test instead of hanging
        // it.
        return m_done.wait_for(lock, deadline, [this] { return m_count <= 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_count;
};

} // namespace

TEST(ThreadPool, AutomaticThreadCountRule)
{
    struct Case
    {
        std::size_t processors;
        std::size_t threads;
    };
    // Half the processors, rounded down and kept within 1 to 4: 3 gives 1, 6 gives 3, 16 gives 4.
    // Zero processors still gives one thread.
    for (const Case c :
         {Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 1}, Case{4, 2}, Case{6, 3}, Case{8, 4}, Case{16, 4}, Case{64, 4}})
        EXPECT_EQ(utils::ThreadPool::AutomaticThreadCount(c.processors), c.threads) << c.processors;

    utils::ThreadPool automatic(0);
    EXPECT_GE(automatic.ThreadCount(), 1u);
    EXPECT_LE(automatic.ThreadCount(), 4u);
}

TEST(ThreadPool, OneThreadRunsTasksInPostingOrder)
{
    utils::ThreadPool pool(1);
    // No lock is needed with a single worker, and the latch's mutex makes its writes visible to
    // the test.
    std::vector<int> order;
    Latch done(200);
    for (int i = 0; i < 200; ++i)
        pool.Post([&, i] {
            order.push_back(i);
            done.CountDown();
        });
    ASSERT_TRUE(done.Wait());
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, DelayedTaskRunsAfterItsDelayAndInDelayOrder)
{
    utils::ThreadPool pool(2);
    std::mutex m;
    std::vector<int> order;
    Latch done(2);
    const auto start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration late{};
    // The longer delay is posted first, so running in posting order would give 150, 20 and fail.
    pool.PostDelayed(150, [&] {
        std::lock_guard<std::mutex> lock(m);
        late = std::chrono::steady_clock::now() - start;
        order.push_back(150);
        done.CountDown();
    });
    pool.PostDelayed(20, [&] {
        std::lock_guard<std::mutex> lock(m);
        order.push_back(20);
        done.CountDown();
    });
    ASSERT_TRUE(done.Wait());
    EXPECT_EQ(order, (std::vector<int>{20, 150}));
    // Only a lower bound, since a busy machine may run the task later.
    EXPECT_GE(late, 150ms);
}

TEST(ThreadPool, StrandSerialisesItsTasks)
{
    // Four threads, so that tasks could overlap if the strand did not hold them apart.
    utils::ThreadPool pool(4);
    utils::ThreadPool::Strand strand(pool);
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<int> order;
    Latch done(100);
    for (int i = 0; i < 100; ++i)
        strand.Post([&, i] {
            // fetch_add returns the earlier value; anything but 0 means another task is still
            // inside. The yield below gives an overlap more chance to show.
            if (inside.fetch_add(1) != 0)
                overlapped = true;
            order.push_back(i);
            std::this_thread::yield();
            inside.fetch_sub(1);
            done.CountDown();
        });
    ASSERT_TRUE(done.Wait());
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(ThreadPool, DestructionLetsRunningTaskFinishAndDropsQueuedOnes)
{
    std::atomic<bool> started{false};
    std::atomic<bool> finished{false};
    std::atomic<int> queuedRan{0};
    std::atomic<int> delayedRan{0};
    {
        utils::ThreadPool pool(1);
        pool.Post([&] {
            started = true;
            std::this_thread::sleep_for(100ms);
            finished = true;
        });
        // The only worker is asleep in the first task, so these stay queued until the pool is
        // destroyed.
        for (int i = 0; i < 10; ++i)
            pool.Post([&] { ++queuedRan; });
        pool.PostDelayed(10, [&] { ++delayedRan; });
        // Without this wait the pool could be destroyed before the first task began, and that task
        // would count as queued.
        while (!started)
            std::this_thread::yield();
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(queuedRan, 0);
    EXPECT_EQ(delayedRan, 0);
}

TEST(ThreadPool, ThrowingTaskDoesNotStopTheWorker)
{
    utils::ThreadPool pool(1);
    Latch done(1);
    // An exception leaving a thread's function ends the whole program, so the worker must catch
    // it. With one thread, the second task runs only if that worker carries on.
    pool.Post([] { throw std::runtime_error("task failure"); });
    pool.Post([&] { done.CountDown(); });
    EXPECT_TRUE(done.Wait());
}
