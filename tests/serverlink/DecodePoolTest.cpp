/*
 * Runs batches of 0 to 64 jobs through pools of different sizes and checks that each job ran
 * exactly once, with the caller working as thread 0. One pool serves all five batches, so its
 * reuse is tested too.
 */
#include "serverlink/DecodePool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

TEST(DecodePool, EveryJobOfEveryBatchRunsOnceOnAThreadOfThePool)
{
    for (int workers : {0, 1, 3}) {
        DecodePool pool(workers);
        ASSERT_EQ(pool.Threads(), workers + 1);
        std::set<std::thread::id> threadsSeen;
        for (std::size_t jobs : {0u, 1u, 2u, 7u, 64u}) {
            // Each job writes only its own slots, so no lock is needed; the counter is atomic in
            // case a job runs twice.
            std::vector<std::atomic<int>> runs(jobs);
            std::vector<int> threadOf(jobs, -1);
            std::vector<std::thread::id> ids(jobs);
            pool.Run(jobs, [&](std::size_t job, int thread) {
                runs[job].fetch_add(1);
                threadOf[job] = thread;
                ids[job] = std::this_thread::get_id();
                // Long enough for the workers to take part.
                volatile double sink = 0;
                for (int i = 0; i < 20000; ++i)
                    sink = sink + i * 0.5;
            });
            for (std::size_t job = 0; job < jobs; ++job) {
                EXPECT_EQ(runs[job].load(), 1) << workers << " workers, job " << job;
                EXPECT_GE(threadOf[job], 0);
                EXPECT_LT(threadOf[job], pool.Threads());
                // Thread 0 is the caller.
                EXPECT_EQ(threadOf[job] == 0, ids[job] == std::this_thread::get_id());
                threadsSeen.insert(ids[job]);
            }
        }
        // Ids gather over all batches: 3 workers allow at most 4. Fewer is fine, as a worker may
        // get no job.
        EXPECT_LE(threadsSeen.size(), static_cast<std::size_t>(pool.Threads()));
    }
}
