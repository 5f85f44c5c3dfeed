#pragma once

#include "platform/DynamicLibrary.h"
#include "utils/ThreadPool.h"
#include "decoding/MPEG4SequenceDecoder.h"
#include "decoding/MPEG4SequenceProcessor.h"
#include "decoding/Sequence.h"
#include "decoding/TOrloFrame.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace processing {

// Decoded pictures of the AVC streams the servers send, for the server link.
//
// Live blocks go to one processor per stream key, decoded in the background
// on the storage's pool and handed out paced by their frame times. Archive
// blocks are decoded synchronously, each by a fresh decoder handle. Decoding
// is done by the decoder library "OrloAVCDec2.dll", loaded from next to the
// program; without it (or with any of its six functions missing) live blocks
// are refused and no picture comes out.
//
// The live operations take the storage's lock and may be called from any
// thread; the archive operations are serialised by the caller.
class MPEG4FrameStorage
{
public:
    // Clocks as OLE dates: the local wall clock paces live frames, the UTC
    // clock ages archive entries.
    struct Clocks
    {
        std::function<double()> localNow;
        std::function<double()> oleNow;
    };

    // Loads the decoder library.
    MPEG4FrameStorage();
    // Decodes through the given functions instead of the library (tests);
    // threadCount 0 picks the automatic count.
    MPEG4FrameStorage(const AvcDecoderBinding& binding, Clocks clocks, std::size_t threadCount = 0);
    ~MPEG4FrameStorage();
    MPEG4FrameStorage(const MPEG4FrameStorage&) = delete;
    MPEG4FrameStorage& operator=(const MPEG4FrameStorage&) = delete;

    // True when the decoder library was loaded with all its functions.
    bool IsDecoderAvailable() const { return m_binding.IsValid(); }
    // Where the library was looked for and why it did not load, for a
    // message; empty when it loaded.
    const std::string& LoadError() const { return m_loadError; }

    bool AddData(int key, const std::uint8_t* data, int length);
    bool NeedsData(int key);
    bool GetFrame(int key, TOrloFrame& out);
    void ClearStreams();

    // The block is copied; the caller may reuse its buffer at once.
    bool DecodeArchive(int key, const std::uint8_t* data, int length);
    bool GetArchiveFrame(int key, TOrloFrame& out);
    void ClearArchive();

    static constexpr double kPurgeInterval = 1.0 / 720; // two minutes

private:
    struct ArchiveEntry
    {
        int key = 0;
        double lastUse = 0;
        std::unique_ptr<MPEG4SequenceDecoder> decoder;
        std::shared_ptr<Sequence> sequence;
    };

    void Bind();
    void PurgeArchive();
    void FeedArchive(ArchiveEntry& entry, std::shared_ptr<Sequence> sequence);

    platform::DynamicLibrary m_library;
    std::string m_loadError;
    AvcDecoderBinding m_binding;
    Clocks m_clocks;
    std::unique_ptr<utils::ThreadPool> m_pool;

    std::mutex m_mutex;
    std::map<int, std::shared_ptr<MPEG4SequenceProcessor>> m_processors;

    std::vector<ArchiveEntry> m_archive;
    double m_lastPurge = 0;
};

} // namespace processing
