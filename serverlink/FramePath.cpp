// The link's live pictures: one request per camera, up to 32 cameras of a
// server per library call, JPEG pictures decoded (with their block overlays)
// and AVC pieces handed to the storage, which decodes them in the background.

#include "FramePath.h"

#include "serverlink/IOrloServerManager.h"
#include "serverlink/LinkLock.h"
#include "serverlink/OrloModule.h"
#include "serverlink/ServerTable.h"
#include "utils/OleTime.h"

#include <algorithm>

using namespace frame_decoding;

namespace {

// Names a camera's stream in the storage: the handle in bits 16 to 23, the camera index below.
// Handle 2 with index 5 gives 131077. The same index under another handle is a different stream.
int LiveKey(int handle, int camera)
{
    return ((handle & 0xFF) << 16) | (camera & 0xFFFF);
}

// Modes in which a picture is decoded, so that a block overlay can patch it.
bool DecodesPictures(int mode)
{
    // The modes left out hand on JPEG bytes, where a reply of changed blocks alone has no pixels
    // to go onto.
    return mode == kFrameModeDecoded || mode == kFrameModeBgr || mode == kFrameModeLuminance ||
           mode == kFrameModeOverlay;
}

} // namespace

FramePath::FramePath(ServerTable& servers, IOrloModule& module, platform::CriticalSection* linkLock)
    : m_servers(servers), m_module(module), m_linkLock(linkLock),
      m_archive(servers, module, m_storage, m_undecodable, m_codings)
{
}

// Lends one call its own request lists and reply buffer. FetchReplies gives up the link lock while
// the module fills them, so another live call may run meanwhile; it finds this scratch gone from
// the spare list and takes or makes another.
FramePath::ScratchLease::ScratchLease(FramePath& path, std::size_t cameraCount) : m_path(path)
{
    if (!path.m_spareScratches.empty()) {
        m_scratch = std::move(path.m_spareScratches.back());
        path.m_spareScratches.pop_back();
    } else {
        m_scratch = std::make_unique<LiveScratch>();
    }
    // The buffer is used again for each batch, so room for kCamerasPerCall cameras is enough
    // however many are asked for.
    const std::size_t bufferSize =
        std::min<std::size_t>(cameraCount, kCamerasPerCall) * static_cast<std::size_t>(kLiveBytesPerCamera);
    if (m_scratch->bufferSize < bufferSize) {
        m_scratch->buffer.reset(new std::uint8_t[bufferSize]);
        m_scratch->bufferSize = bufferSize;
    }
    // Requests left from the previous lease would be sent again. Clearing keeps the vectors'
    // capacity.
    for (auto& requests : m_scratch->requests)
        requests.clear();
    path.m_liveBufferSize = m_scratch->bufferSize;
}

FramePath::ScratchLease::~ScratchLease()
{
    // Back in the list for the next call, so there are never more scratches than calls that
    // overlapped.
    m_path.m_spareScratches.push_back(std::move(m_scratch));
}

FramePath::~FramePath() = default;

// Takes the index counted from 0. Entries are held by pointer, so a reference stays good while
// m_cache grows; m_pending and m_displayJobs rely on that.
FrameCacheEntry& FramePath::CacheEntry(int camera)
{
    for (auto& entry : m_cache)
        if (entry->camera == camera)
            return *entry;
    m_cache.push_back(std::make_unique<FrameCacheEntry>());
    m_cache.back()->camera = camera;
    return *m_cache.back();
}

// Queuing comes first and already fills the first slots with frames the storage has ready; the
// replies fill the slots after them. Only the first call.produced frames count, though the vector
// is as long as the camera list. Cameras without a new picture still give kOk, with a count of 0;
// kNotAvailable means that none of them has a usable server.
int FramePath::GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames,
                             int mode)
{
    PrepareLiveCall();
    ScratchLease scratch(*this, cameras.size());
    frames.resize(cameras.size());
    LiveCall call{frames, mode};
    call.scratch = scratch.get();
    if (QueueRequests(cameras, call) == 0)
        return link_result::kNotAvailable;
    FetchReplies(call);
    // Within the link cameras are indices from 0, while callers count from 1.
    for (std::size_t i = 0; i < call.produced; ++i)
        frames[i].camera += 1;
    if (frameCount)
        *frameCount = static_cast<int>(call.produced);
    return link_result::kOk;
}

void FramePath::PrepareLiveCall()
{
    // Set even when no camera turns out to be available; DropIdleLiveDecoders measures the idle
    // time from here.
    m_lastLiveRequest.store(utils::OleNow());
}

int FramePath::QueueRequests(const std::vector<int>& cameras, LiveCall& call)
{
    int available = 0;
    for (int number : cameras) {
        const int index = number - 1;
        bool present = false;
        const int handle = m_servers.FindCameraServer(index, &present);
        // The handle picks one of the scratch's request lists below, so its range is checked
        // before anything else uses it.
        if (!present || handle <= 0 || handle > kHandles)
            continue;
        ++available;
        FrameCacheEntry& entry = CacheEntry(index);
        if (call.display)
            Display(entry);
        // Collects what was decoded from the pieces of earlier replies. The request below still
        // goes out, to fetch the pieces that follow.
        if (m_avcFlags[index])
            TakeReadyAvcFrame(handle, index, call);
        // A JPEG camera the display path keeps no picture of yet is asked
        // for a full one (time and frame number 0).
        const bool askFull = call.display && !m_avcFlags[index] && !entry.display->HasPicture();
        std::vector<TRealCamReqFromServer>& requests = call.scratch->requests[handle];
        // Cameras beyond this limit count as available but are not asked for in this call.
        if (requests.size() < kRequestsPerHandle) {
            TRealCamReqFromServer& r = requests.emplace_back();
            r = TRealCamReqFromServer{};
            r.camera = index;
            r.widthLimit = 3840;
            r.heightLimit = 2400;
            r.time = askFull ? 0 : entry.time;
            r.frameNumber = askFull ? 0 : entry.frameNumber;
        }
    }
    return available;
}

// In the frame modes a ready frame takes the next slot at once. For the display it is stored with
// the camera and gets a slot only in RenderDisplay.
void FramePath::TakeReadyAvcFrame(int handle, int index, LiveCall& call)
{
    const int key = LiveKey(handle, index);
    if (call.display) {
        // Kept as decoded: converted only when the camera is shown.
        if (m_storage.GetFrame(key, m_videoFrame))
            Display(CacheEntry(index)).TakeVideoFrame(m_videoFrame);
    } else if (!call.Full()) {
        TOrloFrame& frame = call.frames[call.produced];
        // Written straight into the next free slot. If nothing is ready, produced does not move
        // and the next camera uses the same slot.
        if (m_storage.GetFrame(key, frame)) {
            frame.camera = index;
            if (call.mode == kFrameModeJpegSized || call.mode == kFrameModeBgr) {
                ConvertToBgr(frame);
                frame.packed = 1;
                if (call.mode == kFrameModeJpegSized) {
                    std::vector<std::uint8_t> jpeg;
                    // When encoding fails the frame stays as 24-bit pixels, and the format set by
                    // ConvertToBgr says so.
                    if (m_encoder.EncodeBgr(frame.data.data(), frame.width, frame.height, jpeg)) {
                        frame.data.swap(jpeg);
                        frame.format = TOrloFrame::kJpegSized;
                    }
                }
            } else {
                // As the decoder gave it: a monochrome stream decodes to
                // luminance, one byte per pixel.
                frame.format = frame.packed ? TOrloFrame::kYuy2 : TOrloFrame::kLuminance;
            }
            ++call.produced;
        }
    }
    m_storage.NeedsData(key);
}

void FramePath::FetchReplies(LiveCall& call)
{
    LiveScratch& scratch = *call.scratch;
    // Taken before the lock is first released, to notice afterwards whether the handles still name
    // the same servers.
    const unsigned epoch = m_servers.Epoch();
    for (int handle = 1; handle <= kHandles && !call.Full(); ++handle) {
        const int total = static_cast<int>(scratch.requests[handle].size());
        for (int first = 0; first < total && !call.Full(); first += kCamerasPerCall) {
            // At 32 cameras a call, 70 requests go out as batches of 32, 32 and 6. A batch that
            // fails is passed over and the next one is still tried.
            const int asked = std::min(kCamerasPerCall, total - first);
            int count = asked;
            TRealCamReqFromServer* batch = scratch.requests[handle].data() + first;
            int result = 0;
            {
                // Only this call's own requests and buffer are touched.
                ReleasedLock released(m_linkLock);
                result = m_module.GetRealSerialAJPG(handle, &count, batch, scratch.buffer.get());
            }
            // Connections closed meanwhile: handles may name other servers now.
            if (m_servers.Epoch() != epoch)
                return;
            if (result <= 0 || count <= 0)
                continue;
            // The count comes back from the module. Beyond asked lie requests of the next batch or
            // the end of the list, which this reply did not fill.
            count = std::min(count, asked);
            // The size given is that of this batch's share, which the leased buffer holds because
            // each listed camera adds at most one request.
            WalkLiveReply(batch, count, scratch.buffer.get(), std::int64_t(asked) * kLiveBytesPerCamera,
                          [&](const LiveRecordView& view) { return TakeLiveRecord(handle, view, call); });
            // Before the buffer takes the next reply.
            DecodePending(call);
        }
    }
}

// False ends the walk over the reply, which happens only when the frames are full; true goes on to
// the next record, also when this one was of no use.
bool FramePath::TakeLiveRecord(int handle, const LiveRecordView& view, LiveCall& call)
{
    if (call.Full())
        return false;
    const TRealCamReqFromServer& r = *view.record;
    // The index comes from the reply and is used on m_avcFlags below, so a value out of range is
    // skipped.
    if (r.camera < 0 || r.camera >= orlo_limits::kCameraIndices)
        return true;
    // A camera answered twice in one reply: its earlier picture is decoded
    // first, as the later one may build on it.
    for (const PendingDecode& pending : m_pending)
        if (pending.entry->camera == r.camera) {
            DecodePending(call);
            if (call.Full())
                return false;
            break;
        }
    // A picture, or the changed blocks of one, came from the server, whether
    // or not it is decoded now.
    if (view.pictureLength >= 4 || (view.pictureLength == 0 && view.overlayLength > 0))
        m_receipts.Note(r.camera, r.time, utils::OleNow());
    // Four bytes or more that do not begin as a JPEG are taken for compressed video. They go to
    // the storage and give no frame now; the flag set here makes QueueRequests look for the
    // decoded frame in later calls.
    if (view.pictureLength >= 4 && !IsJpeg(view.picture, view.pictureLength)) {
        m_avcFlags[r.camera] = 1;
        m_codings.Note(r.camera, VideoCoding::Compressed);
        FrameCacheEntry& entry = CacheEntry(r.camera);
        entry.frameNumber = r.frameNumber;
        entry.time = r.time;
        // A piece that is refused does not mark the camera by itself; it is noted as undecodable
        // only when there is no decoder either.
        if (!m_storage.AddData(LiveKey(handle, r.camera), view.picture, view.pictureLength) &&
            !m_storage.IsDecoderAvailable())
            m_undecodable.Note(r.camera, m_storage.LoadError());
        return true;
    }
    if (view.pictureLength >= 4)
        m_codings.Note(r.camera, VideoCoding::Jpeg);
    FrameCacheEntry& entry = CacheEntry(r.camera);
    if (call.display) {
        TakeDisplayRecord(view, entry);
        return true;
    }
    // A copy, because the picture may have to come from somewhere other than the reply.
    LiveRecordView source = view;
    if (view.pictureLength < 4) {
        // A reply of changed blocks only patches the camera's last picture;
        // anything else this short carries no picture.
        const bool overlayOnly = view.pictureLength == 0 && view.overlayLength > 0 && DecodesPictures(call.mode);
        if (!overlayOnly)
            return true;
        if (entry.picture.data.empty()) {
            // The display path took the last full picture: the base is
            // decoded again from the bytes it keeps.
            int length = 0;
            // source now points at bytes the display object holds. The check for a second record
            // of the same camera, above, has them decoded before another record can replace them.
            source.picture = entry.display ? entry.display->KeptJpeg(&length) : nullptr;
            source.pictureLength = length;
            if (!source.picture)
                return true;
        }
        // Both paths ask the server with the same entry.time and entry.frameNumber, so a display
        // picture that exists must take each update the frame modes take.
        if (entry.display)
            entry.display->TakeOverlay(r.time, view.overlay, view.overlayLength);
    } else if (entry.display) {
        entry.display->TakePicture(m_liveDecoder, r.time, view.picture, view.pictureLength, view.overlay,
                                   view.overlayLength);
    }
    // Set before the decoding is done; DecodeLiveJpeg puts both back to 0 if it fails.
    entry.frameNumber = r.frameNumber;
    entry.time = r.time;
    // The slot is reserved now, so that call.Full() counts pictures not yet decoded. DecodePending
    // gives back the slots of those that fail.
    m_pending.push_back(PendingDecode{source, &entry, call.produced++, false});
    return true;
}

// Only stores the record with the display object; no slot is taken and no frame is filled until
// RenderDisplay.
void FramePath::TakeDisplayRecord(const LiveRecordView& view, FrameCacheEntry& entry)
{
    const TRealCamReqFromServer& r = *view.record;
    DisplayCamera& display = Display(entry);
    bool kept = false;
    if (view.pictureLength >= 4) {
        kept = display.TakePicture(m_liveDecoder, r.time, view.picture, view.pictureLength, view.overlay,
                                   view.overlayLength);
        // The frame modes' full-size picture is no longer the last one.
        entry.picture = CachedPicture();
    } else if (view.pictureLength == 0 && view.overlayLength > 0) {
        kept = display.TakeOverlay(r.time, view.overlay, view.overlayLength);
    } else {
        // Time and frame number stay as they are, so the next request repeats this one.
        return; // no picture
    }
    // Without a picture kept the next request asks for a full one.
    entry.frameNumber = kept ? r.frameNumber : 0;
    entry.time = kept ? r.time : 0;
}

// Decodes the waiting pictures on the pool and empties the list. It has to finish before the reply
// buffer is refilled, as the views point into it, and before the lock is released again, as
// m_pending is shared between calls.
void FramePath::DecodePending(LiveCall& call)
{
    if (m_pending.empty())
        return;
    // Thread 0 uses m_liveDecoder, so one decoder fewer than threads is needed. They are made
    // before Run, because the jobs read this vector at the same time.
    while (static_cast<int>(m_workerDecoders.size()) + 1 < m_decodePool.Threads())
        m_workerDecoders.push_back(std::make_unique<JpegDecoder>());
    // The jobs share nothing they write: each has its own slot, each thread its own decoder, and
    // TakeLiveRecord lets no camera wait twice, so no two jobs have the same entry.
    m_decodePool.Run(m_pending.size(), [&](std::size_t job, int thread) {
        PendingDecode& pending = m_pending[job];
        JpegDecoder& decoder = thread == 0 ? m_liveDecoder : *m_workerDecoders[static_cast<std::size_t>(thread - 1)];
        pending.decoded = DecodeLiveJpeg(pending.view, *pending.entry, call.frames[pending.slot], call.mode, decoder);
    });
    // The pending records hold the last slots taken; the decoded ones move
    // up over the gaps of those that failed.
    std::size_t next = m_pending.front().slot;
    // With slots 4, 5 and 6 pending and 5 failed, 4 stays, 6 is swapped into 5 and produced
    // becomes 6. Swapping keeps the failed slot's memory for the next picture.
    for (const PendingDecode& pending : m_pending)
        if (pending.decoded) {
            if (pending.slot != next)
                std::swap(call.frames[next], call.frames[pending.slot]);
            ++next;
        }
    call.produced = next;
    m_pending.clear();
}

// Runs on a pool thread, so it may touch only this entry, this frame and this decoder.
bool FramePath::DecodeLiveJpeg(const LiveRecordView& view, FrameCacheEntry& entry, TOrloFrame& frame, int mode,
                               JpegDecoder& decoder)
{
    const TRealCamReqFromServer& r = *view.record;
    frame.camera = r.camera;
    frame.time = r.time;
    JpegSource source;
    source.camera = r.camera;
    source.frameNumber = r.frameNumber;
    source.time = r.time;
    source.picture = view.picture;
    source.pictureLength = view.pictureLength;
    source.overlay = view.overlay;
    source.overlayLength = view.overlayLength;
    const bool decodedMode = mode == kFrameModeDecoded || mode == kFrameModeBgr || mode == kFrameModeLuminance;
    // DecodePicture also returns true when it had nothing to patch and left the frame empty; in
    // the decoded modes that counts as a failure.
    if (DecodeJpegFrame(mode, decoder, source, frame, &entry.picture) && (!decodedMode || !frame.data.empty()))
        return true;
    frame.width = frame.height = 0;
    frame.data.clear();
    // The client holds no picture of this frame: the next request must not
    // claim it, or the server answers with changed blocks that have nothing
    // to patch. Frame number and time 0 ask for a full picture.
    entry.frameNumber = 0;
    entry.time = 0;
    entry.picture = CachedPicture();
    return false;
}

// Follows the course of GetLiveFrames, but with the display flag set the replies are only stored,
// and produced stays 0 until RenderDisplay. A camera can therefore be drawn from its stored
// picture even if this call brought nothing new for it.
int FramePath::GetDisplayFrames(int* frameCount, const std::vector<ShownCamera>& cameras,
                                std::vector<TOrloFrame>& frames)
{
    PrepareLiveCall();
    ScratchLease scratch(*this, cameras.size());
    frames.resize(cameras.size());
    LiveCall call{frames, kFrameModeBgr, true};
    call.scratch = scratch.get();
    m_displayNumbers.clear();
    for (const ShownCamera& camera : cameras)
        m_displayNumbers.push_back(camera.camera);
    if (QueueRequests(m_displayNumbers, call) == 0)
        return link_result::kNotAvailable;
    FetchReplies(call);
    RenderDisplay(cameras, call);
    for (std::size_t i = 0; i < call.produced; ++i)
        frames[i].camera += 1;
    if (frameCount)
        *frameCount = static_cast<int>(call.produced);
    return link_result::kOk;
}

// Made on first use. Until then entry.display is null, which the frame modes test before they pass
// pictures on.
DisplayCamera& FramePath::Display(FrameCacheEntry& entry)
{
    if (!entry.display)
        entry.display = std::make_unique<DisplayCamera>();
    return *entry.display;
}

void FramePath::RenderDisplay(const std::vector<ShownCamera>& cameras, LiveCall& call)
{
    m_displayJobs.clear();
    for (const ShownCamera& camera : cameras) {
        if (call.Full())
            break;
        // Plan is asked here, on the calling thread; a camera for which it returns false takes no
        // slot. The shown cameras count from 1, the entries from 0.
        for (auto& entry : m_cache)
            if (entry->camera == camera.camera - 1 && entry->display && entry->display->Plan(camera.shown))
                m_displayJobs.push_back(DisplayJob{entry.get(), call.produced++, false});
    }
    if (m_displayJobs.empty())
        return;
    // Every thread, number 0 included, has a display decoder, unlike in DecodePending. Again they
    // are made before the jobs start.
    while (static_cast<int>(m_displayDecoders.size()) < m_decodePool.Threads())
        m_displayDecoders.push_back(std::make_unique<DisplayDecoder>());
    m_decodePool.Run(m_displayJobs.size(), [&](std::size_t job, int thread) {
        DisplayJob& j = m_displayJobs[job];
        TOrloFrame& frame = call.frames[j.slot];
        j.rendered = j.entry->display->Render(*m_displayDecoders[static_cast<std::size_t>(thread)], frame);
        frame.camera = j.entry->camera;
    });
    // The jobs hold consecutive slots from here on, so the gaps of failed ones are closed by
    // swapping, as in DecodePending. A camera with compressed video keeps its time and frame
    // number after a failure, since its pictures come from the storage.
    std::size_t next = m_displayJobs.front().slot;
    for (const DisplayJob& job : m_displayJobs) {
        if (job.rendered) {
            if (job.slot != next)
                std::swap(call.frames[next], call.frames[job.slot]);
            ++next;
        } else if (!m_avcFlags[job.entry->camera]) {
            // The kept picture could not be decoded and is gone: the next
            // request asks for a full one.
            job.entry->frameNumber = 0;
            job.entry->time = 0;
        }
    }
    call.produced = next;
}

// Asks no server: it gives what the display path still holds for the camera, through the decoder
// that DecodePending uses on thread 0. A camera that was never taken up by the display path is not
// available.
int FramePath::GetLatestLivePicture(int camera, TOrloFrame& frame)
{
    for (auto& entry : m_cache)
        if (entry->camera == camera - 1 && entry->display && entry->display->FullPicture(m_liveDecoder, frame)) {
            frame.camera = camera;
            return link_result::kOk;
        }
    return link_result::kNotAvailable;
}

// Sums over the entries cached at this moment, so the totals drop when ClearFrameCache removes
// entries.
DisplayPicture::DecodeCounts FramePath::DisplayDecodeCounts() const
{
    DisplayPicture::DecodeCounts sum;
    for (const auto& entry : m_cache)
        if (entry->display) {
            sum.pictures += entry->display->Counts().pictures;
            sum.overlays += entry->display->Counts().overlays;
        }
    return sum;
}

bool FramePath::CompressedVideoUndecodable(int index) const
{
    return m_undecodable.Camera(index);
}

int FramePath::ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                                TOrloFrame* frame, int mode)
{
    return m_archive.Read(channel, gotFrame, cameras, forward, step, frame, mode);
}

int FramePath::CameraServer(int index) const
{
    return m_servers.FindCameraServer(index, nullptr);
}

void FramePath::ArchiveSought(double time)
{
    m_archive.Sought(time);
}

// Takes the camera number counted from 1. The next request asks for a full picture either way;
// with keepData the old one stays in place until that arrives.
void FramePath::ResetCameraFrameCache(int camera, bool keepData)
{
    for (auto& entry : m_cache) {
        if (entry->camera != camera - 1)
            continue;
        entry->time = 0;
        entry->frameNumber = 0;
        if (!keepData) {
            entry->picture = CachedPicture();
            if (entry->display)
                entry->display->Drop();
        }
    }
}

// Without keepEntries the entries are destroyed together with their display objects, so no
// reference from CacheEntry may be held across this call.
void FramePath::ClearFrameCache(bool keepEntries)
{
    if (keepEntries) {
        for (auto& entry : m_cache) {
            entry->time = 0;
            entry->frameNumber = 0;
        }
    } else {
        m_cache.clear();
    }
}

void FramePath::ClearAvcFlags(int firstIndex, int count)
{
    // Clipped at both ends: firstIndex -2 with count 5 clears the indices 0 to 2. A cleared camera
    // is treated as a JPEG one until a compressed piece sets its flag again.
    for (int i = std::max(firstIndex, 0); i < firstIndex + count && i < orlo_limits::kCameraIndices; ++i)
        m_avcFlags[i] = 0;
}

void FramePath::ClearAllAvcFlags()
{
    std::fill(std::begin(m_avcFlags), std::end(m_avcFlags), 0);
}

void FramePath::DropIdleLiveDecoders(double now)
{
    // OLE times count days, so the limit comes to 500 milliseconds without a live call. Only the
    // storage's streams are cleared; the cached pictures and the flags stay.
    if (now - m_lastLiveRequest.load() > 0.5 * utils::kOleMillisecond * 1000)
        m_storage.ClearStreams();
}
