#pragma once

#include "serverlink/FrameDecoding.h"
#include "wire/OrloLimits.h"

#include <cstdint>
#include <memory>
#include <vector>

class IOrloModule;
class ServerTable;
class CameraCodings;
class UndecodableCameras;
struct TOrloFrame;

namespace processing {
class MPEG4FrameStorage;
}

// The link's archive pictures: one frame per read, from the server whose
// next frame comes first in the chosen direction. JPEG pictures are decoded
// here, compressed ones by the AVC storage the live path shares. Called with
// the link lock held.
class ArchiveFrameReader
{
public:
    static constexpr int kBufferSize = 8000000;
    static constexpr int kExtraOffset = 6000000; // picture before, extra data from here

    ArchiveFrameReader(const ServerTable& servers, IOrloModule& module, processing::MPEG4FrameStorage& storage,
                       UndecodableCameras& undecodable, CameraCodings& codings);
    ~ArchiveFrameReader();
    ArchiveFrameReader(const ArchiveFrameReader&) = delete;
    ArchiveFrameReader& operator=(const ArchiveFrameReader&) = delete;

    // The link's ReadArchiveFrame (results as the link reports them).
    int Read(int channel, int* gotFrame, const std::vector<int>& cameras, bool forward, int step, TOrloFrame* frame,
             int mode);
    // A seek moved the archive: reads go on from that time.
    void Sought(double time);

private:
    const ServerTable& m_servers;
    IOrloModule& m_module;
    processing::MPEG4FrameStorage& m_storage;
    UndecodableCameras& m_undecodable;
    CameraCodings& m_codings;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    bool m_mask[orlo_limits::kCameraIndices] = {};
    double m_lastTime = 0;
    bool m_seekDone = false;
    frame_decoding::JpegDecoder m_decoder;
};
