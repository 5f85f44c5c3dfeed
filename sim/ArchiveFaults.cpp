/*
 * Keeps one fault with its start time and, for each pair of connection and channel, a picture
 * count, a due flag and the last reply sent. Count raises a reader's due flag, Due reads it and
 * Taken lowers it again. One mutex guards all of this state, so a single call is atomic but a
 * sequence of calls is not.
 */
#include "ArchiveFaults.h"

namespace sim {

void ArchiveFaults::Set(ArchiveFault fault, double fromOle)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fault = fault;
    m_from = fromOle;
    m_counts.clear();
    m_due.clear();
    m_last.clear();
    m_times.clear();
}

ArchiveFault ArchiveFaults::Fault() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fault;
}

double ArchiveFaults::From() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_from;
}

ArchiveFault ArchiveFaults::At(double time) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The start itself counts: with m_from at 5.0, a picture at 5.0 already gets the fault.
    return time >= m_from ? m_fault : ArchiveFault::None;
}

bool ArchiveFaults::Count(std::uint64_t connection, int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A reader not seen before starts at zero.
    int& count = m_counts[{connection, channel}];
    // Nine calls return false; the tenth resets the count and raises the flag.
    if (++count < kEvery)
        return false;
    count = 0;
    m_due[{connection, channel}] = true;
    return true;
}

bool ArchiveFaults::Due(std::uint64_t connection, int channel) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_due.find({connection, channel});
    return it != m_due.end() && it->second;
}

void ArchiveFaults::Taken(std::uint64_t connection, int channel)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_due[{connection, channel}] = false;
}

void ArchiveFaults::Remember(std::uint64_t connection, int channel, const SentReply& reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_last[{connection, channel}] = reply;
}

bool ArchiveFaults::Last(std::uint64_t connection, int channel, SentReply& reply) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_last.find({connection, channel});
    if (it == m_last.end())
        return false;
    // The picture is shared, not duplicated.
    reply = it->second;
    return true;
}

void ArchiveFaults::Note(const std::vector<double>& times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_times.insert(m_times.end(), times.begin(), times.end());
}

std::vector<double> ArchiveFaults::Times() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_times;
}

} // namespace sim
