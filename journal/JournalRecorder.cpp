/*
 * Writes events and acknowledgements to the journal's store from a thread of its own. Record and
 * Acknowledge put items in a queue and wake the thread; Run opens the store, deletes expired
 * events daily and writes the queue in batches, and after a lost connection waits and opens it
 * again. One mutex guards the queue, the bookmarks and the retry state, and is released around
 * store calls and the status handler. Flush waits until its items are done or an attempt fails,
 * and the destructor stops and joins the thread.
 */
#include "journal/JournalRecorder.h"

#include "journal/JournalLog.h"
#include "journal/RecordQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace journal {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBatchEvents = 500;
constexpr int kRetentionBatch = 1000;
constexpr auto kRetentionPeriod = std::chrono::hours(24);
// Limits when another batch may begin after a stop, not how long a running one may take.
constexpr auto kStopWriting = std::chrono::seconds(2);
constexpr qint64 kMsPerDay = 24LL * 60 * 60 * 1000;

QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("journal-recorder-%1").arg(++counter);
}

} // namespace

struct Recorder::Impl
{
    StoreConfig config;
    QString station;
    int retentionDays = 0;
    StatusHandler status;

    mutable std::mutex mutex;
    std::condition_variable wake;     // the recorder's thread: work came
    std::condition_variable progress; // Flush: items written or an attempt failed
    RecordQueue queue;
    // The highest protocol item known for each server. Record raises it as an event is queued, so
    // it can be ahead of the store.
    std::map<QString, qint64> bookmarks;
    bool stopping = false;
    Clock::time_point stopDeadline;
    bool attemptNow = false;
    // Only ever grows: Flush compares two readings to notice a failure during its wait.
    int failedAttempts = 0;
    bool attempted = false;
    // Empty when no failure is outstanding, and an attempt is then due at once.
    std::optional<Clock::time_point> lastFailure;
    std::chrono::milliseconds retryInterval{5000};

    // The state last told to the status handler (the recorder's thread only).
    std::optional<bool> reportedAvailable;
    QString reportedProblem;

    std::thread thread;

    explicit Impl(int queueLimit) : queue(queueLimit) {}

    void Run();
    // Opens the store; false (the failure counted and told) when it cannot.
    bool OpenStore(Store& store, std::unique_lock<std::mutex>& lock);
    // Called with the lock held and returns with it held, like the others that take it. It is
    // released in between, so the caller must look at the shared state afresh afterwards.
    void WriteBatch(Store& store, std::unique_lock<std::mutex>& lock);
    void DeleteExpired(Store& store, std::unique_lock<std::mutex>& lock);
    void Unavailable(const QString& problem, std::unique_lock<std::mutex>& lock);
    void Report(bool available, const QString& problem, const QString& notice, std::unique_lock<std::mutex>& lock);
    void WarnOfDrops();
    bool RetryDue() const;
};

Recorder::Recorder(StoreConfig config, QString station, int retentionDays, StatusHandler status, int queueLimit)
    : m_impl(std::make_unique<Impl>(queueLimit))
{
    m_impl->config = std::move(config);
    m_impl->station = std::move(station);
    m_impl->retentionDays = retentionDays;
    m_impl->status = std::move(status);
    // Started last, because the thread reads the configuration and the station without the lock:
    // they must be set before it runs and stay unchanged.
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->Run(); });
}

Recorder::~Recorder()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->stopping = true;
        m_impl->stopDeadline = Clock::now() + kStopWriting;
    }
    m_impl->wake.notify_all();
    // May last beyond the stop deadline, since an opening or a batch under way is not interrupted.
    m_impl->thread.join();
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->WarnOfDrops();
}

void Recorder::Record(Event event)
{
    event.station = m_impl->station;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        if (event.protocolItem >= 0) {
            // An unknown server starts at -1, below any item number. The maximum keeps the
            // bookmark from going back: items 12 and then 9 leave it at 12.
            qint64& item = m_impl->bookmarks.try_emplace(event.server, -1).first->second;
            item = std::max(item, event.protocolItem);
        }
        QueuedItem queued;
        queued.event = std::move(event);
        m_impl->queue.Push(std::move(queued));
    }
    m_impl->wake.notify_all();
}

void Recorder::Acknowledge(const Event& identity)
{
    QueuedItem queued;
    queued.type = QueuedItem::Type::Acknowledge;
    queued.event = identity;
    // Taken now rather than when written, so an acknowledgement that waits out a database failure
    // keeps the moment it was given.
    queued.atMs = NowMs();
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->queue.Push(std::move(queued));
    }
    m_impl->wake.notify_all();
}

qint64 Recorder::ProtocolBookmark(const QString& server) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const auto found = m_impl->bookmarks.find(server);
    return found == m_impl->bookmarks.end() ? -1 : found->second;
}

bool Recorder::Flush(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_impl->mutex);
    // Only items queued so far are waited for, so events recorded meanwhile do not prolong the
    // wait.
    const quint64 target = m_impl->queue.LastNumber();
    const int failuresBefore = m_impl->failedAttempts;
    m_impl->attemptNow = true;
    m_impl->wake.notify_all();
    // Waiting releases the mutex, which the recorder's thread needs to make progress. A failed
    // attempt ends the wait early, without sitting out the timeout.
    m_impl->progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
        return m_impl->queue.DoneThrough(target) || m_impl->failedAttempts != failuresBefore;
    });
    return m_impl->queue.DoneThrough(target);
}

QString Recorder::Station() const
{
    return m_impl->station;
}

qint64 Recorder::Dropped() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->queue.Dropped();
}

void Recorder::SetRetryInterval(std::chrono::milliseconds interval)
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        m_impl->retryInterval = interval;
    }
    // Run then works out the end of its wait anew, so a shorter interval takes effect at once.
    m_impl->wake.notify_all();
}

bool Recorder::Impl::RetryDue() const
{
    return !lastFailure || Clock::now() >= *lastFailure + retryInterval;
}

void Recorder::Impl::Run()
{
    Store store(config, NextConnectionName());
    Clock::time_point nextRetention = Clock::now();
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        if (!store.IsOpen()) {
            // Once stopping, only a store never tried yet is tried.
            if (stopping && attempted)
                break;
            while (!stopping && !attemptNow && !RetryDue()) {
                // RetryDue was false, so lastFailure is set. The end is computed on each pass
                // because any new event wakes the thread and the interval may have changed.
                const auto until = *lastFailure + retryInterval;
                wake.wait_until(lock, until);
            }
            // The stop may have come during the wait above.
            if (stopping && attempted)
                break;
            attemptNow = false;
            if (!OpenStore(store, lock))
                continue;
            nextRetention = Clock::now();
        }
        // Skipped while stopping, to leave the remaining time to queued events.
        if (!stopping && Clock::now() >= nextRetention) {
            DeleteExpired(store, lock);
            nextRetention = Clock::now() + kRetentionPeriod;
            // The lock was released and the store may have closed, so every condition is tested
            // again.
            continue;
        }
        if (queue.Empty()) {
            if (stopping)
                break;
            wake.wait_until(lock, nextRetention, [&] { return stopping || !queue.Empty(); });
            // Cleared with the store open, so that an old Flush does not cut short the wait after
            // a later failure.
            attemptNow = false;
            continue;
        }
        if (stopping && Clock::now() >= stopDeadline)
            break;
        WriteBatch(store, lock);
    }
}

bool Recorder::Impl::OpenStore(Store& store, std::unique_lock<std::mutex>& lock)
{
    attempted = true;
    lock.unlock();
    QString problem;
    bool opened = store.Open(&problem);
    std::map<QString, qint64> stored;
    // The store counts as open only once its bookmarks are read too; otherwise it is closed and
    // the whole opening is retried.
    if (opened && !store.ProtocolBookmarks(&stored, &problem)) {
        store.Close();
        opened = false;
    }
    lock.lock();
    if (!opened) {
        Unavailable(problem, lock);
        return false;
    }
    lastFailure.reset();
    for (const auto& [server, item] : stored) {
        // Record may have raised the bookmark already, so the larger wins: 40 stored and 42 queued
        // gives 42.
        qint64& known = bookmarks.try_emplace(server, -1).first->second;
        known = std::max(known, item);
    }
    Report(true, QString(), store.Notice(), lock);
    return true;
}

void Recorder::Impl::WriteBatch(Store& store, std::unique_lock<std::mutex>& lock)
{
    const std::vector<QueuedItem> batch = queue.TakeBatch(kBatchEvents);
    if (batch.empty())
        return;
    lock.unlock();
    QString problem;
    bool written = false;
    if (batch.front().type == QueuedItem::Type::Acknowledge) {
        // Only the first item is written on this path, so it relies on the queue to hand out an
        // acknowledgement as a batch of its own.
        const QueuedItem& ack = batch.front();
        written = store.Acknowledge(ack.event, station, ack.atMs, &problem);
        // A store still open means that this item was refused, not that the connection was lost.
        // It counts as done, since trying it again would hold up everything queued behind it.
        if (!written && store.IsOpen()) {
            qCWarning(lcJournal).noquote() << "An acknowledgement was refused by the journal:" << problem;
            written = true;
        }
    } else {
        std::vector<Event> events;
        events.reserve(batch.size());
        for (const QueuedItem& item : batch)
            events.push_back(item.event);
        // Only a negative result is a failure; zero rows inserted still completes the batch.
        written = store.Insert(events, &problem) >= 0;
    }
    lock.lock();
    if (written) {
        queue.BatchDone();
        WarnOfDrops();
        progress.notify_all();
        return;
    }
    queue.BatchFailed();
    // Tried again after the retry interval, from a new connection.
    store.Close();
    Unavailable(problem, lock);
}

void Recorder::Impl::DeleteExpired(Store& store, std::unique_lock<std::mutex>& lock)
{
    // Zero or fewer days means that events are kept without limit.
    if (retentionDays <= 0)
        return;
    // On the same wall-clock scale as the events' times. For 30 days it goes back 2592000000 ms,
    // more than a 32-bit int holds.
    const qint64 cutoff = NowMs() - static_cast<qint64>(retentionDays) * kMsPerDay;
    lock.unlock();
    QString problem;
    const int deleted = store.DeleteOlderThan(cutoff, kRetentionBatch, &problem);
    lock.lock();
    if (deleted > 0)
        qCInfo(lcJournal) << "Deleted" << deleted << "journal events older than" << retentionDays << "days";
    // A closed store is reported and opened again by Run; one that is still open only gets a
    // warning, and deletion waits for the next period.
    if (deleted < 0 && !store.IsOpen())
        Unavailable(problem, lock);
    else if (deleted < 0)
        qCWarning(lcJournal).noquote() << "Old journal events could not be deleted:" << problem;
}

void Recorder::Impl::Unavailable(const QString& problem, std::unique_lock<std::mutex>& lock)
{
    lastFailure = Clock::now();
    // Counted before the notification, because Flush wakes to compare this number.
    ++failedAttempts;
    progress.notify_all();
    Report(false, problem, QString(), lock);
}

void Recorder::Impl::Report(bool available, const QString& problem, const QString& notice,
                            std::unique_lock<std::mutex>& lock)
{
    // Repeated failures with the same problem are told once, while a notice always gets through.
    if (reportedAvailable == available && reportedProblem == problem && notice.isEmpty())
        return;
    reportedAvailable = available;
    reportedProblem = problem;
    if (available)
        WarnOfDrops();
    if (!status)
        return;
    // The handler may call Record, which takes this non-recursive mutex. It runs on the recorder's
    // thread, so it must not destroy the Recorder, whose destructor joins that thread.
    lock.unlock();
    status(available, problem, notice);
    lock.lock();
}

void Recorder::Impl::WarnOfDrops()
{
    const qint64 dropped = queue.TakeUnreportedDrops();
    if (dropped > 0)
        qCWarning(lcJournal) << dropped << "journal events were dropped: the queue of events waiting for the journal"
                             << "was full";
}

} // namespace journal
