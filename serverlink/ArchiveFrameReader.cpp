#include "ArchiveFrameReader.h"

#include "decoding/MPEG4FrameStorage.h"
#include "decoding/TOrloFrame.h"
#include "serverlink/CameraCodings.h"
#include "serverlink/IOrloServerManager.h"
#include "serverlink/OrloModule.h"
#include "serverlink/ServerTable.h"
#include "serverlink/UndecodableCameras.h"

#include <algorithm>
#include <cstring>

using namespace frame_decoding;

namespace {

int ArchiveKey(int channel, int handle, int camera)
{
    return ((channel + 1) << 24) | ((handle & 0xFF) << 16) | (camera & 0xFFFF);
}

} // namespace

ArchiveFrameReader::ArchiveFrameReader(const ServerTable& servers, IOrloModule& module,
                                       processing::MPEG4FrameStorage& storage, UndecodableCameras& undecodable,
                                       CameraCodings& codings)
    : m_servers(servers), m_module(module), m_storage(storage), m_undecodable(undecodable), m_codings(codings)
{
}

ArchiveFrameReader::~ArchiveFrameReader() = default;

void ArchiveFrameReader::Sought(double time)
{
    m_seekDone = true;
    m_lastTime = time;
}

int ArchiveFrameReader::Read(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                             TOrloFrame* frame, int mode)
{
    if (gotFrame)
        *gotFrame = 0;
    step = std::clamp(step, 0, 0xFFFFF);
    std::memset(m_mask, 0, sizeof m_mask);
    int listed = 0;
    for (int number : cameras) {
        bool present = false;
        if (m_servers.FindCameraServer(number - 1, &present) > 0 && present) {
            m_mask[number - 1] = true;
            ++listed;
        }
    }
    if (listed == 0)
        return link_result::kNotAvailable;
    if (!frame)
        return link_result::kBadArgument;

    double time = m_lastTime;
    int camera = 0;
    int value = 0x10FF;
    // The read functions learn the room they have: the picture goes to the
    // first 6 000 000 bytes of the buffer, the extra data to the other
    // 2 000 000; a longer block is cut there.
    int pictureLength = kExtraOffset;
    int extraLength = kBufferSize - kExtraOffset;
    if (!m_buffer)
        m_buffer.reset(new std::uint8_t[kBufferSize]);
    std::uint8_t* buffer = m_buffer.get();
    const int result = forward
                           ? m_module.Arch_ReadNextAJPG(channel, step, &camera, m_mask, &value, &time,
                                                        buffer + kExtraOffset, &extraLength, buffer, &pictureLength)
                           : m_module.Arch_ReadPrevAJPG(channel, step, &camera, m_mask, &value, &time,
                                                        buffer + kExtraOffset, &extraLength, buffer, &pictureLength);
    if (result < 1)
        return link_result::kFailed;
    // The reply names the camera: a number that no listed server carries is
    // refused before anything is done with it, as a failed read. A reply
    // without a picture (a server that has nothing more in this direction)
    // names none, and the reading goes on with the other servers.
    if (pictureLength > 0 && m_servers.FindCameraServer(camera, nullptr) <= 0)
        return link_result::kFailed;
    frame->camera = camera;
    frame->time = time;
    m_lastTime = time;
    // The buffer holds 6 000 000 bytes of picture and 2 000 000 of extra data.
    pictureLength = std::clamp(pictureLength, 0, kExtraOffset);
    extraLength = std::clamp(extraLength, 0, kBufferSize - kExtraOffset);

    if (pictureLength < 4) {
        frame->data.clear();
        frame->camera = camera + 1;
        frame->format = TOrloFrame::kJpeg;
    } else if (IsJpeg(buffer, pictureLength)) {
        m_codings.Note(camera, VideoCoding::Jpeg);
        JpegSource source;
        source.camera = camera;
        source.time = time;
        source.picture = buffer;
        source.pictureLength = pictureLength;
        source.overlay = buffer + kExtraOffset;
        source.overlayLength = extraLength;
        const bool decoded = DecodeJpegFrame(mode, m_decoder, source, *frame, nullptr);
        frame->camera = camera + 1;
        if (!decoded)
            return link_result::kNotDecodable;
    } else {
        if (m_seekDone) {
            m_seekDone = false;
            m_storage.ClearArchive();
        }
        m_codings.Note(camera, VideoCoding::Compressed);
        const int key = ArchiveKey(channel, m_servers.FindCameraServer(camera, nullptr), camera);
        if (!m_storage.IsDecoderAvailable())
            m_undecodable.Note(camera, m_storage.LoadError());
        if (pictureLength > 100 && !m_storage.DecodeArchive(key, buffer, pictureLength))
            return link_result::kNotDecodable;
        if (!m_storage.GetArchiveFrame(key, *frame))
            return link_result::kBusy;
        frame->camera = camera;
        frame->format = frame->packed ? TOrloFrame::kYuy2 : TOrloFrame::kLuminance;
        if (mode == kFrameModeBgr)
            ConvertToBgr(*frame);
        frame->camera = camera + 1;
    }
    if (gotFrame)
        *gotFrame = 1;
    return link_result::kOk;
}
