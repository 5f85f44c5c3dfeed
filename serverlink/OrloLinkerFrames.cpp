// The server link's picture operations: live frames, archive frames, the
// frame cache, and the subscriptions it forwards to the frame worker.

#include "OrloLinker.h"

#include "serverlink/FrameState.h"
#include "serverlink/OrloDllFrameSync.h"
#include "serverlink/OrloModule.h"
#include "utils/OleTime.h"
#include "video/processing/ColorConversion.h"

#include <algorithm>
#include <cstring>
#include <mutex>

using namespace frame_decoding;

namespace {

constexpr int kFrameTries = 20;
constexpr int kCacheTries = 50;

int LiveKey(int handle, int camera)
{
    return ((handle & 0xFF) << 16) | (camera & 0xFFFF);
}

int ArchiveKey(int channel, int handle, int camera)
{
    return ((channel + 1) << 24) | ((handle & 0xFF) << 16) | (camera & 0xFFFF);
}

} // namespace

std::size_t OrloLinker::LiveBufferSize() const
{
    return m_frames->liveBufferSize;
}

int OrloLinker::GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                              int mode)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    if (frameCount)
        *frameCount = 0;
    if (cameras.empty())
        return link_result::kBadArgument;
    if (!TryLock(kFrameTries))
        return link_result::kBusy;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    FrameState& f = *m_frames;

    f.lastLiveRequest.store(utils::OleNow());
    const std::size_t listLength = cameras.size();
    frames.resize(listLength);
    const std::size_t bufferSize =
        std::min<std::size_t>(listLength, kCamerasPerCall) * static_cast<std::size_t>(kLiveBytesPerCamera);
    if (f.liveBufferSize < bufferSize) {
        f.liveBuffer.reset(new std::uint8_t[bufferSize]);
        f.liveBufferSize = bufferSize;
    }
    std::fill(std::begin(f.requestCounts), std::end(f.requestCounts), 0);
    std::size_t produced = 0;
    int available = 0;

    for (int number : cameras) {
        const int c = number - 1;
        bool present = false;
        const int handle = FindCameraServer(c, &present);
        if (!present || handle <= 0 || handle > FrameState::kHandles)
            continue;
        ++available;
        const int key = LiveKey(handle, c);
        if (m_avcFlags[c] && produced < listLength) {
            TOrloFrame& frame = frames[produced];
            if (f.storage.GetFrame(key, frame)) {
                frame.camera = c;
                if (mode == 1 || mode == 3) {
                    ConvertToBgr(frame);
                    frame.packed = 1;
                    if (mode == 1) {
                        std::vector<std::uint8_t> jpeg;
                        if (f.encoder.EncodeBgr(frame.data.data(), frame.width, frame.height, jpeg)) {
                            frame.data.swap(jpeg);
                            frame.format = TOrloFrame::kJpegSized;
                        }
                    }
                } else {
                    frame.format = TOrloFrame::kYuy2;
                }
                ++produced;
            }
            f.storage.NeedsData(key);
        }
        FrameCacheEntry& entry = f.CacheEntry(c);
        int& n = f.requestCounts[handle];
        if (n < FrameState::kRequestsPerHandle) {
            TRealCamReqFromServer& r = f.requests[handle][n++];
            r = TRealCamReqFromServer{};
            r.camera = c;
            r.widthLimit = 3840;
            r.heightLimit = 2400;
            r.time = entry.time;
            r.frameNumber = entry.frameNumber;
        }
    }
    if (available == 0)
        return link_result::kNotAvailable;

    bool full = produced >= listLength;
    for (int handle = 1; handle <= FrameState::kHandles && !full; ++handle) {
        const int total = f.requestCounts[handle];
        for (int first = 0; first < total && !full; first += kCamerasPerCall) {
            int count = std::min(kCamerasPerCall, total - first);
            TRealCamReqFromServer* batch = &f.requests[handle][first];
            if (m_module->GetRealSerialAJPG(handle, &count, batch, f.liveBuffer.get()) <= 0 || count <= 0)
                continue;
            count = std::min(count, std::min(kCamerasPerCall, total - first));
            const std::int64_t batchBuffer =
                std::int64_t(std::min(kCamerasPerCall, total - first)) * kLiveBytesPerCamera;
            WalkLiveReply(batch, count, f.liveBuffer.get(), batchBuffer, [&](const LiveRecordView& view) {
                if (produced >= listLength) {
                    full = true;
                    return false;
                }
                if (view.pictureLength < 4)
                    return true;
                const TRealCamReqFromServer& r = *view.record;
                if (r.camera < 0 || r.camera >= kCameraIndices)
                    return true;
                if (!IsJpeg(view.picture, view.pictureLength)) {
                    m_avcFlags[r.camera] = 1;
                    FrameCacheEntry& entry = f.CacheEntry(r.camera);
                    entry.frameNumber = r.frameNumber;
                    entry.time = r.time;
                    f.storage.AddData(LiveKey(handle, r.camera), view.picture, view.pictureLength);
                    return true;
                }
                TOrloFrame& frame = frames[produced];
                frame.camera = r.camera;
                frame.time = r.time;
                FrameCacheEntry& entry = f.CacheEntry(r.camera);
                entry.frameNumber = r.frameNumber;
                entry.time = r.time;
                JpegSource source;
                source.camera = r.camera;
                source.frameNumber = r.frameNumber;
                source.time = r.time;
                source.picture = view.picture;
                source.pictureLength = view.pictureLength;
                source.overlay = view.overlay;
                source.overlayLength = view.overlayLength;
                if (DecodeJpegFrame(mode, f.liveDecoder, source, frame, &entry.picture) &&
                    (mode < 2 || mode > 4 || !frame.data.empty())) {
                    ++produced;
                } else {
                    frame.width = frame.height = 0;
                    frame.data.clear();
                }
                return true;
            });
        }
    }
    for (std::size_t i = 0; i < produced; ++i)
        frames[i].camera += 1;
    if (frameCount)
        *frameCount = static_cast<int>(produced);
    return link_result::kOk;
}

int OrloLinker::ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                 TOrloFrame* frame, int mode)
{
    if (!m_libraryLoaded)
        return link_result::kLibraryNotLoaded;
    if (cameras.empty())
        return link_result::kBadArgument;
    if (!TryLock(kFrameTries))
        return link_result::kBusy;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    FrameState& f = *m_frames;
    if (gotFrame)
        *gotFrame = 0;
    step = std::clamp(step, 0, 0xFFFFF);
    std::memset(f.archiveMask, 0, sizeof f.archiveMask);
    int listed = 0;
    for (int number : cameras) {
        bool present = false;
        if (FindCameraServer(number - 1, &present) > 0 && present) {
            f.archiveMask[number - 1] = true;
            ++listed;
        }
    }
    if (listed == 0)
        return link_result::kNotAvailable;
    if (!frame)
        return link_result::kBadArgument;

    double time = m_lastArchiveTime;
    int camera = 0;
    int value = 0x10FF;
    int pictureLength = 0;
    int extraLength = 0;
    if (!f.archiveBuffer)
        f.archiveBuffer.reset(new std::uint8_t[kArchiveBufferSize]);
    std::uint8_t* buffer = f.archiveBuffer.get();
    const int result =
        forward ? m_module->Arch_ReadNextAJPG(channel, step, &camera, f.archiveMask, &value, &time,
                                              buffer + kArchiveExtraOffset, &extraLength, buffer, &pictureLength)
                : m_module->Arch_ReadPrevAJPG(channel, step, &camera, f.archiveMask, &value, &time,
                                              buffer + kArchiveExtraOffset, &extraLength, buffer, &pictureLength);
    if (result < 1)
        return link_result::kFailed;
    frame->camera = camera;
    frame->time = time;
    m_lastArchiveTime = time;
    // The buffer holds 6 000 000 bytes of picture and 2 000 000 of extra data.
    pictureLength = std::clamp(pictureLength, 0, kArchiveExtraOffset);
    extraLength = std::clamp(extraLength, 0, kArchiveBufferSize - kArchiveExtraOffset);

    if (pictureLength < 4) {
        frame->data.clear();
        frame->camera = camera + 1;
        frame->format = TOrloFrame::kJpeg;
    } else if (IsJpeg(buffer, pictureLength)) {
        JpegSource source;
        source.camera = camera;
        source.time = time;
        source.picture = buffer;
        source.pictureLength = pictureLength;
        source.overlay = buffer + kArchiveExtraOffset;
        source.overlayLength = extraLength;
        const bool decoded = DecodeJpegFrame(mode, f.archiveDecoder, source, *frame, nullptr);
        frame->camera = camera + 1;
        if (!decoded)
            return link_result::kNotDecodable;
    } else {
        if (m_seekDone) {
            m_seekDone = false;
            f.storage.ClearArchive();
        }
        const int key = ArchiveKey(channel, FindCameraServer(camera, nullptr), camera);
        if (pictureLength > 100 && !f.storage.DecodeArchive(key, buffer, pictureLength))
            return link_result::kNotDecodable;
        if (!f.storage.GetArchiveFrame(key, *frame))
            return link_result::kBusy;
        frame->camera = camera;
        frame->format = frame->packed ? TOrloFrame::kYuy2 : TOrloFrame::kLuminance;
        if (mode == 3)
            ConvertToBgr(*frame);
        frame->camera = camera + 1;
    }
    if (gotFrame)
        *gotFrame = 1;
    return link_result::kOk;
}

void OrloLinker::ResetCameraFrameCache(int camera, bool keepData)
{
    if (!TryLock(kCacheTries))
        return;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    for (auto& entry : m_frames->cache) {
        if (entry->camera != camera - 1)
            continue;
        entry->time = 0;
        entry->frameNumber = 0;
        if (!keepData)
            entry->picture = CachedPicture();
    }
}

void OrloLinker::ClearFrameCache(bool keepEntries)
{
    if (!TryLock(kCacheTries))
        return;
    std::lock_guard<platform::CriticalSection> lock(m_lock, std::adopt_lock);
    if (keepEntries) {
        for (auto& entry : m_frames->cache) {
            entry->time = 0;
            entry->frameNumber = 0;
        }
    } else {
        m_frames->cache.clear();
    }
}

int OrloLinker::SetCameraFrameRate(int camera, int fps)
{
    return m_worker->SetCameraFrameRate(camera, fps);
}
int OrloLinker::SubscribeLive(int camera, unsigned char* buffer, int capacity, int fps, FrameCallback callback,
                              void* context)
{
    return m_worker->SubscribeLive(camera, buffer, capacity, fps, callback, context);
}
int OrloLinker::UnsubscribeLive(int camera, FrameCallback callback, void* context)
{
    return m_worker->UnsubscribeLive(camera, callback, context);
}
int OrloLinker::SetLivePaused(bool paused)
{
    return m_worker->SetLivePaused(paused);
}
int OrloLinker::SetArchiveDirection(bool forward)
{
    return m_worker->SetArchiveDirection(forward);
}
int OrloLinker::GetArchiveDirection(int* forward)
{
    return m_worker->GetArchiveDirection(forward);
}
int OrloLinker::SubscribeArchive(int camera, unsigned char* buffer, int capacity, FrameCallback callback, void* context)
{
    return m_worker->SubscribeArchive(camera, buffer, capacity, callback, context);
}
int OrloLinker::UnsubscribeArchive(int camera, FrameCallback callback, void* context)
{
    return m_worker->UnsubscribeArchive(camera, callback, context);
}
int OrloLinker::PauseArchive(bool pause)
{
    return m_worker->PauseArchive(pause);
}
int OrloLinker::SetArchiveMode(int mode)
{
    return m_worker->SetArchiveMode(mode);
}
int OrloLinker::GetArchiveMode(int* mode)
{
    return m_worker->GetArchiveMode(mode);
}
