/*
 * Turns recorded pictures into a clip, either by copying their compressed bytes or by decoding and
 * re-encoding them as H.264. Add checks each picture and computes its time in milliseconds from
 * the first written one, then hands it to Copy or Encode, which open the ClipFile when the first
 * usable picture arrives. Unusable pictures are skipped and counted, while a failure closes the
 * writer for good. Finish drains the encoder before completing the file, and Abandon removes it.
 */
#include "clipexport/ClipWriter.h"

#include "clipexport/ClipFile.h"
#include "clipexport/PictureDecoder.h"
#include "clipexport/StreamHeaders.h"
#include "clipexport/X264Encoder.h"
#include "utils/OleTime.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mem.h>
}

#include <climits>
#include <cmath>
#include <cstring>

namespace clipexport {

namespace {

// Beyond any recording: times this far apart are not a clip's.
constexpr double kLongestClipDays = 36500.0;
// A picture the container's packets can hold.
constexpr std::size_t kLargestPicture = INT_MAX / 2;

AVCodecID CopiedCodec(VideoKind kind)
{
    switch (kind) {
    case VideoKind::Jpeg: return AV_CODEC_ID_MJPEG;
    case VideoKind::H264: return AV_CODEC_ID_H264;
    case VideoKind::Mpeg4: return AV_CODEC_ID_MPEG4;
    }
    return AV_CODEC_ID_NONE;
}

// Codec parameters for a stream copied as it was recorded.
ParametersPtr CopyParameters(VideoKind kind, int width, int height, const std::vector<std::uint8_t>& headers)
{
    ParametersPtr parameters(avcodec_parameters_alloc());
    if (!parameters)
        return nullptr;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = CopiedCodec(kind);
    parameters->width = width;
    parameters->height = height;
    if (!headers.empty()) {
        // FFmpeg frees extradata together with the parameters, so it must come from its own
        // allocator. It also requires zeroed padding after the data, which extradata_size does not
        // count.
        parameters->extradata = static_cast<std::uint8_t*>(av_mallocz(headers.size() + AV_INPUT_BUFFER_PADDING_SIZE));
        if (!parameters->extradata)
            return nullptr;
        std::memcpy(parameters->extradata, headers.data(), headers.size());
        parameters->extradata_size = static_cast<int>(headers.size());
    }
    return parameters;
}

} // namespace

QString ClipSuffix(VideoKind kind, ClipFormat format)
{
    return format == ClipFormat::Original && kind == VideoKind::Jpeg ? QStringLiteral("mkv") : QStringLiteral("mp4");
}

class ClipWriter::Impl
{
public:
    // The members are initialised in declaration order, so m_path copies the name before m_file
    // takes it by move.
    Impl(QString path, ClipFormat format) : m_path(path), m_format(format), m_file(std::move(path)) {}

    Outcome Add(const RecordedPicture& picture);
    bool Finish();
    void Abandon();

    QString m_path;
    ClipFormat m_format;
    ClipFile m_file;
    std::unique_ptr<PictureDecoder> m_decoder;
    std::unique_ptr<X264Encoder> m_encoder;
    VideoKind m_kind = VideoKind::Jpeg;
    int m_written = 0;
    int m_skipped = 0;
    // Milliseconds from the first written picture to the latest written one; a new picture must
    // lie beyond it.
    std::int64_t m_lastMs = 0;
    std::vector<double> m_times;
    bool m_closed = false;
    bool m_finished = false;
    QString m_error;

private:
    Outcome Copy(const RecordedPicture& picture, std::int64_t ms);
    Outcome Encode(const RecordedPicture& picture, std::int64_t ms);
    Outcome OpenCopy(const RecordedPicture& picture);
    Outcome Fail(const QString& error);
};

ClipWriter::Outcome ClipWriter::Impl::Add(const RecordedPicture& picture)
{
    // A closed writer refuses every further picture and repeats the error that closed it, or says
    // that the clip is finished.
    if (m_closed)
        return Fail(m_finished ? QStringLiteral("The clip %1 is already finished").arg(m_path) : m_error);
    const bool first = m_written == 0;
    std::int64_t ms = 0;
    bool usable = std::isfinite(picture.time) && !picture.bytes.empty();
    // Later pictures of a compressed stream build on earlier ones, so only a key picture can begin
    // it; a JPEG stands alone and needs no key mark.
    if (first) {
        // A stream starts at a key picture.
        usable = usable && (picture.key || picture.kind == VideoKind::Jpeg);
    } else {
        // The file's times must increase.
        const double days = picture.time - m_times.front();
        // The kind must match, as the file has a single stream. The limit on days also rejects
        // times that would overflow the conversion to milliseconds below.
        usable = usable && picture.kind == m_kind && std::fabs(days) < kLongestClipDays;
        ms = usable ? std::llround(days * utils::kMsPerDay) : 0;
        // Compared after rounding: if the last picture was at 500 ms, one at 500.3 ms rounds to
        // 500 too and is skipped, while one at 501 ms is kept.
        usable = usable && ms > m_lastMs;
    }
    Outcome outcome = Outcome::Skipped;
    if (usable)
        outcome = m_format == ClipFormat::Mp4 ? Encode(picture, ms) : Copy(picture, ms);
    // Times and counts advance only for a written picture. While none has been written, the next
    // picture is again judged as the first.
    if (outcome == Outcome::Written) {
        if (first)
            m_kind = picture.kind;
        m_times.push_back(picture.time);
        m_lastMs = ms;
        ++m_written;
    } else if (outcome == Outcome::Skipped) {
        ++m_skipped;
    }
    return outcome;
}

// Opens the file from the first picture's properties. Written here means only that the file is
// open; the picture itself is stored by Copy. The skips all come before the file is opened.
ClipWriter::Outcome ClipWriter::Impl::OpenCopy(const RecordedPicture& picture)
{
    int width = picture.width, height = picture.height;
    std::vector<std::uint8_t> headers;
    if (picture.kind == VideoKind::Jpeg) {
        if (!ReadJpegSize(picture.bytes, width, height))
            return Outcome::Skipped;
    } else {
        // The headers become the stream's extradata, which describes the codec to a player, so a
        // picture without them cannot start the clip.
        headers = StreamHeaders(picture.kind, picture.bytes);
        if (headers.empty())
            return Outcome::Skipped;
        // A temporary decoder is used just to learn the dimensions; the recorded bytes are still
        // what gets copied.
        if (width <= 0 || height <= 0) {
            // The size the stream's own headers give.
            PictureDecoder decoder;
            const AVFrame* frame = decoder.Decode(picture);
            if (!frame)
                return Outcome::Skipped;
            width = frame->width;
            height = frame->height;
        }
    }
    ParametersPtr parameters = CopyParameters(picture.kind, width, height, headers);
    if (!parameters)
        return Fail(QStringLiteral("Cannot create %1: out of memory").arg(m_path));
    // The container must agree with ClipSuffix: Matroska for copied JPEG, MP4 for the other kinds.
    if (!m_file.Open(picture.kind == VideoKind::Jpeg ? "matroska" : "mp4", *parameters))
        return Fail(m_file.Error());
    return Outcome::Written;
}

ClipWriter::Outcome ClipWriter::Impl::Copy(const RecordedPicture& picture, std::int64_t ms)
{
    if (m_written == 0) {
        const Outcome opened = OpenCopy(picture);
        if (opened != Outcome::Written)
            return opened;
    } else if (picture.kind == VideoKind::Jpeg) {
        int width = 0, height = 0;
        // Serves as a validity check: the size is discarded, and a picture whose JPEG size cannot
        // be read is skipped.
        if (!ReadJpegSize(picture.bytes, width, height))
            return Outcome::Skipped;
    }
    if (picture.bytes.size() > kLargestPicture)
        return Outcome::Skipped;
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), static_cast<int>(picture.bytes.size())) < 0)
        return Fail(QStringLiteral("Cannot write %1: out of memory").arg(m_path));
    std::memcpy(packet->data, picture.bytes.data(), picture.bytes.size());
    // Both times are equal because pictures are stored in the order they are shown.
    packet->pts = packet->dts = ms;
    if (picture.key || picture.kind == VideoKind::Jpeg)
        packet->flags |= AV_PKT_FLAG_KEY;
    if (!m_file.Write(*packet))
        return Fail(m_file.Error());
    return Outcome::Written;
}

ClipWriter::Outcome ClipWriter::Impl::Encode(const RecordedPicture& picture, std::int64_t ms)
{
    // A JPEG whose size cannot be read is skipped before the decoder sees it.
    if (picture.kind == VideoKind::Jpeg) {
        int width = 0, height = 0;
        if (!ReadJpegSize(picture.bytes, width, height))
            return Outcome::Skipped;
    }
    // One decoder is kept for the whole clip, since a picture that is not a key picture needs the
    // ones decoded before it.
    if (!m_decoder)
        m_decoder = std::make_unique<PictureDecoder>();
    const AVFrame* frame = m_decoder->Decode(picture);
    if (!frame)
        return Outcome::Skipped;
    // Waits for the first decoded frame because the output size comes from it. The file needs the
    // encoder's parameters, so the encoder is opened first, and it is kept only once both are
    // open.
    if (!m_encoder) {
        auto encoder = std::make_unique<X264Encoder>();
        if (!encoder->Open(frame->width, frame->height))
            return Fail(QStringLiteral("Cannot write %1: %2").arg(m_path, encoder->Error()));
        if (!m_file.Open("mp4", *encoder->Parameters()))
            return Fail(m_file.Error());
        m_encoder = std::move(encoder);
    }
    const auto sink = [this](AVPacket& packet) { return m_file.Write(packet); };
    // The failure may come from the encoder or from the file behind the sink. The file's message
    // is preferred when there is one, as it names the actual cause.
    if (!m_encoder->Encode(*frame, ms, sink))
        return Fail(m_file.Error().isEmpty() ? QStringLiteral("Cannot write %1: %2").arg(m_path, m_encoder->Error())
                                             : m_file.Error());
    return Outcome::Written;
}

bool ClipWriter::Impl::Finish()
{
    // A repeated call gives the earlier result: true after success, false after a failure or
    // Abandon.
    if (m_closed)
        return m_finished;
    // Sets an error but does not close the writer, so pictures can still be added afterwards.
    if (m_written == 0) {
        m_error = QStringLiteral("Nothing was written to %1").arg(m_path);
        return false;
    }
    // Packets the encoder still holds must reach the file before its trailer is written. A copied
    // clip has no encoder and goes straight on.
    if (m_encoder && !m_encoder->Flush([this](AVPacket& packet) { return m_file.Write(packet); })) {
        Fail(m_file.Error().isEmpty() ? QStringLiteral("Cannot write %1: %2").arg(m_path, m_encoder->Error())
                                      : m_file.Error());
        return false;
    }
    if (!m_file.Finish()) {
        Fail(m_file.Error());
        return false;
    }
    m_closed = m_finished = true;
    return true;
}

// Also removes a clip that was already finished, if it still has the writer's path. The message of
// an earlier failure is kept, and the counts and times stay readable.
void ClipWriter::Impl::Abandon()
{
    m_file.Remove();
    m_encoder.reset();
    if (!m_closed)
        m_error = QStringLiteral("The clip %1 was abandoned").arg(m_path);
    m_closed = true;
    m_finished = false;
}

// Closes the writer along with recording the error, so a failure is final. The return value lets
// callers report and leave in one statement.
ClipWriter::Outcome ClipWriter::Impl::Fail(const QString& error)
{
    m_error = error;
    m_closed = true;
    return Outcome::Failed;
}

ClipWriter::ClipWriter(QString path, ClipFormat format) : m_impl(std::make_unique<Impl>(std::move(path), format)) {}

// An unfinished file goes with the writer (ClipFile's destructor).
ClipWriter::~ClipWriter() = default;

ClipWriter::Outcome ClipWriter::Add(const RecordedPicture& picture)
{
    return m_impl->Add(picture);
}

bool ClipWriter::Finish()
{
    return m_impl->Finish();
}

void ClipWriter::Abandon()
{
    m_impl->Abandon();
}

QString ClipWriter::Error() const
{
    return m_impl->m_error;
}

int ClipWriter::Written() const
{
    return m_impl->m_written;
}

int ClipWriter::Skipped() const
{
    return m_impl->m_skipped;
}

double ClipWriter::FirstTime() const
{
    // Zero stands for no written pictures, so Written should be checked before the time is used.
    return m_impl->m_times.empty() ? 0.0 : m_impl->m_times.front();
}

double ClipWriter::LastTime() const
{
    return m_impl->m_times.empty() ? 0.0 : m_impl->m_times.back();
}

const std::vector<double>& ClipWriter::Times() const
{
    return m_impl->m_times;
}

} // namespace clipexport
