/*
 * Runs tasks on a fixed set of threads that all sit in the run() of one boost io_context. Post,
 * PostDelayed and Strand::Post wrap the task in a handler on that context, directly, behind a
 * timer or through a strand, and the worker that takes the handler calls RunTask. The
 * mutex-guarded timer list is shared by the callers of PostDelayed and the workers. A Strand works
 * on its pool's io_context, so the pool must be alive whenever the strand posts.
 */
#include "ThreadPool.h"

#include "platform/DebugOutput.h"
#include "platform/SystemInfo.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/io_context_strand.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/thread/thread.hpp>

#include <algorithm>
#include <exception>
#include <list>
#include <mutex>
#include <optional>

namespace utils {

namespace {

// A task that throws must not end its worker thread.
void RunTask(const ThreadPool::Task& task)
{
    try {
        // An empty Task throws std::bad_function_call here, which is logged like any other
        // failure.
        task();
    } catch (const std::exception& e) {
        platform::WarningOutput(std::string("ThreadPool: a task failed: ") + e.what());
    } catch (...) {
        platform::WarningOutput("ThreadPool: a task failed with an exception of unknown type");
    }
}

} // namespace

struct ThreadPool::Impl
{
    // Declared first and so destroyed last: the work guard and the timers refer to it.
    boost::asio::io_context io;
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
    boost::thread_group threads;
    std::size_t threadCount = 0;

    // Pending delayed tasks own their timers here, so that the timers are
    // cancelled and destroyed while the io_context still exists.
    std::mutex timersMutex;
    std::list<boost::asio::steady_timer> timers;
};

ThreadPool::ThreadPool(std::size_t threadCount) : m_impl(std::make_unique<Impl>())
{
    if (threadCount == 0)
        threadCount = AutomaticThreadCount(platform::ProcessorCount());
    m_impl->threadCount = threadCount;
    // The guard must exist before the first worker starts: run() returns as soon as its context
    // has no work, and the thread would end.
    m_impl->work.emplace(m_impl->io.get_executor());
    for (std::size_t i = 0; i < threadCount; ++i)
        m_impl->threads.create_thread([io = &m_impl->io] { io->run(); });
}

ThreadPool::~ThreadPool()
{
    // stop() makes every worker return after its current task; queued
    // handlers are destroyed unrun with the io_context.
    m_impl->io.stop();
    m_impl->threads.join_all();
    {
        std::lock_guard<std::mutex> lock(m_impl->timersMutex);
        m_impl->timers.clear();
    }
    m_impl->work.reset();
}

void ThreadPool::Post(Task task)
{
    boost::asio::post(m_impl->io, [task = std::move(task)] { RunTask(task); });
}

void ThreadPool::PostDelayed(unsigned delayMs, Task task)
{
    // Held until async_wait has returned: with a delay of 0 a worker may enter the handler at
    // once, and must not erase the timer while it is still being set up.
    std::lock_guard<std::mutex> lock(m_impl->timersMutex);
    auto it = m_impl->timers.emplace(m_impl->timers.end(), m_impl->io);
    it->expires_after(std::chrono::milliseconds(delayMs));
    it->async_wait([impl = m_impl.get(), it, task = std::move(task)](const boost::system::error_code& ec) {
        // The wait was cancelled because the timer is going away, so the iterator is not touched
        // and the task is dropped.
        if (ec)
            return;
        {
            std::lock_guard<std::mutex> lock(impl->timersMutex);
            impl->timers.erase(it);
        }
        // Outside the lock, since the task may itself call PostDelayed and std::mutex is not
        // recursive.
        RunTask(task);
    });
}

std::size_t ThreadPool::ThreadCount() const
{
    return m_impl->threadCount;
}

std::size_t ThreadPool::AutomaticThreadCount(std::size_t processors)
{
    // 1 processor gives 2 / 2 = 1 thread, 6 give 3, and 16 are held to 8 and give 4.
    return std::clamp<std::size_t>(processors, 2, 8) / 2;
}

struct ThreadPool::Strand::Impl
{
    explicit Impl(boost::asio::io_context& io) : strand(io) {}
    boost::asio::io_context::strand strand;
};

ThreadPool::Strand::Strand(ThreadPool& pool) : m_impl(std::make_unique<Impl>(pool.m_impl->io)) {}

ThreadPool::Strand::~Strand() = default;

void ThreadPool::Strand::Post(Task task)
{
    boost::asio::post(m_impl->strand, [task = std::move(task)] { RunTask(task); });
}

} // namespace utils
