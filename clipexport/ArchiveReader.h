#pragma once

#include "clipexport/RecordedPicture.h"

#include <QString>

#include <memory>

class IOrloModule;

namespace clipexport {

// Reads one camera's recording between two times through the client
// library's archive functions, on an archive channel of its own, and turns
// the servers' replies (JPEG pictures; compressed blocks and the markers
// that stand for their later pictures) into one RecordedPicture per recorded
// picture, in time order. Pictures that come out of order, twice, or that
// cannot be used are skipped and counted.
class ArchiveReader
{
public:
    // camera: the global camera number (1-based); channel: the archive
    // channel (0..3) no one else in the process reads.
    ArchiveReader(IOrloModule& module, int channel, int camera);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    // Opens the channel and seeks to `from` (OLE); false with Error() when
    // no server answers or nothing is recorded from there on.
    bool Start(double from, double to);

    enum class Step
    {
        Picture, // `out` holds the next picture at or before `to`
        End,     // the recording has no more pictures up to `to`
        Failed,  // the servers stopped answering: Error() says where
    };
    Step Next(RecordedPicture& out);

    int Skipped() const;
    QString Error() const;
    // After a failed Start: whether a server answered the archive request
    // (then nothing is recorded from `from` on).
    bool ServersAnswered() const;
    // After Step::End: whether the recording ended before `to` (the servers
    // had nothing later), rather than a picture past `to` ending the read.
    bool RecordingEnded() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace clipexport
