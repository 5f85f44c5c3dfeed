#pragma once

#include "journal/JournalStore.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace journal {

// Writes events to the journal on a thread of its own, so that neither the
// GUI nor the server link ever waits for a database. Events and
// acknowledgements wait in a bounded queue while the store is unreachable
// (it retries every few seconds); beyond the bound the oldest are dropped,
// with one warning that says how many. Once a day it deletes the events
// older than the retention period, in small batches.
class Recorder
{
public:
    static constexpr int kDefaultQueueLimit = 20000;

    // The store's state, called on the recorder's thread whenever it
    // changes: an empty problem when the store works, else why it does not
    // ("Журнал недоступен: …" is the caller's to add). A notice (a damaged
    // file kept aside) comes the same way with available true.
    using StatusHandler = std::function<void(bool available, const QString& problem, const QString& notice)>;

    Recorder(StoreConfig config, QString station, int retentionDays, StatusHandler status = {},
             int queueLimit = kDefaultQueueLimit);
    // Writes what is queued when the store is reachable (for about two
    // seconds at most, beyond a statement under way) and ends the thread.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Queues an event; never blocks. The station is filled in.
    void Record(Event event);
    // Queues an acknowledgement of the event with this identity by this
    // station, now; it lands after the event itself.
    void Acknowledge(const Event& identity);

    // The highest protocol item of a server stored so far (from the store
    // when it opened, and from events recorded since), or -1.
    qint64 ProtocolBookmark(const QString& server) const;

    // Blocks until everything queued so far is written or the store is
    // found unreachable; true when written. For tests and for quitting.
    bool Flush(int timeoutMs);

    QString Station() const;
    // Events dropped because the queue was full, since the start.
    qint64 Dropped() const;

    // How long to wait before trying an unreachable store again (default
    // 5 s); also applies to a wait under way.
    void SetRetryInterval(std::chrono::milliseconds interval);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace journal
