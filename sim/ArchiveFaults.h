#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace sim {

// Ways a server's archive answers badly from a given time of the recording
// on (forward reads only), one at a time.
enum class ArchiveFault
{
    None,
    OutOfOrder,  // now and then an earlier picture comes again before the next one
    Duplicates,  // now and then a reply is sent twice
    Undecodable, // now and then a JPEG or a block is garbage
    Stop,        // archive reads are no longer answered
};

// The archive fault in force and what it did. "Now and then" is one picture
// in every kEvery of a reader's pictures from the fault's time on; a
// compressed camera's garbage comes with its next block.
class ArchiveFaults
{
public:
    static constexpr int kEvery = 10;

    // Sets the fault from `fromOle` on (0: the whole recording) and starts
    // its count and record afresh.
    void Set(ArchiveFault fault, double fromOle);
    ArchiveFault Fault() const;
    double From() const;

    // The fault that applies to a reader's next picture at this time: None
    // before the fault's time.
    ArchiveFault At(double time) const;
    // Counts a picture sent to the reader at or after the fault's time;
    // true when the next one is to go wrong.
    bool Count(std::uint64_t connection, int channel);
    // Whether a reader's picture is to go wrong; Taken() clears it.
    bool Due(std::uint64_t connection, int channel) const;
    void Taken(std::uint64_t connection, int channel);

    // The last reply a reader was sent, to send it twice.
    struct SentReply
    {
        double time = 0;
        int camera = 0;
        std::shared_ptr<const std::vector<std::uint8_t>> picture;
    };
    void Remember(std::uint64_t connection, int channel, const SentReply& reply);
    bool Last(std::uint64_t connection, int channel, SentReply& reply) const;

    // The times of the pictures that went wrong so far (a garbage block:
    // each of its pictures), oldest first.
    void Note(const std::vector<double>& times);
    std::vector<double> Times() const;

private:
    using Reader = std::pair<std::uint64_t, int>;
    mutable std::mutex m_mutex;
    ArchiveFault m_fault = ArchiveFault::None;
    double m_from = 0;
    std::map<Reader, int> m_counts;
    std::map<Reader, bool> m_due;
    std::map<Reader, SentReply> m_last;
    std::vector<double> m_times;
};

} // namespace sim
