/*
 * Runs one export from archive reader to finished clip. Pictures are pulled one at a time from the
 * ArchiveReader and pushed into the ClipWriter, with the cancel flag checked before each read and
 * once more before the file is completed. Failures up to and including the writer's Finish go
 * through Failed, which abandons the partial file. After that the order matters: the file is
 * renamed to its final name and only then is the manifest written, so a manifest failure leaves
 * the clip in place.
 */
#include "ClipExport.h"

#include "clipexport/ArchiveReader.h"
#include "evidence/ManifestFile.h"
#include "evidence/ManifestSigner.h"
#include "utils/OleTime.h"

#include <QDateTime>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cstdio>

namespace clipexport {

namespace {

using Outcome = ExportResult::Outcome;

qint64 MsBetween(double from, double to)
{
    // Clamped at zero, so a picture stamped before the start of the range counts as no progress
    // rather than negative progress.
    return std::max<qint64>(0, utils::OleToMsSince1970(to) - utils::OleToMsSince1970(from));
}

// Takes the error by value, so the text is already copied when Abandon runs. The writer's counts
// survive Abandon and can still be read after it.
ExportResult Failed(ClipWriter& writer, Outcome outcome, QString error, int readerSkipped)
{
    writer.Abandon();
    ExportResult result;
    result.outcome = outcome;
    result.error = std::move(error);
    result.pictures = writer.Written();
    result.skipped = readerSkipped + writer.Skipped();
    return result;
}

// Replaces `to` with `from` in one step.
bool RenameOver(const QString& from, const QString& to)
{
    if (from == to)
        return true;
    // QFile::rename refuses when the target exists; std::rename replaces it on POSIX systems.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

std::vector<evidence::Gap> GapsOf(const ClipWriter& writer)
{
    std::vector<QDateTime> times;
    times.reserve(writer.Times().size());
    for (const double time : writer.Times())
        times.push_back(evidence::WallClockTime(time));
    return evidence::Gaps(times);
}

evidence::EvidenceManifest ManifestOf(const ExportRequest& request, const ClipWriter& writer, VideoKind kind,
                                      int skipped)
{
    evidence::EvidenceManifest manifest;
    manifest.kind = QString::fromLatin1(evidence::kKindClip);
    manifest.format = FormatText(kind, request.format);
    manifest.camera = request.camera;
    manifest.server = request.server;
    manifest.requestedStart = evidence::WallClockTime(request.from);
    manifest.requestedEnd = evidence::WallClockTime(request.to);
    manifest.actualStart = evidence::WallClockTime(writer.FirstTime());
    manifest.actualEnd = evidence::WallClockTime(writer.LastTime());
    manifest.pictures = writer.Written();
    manifest.picturesSkipped = skipped;
    manifest.gaps = GapsOf(writer);
    manifest.programVersion = request.programVersion;
    manifest.station = request.station.isEmpty() ? QSysInfo::machineHostName() : request.station;
    // When the clip was made, by this computer's wall clock, as the
    // pictures' times are given.
    const QDateTime now = QDateTime::currentDateTime();
    // The local date and time are relabelled as UTC, not converted: 14:30 on this computer's clock
    // is stored as 14:30, with no offset applied.
    manifest.exportTime = QDateTime(now.date(), now.time(), Qt::UTC);
    return manifest;
}

} // namespace

QString FormatText(VideoKind kind, ClipFormat format)
{
    // Re-encoding gives H.264 whatever the recorded kind was, so the kind only matters for the
    // original format.
    if (format == ClipFormat::Mp4)
        return QStringLiteral("H.264 MP4 (re-encoded)");
    switch (kind) {
    case VideoKind::Jpeg: return QStringLiteral("original Motion JPEG Matroska");
    case VideoKind::H264: return QStringLiteral("original H.264 MP4");
    case VideoKind::Mpeg4: return QStringLiteral("original MPEG-4 Part 2 MP4");
    }
    return QString();
}

ExportResult ExportClip(ArchiveReader& reader, ClipWriter& writer, const ExportRequest& request,
                        const std::function<void(const ExportProgress&)>& progress, const std::atomic<bool>& cancel)
{
    if (cancel.load())
        return Failed(writer, Outcome::Cancelled, QStringLiteral("the export was cancelled"), 0);
    // A failed start has two meanings: a server that answered has nothing recorded from there on
    // (Empty), otherwise nobody replied (NoAnswer).
    if (!reader.Start(request.from, request.to))
        return Failed(writer, reader.ServersAnswered() ? Outcome::Empty : Outcome::NoAnswer, reader.Error(),
                      reader.Skipped());
    ExportProgress done;
    done.msTotal = MsBetween(request.from, request.to);
    VideoKind kind = VideoKind::Jpeg;
    RecordedPicture picture;
    for (;;) {
        if (cancel.load())
            return Failed(writer, Outcome::Cancelled, QStringLiteral("the export was cancelled"), reader.Skipped());
        const ArchiveReader::Step step = reader.Next(picture);
        if (step == ArchiveReader::Step::End)
            break;
        if (step == ArchiveReader::Step::Failed)
            return Failed(writer, Outcome::Stopped, reader.Error(), reader.Skipped());
        const ClipWriter::Outcome added = writer.Add(picture);
        if (added == ClipWriter::Outcome::Failed)
            return Failed(writer, Outcome::WriteFailed, writer.Error(), reader.Skipped());
        if (added == ClipWriter::Outcome::Written) {
            // The first written picture fixes the clip's kind, since the writer may have skipped
            // earlier ones. The manifest's format text is built from it.
            if (writer.Written() == 1)
                kind = picture.kind;
            done.pictures = writer.Written();
            // Progress follows the picture's time, not a count: in a 10 s range, a picture 4 s in
            // gives 4000 of 10000 ms.
            done.msDone = std::min(MsBetween(request.from, picture.time), done.msTotal);
            if (progress)
                progress(done);
        }
    }
    // Catches a cancel that arrived during the last read. Past this point the flag is no longer
    // looked at.
    if (cancel.load())
        return Failed(writer, Outcome::Cancelled, QStringLiteral("the export was cancelled"), reader.Skipped());
    // Checked before Finish, which fails on a clip without pictures and would turn an empty range
    // into WriteFailed.
    if (writer.Written() == 0)
        return Failed(writer, Outcome::Empty, QStringLiteral("nothing is recorded in the range"), reader.Skipped());
    if (!writer.Finish())
        return Failed(writer, Outcome::WriteFailed, writer.Error(), reader.Skipped());

    ExportResult result;
    result.pictures = writer.Written();
    result.skipped = reader.Skipped() + writer.Skipped();
    result.firstTime = writer.FirstTime();
    result.lastTime = writer.LastTime();
    result.gaps = GapsOf(writer);
    result.recordingEnded = reader.RecordingEnded();
    // Finish has closed the file by now. From here on errors return the filled result directly
    // instead of going through Failed, so the counts, times and gaps are kept.
    if (!RenameOver(request.partPath, request.path)) {
        QFile::remove(request.partPath);
        result.outcome = Outcome::WriteFailed;
        result.error = QStringLiteral("cannot rename %1 to %2").arg(request.partPath, request.path);
        return result;
    }
    done.msDone = done.msTotal;
    if (progress)
        progress(done);
    // The clip already has its final name, so without a signer it stays there and only the outcome
    // tells that the manifest is absent.
    if (!request.signer) {
        result.outcome = Outcome::KeyFailed;
        result.error =
            QStringLiteral("the clip %1 is written but has no manifest: %2").arg(request.path, request.signerError);
        return result;
    }
    const evidence::WriteResult written =
        evidence::WriteManifest(request.path, ManifestOf(request, writer, kind, result.skipped), *request.signer);
    if (!written.written) {
        result.outcome = Outcome::WriteFailed;
        result.error =
            QStringLiteral("the clip %1 is written but its manifest is not: %2").arg(request.path, written.error);
        return result;
    }
    // The outcome is still its default, Done, as every failure above has returned.
    result.manifest = written.manifest;
    return result;
}

} // namespace clipexport
