/*
 * Times how fast 1000 tiny tasks are posted and run to the end, once straight on a pool of one or
 * two threads and once through a strand on a pool of two. The pools are built before the timed
 * loop, so starting threads is not counted.
 */
#include "utils/ThreadPool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Cost of handing a batch of small tasks to a pool and waiting for them.
static void BM_ThreadPoolPostBatch(benchmark::State& state)
{
    utils::ThreadPool pool(static_cast<std::size_t>(state.range(0)));
    const int batch = 1000;
    for (auto _ : state) {
        std::mutex m;
        std::condition_variable cv;
        int left = batch;
        for (int i = 0; i < batch; ++i)
            pool.Post([&] {
                // Counting and notifying under the lock keeps the waiter from seeing zero, and
                // destroying cv, before notify_one has returned.
                std::lock_guard<std::mutex> lock(m);
                if (--left == 0)
                    cv.notify_one();
            });
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return left == 0; });
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
// Real time, since the tasks run on pool threads while the measuring thread sleeps in wait.
BENCHMARK(BM_ThreadPoolPostBatch)->Arg(1)->Arg(2)->UseRealTime();

static void BM_StrandPostBatch(benchmark::State& state)
{
    utils::ThreadPool pool(2);
    utils::ThreadPool::Strand strand(pool);
    const int batch = 1000;
    for (auto _ : state) {
        std::atomic<int> left{batch};
        std::mutex m;
        std::condition_variable cv;
        for (int i = 0; i < batch; ++i)
            strand.Post([&] {
                if (--left == 0) {
                    std::lock_guard<std::mutex> lock(m);
                    cv.notify_one();
                }
            });
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return left == 0; });
    }
    state.SetItemsProcessed(state.iterations() * batch);
}
BENCHMARK(BM_StrandPostBatch)->UseRealTime();
