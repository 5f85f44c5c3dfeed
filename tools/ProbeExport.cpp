/*
 * Exports one camera's archive range to a clip file and reports the run as text lines and an exit
 * status. RunExport checks the target folder, opens the signing key, connects through
 * ConnectCameraServer, then hands a reader, a writer and a request to ExportClip. ExportReport
 * prints progress, coverage and the result line, and its Done and Error give the exit status. The
 * signal handler shares only g_cancel with the rest: the connect loop polls it and ExportClip
 * receives it. ReadExportOption and ExportOptionsProblem fill and check the options beforehand;
 * RunExport does not repeat those checks.
 */
#include "ProbeExport.h"

#include "app/OrloAvtoHelper.h"
#include "app/Startup.h"
#include "clipexport/ArchiveReader.h"
#include "clipexport/ClipExport.h"
#include "evidence/ManifestSigner.h"
#include "platform/DataProtection.h"
#include "platform/DebugOutput.h"
#include "serverlink/OrloLinker.h"
#include "utils/OleTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <thread>

namespace probe {

namespace {

using clipexport::ExportResult;
using Clock = std::chrono::steady_clock;

// The archive channel the export reads: the program's archive player uses
// channel 0.
constexpr int kExportChannel = 3;
constexpr auto kProgressInterval = std::chrono::milliseconds(200);
constexpr const char* kKeyFileName = "evidence-key.json";

// Set by SIGTERM and SIGINT.
std::atomic<bool> g_cancel{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the cancel flag is set from a signal handler");

// Storing to a lock-free atomic is one of the few things a signal handler may do, so the rest of
// the work is left to code that polls the flag.
void OnCancelSignal(int)
{
    g_cancel.store(true);
}

void CatchCancelSignals()
{
    struct sigaction action = {};
    action.sa_handler = &OnCancelSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// One line of text: an outside text must not break the line-based output.
std::string OneLine(const QString& text)
{
    // simplified() turns each run of whitespace, line breaks included, into one space and trims
    // the ends; an empty text becomes "-" so that the field is never missing.
    QString line = text.simplified();
    return line.isEmpty() ? std::string("-") : line.toLocal8Bit().toStdString();
}

// What the export says while it runs and when it ends: progress and result
// lines on stdout (--progress), or a progress line on a terminal's stderr.
class ExportReport
{
public:
    // At most one of the two flags is true; with neither, as when stderr goes to a log file
    // without --progress, Progress prints nothing.
    explicit ExportReport(bool machine) : m_machine(machine), m_terminal(!machine && isatty(STDERR_FILENO)) {}

    void Progress(const clipexport::ExportProgress& progress, bool force)
    {
        const Clock::time_point now = Clock::now();
        if (!force && now - m_last < kProgressInterval)
            return;
        m_last = now;
        if (m_machine) {
            std::printf("progress %d %lld %lld\n", progress.pictures, static_cast<long long>(progress.msDone),
                        static_cast<long long>(progress.msTotal));
            std::fflush(stdout);
        } else if (m_terminal) {
            // Multiplying before dividing keeps the integer percentage: 1500 of 6000 ms gives
            // 150000 / 6000 = 25. An empty range counts as 100, which also avoids a division by
            // zero.
            const int percent = progress.msTotal > 0 ? static_cast<int>(progress.msDone * 100 / progress.msTotal) : 100;
            // The carriage return goes back to the start of the line to overwrite the previous
            // report, and the trailing spaces cover its leftovers when the new text is shorter.
            std::fprintf(stderr, "\rexporting: %d pictures, %lld of %lld s (%d%%)  ", progress.pictures,
                         static_cast<long long>(progress.msDone / 1000),
                         static_cast<long long>(progress.msTotal / 1000), percent);
            std::fflush(stderr);
            m_lineShown = true;
        }
    }

    // What of the range the clip covers, before the result line: the times
    // of its first and last picture and whether the recording ended before
    // the range did ("recorded FIRST LAST ENDED"), then each pause between
    // pictures ("gap START LENGTH"); times in milliseconds since 1970 of the
    // servers' wall clock.
    void Covered(const ExportResult& result)
    {
        if (!m_machine)
            return;
        std::printf("recorded %lld %lld %d\n", static_cast<long long>(utils::OleToMsSince1970(result.firstTime)),
                    static_cast<long long>(utils::OleToMsSince1970(result.lastTime)), result.recordingEnded ? 1 : 0);
        for (const evidence::Gap& gap : result.gaps)
            std::printf("gap %lld %lld\n", static_cast<long long>(gap.start.toMSecsSinceEpoch()),
                        static_cast<long long>(gap.lengthMs));
        std::fflush(stdout);
    }

    int Done(int pictures, int skipped)
    {
        EndLine();
        if (m_machine) {
            std::printf("result ok %d %d\n", pictures, skipped);
            std::fflush(stdout);
        }
        return kExportDone;
    }

    // One line on stderr, the result line with --progress; the exit status.
    int Error(const char* code, const QString& text)
    {
        // The unfinished progress line on stderr is closed first, or the message would be appended
        // to it.
        EndLine();
        const std::string line = OneLine(text);
        std::fprintf(stderr, "orlo-probe: %s\n", line.c_str());
        if (m_machine) {
            std::printf("result error %s %s\n", code, line.c_str());
            std::fflush(stdout);
        }
        // The exit status hangs on the exact text "cancelled", which both RunExport and CodeOf
        // pass; every other code gives kExportFailed.
        return std::string(code) == "cancelled" ? kExportCancelled : kExportFailed;
    }

private:
    void EndLine()
    {
        if (m_lineShown)
            std::fputc('\n', stderr);
        m_lineShown = false;
    }

    const bool m_machine;
    const bool m_terminal;
    bool m_lineShown = false;
    Clock::time_point m_last{};
};

// Whether the clip's folder takes a new file: FILE.part is made and removed.
bool CanWrite(const QString& file, const QString& part, QString* error)
{
    const QFileInfo info(file);
    if (info.isDir()) {
        *error = QStringLiteral("%1 is a folder").arg(file);
        return false;
    }
    if (!info.absoluteDir().exists()) {
        *error = QStringLiteral("the folder %1 does not exist").arg(info.absolutePath());
        return false;
    }
    // Opening for writing truncates, so a FILE.part left from an earlier run is emptied and then
    // removed here; FILE itself is not touched.
    QFile probe(part);
    if (!probe.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write in the folder %1: %2").arg(info.absolutePath(), probe.errorString());
        return false;
    }
    probe.close();
    probe.remove();
    return true;
}

// evidence-key.json beside settings.xml, where the program keeps it.
QString KeyFile(const std::string& dataDir)
{
    // The link /proc/self/exe leads to the running binary itself, so the folder does not depend on
    // the working directory or on a symbolic link used to start the probe.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    const startup::DataLocation location = startup::ChooseDataLocation(
        startup::ReadLocationInputs(QFileInfo(self).absolutePath(), QString::fromLocal8Bit(dataDir.c_str())));
    return QFileInfo(location.settingsFile).absoluteDir().filePath(QString::fromLatin1(kKeyFileName));
}

enum class Reached
{
    Connected,
    NoServer,
    LoginRefused,
    NoCamera,
    Cancelled,
};

// Connects and logs in, then waits until the camera's server is connected
// (or has failed for good, or the time is up).
Reached ConnectCameraServer(OrloLinker& link, const ExportOptions& options, QString* why)
{
    int count = 0;
    link.AddServer(options.host, 0, options.port, 1, options.password, &count, false);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
    // ConnectServers runs on its own thread so that this one can watch the deadline. When time
    // runs out BeginShutdown is called, and wait() still blocks until ConnectServers has returned,
    // since the task uses link by reference.
    auto connecting = std::async(std::launch::async, [&link] { link.ConnectServers(); });
    if (connecting.wait_until(deadline) != std::future_status::ready)
        link.BeginShutdown();
    connecting.wait();
    const QString server = QStringLiteral("%1:%2").arg(QString::fromStdString(options.host)).arg(options.port);
    std::vector<ServerStateInfo> states;
    for (;;) {
        if (g_cancel.load())
            return Reached::Cancelled;
        link.GetServerStates(states);
        const ServerStateInfo* s = states.empty() ? nullptr : &states.front();
        if (s && s->loginRefused) {
            *why = QStringLiteral("%1: login refused (wrong password?)").arg(server);
            return Reached::LoginRefused;
        }
        if (s && s->loginUnanswered) {
            *why = QStringLiteral("%1: login failed (the server did not answer the login)").arg(server);
            return Reached::LoginRefused;
        }
        // Being connected is not enough: the camera range is compared only once cameraCount is
        // above 0. Both ends are included, so with cameras 1..4 camera 4 passes and camera 5 gives
        // NoCamera.
        if (s && s->state == kStateConnected && s->cameraCount > 0) {
            if (options.camera < s->firstCamera || options.camera > s->lastCamera) {
                *why = QStringLiteral("%1 has no camera %2 (its cameras are %3..%4)")
                           .arg(server)
                           .arg(options.camera)
                           .arg(s->firstCamera)
                           .arg(s->lastCamera);
                return Reached::NoCamera;
            }
            return Reached::Connected;
        }
        // The deadline is tested after the state, so a server found ready in the last round still
        // counts. The text tells a server that logged in without cameras from one that is not
        // connected.
        if (Clock::now() > deadline) {
            *why = s && s->state == kStateConnected
                       ? QStringLiteral("%1: logged in, but the server offers no cameras").arg(server)
                       : QStringLiteral("%1: no answer (connection refused, host not found or timed out)").arg(server);
            return Reached::NoServer;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// These words are the code field of the "result error" line, so programs reading --progress depend
// on them. The switch has no default, which lets a compiler warn about an outcome without a case;
// the return after it serves values outside the enum.
const char* CodeOf(ExportResult::Outcome outcome)
{
    switch (outcome) {
    case ExportResult::Outcome::Done: return "ok";
    case ExportResult::Outcome::Empty: return "empty";
    case ExportResult::Outcome::NoAnswer: return "connect";
    case ExportResult::Outcome::Stopped: return "stopped";
    case ExportResult::Outcome::WriteFailed: return "write";
    case ExportResult::Outcome::KeyFailed: return "key";
    case ExportResult::Outcome::Cancelled: return "cancelled";
    }
    return "write";
}

} // namespace

int ReadExportOption(const std::string& arg, const char* value, ExportOptions& options, std::string* problem)
{
    if (arg == "--progress") {
        options.progress = true;
        return 1;
    }
    const bool takesValue =
        arg == "--from" || arg == "--to" || arg == "--format" || arg == "--data-dir" || arg == "--station";
    // An option whose value is missing gives 0, the same as an unknown argument, so the caller
    // cannot tell them apart by the result.
    if (!takesValue || !value)
        return 0;
    if (arg == "--from" || arg == "--to") {
        double& time = arg == "--from" ? options.from : options.to;
        time = avto::ParseEventTime(value);
        if (time == 0) {
            *problem = arg + " takes a time as DD.MM.YYYY HH:MM:SS";
            return -1;
        }
    } else if (arg == "--format") {
        const std::string format = value;
        if (format != "original" && format != "mp4") {
            *problem = "--format takes original or mp4";
            return -1;
        }
        options.format = format == "mp4" ? clipexport::ClipFormat::Mp4 : clipexport::ClipFormat::Original;
    } else {
        (arg == "--data-dir" ? options.dataDir : options.station) = value;
    }
    return 2;
}

std::string ExportOptionsProblem(const ExportOptions& options, std::size_t servers, bool otherActions)
{
    if (options.file.empty())
        return "--export needs the file to write";
    if (options.from == 0 || options.to == 0)
        return "--export needs --from and --to";
    // The negated comparison refuses equal times as well as reversed ones, and would also refuse a
    // NaN.
    if (!(options.from < options.to))
        return "--from must come before --to";
    if (servers != 1)
        return "--export reads from one server";
    if (otherActions)
        return "--export goes with no --snapshot, --events, --ptz or --archive";
    return std::string();
}

// stderr gets the text as given, with the help hint; the stdout copy goes through OneLine because
// the result must stay on a single line.
void ReportUsageError(bool progress, const std::string& text)
{
    std::fprintf(stderr, "orlo-probe: %s\nTry 'orlo-probe --help' for the options.\n", text.c_str());
    if (progress) {
        std::printf("result error usage %s\n", OneLine(QString::fromLocal8Bit(text.c_str())).c_str());
        std::fflush(stdout);
    }
}

int RunExport(const ExportOptions& options)
{
    // The handlers are in place before any slow step, so a signal during the folder check, key
    // opening or connecting sets g_cancel instead of killing the process.
    CatchCancelSignals();
    ExportReport report(options.progress);
    const QString file = QString::fromLocal8Bit(options.file.c_str());
    const QString part = file + QStringLiteral(".part");
    QString why;
    if (!CanWrite(file, part, &why))
        return report.Error("folder", why);

    platform::ConfigureDebugOutput();
    // The key is opened first: a key that cannot be opened still lets the
    // clip be written, without a manifest.
    const QString keyFile = KeyFile(options.dataDir);
    const evidence::ManifestSigner::Opened key =
        evidence::ManifestSigner::Open(keyFile, platform::UserDataProtection());

    OrloLinker link(options.moduleKind);
    if (!link.IsLibraryLoaded())
        return report.Error("connect", QStringLiteral("the client library (OrloDll.dll) was not found"));
    switch (ConnectCameraServer(link, options, &why)) {
    case Reached::Connected: break;
    case Reached::NoServer: return report.Error("connect", why);
    case Reached::LoginRefused: return report.Error("login", why);
    case Reached::NoCamera: return report.Error("camera", why);
    case Reached::Cancelled: return report.Error("cancelled", QStringLiteral("the export was cancelled"));
    }

    clipexport::ExportRequest request;
    request.camera = options.camera;
    request.server = QStringLiteral("%1:%2").arg(QString::fromStdString(options.host)).arg(options.port);
    request.from = options.from;
    request.to = options.to;
    request.partPath = part;
    request.path = file;
    request.format = options.format;
    request.station = QString::fromLocal8Bit(options.station.c_str());
    request.programVersion = startup::ProgramVersion();
    // This is a plain pointer and key keeps the ownership, so key has to stay alive until
    // ExportClip returns.
    request.signer = key.signer.get();
    request.signerError = key.error;

    clipexport::ArchiveReader reader(link.Module(), kExportChannel, options.camera);
    ExportResult result;
    {
        // The inner block destroys the writer before the link is shut down and before a failed
        // clip's part file is removed.
        clipexport::ClipWriter writer(part, options.format);
        result = clipexport::ExportClip(
            reader, writer, request,
            [&report](const clipexport::ExportProgress& progress) { report.Progress(progress, false); }, g_cancel);
    }
    link.BeginShutdown();
    if (result.outcome == ExportResult::Outcome::Done) {
        clipexport::ExportProgress last;
        last.pictures = result.pictures;
        // The last report shows the whole range as done, whatever the last throttled one said: a
        // range of ten minutes gives 600000 for both fields. It is forced so that the interval
        // cannot drop it.
        last.msTotal = last.msDone = utils::OleToMsSince1970(options.to) - utils::OleToMsSince1970(options.from);
        report.Progress(last, true);
        // With --progress the order is progress, recorded, gap lines, then the result.
        report.Covered(result);
        return report.Done(result.pictures, result.skipped);
    }
    // Whatever failed, no partial clip is left.
    QFile::remove(part);
    return report.Error(CodeOf(result.outcome), result.error);
}

} // namespace probe
