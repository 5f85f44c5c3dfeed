#pragma once

#include "journal/JournalEvent.h"

#include <deque>
#include <vector>

namespace journal {

// What waits for the journal's store: events and acknowledgements in the
// order they came, numbered. Not locked: its owner guards it.
struct QueuedItem
{
    enum class Type
    {
        Record,
        Acknowledge
    };
    Type type = Type::Record;
    Event event;     // the event, or the identity of the one acknowledged
    qint64 atMs = 0; // when it was acknowledged
    quint64 number = 0;
};

// A bounded queue: beyond the limit the oldest items are dropped and
// counted. A batch taken out is "in flight" until it is written or put back.
class RecordQueue
{
public:
    explicit RecordQueue(int limit);

    void Push(QueuedItem item);
    // Up to maxEvents events in a row from the front, or the one
    // acknowledgement there; empty when nothing waits or a batch is in flight.
    std::vector<QueuedItem> TakeBatch(int maxEvents);
    // The batch in flight was written.
    void BatchDone();
    // The batch in flight was not written: back to the front (the limit
    // applies again).
    void BatchFailed();

    bool Empty() const;
    // The number of the last item pushed (0 before any).
    quint64 LastNumber() const;
    // Every item up to this number has left the queue (written or dropped).
    bool DoneThrough(quint64 number) const;

    qint64 Dropped() const;
    // Items dropped since the last call.
    qint64 TakeUnreportedDrops();

private:
    void DropBeyondLimit();

    std::size_t m_limit;
    std::deque<QueuedItem> m_items;
    std::vector<QueuedItem> m_inFlight;
    quint64 m_lastNumber = 0;
    qint64 m_dropped = 0;
    qint64 m_unreported = 0;
};

} // namespace journal
