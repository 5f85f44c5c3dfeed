#pragma once

#include "clipexport/RecordedPicture.h"

#include <QString>

#include <memory>

namespace clipexport {

// What an exported clip is made of.
enum class ClipFormat
{
    // No re-encoding: H.264 and MPEG-4 Part 2 remuxed into MP4, JPEG
    // pictures as Motion JPEG in Matroska.
    Original,
    // H.264 (libx264, CRF 23, preset veryfast) in MP4, for any camera.
    Mp4,
};

// The file name suffix of a clip ("mp4" or "mkv", without the dot).
QString ClipSuffix(VideoKind kind, ClipFormat format);

// Writes recorded pictures into a clip file through libavformat (and
// libavcodec for the MP4 encode). Every picture keeps its recorded time: the
// file's timestamps are milliseconds since the first picture written, so a
// pause in the recording stays a pause in the file.
//
// The file is created at the first picture. Until Finish() succeeds it is
// unfinished; an unfinished file is removed by Abandon() and by the
// destructor, so a cancelled or failed export leaves nothing behind.
class ClipWriter
{
public:
    ClipWriter(QString path, ClipFormat format);
    ~ClipWriter();
    ClipWriter(const ClipWriter&) = delete;
    ClipWriter& operator=(const ClipWriter&) = delete;

    enum class Outcome
    {
        Written,
        // Left out, the clip goes on: a picture whose time is not after the
        // last one written, a picture that cannot be used (does not decode,
        // a stream picture before the first key picture, another kind).
        Skipped,
        // The file cannot be written: Error() says why; the clip is lost.
        Failed,
    };
    Outcome Add(const RecordedPicture& picture);

    // Writes the container's trailer and closes the file. False, with
    // Error(), when nothing was written or the file could not be completed.
    bool Finish();
    // Closes and removes the file.
    void Abandon();

    QString Error() const;
    int Written() const;
    int Skipped() const;
    // The first and last written pictures' times (OLE), 0 before any.
    double FirstTime() const;
    double LastTime() const;
    // The written pictures' times in order (for the manifest's gaps).
    const std::vector<double>& Times() const;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace clipexport
