#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace utils {

// A fixed set of worker threads serving one task queue.
//
// Tasks of a one-thread pool run in posting order. Destroying the pool drops
// the tasks that have not started (delayed ones included), lets the running
// ones finish and joins every thread.
class ThreadPool
{
public:
    using Task = std::function<void()>;

    // Serialises the tasks posted through it: they never run at the same time
    // and run in posting order, whatever the pool's thread count.
    class Strand
    {
    public:
        explicit Strand(ThreadPool& pool);
        ~Strand();
        Strand(const Strand&) = delete;
        Strand& operator=(const Strand&) = delete;

        void Post(Task task);

    private:
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };

    // threadCount 0 picks the count automatically (see AutomaticThreadCount).
    explicit ThreadPool(std::size_t threadCount = 0);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void Post(Task task);
    // Runs the task once delayMs milliseconds have passed.
    void PostDelayed(unsigned delayMs, Task task);

    std::size_t ThreadCount() const;

    // The processor count raised to 2 or lowered to 8, then halved.
    static std::size_t AutomaticThreadCount(std::size_t processors);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace utils
