#pragma once

#include "clipexport/AvHandles.h"

#include <QString>

#include <cstdint>

struct AVFormatContext;

namespace clipexport {

// The clip's file: one video stream in a container that libavformat writes.
// Packets come with their times in milliseconds; each one is held until the
// next arrives, so that it goes out with its real duration (the last one
// with the interval before it). Until Finish() succeeds the file is
// unfinished, and the destructor removes it.
class ClipFile
{
public:
    explicit ClipFile(QString path);
    ~ClipFile();
    ClipFile(const ClipFile&) = delete;
    ClipFile& operator=(const ClipFile&) = delete;

    // Creates the file with the muxer named (never guessed from the name)
    // and one video stream described by `parameters`; false with Error().
    bool Open(const char* muxer, const AVCodecParameters& parameters);
    bool IsOpen() const;
    // Takes the packet's data; its pts and dts are milliseconds.
    bool Write(AVPacket& packet);
    // Writes the last packet and the trailer and closes the file.
    bool Finish();
    // Closes the file and removes it, finished or not.
    void Remove();

    QString Error() const;

private:
    bool WritePending(std::int64_t duration);
    bool Fail(const QString& what, int error);
    void Close();

    struct ContextDeleter
    {
        void operator()(AVFormatContext* context) const;
    };

    QString m_path;
    std::unique_ptr<AVFormatContext, ContextDeleter> m_context;
    PacketPtr m_pending;
    bool m_havePending = false;
    std::int64_t m_lastInterval = 0;
    bool m_finished = false;
    bool m_created = false;
    QString m_error;
};

} // namespace clipexport
