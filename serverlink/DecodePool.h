#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Runs a batch of independent jobs on the calling thread and a few worker
// threads, and returns when every job is done. A job learns which thread runs
// it (0 is the caller, 1.. the workers), so that it can use that thread's own
// decoder. The workers sleep between batches.
class DecodePool
{
public:
    // workers < 0: one fewer than the processor's threads, at most three.
    explicit DecodePool(int workers = -1);
    ~DecodePool();
    DecodePool(const DecodePool&) = delete;
    DecodePool& operator=(const DecodePool&) = delete;

    // The caller counts as one.
    int Threads() const { return static_cast<int>(m_workers.size()) + 1; }

    void Run(std::size_t jobs, const std::function<void(std::size_t job, int thread)>& work);

private:
    void WorkerLoop(int thread);
    void TakeJobs(int thread);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(std::size_t, int)>* m_work = nullptr;
    std::size_t m_jobs = 0;
    std::size_t m_next = 0;
    int m_busy = 0;
    std::uint64_t m_batch = 0;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};
