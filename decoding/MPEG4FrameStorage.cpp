/*
 * Routes encoded blocks to decoders by integer key and hands the pictures back. A live key gets a
 * processor with its first block, and that processor decodes on the shared pool; archive blocks
 * are fed to their entry's decoder on the calling thread, so DecodeArchive must come before
 * GetArchiveFrame for a key. Both paths use the one function table in m_binding, which the
 * decoders hold by reference. The table and the loaded library therefore have to outlast the last
 * decoder, and the destructor's order sees to that.
 */
#include "MPEG4FrameStorage.h"

#include "utils/OleTime.h"

#include <algorithm>

namespace processing {

namespace {

template <typename Fn> void Bind(const platform::DynamicLibrary& library, const char* name, Fn& fn)
{
    // The signature comes from the table field's declared type, so that type has to match the
    // exported function exactly.
    fn = reinterpret_cast<Fn>(library.Symbol(name));
}

} // namespace

MPEG4FrameStorage::MPEG4FrameStorage()
    : m_clocks{&OrloTimeLine::LocalNow, &utils::OleNow}, m_pool(std::make_unique<utils::ThreadPool>(0))
{
    Bind();
}

MPEG4FrameStorage::MPEG4FrameStorage(const AvcDecoderBinding& binding, Clocks clocks, std::size_t threadCount)
    : m_binding(binding), m_clocks(std::move(clocks)), m_pool(std::make_unique<utils::ThreadPool>(threadCount))
{
    // Calling an empty std::function throws, so each clock left out gets its default on its own.
    if (!m_clocks.localNow)
        m_clocks.localNow = &OrloTimeLine::LocalNow;
    if (!m_clocks.oleNow)
        m_clocks.oleNow = &utils::OleNow;
}

void MPEG4FrameStorage::Bind()
{
    if (!m_library.Load(avc_decoder_api::kLibraryName)) {
        m_loadError = m_library.LastError();
        return;
    }
    // Qualified because the parameterless member Bind hides the template of the same name here.
    processing::Bind(m_library, "GetDecoder", m_binding.GetDecoder);
    processing::Bind(m_library, "ReleaseDecoder", m_binding.ReleaseDecoder);
    processing::Bind(m_library, "SetParams", m_binding.SetParams);
    processing::Bind(m_library, "SetBytes", m_binding.SetBytes);
    processing::Bind(m_library, "GetFrameInfo", m_binding.GetFrameInfo);
    processing::Bind(m_library, "GetFrame", m_binding.GetFrame);
    // One missing export empties the whole table, so decoders see either six functions or none.
    if (!m_binding.IsValid()) {
        m_loadError = m_library.Path() + ": not every decoder function is exported";
        m_binding = AvcDecoderBinding{};
    }
}

MPEG4FrameStorage::~MPEG4FrameStorage()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Drops only the map's references: a processor with tasks still queued lives on until
        // those are gone.
        m_processors.clear();
    }
    // The pool ends first: its queued tasks hold processors, whose decoders
    // call into the library when they go.
    m_pool.reset();
    // Archive decoders release their handles through the library, so they go before it is
    // unloaded.
    m_archive.clear();
    m_library.Free();
}

bool MPEG4FrameStorage::AddData(int key, const std::uint8_t* data, int length)
{
    // Tested before the map is touched, so no processor is made without a usable table.
    if (!m_binding.IsValid())
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // A new key gets an empty pointer here, filled just below. The processor stays in the map even
    // if its first block is rejected.
    std::shared_ptr<MPEG4SequenceProcessor>& processor = m_processors[key];
    if (!processor)
        processor = std::make_shared<MPEG4TimedSequenceProcessor>(key, MPEG4SequenceProcessor::Limits{}, *m_pool,
                                                                  std::make_unique<MPEG4SequenceDecoder>(m_binding),
                                                                  m_clocks.localNow);
    return processor->AddData(data, length);
}

bool MPEG4FrameStorage::NeedsData(int key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_processors.find(key);
    // An unknown key answers false and gains no entry, so the first block of a stream has to be
    // sent unasked.
    return it != m_processors.end() && it->second->NeedsData();
}

bool MPEG4FrameStorage::GetFrame(int key, TOrloFrame& out)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_processors.find(key);
    // The storage's lock is taken before the processor's; strand tasks take only the processor's,
    // so the two cannot deadlock.
    return it != m_processors.end() && it->second->GetFrame(out);
}

void MPEG4FrameStorage::ClearStreams()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_processors.clear();
}

void MPEG4FrameStorage::PurgeArchive()
{
    const double now = m_clocks.oleNow();
    // Zero marks the first call, which only starts the interval. With a first call at 12:00, one
    // at 12:01 does nothing and one at 12:03 removes entries idle for more than two minutes. An
    // entry that has given no picture yet has lastUse 0 and counts as stale.
    if (m_lastPurge == 0)
        m_lastPurge = now;
    if (now - m_lastPurge <= kPurgeInterval)
        return;
    const double fresh = m_clocks.oleNow();
    m_archive.erase(std::remove_if(m_archive.begin(), m_archive.end(),
                                   [fresh](const ArchiveEntry& e) { return fresh - e.lastUse > kPurgeInterval; }),
                    m_archive.end());
    m_lastPurge = now;
}

void MPEG4FrameStorage::FeedArchive(ArchiveEntry& entry, std::shared_ptr<Sequence> sequence)
{
    // The payload passed on below belongs to this sequence, so the entry must own it while the
    // handle is in use.
    entry.sequence = std::move(sequence);
    // A fresh handle for every block: archive blocks decode independently.
    entry.decoder->Reset(entry.sequence->kind);
    if (entry.decoder->HasHandle())
        entry.decoder->SetBytes(entry.sequence->payload, static_cast<int>(entry.sequence->payloadLength));
}

// The block is copied: the link reads the next archive picture into the same
// buffer, and the entry keeps its block for as long as it lives.
bool MPEG4FrameStorage::DecodeArchive(int key, const std::uint8_t* data, int length)
{
    // Done before any reference into m_archive is taken, since erasing would invalidate it.
    PurgeArchive();
    for (ArchiveEntry& entry : m_archive)
        if (entry.key == key) {
            // Parsed before the entry is touched: a bad block leaves its earlier sequence and
            // decoder as they were.
            std::shared_ptr<Sequence> sequence = ParseBlock(data, length, true);
            if (!sequence)
                return false;
            FeedArchive(entry, std::move(sequence));
            return true;
        }
    auto decoder = std::make_unique<MPEG4SequenceDecoder>(m_binding);
    std::shared_ptr<Sequence> sequence = ParseBlock(data, length, true);
    if (!sequence)
        return false;
    m_archive.push_back(ArchiveEntry{key, 0, std::move(decoder), nullptr});
    FeedArchive(m_archive.back(), std::move(sequence));
    return true;
}

bool MPEG4FrameStorage::GetArchiveFrame(int key, TOrloFrame& out)
{
    const auto it =
        std::find_if(m_archive.begin(), m_archive.end(), [key](const ArchiveEntry& e) { return e.key == key; });
    if (it == m_archive.end() || !it->decoder->HasHandle())
        return false;
    int width = 0, height = 0, format = 0;
    if (it->decoder->GetFrameInfo(&width, &height, &format) != 0)
        return false;
    int length = 0;
    if (!PictureLength(width, height, format, &length))
        return false;
    out.data.resize(static_cast<std::size_t>(length));
    out.width = width;
    out.height = height;
    // Stays 0 until the library has filled the buffer, because a failed call returns with the
    // other fields already changed.
    out.valid = 0;
    out.packed = format != avc_decoder_api::kFormatLuminance ? 1 : 0;
    if (it->decoder->GetFrame(out.data.data(), length) != 0)
        return false;
    Sequence& sequence = *it->sequence;
    // Pictures beyond the block's frame times keep its last time.
    out.time = sequence.frameTimes[static_cast<std::size_t>(std::min(sequence.taken, sequence.FrameCount() - 1))];
    out.valid = 1;
    // Counted after success only, so a failed picture uses up no frame time.
    ++sequence.taken;
    it->lastUse = m_clocks.oleNow();
    return true;
}

void MPEG4FrameStorage::ClearArchive()
{
    m_archive.clear();
}

} // namespace processing
