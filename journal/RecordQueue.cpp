/*
 * Numbers waiting items and hands them out in order, one batch at a time. TakeBatch must be
 * followed by BatchDone or BatchFailed before it yields more. Numbers ascend from the batch in
 * flight through the queue, which DoneThrough relies on.
 */
#include "journal/RecordQueue.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace journal {

RecordQueue::RecordQueue(int limit) : m_limit(static_cast<std::size_t>(std::max(1, limit))) {}

void RecordQueue::Push(QueuedItem item)
{
    item.number = ++m_lastNumber;
    m_items.push_back(std::move(item));
    DropBeyondLimit();
}

std::vector<QueuedItem> RecordQueue::TakeBatch(int maxEvents)
{
    if (!m_inFlight.empty() || m_items.empty())
        return {};
    if (m_items.front().type == QueuedItem::Type::Acknowledge) {
        m_inFlight.push_back(std::move(m_items.front()));
        m_items.pop_front();
    } else {
        while (!m_items.empty() && m_items.front().type == QueuedItem::Type::Record &&
               static_cast<int>(m_inFlight.size()) < maxEvents) {
            m_inFlight.push_back(std::move(m_items.front()));
            m_items.pop_front();
        }
    }
    // A copy: the originals stay for BatchFailed to put back.
    return m_inFlight;
}

void RecordQueue::BatchDone()
{
    m_inFlight.clear();
}

// Returned items are the oldest, so they are dropped first: with limit 3, 1 and 2 returning before
// 3, 4, 5 are both lost.
void RecordQueue::BatchFailed()
{
    m_items.insert(m_items.begin(), std::make_move_iterator(m_inFlight.begin()),
                   std::make_move_iterator(m_inFlight.end()));
    m_inFlight.clear();
    DropBeyondLimit();
}

bool RecordQueue::Empty() const
{
    return m_items.empty();
}

quint64 RecordQueue::LastNumber() const
{
    return m_lastNumber;
}

bool RecordQueue::DoneThrough(quint64 number) const
{
    // With 4 and 5 in flight, 3 is done and 4 is not.
    if (!m_inFlight.empty())
        return m_inFlight.front().number > number;
    return m_items.empty() || m_items.front().number > number;
}

qint64 RecordQueue::Dropped() const
{
    return m_dropped;
}

qint64 RecordQueue::TakeUnreportedDrops()
{
    return std::exchange(m_unreported, 0);
}

// Items in flight do not count towards the limit.
void RecordQueue::DropBeyondLimit()
{
    while (m_items.size() > m_limit) {
        m_items.pop_front();
        ++m_dropped;
        ++m_unreported;
    }
}

} // namespace journal
