#pragma once

// The server link's picture state (internal): frame cache, request table,
// receive buffers, decoders and the AVC storage. Guarded by the link lock.

#include "serverlink/FrameDecoding.h"
#include "serverlink/OrloLinker.h"
#include "video/processing/MPEG4FrameStorage.h"

#include <atomic>
#include <memory>

struct FrameCacheEntry
{
    int camera = 0; // 0-based index
    int frameNumber = 0;
    double time = 0;
    frame_decoding::CachedPicture picture;
};

struct OrloLinker::FrameState
{
    static constexpr int kHandles = 64;
    static constexpr int kRequestsPerHandle = 128;

    std::vector<std::unique_ptr<FrameCacheEntry>> cache;
    TRealCamReqFromServer requests[kHandles + 1][kRequestsPerHandle] = {};
    int requestCounts[kHandles + 1] = {};
    // Not zero-filled: only what a reply wrote is read.
    std::unique_ptr<std::uint8_t[]> liveBuffer;
    std::size_t liveBufferSize = 0;
    std::unique_ptr<std::uint8_t[]> archiveBuffer;
    bool archiveMask[OrloLinker::kCameraIndices] = {};
    std::atomic<double> lastLiveRequest{0};
    frame_decoding::JpegDecoder liveDecoder;
    frame_decoding::JpegDecoder archiveDecoder;
    frame_decoding::JpegEncoder encoder;
    processing::MPEG4FrameStorage storage;

    FrameCacheEntry& CacheEntry(int camera)
    {
        for (auto& entry : cache)
            if (entry->camera == camera)
                return *entry;
        cache.push_back(std::make_unique<FrameCacheEntry>());
        cache.back()->camera = camera;
        return *cache.back();
    }
};
