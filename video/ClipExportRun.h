#pragma once

#include "config/ServerRecord.h"
#include "serverlink/CameraCodings.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QTimer;

// Exporting a piece of a camera's recording. The program does not read the
// archive itself: the client library's archive channels are shared by every
// connection of the process, so a second reader would hand the windows'
// playback pictures that are not theirs. The export runs orlo-probe as a
// child process, which connects on its own, writes the clip and its signed
// manifest and tells its progress on its standard output.
namespace clip_export {

// What a clip is cut from.
struct Source
{
    int camera = 0;      // global camera number, 1-based
    ServerRecord server; // the camera's server: address, port and password
    double time = 0;     // the moment asked for (OLE date of the server's wall clock)
    // How the camera's pictures come coded, as far as the program has seen.
    VideoCoding coding = VideoCoding::Unknown;
};

// The clip's formats, as the dialog offers them.
enum class Format
{
    Original, // as recorded: MP4 for H.264 and MPEG-4 cameras, Matroska for JPEG ones
    Mp4,      // encoded as H.264 in MP4, for any player
};

// "mp4" or "mkv" (without the dot): what a clip of a camera of that coding
// is written as in that format (JPEG pictures as they are go in Matroska).
// A camera whose coding is not known yet is offered "mp4".
QString Suffix(VideoCoding coding, Format format);

// "camera<N>_<YYYY-MM-DD_HH-MM-SS>.<suffix>" by the clip's start (an OLE
// date of the server's wall clock); empty without a start.
QString FileName(int camera, double start, const QString& suffix);

// How orlo-probe is run.
struct ProbeSetup
{
    QString program;    // the probe's path
    int moduleKind = 1; // the client library, as the program's own link uses
    QString dataDir;    // the installation's folder (its signing key)
    QString station;    // this station's name in the manifest
};

// orlo-probe beside the running program (the build tree and an installed
// package both put the two programs in one folder).
QString ProbeBesideProgram();

// One export asked for.
struct Request
{
    Source source;
    double from = 0; // OLE dates of the server's wall clock
    double to = 0;
    Format format = Format::Original;
    QString file; // the clip's path
};

// The probe's command line for the request: never the password, which
// goes in the environment (ORLO_PROBE_PASSWORD).
QStringList ProbeArguments(const ProbeSetup& probe, const Request& request);

// One line of the probe's machine output.
struct ProbeLine
{
    enum class Kind
    {
        Other,    // not a line of the contract
        Progress, // pictures written, milliseconds covered of the whole
        Ok,       // the clip is written
        Error,    // the export failed: code and English detail
        Recorded, // the clip's first and last picture, whether the recording ended
        Gap,      // a pause between the clip's pictures
    };
    Kind kind = Kind::Other;
    qint64 pictures = 0; // Progress, Ok
    qint64 skipped = 0;  // Ok
    qint64 doneMs = 0;   // Progress
    qint64 totalMs = 0;  // Progress
    QString code;        // Error
    QString detail;      // Error
    // Recorded: ms since 1970 of the servers' wall clock; Gap: its start
    // in firstMs and its length in lengthMs.
    qint64 firstMs = 0;
    qint64 lastMs = 0;
    qint64 lengthMs = 0;
    bool ended = false;
};
ProbeLine ParseProbeLine(const QString& line);

// How an export ended.
struct Outcome
{
    enum class Kind
    {
        Saved,       // the clip and its manifest are written
        ProbeError,  // the probe said why (code, detail)
        ProbeFailed, // the probe crashed, could not start or said nothing
        Cancelled,   // cancelled before the probe said how it ended
    };
    Kind kind = Kind::ProbeFailed;
    qint64 pictures = 0;
    qint64 skipped = 0;
    QString code;   // ProbeError: the probe's; ProbeFailed: "start", "crashed" or "silent"
    QString detail; // English, for the log
    int exitCode = 0;
    // Saved: what of the range the clip covers, when the probe said it (ms
    // since 1970 of the servers' wall clock).
    struct Covered
    {
        qint64 firstMs = 0;
        qint64 lastMs = 0;
        bool recordingEnded = false;
        std::vector<std::pair<qint64, qint64>> gaps; // start, length
    };
    std::optional<Covered> covered;
};

// Where a saved clip falls short of the range asked for, in the operator's
// words ("записано 48,5 с из 60 с: запись кончается в 10:00:48"); empty
// when it covers the range but for pauses of up to 2 seconds.
QString ShortfallText(const Outcome::Covered& covered, double from, double to);

// The outcome in the operator's words.
QString OutcomeText(const Outcome& outcome, const Request& request);

// One run of the probe for a request, asynchronous: nothing waits on the
// GUI thread. The child's partial file (FILE.part) is removed after it ends
// whatever it did. Destroyed while the child runs, it ends the child first.
class ProbeRun : public QObject
{
    Q_OBJECT

public:
    ProbeRun(ProbeSetup probe, Request request, QObject* parent = nullptr);
    ~ProbeRun() override;

    void Start();
    // Asks the child to stop (SIGTERM); it is killed when it does not end
    // within a few seconds.
    void Cancel();
    bool Running() const;
    const Request& GetRequest() const { return m_request; }

signals:
    void Progress(qint64 pictures, qint64 doneMs, qint64 totalMs);
    void Finished(const clip_export::Outcome& outcome);

private:
    void ReadOutput();
    void ReadErrors();
    void OnFinished(int exitCode, QProcess::ExitStatus status);
    void OnError(QProcess::ProcessError error);
    void Finish(const Outcome& outcome);
    void RemovePartialFile() const;

    ProbeSetup m_probe;
    Request m_request;
    QProcess* m_process;
    QTimer* m_killTimer;
    QByteArray m_pending;
    std::optional<ProbeLine> m_result;
    Outcome::Covered m_covered;
    bool m_coveredSaid = false;
    bool m_started = false;
    bool m_cancelled = false;
    bool m_finished = false;
};

} // namespace clip_export

Q_DECLARE_METATYPE(clip_export::Outcome)
