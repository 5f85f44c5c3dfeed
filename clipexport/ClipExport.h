#pragma once

#include "clipexport/ClipWriter.h"
#include "evidence/EvidenceManifest.h"

#include <QString>

#include <atomic>
#include <functional>

namespace evidence {
class ManifestSigner;
}

namespace clipexport {

class ArchiveReader;

// What to export and how to describe it in the manifest.
struct ExportRequest
{
    int camera = 0;   // global, 1-based
    QString server;   // "host:port" of the camera's server
    double from = 0;  // OLE, the servers' wall clock
    double to = 0;    // OLE
    QString partPath; // where the writer writes (FILE.part)
    QString path;     // the finished clip's name (FILE)
    ClipFormat format = ClipFormat::Original;
    QString station;
    QString programVersion;
    // Signs the manifest. Null when the key could not be opened: the clip
    // is kept without a manifest and signerError says why.
    const evidence::ManifestSigner* signer = nullptr;
    QString signerError;
};

// How far an export has come: the pictures written so far and how much of
// the requested range they cover.
struct ExportProgress
{
    int pictures = 0;
    qint64 msDone = 0;
    qint64 msTotal = 0;
};

struct ExportResult
{
    enum class Outcome
    {
        Done,        // the clip and its manifest are written
        Empty,       // nothing recorded in the range: no file
        NoAnswer,    // no server answered the archive request: no file
        Stopped,     // the server stopped answering mid-export: no file
        WriteFailed, // the clip (or its manifest) could not be written
        KeyFailed,   // the clip is written, but has no manifest
        Cancelled,   // no file
    };
    Outcome outcome = Outcome::Done;
    QString error; // plain English, for Outcome other than Done
    int pictures = 0;
    int skipped = 0;
    evidence::EvidenceManifest manifest; // as written, for Done
    // For a written clip (Done, KeyFailed): what of the range it covers.
    // The times of its first and last picture (OLE), the pauses between
    // its pictures longer than evidence::kGapThresholdMs, and whether the
    // recording ended before the range did.
    double firstTime = 0;
    double lastTime = 0;
    std::vector<evidence::Gap> gaps;
    bool recordingEnded = false;
};

// Reads the camera's pictures from `reader` into `writer` (made for
// request.partPath), reporting progress after every picture and honouring
// `cancel` between pictures. A finished clip is renamed from partPath to
// path and its signed manifest written beside it; a cancelled or failed
// export leaves no clip behind.
ExportResult ExportClip(ArchiveReader& reader, ClipWriter& writer, const ExportRequest& request,
                        const std::function<void(const ExportProgress&)>& progress, const std::atomic<bool>& cancel);

// The manifest's words for a clip of pictures of this kind in this format
// ("original H.264 MP4").
QString FormatText(VideoKind kind, ClipFormat format);

} // namespace clipexport
