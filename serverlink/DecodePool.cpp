/*
 * Hands out job numbers from one shared counter, under m_lock, to the calling thread and the
 * workers; the lock is released while a job runs. Run publishes a batch, works on it as thread 0
 * and then waits for the workers to report back. The batch fields are shared, so one Run has to
 * return before the next starts.
 */
#include "DecodePool.h"

#include <algorithm>

DecodePool::DecodePool(int workers)
{
    if (workers < 0)
        workers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 0, 3);
    for (int i = 0; i < workers; ++i)
        m_workers.emplace_back([this, i] { WorkerLoop(i + 1); });
}

DecodePool::~DecodePool()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers)
        worker.join();
}

void DecodePool::Run(std::size_t jobs, const std::function<void(std::size_t job, int thread)>& work)
{
    if (jobs == 0)
        return;
    if (jobs == 1 || m_workers.empty()) {
        for (std::size_t job = 0; job < jobs; ++job)
            work(job, 0);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_work = &work;
        m_jobs = jobs;
        m_next = 0;
        // Counts workers, not jobs: even one that finds no job left must report, so none still
        // uses work once Run has returned.
        m_busy = static_cast<int>(m_workers.size());
        ++m_batch;
    }
    m_wake.notify_all();
    TakeJobs(0);
    std::unique_lock<std::mutex> lock(m_lock);
    m_done.wait(lock, [this] { return m_busy == 0; });
    m_work = nullptr;
}

void DecodePool::TakeJobs(int thread)
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (m_next < m_jobs) {
        const std::size_t job = m_next++;
        const auto* work = m_work;
        lock.unlock();
        (*work)(job, thread);
        lock.lock();
    }
}

void DecodePool::WorkerLoop(int thread)
{
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // Comparing batch numbers lets a worker that was not yet waiting when Run notified
            // still find the batch.
            m_wake.wait(lock, [&] { return m_stop || m_batch != seen; });
            if (m_stop)
                return;
            seen = m_batch;
        }
        TakeJobs(thread);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            --m_busy;
        }
        m_done.notify_one();
    }
}
