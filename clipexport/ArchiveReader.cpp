#include "ArchiveReader.h"

#include "clipexport/AccessUnits.h"
#include "decoding/Sequence.h"
#include "serverlink/FrameDecoding.h"
#include "serverlink/OrloModule.h"
#include "utils/OleTime.h"
#include "wire/OrloLimits.h"

#include <cmath>
#include <cstring>
#include <deque>

namespace clipexport {

namespace {

// Room for one reply: a picture or block, and the extra data beside it.
constexpr int kPictureCapacity = 6000000;
constexpr int kExtraCapacity = 2000000;
// What the reads ask for beside the picture (as the link asks).
constexpr int kReadValue = 0x10FF;
// A marker stands for the block picture of the same time: times closer than
// this are the same.
constexpr double kSameTime = 0.5 * utils::kOleMillisecond;
// Replies saying "nothing more" in a row before the reading ends, whatever
// the servers do: one per server at most comes from a working library.
constexpr int kMaxEmptyReplies = 64;

// A server block's header fields beyond those the block parser reads.
namespace block_header {
constexpr int kWidth = 0;
constexpr int kHeight = 4;
constexpr int kCodec = 24;
constexpr int kCodecMpeg4 = 1;
constexpr int kCodecH264 = 2;
} // namespace block_header

std::int32_t ReadInt(const std::uint8_t* p)
{
    std::int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

QString TimeText(double ole)
{
    return QString::fromStdString(utils::FormatOleTime(ole));
}

} // namespace

class ArchiveReader::Impl
{
public:
    Impl(IOrloModule& module, int channel, int camera) : m_module(module), m_channel(channel), m_camera(camera) {}

    bool Start(double from, double to);
    Step Next(RecordedPicture& out);
    void Close();

    int m_skipped = 0;
    QString m_error;
    bool m_answered = false;
    bool m_recordingEnded = false;

private:
    enum class Taken
    {
        Picture,
        Skipped,
    };
    // One reply with a picture, at or before `to`.
    Taken Take(double time, int length, RecordedPicture& out);
    Taken TakeJpeg(double time, int length, RecordedPicture& out);
    Taken TakeBlock(double time, int length, RecordedPicture& out);
    Taken TakeMarker(double time, RecordedPicture& out);
    Taken Skip();
    Taken Deliver(double time, RecordedPicture& out);

    IOrloModule& m_module;
    const int m_channel;
    const int m_camera;
    double m_from = 0;
    double m_to = 0;
    bool m_open = false;
    enum class State
    {
        Idle,
        Reading,
        Ended,
        Failed,
    } m_state = State::Idle;
    double m_lastTime = 0; // of the last picture delivered, 0 before any
    std::vector<std::uint8_t> m_data;
    std::vector<std::uint8_t> m_extra;
    std::unique_ptr<bool[]> m_mask;
    frame_decoding::JpegDecoder m_jpeg;

    // The block whose later pictures the markers stand for: its stream and
    // the pictures not delivered yet, with their frame times.
    struct Pending
    {
        double time = 0;
        AccessUnit unit;
    };
    std::vector<std::uint8_t> m_payload;
    std::deque<Pending> m_pending;
    VideoKind m_blockKind = VideoKind::H264;
    int m_blockWidth = 0;
    int m_blockHeight = 0;
};

bool ArchiveReader::Impl::Start(double from, double to)
{
    Close();
    m_from = from;
    m_to = to;
    m_lastTime = 0;
    m_skipped = 0;
    m_error.clear();
    m_pending.clear();
    m_answered = false;
    m_recordingEnded = false;
    m_state = State::Failed;
    if (m_camera < 1 || m_camera > orlo_limits::kCameraIndices) {
        m_error = QStringLiteral("camera %1 is not a camera number").arg(m_camera);
        return false;
    }
    m_module.Arch_Close(m_channel);
    if (m_module.Arch_Open(m_channel) < 1) {
        m_error = QStringLiteral("no server answered the archive request");
        return false;
    }
    m_open = true;
    m_answered = true;
    if (m_module.Arch_FindData(m_channel, from, true) <= 0) {
        m_error = QStringLiteral("nothing is recorded from %1 on").arg(TimeText(from));
        return false;
    }
    if (m_data.empty()) {
        m_data.resize(kPictureCapacity);
        m_extra.resize(kExtraCapacity);
        m_mask.reset(new bool[orlo_limits::kCameraIndices]());
    }
    std::fill(m_mask.get(), m_mask.get() + orlo_limits::kCameraIndices, false);
    m_mask[m_camera - 1] = true;
    m_state = State::Reading;
    return true;
}

void ArchiveReader::Impl::Close()
{
    if (m_open)
        m_module.Arch_Close(m_channel);
    m_open = false;
}

ArchiveReader::Step ArchiveReader::Impl::Next(RecordedPicture& out)
{
    if (m_state != State::Reading)
        return m_state == State::Failed ? Step::Failed : Step::End;
    int emptyReplies = 0;
    for (;;) {
        int camera = m_camera - 1;
        int value = kReadValue;
        double time = m_lastTime > 0 ? m_lastTime : m_from;
        int dataLength = kPictureCapacity;
        int extraLength = kExtraCapacity;
        const int result = m_module.Arch_ReadNextAJPG(m_channel, 0, &camera, m_mask.get(), &value, &time,
                                                      m_extra.data(), &extraLength, m_data.data(), &dataLength);
        if (result < 1) {
            // After a server said it has nothing more, the library has no
            // server left to ask; otherwise the exchange itself failed.
            if (emptyReplies > 0) {
                m_state = State::Ended;
                m_recordingEnded = true;
                return Step::End;
            }
            m_state = State::Failed;
            m_error = QStringLiteral("the server stopped answering at %1")
                          .arg(TimeText(m_lastTime > 0 ? m_lastTime : m_from));
            return Step::Failed;
        }
        if (dataLength <= 0) {
            if (++emptyReplies >= kMaxEmptyReplies) {
                m_state = State::Ended;
                m_recordingEnded = true;
                return Step::End;
            }
            continue;
        }
        emptyReplies = 0;
        if (time > m_to) {
            m_state = State::Ended;
            return Step::End;
        }
        if (camera != m_camera - 1) {
            Skip();
            continue;
        }
        if (Take(time, std::min(dataLength, kPictureCapacity), out) == Taken::Picture)
            return Step::Picture;
    }
}

ArchiveReader::Impl::Taken ArchiveReader::Impl::Skip()
{
    ++m_skipped;
    return Taken::Skipped;
}

ArchiveReader::Impl::Taken ArchiveReader::Impl::Take(double time, int length, RecordedPicture& out)
{
    const std::uint8_t* data = m_data.data();
    if (frame_decoding::IsJpeg(data, length))
        return TakeJpeg(time, length, out);
    using namespace processing::block_layout;
    if (length >= kFrameTimesOffset && ReadInt(data + kFrameCountOffset) == 0)
        return TakeMarker(time, out);
    return TakeBlock(time, length, out);
}

ArchiveReader::Impl::Taken ArchiveReader::Impl::TakeJpeg(double time, int length, RecordedPicture& out)
{
    if (time <= m_lastTime || !m_jpeg.ReadHeader(m_data.data(), length))
        return Skip();
    out.kind = VideoKind::Jpeg;
    out.key = true;
    out.width = m_jpeg.Width();
    out.height = m_jpeg.Height();
    out.bytes.assign(m_data.begin(), m_data.begin() + length);
    return Deliver(time, out);
}

ArchiveReader::Impl::Taken ArchiveReader::Impl::TakeBlock(double time, int length, RecordedPicture& out)
{
    // A block sent again, or one of an earlier time: the block being read
    // goes on with its markers.
    if (time <= m_lastTime)
        return Skip();
    m_pending.clear();
    const std::shared_ptr<processing::Sequence> block = processing::ParseBlock(m_data.data(), length, false);
    if (!block)
        return Skip();
    const int codec = ReadInt(m_data.data() + block_header::kCodec);
    if (codec != block_header::kCodecH264 && codec != block_header::kCodecMpeg4)
        return Skip();
    const VideoKind kind = codec == block_header::kCodecH264 ? VideoKind::H264 : VideoKind::Mpeg4;
    const std::vector<AccessUnit> units = SplitAccessUnits(kind, block->payload, block->payloadLength);
    if (static_cast<int>(units.size()) != block->FrameCount())
        return Skip();
    m_payload.assign(block->payload, block->payload + block->payloadLength);
    m_blockKind = kind;
    m_blockWidth = ReadInt(m_data.data() + block_header::kWidth);
    m_blockHeight = ReadInt(m_data.data() + block_header::kHeight);
    for (std::size_t i = 0; i < units.size(); ++i)
        m_pending.push_back({block->frameTimes[i], units[i]});
    // The first picture comes with the block itself.
    m_pending.front().time = time;
    return TakeMarker(time, out);
}

ArchiveReader::Impl::Taken ArchiveReader::Impl::TakeMarker(double time, RecordedPicture& out)
{
    if (time <= m_lastTime)
        return Skip();
    // Pictures of the block whose markers never came are passed over.
    while (!m_pending.empty() && m_pending.front().time < time - kSameTime)
        m_pending.pop_front();
    if (m_pending.empty() || std::fabs(m_pending.front().time - time) > kSameTime)
        return Skip();
    const AccessUnit unit = m_pending.front().unit;
    m_pending.pop_front();
    out.kind = m_blockKind;
    out.key = unit.key;
    out.width = m_blockWidth;
    out.height = m_blockHeight;
    out.bytes.assign(m_payload.begin() + static_cast<std::ptrdiff_t>(unit.offset),
                     m_payload.begin() + static_cast<std::ptrdiff_t>(unit.offset + unit.length));
    return Deliver(time, out);
}

ArchiveReader::Impl::Taken ArchiveReader::Impl::Deliver(double time, RecordedPicture& out)
{
    out.time = time;
    m_lastTime = time;
    return Taken::Picture;
}

ArchiveReader::ArchiveReader(IOrloModule& module, int channel, int camera)
    : m_impl(std::make_unique<Impl>(module, channel, camera))
{
}

ArchiveReader::~ArchiveReader()
{
    m_impl->Close();
}

bool ArchiveReader::Start(double from, double to)
{
    return m_impl->Start(from, to);
}

ArchiveReader::Step ArchiveReader::Next(RecordedPicture& out)
{
    return m_impl->Next(out);
}

int ArchiveReader::Skipped() const
{
    return m_impl->m_skipped;
}

QString ArchiveReader::Error() const
{
    return m_impl->m_error;
}

bool ArchiveReader::ServersAnswered() const
{
    return m_impl->m_answered;
}

bool ArchiveReader::RecordingEnded() const
{
    return m_impl->m_recordingEnded;
}

} // namespace clipexport
