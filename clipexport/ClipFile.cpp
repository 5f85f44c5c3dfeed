/*
 * Writes one video stream to a container file through libavformat, one packet behind its caller.
 * Open sets up the muxer and header, Write stores the new packet and sends out the one before it,
 * and Finish sends the last packet and the trailer. The pending packet and the last positive
 * interval are the state these share. Remove or the destructor discards a file that was not
 * finished.
 */
#include "clipexport/ClipFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QFile>

namespace clipexport {

namespace {

const AVRational kMilliseconds{1, 1000};
// The duration of a clip's only picture: one picture at 25 per second.
constexpr std::int64_t kLonePictureMs = 40;

} // namespace

void ClipFile::ContextDeleter::operator()(AVFormatContext* context) const
{
    // avformat_free_context does not close the I/O context, so it has to be closed first.
    if (context->pb)
        avio_closep(&context->pb);
    avformat_free_context(context);
}

ClipFile::ClipFile(QString path) : m_path(std::move(path)), m_pending(av_packet_alloc()) {}

ClipFile::~ClipFile()
{
    if (!m_finished)
        Remove();
}

bool ClipFile::Open(const char* muxer, const AVCodecParameters& parameters)
{
    if (!m_pending)
        return Fail(QStringLiteral("Cannot create %1"), AVERROR(ENOMEM));
    AVFormatContext* context = nullptr;
    // The "file:" protocol always: a colon in the name is no protocol.
    const QByteArray url = "file:" + QFile::encodeName(m_path);
    int error = avformat_alloc_output_context2(&context, nullptr, muxer, url.constData());
    if (error < 0)
        return Fail(QStringLiteral("Cannot create %1"), error);
    m_context.reset(context);
    AVStream* stream = avformat_new_stream(context, nullptr);
    if (!stream)
        return Fail(QStringLiteral("Cannot create %1"), AVERROR(ENOMEM));
    if ((error = avcodec_parameters_copy(stream->codecpar, &parameters)) < 0)
        return Fail(QStringLiteral("Cannot create %1"), error);
    // Only a request: the muxer may pick another time base while writing the header, which is why
    // WritePending rescales to the stream's actual one.
    stream->time_base = kMilliseconds;
    if ((error = avio_open(&context->pb, url.constData(), AVIO_FLAG_WRITE)) < 0)
        return Fail(QStringLiteral("Cannot create %1"), error);
    // Set only once the file has been opened for writing, so Remove does not delete a file at this
    // path that this object never opened.
    m_created = true;
    if ((error = avformat_write_header(context, nullptr)) < 0)
        return Fail(QStringLiteral("Cannot write %1"), error);
    return true;
}

bool ClipFile::IsOpen() const
{
    return m_context && m_context->pb && !m_finished;
}

bool ClipFile::Write(AVPacket& packet)
{
    if (!IsOpen())
        return Fail(QStringLiteral("Cannot write %1"), AVERROR(EINVAL));
    if (m_havePending) {
        // With dts 0, 40 and 120, the first packet goes out with duration 40 and the second with
        // 80; the third waits for Finish, which reuses 80. An interval that is not positive is
        // written as 0 and not remembered.
        const std::int64_t interval = packet.dts - m_pending->dts;
        if (interval > 0)
            m_lastInterval = interval;
        if (!WritePending(interval > 0 ? interval : 0))
            return false;
    }
    // Moves the data out and leaves the caller's packet blank. The pending packet is empty here,
    // because WritePending has unreferenced it.
    av_packet_move_ref(m_pending.get(), &packet);
    m_havePending = true;
    return true;
}

bool ClipFile::WritePending(std::int64_t duration)
{
    AVStream* stream = m_context->streams[0];
    m_pending->duration = duration;
    m_pending->stream_index = stream->index;
    av_packet_rescale_ts(m_pending.get(), kMilliseconds, stream->time_base);
    const int error = av_write_frame(m_context.get(), m_pending.get());
    // Dropped before the error is looked at, so a packet that failed is not sent a second time.
    av_packet_unref(m_pending.get());
    m_havePending = false;
    if (error < 0)
        return Fail(QStringLiteral("Cannot write %1"), error);
    return true;
}

bool ClipFile::Finish()
{
    if (!IsOpen())
        return Fail(QStringLiteral("Cannot complete %1"), AVERROR(EINVAL));
    // A clip with a single picture has no interval to repeat and gets the fixed 40 ms.
    if (m_havePending && !WritePending(m_lastInterval > 0 ? m_lastInterval : kLonePictureMs))
        return false;
    int error = av_write_trailer(m_context.get());
    if (error < 0)
        return Fail(QStringLiteral("Cannot complete %1"), error);
    // Closing flushes buffered data, so a late write error such as a full disk can show up here.
    // It is done explicitly because the context's deleter would ignore that error; avio_closep
    // also nulls pb, so the deleter does not close it again.
    if ((error = avio_closep(&m_context->pb)) < 0)
        return Fail(QStringLiteral("Cannot complete %1"), error);
    m_context.reset();
    m_finished = true;
    return true;
}

void ClipFile::Remove()
{
    // The handle is released before the file is deleted.
    Close();
    if (m_created)
        QFile::remove(m_path);
    m_created = false;
}

void ClipFile::Close()
{
    m_context.reset();
    if (m_pending)
        av_packet_unref(m_pending.get());
    m_havePending = false;
}

QString ClipFile::Error() const
{
    return m_error;
}

bool ClipFile::Fail(const QString& what, int error)
{
    m_error = what.arg(m_path) + QStringLiteral(": ") + AvErrorText(error);
    return false;
}

} // namespace clipexport
