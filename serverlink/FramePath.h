#pragma once

#include "decoding/MPEG4FrameStorage.h"
#include "decoding/TOrloFrame.h"
#include "serverlink/ArchiveFrameReader.h"
#include "serverlink/CameraCodings.h"
#include "serverlink/DecodePool.h"
#include "serverlink/DisplayCamera.h"
#include "serverlink/FrameDecoding.h"
#include "serverlink/IFrameSource.h"
#include "serverlink/LiveReceipts.h"
#include "serverlink/UndecodableCameras.h"
#include "wire/OrloLimits.h"
#include "wire/OrloRecords.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class IOrloModule;
class ServerTable;

namespace platform {
class CriticalSection;
}

// The last live reply of a camera: what the next request tells the server
// the client holds, and the base pictures for block overlays: the decoded
// full-size one of the frame modes, and what the display path keeps (from
// the camera's first display call on). A full picture that the display path
// takes drops the full-size one: the frame modes then decode their base
// again from the display path's bytes when an overlay comes for it.
struct FrameCacheEntry
{
    int camera = 0; // 0-based index
    int frameNumber = 0;
    double time = 0;
    frame_decoding::CachedPicture picture;
    std::unique_ptr<frame_decoding::DisplayCamera> display;
};

// The link's pictures: live requests and replies with their frame cache,
// receive buffers and JPEG decoders, and the AVC storage, which the archive
// reader beside them shares. Every call except the idle-decoder check and
// the undecodable-video queries is made with the link lock held. Given the
// link lock, a live call lets go of it while it waits for a server's reply,
// so that live calls for different servers (from different threads) go on
// side by side: a server that does not answer holds up only its own.
class FramePath
{
public:
    static constexpr std::int64_t kLiveBytesPerCamera = orlo_limits::kBytesPerCamera;
    static constexpr int kCamerasPerCall = 32;
    static constexpr int kHandles = 64;
    static constexpr int kRequestsPerHandle = 128;

    FramePath(ServerTable& servers, IOrloModule& module, platform::CriticalSection* linkLock = nullptr);
    ~FramePath();
    FramePath(const FramePath&) = delete;
    FramePath& operator=(const FramePath&) = delete;

    // The link's frame operations (results as the link reports them).
    int GetLiveFrames(int* frameCount, const std::vector<int>& cameras, std::vector<TOrloFrame>& frames, int mode);
    int ReadArchiveFrame(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step,
                         TOrloFrame* frame, int mode);
    // See IFrameSource::GetDisplayFrames.
    int GetDisplayFrames(int* frameCount, const std::vector<ShownCamera>& cameras, std::vector<TOrloFrame>& frames);
    // The latest live picture the display path keeps of the camera
    // (1-based) at full size, 24-bit: 0, or -9 when it keeps none.
    int GetLatestLivePicture(int camera, TOrloFrame& frame);
    // The display path's decodes so far, of all cameras (dropped cameras'
    // no longer counted).
    frame_decoding::DisplayPicture::DecodeCounts DisplayDecodeCounts() const;
    void ResetCameraFrameCache(int camera, bool keepData);
    void ClearFrameCache(bool keepEntries);

    // The handle of the camera index's (0-based) server, 0 for none.
    int CameraServer(int index) const;
    // A seek moved the archive: reads go on from that time.
    void ArchiveSought(double time);
    // A server's cameras send JPEG again until a reply says otherwise.
    void ClearAvcFlags(int firstIndex, int count);
    void ClearAllAvcFlags();
    // Drops the live AVC decoders once nobody asked for live frames for more
    // than half a second (called from the link thread without the link lock).
    void DropIdleLiveDecoders(double now);

    // The receive buffer's size of the last live call.
    std::size_t LiveBufferSize() const { return m_liveBufferSize; }

    // True once compressed video arrived while the decoder library is
    // missing (said once in a warning line too).
    bool CompressedVideoUndecodable() const { return m_undecodable.Any(); }
    // The same for one camera index (0-based); any thread.
    bool CompressedVideoUndecodable(int index) const;
    // How the camera index's (0-based) pictures come coded; any thread.
    VideoCoding CameraVideoCoding(int index) const { return m_codings.Of(index); }
    // When the camera index's (0-based) last live picture came, shown or
    // not, and its own time; any thread.
    const LiveReceipts& Receipts() const { return m_receipts; }

private:
    // What one live call sends and receives: its requests by server handle
    // and its receive buffer, its own as the call lets go of the link lock
    // while it waits for a reply. Kept for the next calls.
    struct LiveScratch
    {
        std::vector<TRealCamReqFromServer> requests[kHandles + 1];
        std::unique_ptr<std::uint8_t[]> buffer; // not zero-filled: only what a reply wrote is read
        std::size_t bufferSize = 0;
    };
    // One GetLiveFrames call in progress.
    struct LiveCall
    {
        std::vector<TOrloFrame>& frames;
        int mode;
        bool display = false; // a display call: pictures are kept, decoded later
        std::size_t produced = 0;
        LiveScratch* scratch = nullptr;
        bool Full() const { return produced >= frames.size(); }
    };
    // Gives a live call its scratch for the cameras and takes it back.
    class ScratchLease
    {
    public:
        ScratchLease(FramePath& path, std::size_t cameraCount);
        ~ScratchLease();
        ScratchLease(const ScratchLease&) = delete;
        ScratchLease& operator=(const ScratchLease&) = delete;
        LiveScratch* get() const { return m_scratch.get(); }

    private:
        FramePath& m_path;
        std::unique_ptr<LiveScratch> m_scratch;
    };

    void PrepareLiveCall();
    // Takes the decoded AVC frames of the listed cameras and queues one
    // request per camera; gives the number of cameras available.
    int QueueRequests(const std::vector<int>& cameras, LiveCall& call);
    void TakeReadyAvcFrame(int handle, int index, LiveCall& call);
    void FetchReplies(LiveCall& call);
    // One answered record of a reply; false once the frames are full.
    bool TakeLiveRecord(int handle, const frame_decoding::LiveRecordView& view, LiveCall& call);
    // A JPEG record of a display call: its bytes are kept.
    void TakeDisplayRecord(const frame_decoding::LiveRecordView& view, FrameCacheEntry& entry);
    // Decodes the shown cameras of a display call that have something new
    // for their consumers, side by side.
    void RenderDisplay(const std::vector<ShownCamera>& cameras, LiveCall& call);
    frame_decoding::DisplayCamera& Display(FrameCacheEntry& entry);
    // A JPEG record waiting to be decoded into its place among the frames.
    struct PendingDecode
    {
        frame_decoding::LiveRecordView view;
        FrameCacheEntry* entry;
        std::size_t slot;
        bool decoded;
    };
    // Decodes the pending records of one reply at once, each camera on one
    // thread, then closes the gaps that failed ones leave (the order stays).
    void DecodePending(LiveCall& call);
    bool DecodeLiveJpeg(const frame_decoding::LiveRecordView& view, FrameCacheEntry& entry, TOrloFrame& frame, int mode,
                        frame_decoding::JpegDecoder& decoder);
    FrameCacheEntry& CacheEntry(int camera);

    ServerTable& m_servers;
    IOrloModule& m_module;
    platform::CriticalSection* const m_linkLock;

    std::vector<std::unique_ptr<FrameCacheEntry>> m_cache;
    // The scratches of the live calls not under way.
    std::vector<std::unique_ptr<LiveScratch>> m_spareScratches;
    std::size_t m_liveBufferSize = 0;
    std::uint8_t m_avcFlags[orlo_limits::kCameraIndices] = {};
    std::atomic<double> m_lastLiveRequest{0};
    frame_decoding::JpegDecoder m_liveDecoder;
    DecodePool m_decodePool;
    // One decoder per worker of the pool (the caller uses m_liveDecoder).
    std::vector<std::unique_ptr<frame_decoding::JpegDecoder>> m_workerDecoders;
    std::vector<PendingDecode> m_pending;
    // One per thread of the pool, the caller's first.
    std::vector<std::unique_ptr<frame_decoding::DisplayDecoder>> m_displayDecoders;
    struct DisplayJob
    {
        FrameCacheEntry* entry;
        std::size_t slot;
        bool rendered;
    };
    std::vector<DisplayJob> m_displayJobs;
    std::vector<int> m_displayNumbers;
    // A decoded video picture on its way to its camera (the buffers of the
    // one before it come back to be reused).
    TOrloFrame m_videoFrame;
    frame_decoding::JpegEncoder m_encoder;
    processing::MPEG4FrameStorage m_storage;
    UndecodableCameras m_undecodable;
    CameraCodings m_codings;
    LiveReceipts m_receipts;
    ArchiveFrameReader m_archive;
};
