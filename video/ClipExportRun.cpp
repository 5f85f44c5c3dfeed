/*
 * Runs the export program as a child process and words how it ended. ProbeArguments turns a
 * Request into a command line, ReadOutput cuts the child's output into lines, and ParseProbeLine
 * sorts them; what they say gathers in m_result and m_covered. OnFinished joins this with the exit
 * status and m_cancelled into an Outcome, which OutcomeText and ShortfallText phrase for the
 * operator. A ProbeRun serves one export: Start, perhaps Cancel, then a single Finished.
 */
#include "ClipExportRun.h"

#include "utils/OleTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>

namespace clip_export {

namespace {

// The category starts at info level, so its debug messages, the command line among them, appear
// only when logging rules enable them.
Q_LOGGING_CATEGORY(lcClipExport, "loktara.clipexport", QtInfoMsg)

// How long a child asked to stop may take before it is killed.
constexpr int kKillAfterMs = 5000;
// How long the destructor waits for a child it ends.
constexpr int kEndWaitMs = 3000;
// The probe's lines are short; anything longer is not one of them.
constexpr int kLongestLine = 4096;
// A clip that misses less than this at either end of the range (about a
// picture's distance) is not said to fall short; the probe names pauses
// longer than this too.
constexpr qint64 kShortfallMs = 2000;

const char kPasswordVariable[] = "ORLO_PROBE_PASSWORD";
const char kTimeFormat[] = "dd.MM.yyyy HH:mm:ss";

// An OLE date of a server's wall clock as a zone-less date and time.
QDateTime WallClock(double ole)
{
    return QDateTime::fromMSecsSinceEpoch(utils::OleToMsSince1970(ole), Qt::UTC);
}

// Used both as the probe's server argument and in messages, so a change made for readers changes
// the command line too.
QString ServerText(const ServerRecord& server)
{
    return QString::fromLocal8Bit(server.Address.c_str()) + ':' + QString::number(server.Port);
}

// Refuses negative numbers, numbers too large for 64 bits and text with stray letters. The value
// is written even on failure, so callers must go by the return value.
bool ToNumber(const QString& text, qint64& value)
{
    bool ok = false;
    value = text.toLongLong(&ok);
    return ok && value >= 0;
}

} // namespace

QString Suffix(VideoCoding coding, Format format)
{
    // Only JPEG kept as recorded needs mkv; an Unknown coding gets mp4 like the rest.
    if (format == Format::Original && coding == VideoCoding::Jpeg)
        return QStringLiteral("mkv");
    return QStringLiteral("mp4");
}

QString FileName(int camera, double start, const QString& suffix)
{
    // A start of zero or less gives no name at all. Otherwise camera 7 at 14:07:09 gives
    // "camera7_", the date, then "_14-07-09" and the suffix, with hyphens because Windows allows
    // no colon in a file name.
    if (start <= 0)
        return QString();
    return QStringLiteral("camera%1_%2.%3")
        .arg(camera)
        .arg(WallClock(start).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")), suffix);
}

QString ProbeBesideProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orlo-probe"));
}

QStringList ProbeArguments(const ProbeSetup& probe, const Request& request)
{
    // Each value is a list entry of its own, so QProcess hands over paths with spaces without
    // quoting. An empty data folder or station leaves its option out instead of passing an empty
    // value.
    QStringList arguments{QStringLiteral("--module"), QString::number(probe.moduleKind)};
    if (!probe.dataDir.isEmpty())
        arguments << QStringLiteral("--data-dir") << probe.dataDir;
    if (!probe.station.isEmpty())
        arguments << QStringLiteral("--station") << probe.station;
    arguments << ServerText(request.source.server);
    arguments << QStringLiteral("--export") << QString::number(request.source.camera);
    // The range goes as the server's wall clock in whole seconds; a fraction of a second is
    // dropped.
    arguments << QStringLiteral("--from") << WallClock(request.from).toString(QLatin1String(kTimeFormat));
    arguments << QStringLiteral("--to") << WallClock(request.to).toString(QLatin1String(kTimeFormat));
    arguments << QStringLiteral("--format")
              << (request.format == Format::Mp4 ? QStringLiteral("mp4") : QStringLiteral("original"));
    arguments << QStringLiteral("--progress") << request.file;
    return arguments;
}

ProbeLine ParseProbeLine(const QString& line)
{
    ProbeLine parsed;
    const QStringList words = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // In this and the other number lines the kind is set only after every number has parsed, so a
    // malformed line keeps the kind ProbeLine starts with, though some fields may be filled.
    // "progress 120 15000 60000" means 120 pictures and 15 of 60 seconds.
    if (words.size() == 4 && words[0] == QLatin1String("progress")) {
        if (ToNumber(words[1], parsed.pictures) && ToNumber(words[2], parsed.doneMs) &&
            ToNumber(words[3], parsed.totalMs))
            parsed.kind = ProbeLine::Kind::Progress;
        return parsed;
    }
    // "result ok 750 3" means 750 pictures written and 3 skipped.
    if (words.size() == 4 && words[0] == QLatin1String("result") && words[1] == QLatin1String("ok")) {
        if (ToNumber(words[2], parsed.pictures) && ToNumber(words[3], parsed.skipped))
            parsed.kind = ProbeLine::Kind::Ok;
        return parsed;
    }
    if (words.size() == 4 && words[0] == QLatin1String("recorded")) {
        qint64 ended = 0;
        // Both times are milliseconds since 1970 on the server's wall clock, the scale
        // ShortfallText compares them on. The last number is a flag, so anything above 1 is
        // refused, as is a first time after the last.
        if (ToNumber(words[1], parsed.firstMs) && ToNumber(words[2], parsed.lastMs) && ToNumber(words[3], ended) &&
            ended <= 1 && parsed.firstMs <= parsed.lastMs) {
            parsed.kind = ProbeLine::Kind::Recorded;
            parsed.ended = ended == 1;
        }
        return parsed;
    }
    if (words.size() == 3 && words[0] == QLatin1String("gap")) {
        if (ToNumber(words[1], parsed.firstMs) && ToNumber(words[2], parsed.lengthMs))
            parsed.kind = ProbeLine::Kind::Gap;
        return parsed;
    }
    // The detail may have any number of words or none: "result error connect timed out" gives the
    // code "connect" and the detail "timed out". Without a code the line is not taken as an error.
    if (words.size() >= 3 && words[0] == QLatin1String("result") && words[1] == QLatin1String("error")) {
        parsed.kind = ProbeLine::Kind::Error;
        parsed.code = words[2];
        parsed.detail = words.mid(3).join(QLatin1Char(' '));
    }
    return parsed;
}

QString ShortfallText(const Outcome::Covered& covered, double from, double to)
{
    const qint64 fromMs = utils::OleToMsSince1970(from);
    const qint64 toMs = utils::OleToMsSince1970(to);
    const qint64 asked = toMs - fromMs;
    // An empty or reversed range has nothing to fall short of.
    if (asked <= 0)
        return QString();
    // A range over midnight names the days too.
    const bool oneDay = WallClock(from).date() == WallClock(to).date();
    const auto at = [oneDay](qint64 ms) {
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)
            .toString(oneDay ? QStringLiteral("HH:mm:ss") : QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    };
    QStringList why;
    qint64 missing = 0;
    // Negative when the recording begins before the range; like a lead of up to two seconds, that
    // is neither named nor counted.
    const qint64 lead = covered.firstMs - fromMs;
    if (lead > kShortfallMs) {
        why << QCoreApplication::translate("ClipExportRun", "нет записи до %1").arg(at(covered.firstMs));
        missing += lead;
    }
    constexpr int kGapsNamed = 3;
    int gapsNamed = 0;
    // Every gap adds to the missing time, but only the first three are named. gapsNamed counts
    // them all: with five gaps it ends at 5, and the text after the loop mentions 2 more.
    for (const auto& [start, length] : covered.gaps) {
        missing += length;
        if (gapsNamed++ < kGapsNamed)
            why << QCoreApplication::translate("ClipExportRun", "пропуск %1–%2").arg(at(start), at(start + length));
    }
    if (gapsNamed > kGapsNamed)
        why << QCoreApplication::translate("ClipExportRun", "ещё пропусков: %1").arg(gapsNamed - kGapsNamed);
    const qint64 tail = toMs - covered.lastMs;
    if (tail > kShortfallMs) {
        why << (covered.recordingEnded ? QCoreApplication::translate("ClipExportRun", "запись кончается в %1")
                                       : QCoreApplication::translate("ClipExportRun", "нет записи после %1"))
                   .arg(at(covered.lastMs));
        missing += tail;
    }
    if (why.isEmpty())
        return QString();
    const auto seconds = [](qint64 ms) {
        // Tenths, without a trailing ",0".
        const qint64 tenths = (ms + 50) / 100;
        return tenths % 10 == 0 ? QLocale().toString(tenths / 10)
                                : QLocale().toString(static_cast<double>(tenths) / 10, 'f', 1);
    };
    // A 60-second range whose recording starts 10 seconds late and has one gap of 5 seconds reads
    // as 45 of 60. The floor of 0 covers gaps that add up to more than the range.
    return QCoreApplication::translate("ClipExportRun", "записано %1 с из %2 с: %3")
        .arg(seconds(std::max<qint64>(0, asked - missing)), seconds(asked), why.join(QStringLiteral(", ")));
}

QString OutcomeText(const Outcome& outcome, const Request& request)
{
    const QString path = QDir::toNativeSeparators(request.file);
    const QString server = ServerText(request.source.server);
    switch (outcome.kind) {
    case Outcome::Kind::Saved: {
        QString text = QCoreApplication::translate("ClipExportRun", "Фрагмент сохранён: %1 (%2 кадров")
                           .arg(path)
                           .arg(outcome.pictures);
        // The bracket opened above is still open, so the skipped pictures join the count inside
        // it.
        if (outcome.skipped > 0)
            text += QCoreApplication::translate("ClipExportRun", "; пропущено %1").arg(outcome.skipped);
        text += QLatin1Char(')');
        if (outcome.covered) {
            const QString shortfall = ShortfallText(*outcome.covered, request.from, request.to);
            if (!shortfall.isEmpty())
                text += QStringLiteral("; ") + shortfall;
        }
        return text;
    }
    case Outcome::Kind::Cancelled:
        return QCoreApplication::translate("ClipExportRun", "Экспорт отменён; файл не сохранён");
    case Outcome::Kind::ProbeFailed:
        // These codes are set in this class, not by the probe: OnError gives "start", OnFinished
        // "crashed" or "silent", and the last text serves "silent".
        if (outcome.code == QLatin1String("start"))
            return QCoreApplication::translate("ClipExportRun", "Не удалось запустить программу экспорта %1")
                .arg(QDir::toNativeSeparators(outcome.detail));
        if (outcome.code == QLatin1String("crashed"))
            return QCoreApplication::translate("ClipExportRun",
                                               "Экспорт не удался: программа экспорта завершилась аварийно");
        return QCoreApplication::translate("ClipExportRun",
                                           "Экспорт не удался: программа экспорта завершилась без результата (код %1)")
            .arg(outcome.exitCode);
    case Outcome::Kind::ProbeError: break;
    }
    // From here on the code is the word the probe put in its error line; one not listed is shown
    // as it came by the last return.
    const QString& code = outcome.code;
    if (code == QLatin1String("folder") || code == QLatin1String("write"))
        return QCoreApplication::translate("ClipExportRun", "Не удалось записать файл %1").arg(path);
    if (code == QLatin1String("connect"))
        return QCoreApplication::translate("ClipExportRun", "Сервер %1 не отвечает").arg(server);
    if (code == QLatin1String("login"))
        return QCoreApplication::translate("ClipExportRun", "Сервер %1: неверный пароль").arg(server);
    if (code == QLatin1String("camera"))
        return QCoreApplication::translate("ClipExportRun", "Камера %1 не найдена на сервере")
            .arg(request.source.camera);
    if (code == QLatin1String("empty"))
        return QCoreApplication::translate("ClipExportRun", "За этот промежуток записи нет");
    if (code == QLatin1String("stopped"))
        return QCoreApplication::translate("ClipExportRun",
                                           "Сервер перестал отвечать во время экспорта; неполный файл удалён");
    if (code == QLatin1String("key"))
        return QCoreApplication::translate("ClipExportRun",
                                           "Фрагмент сохранён без подписи: не удалось открыть ключ подписи");
    // The probe may report its own stop this way, and that line wins over Kind::Cancelled in
    // OnFinished, so both need the same text.
    if (code == QLatin1String("cancelled"))
        return QCoreApplication::translate("ClipExportRun", "Экспорт отменён; файл не сохранён");
    if (code == QLatin1String("usage"))
        return QCoreApplication::translate("ClipExportRun",
                                           "Программа экспорта не приняла параметры экспорта; файл не сохранён");
    return QCoreApplication::translate("ClipExportRun", "Экспорт не удался (%1); файл не сохранён").arg(code);
}

ProbeRun::ProbeRun(ProbeSetup probe, Request request, QObject* parent)
    : QObject(parent), m_probe(std::move(probe)), m_request(std::move(request)), m_process(new QProcess(this)),
      m_killTimer(new QTimer(this))
{
    // Lets an Outcome travel through queued connections, which need the type by name.
    qRegisterMetaType<clip_export::Outcome>("clip_export::Outcome");
    m_killTimer->setSingleShot(true);
    connect(m_killTimer, &QTimer::timeout, m_process, &QProcess::kill);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ProbeRun::ReadOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &ProbeRun::ReadErrors);
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this, &ProbeRun::OnFinished);
    connect(m_process, &QProcess::errorOccurred, this, &ProbeRun::OnError);
}

ProbeRun::~ProbeRun()
{
    // The process is a child object and still exists while this body runs, so its signals are cut
    // before the waits below; finished() would otherwise call into a run being destroyed.
    if (m_process->state() == QProcess::NotRunning)
        return;
    // Ended here, no one hears of it: the child is asked to stop (it removes
    // its partial file), killed when it does not, and what it left removed.
    disconnect(m_process, nullptr, this, nullptr);
    m_process->terminate();
    // Blocks the calling thread for up to 3 seconds, and for up to 3 more after a kill.
    if (!m_process->waitForFinished(kEndWaitMs)) {
        m_process->kill();
        m_process->waitForFinished(kEndWaitMs);
    }
    RemovePartialFile();
}

void ProbeRun::Start()
{
    // The system environment is the base because setProcessEnvironment replaces everything the
    // child would inherit.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kPasswordVariable),
                       QString::fromLocal8Bit(m_request.source.server.Username.c_str()));
    m_process->setProcessEnvironment(environment);
    m_process->setProgram(m_probe.program);
    m_process->setArguments(ProbeArguments(m_probe, m_request));
    m_started = true;
    // The arguments carry no password, so they may be logged.
    qCDebug(lcClipExport).noquote() << "Clip export:" << m_probe.program << m_process->arguments().join(' ');
    m_process->start(QIODevice::ReadOnly);
}

void ProbeRun::Cancel()
{
    // A repeated cancel is ignored, so it cannot restart the timer and put off the kill.
    if (m_process->state() == QProcess::NotRunning || m_cancelled)
        return;
    // Only notes the wish: a child that still finishes its clip properly is reported as Saved.
    m_cancelled = true;
    m_process->terminate();
    m_killTimer->start(kKillAfterMs);
}

bool ProbeRun::Running() const
{
    // Stays true after Cancel until the child has really ended, and is false before Start.
    return m_started && !m_finished;
}

void ProbeRun::ReadOutput()
{
    // A read may end in the middle of a line, so the rest waits here for its line end. Decoding
    // whole lines also keeps a UTF-8 character from being split.
    m_pending += m_process->readAllStandardOutput();
    for (int end = m_pending.indexOf('\n'); end >= 0; end = m_pending.indexOf('\n')) {
        const QString line = QString::fromUtf8(m_pending.left(end));
        m_pending.remove(0, end + 1);
        const ProbeLine parsed = ParseProbeLine(line);
        switch (parsed.kind) {
        case ProbeLine::Kind::Progress: emit Progress(parsed.pictures, parsed.doneMs, parsed.totalMs); break;
        case ProbeLine::Kind::Ok:
        // A later result line replaces an earlier one.
        case ProbeLine::Kind::Error: m_result = parsed; break;
        case ProbeLine::Kind::Recorded:
            m_covered.firstMs = parsed.firstMs;
            m_covered.lastMs = parsed.lastMs;
            m_covered.recordingEnded = parsed.ended;
            // Gap lines alone give no ends of the recording, so OnFinished passes m_covered on
            // only after this line has come.
            m_coveredSaid = true;
            break;
        case ProbeLine::Kind::Gap: m_covered.gaps.emplace_back(parsed.firstMs, parsed.lengthMs); break;
        case ProbeLine::Kind::Other: qCDebug(lcClipExport).noquote() << "Clip export: probe said" << line; break;
        }
    }
    // Complete lines are already taken out, so this bounds only what a child can pile up by
    // writing without line ends.
    if (m_pending.size() > kLongestLine)
        m_pending.clear();
}

void ProbeRun::ReadErrors()
{
    // Read even when debug logging is off, so the child's error text does not collect in
    // QProcess's buffer.
    const QByteArray text = m_process->readAllStandardError();
    qCDebug(lcClipExport).noquote() << "Clip export: probe's errors:" << QString::fromLocal8Bit(text).trimmed();
}

void ProbeRun::OnError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return; // the others are told by finished() as well
    // QProcess emits no finished() for a program that never started, so this is the only way such
    // a run ends.
    Outcome outcome;
    outcome.kind = Outcome::Kind::ProbeFailed;
    outcome.code = QStringLiteral("start");
    outcome.detail = m_probe.program;
    qCWarning(lcClipExport).noquote() << "Clip export: cannot start" << m_probe.program << m_process->errorString();
    Finish(outcome);
}

void ProbeRun::OnFinished(int exitCode, QProcess::ExitStatus status)
{
    m_killTimer->stop();
    // A last line without its line end counts too.
    if (!m_pending.isEmpty())
        m_pending += '\n';
    // Has to come before m_result is judged, because the result line may still be waiting in the
    // buffer.
    ReadOutput();
    RemovePartialFile();
    Outcome outcome;
    const bool normal = status == QProcess::NormalExit;
    // The order decides. An error the probe named wins over the exit status and a cancel; an "ok"
    // counts only with a normal exit and code 0; a cancel explains what is left; the remainder is
    // a failure of the program itself.
    if (m_result && m_result->kind == ProbeLine::Kind::Error) {
        outcome.kind = Outcome::Kind::ProbeError;
        outcome.code = m_result->code;
        outcome.detail = m_result->detail;
    } else if (m_result && normal && exitCode == 0) {
        outcome.kind = Outcome::Kind::Saved;
        outcome.pictures = m_result->pictures;
        outcome.skipped = m_result->skipped;
        if (m_coveredSaid)
            outcome.covered = m_covered;
    } else if (m_cancelled) {
        outcome.kind = Outcome::Kind::Cancelled;
    } else {
        outcome.kind = Outcome::Kind::ProbeFailed;
        // "silent" also covers an "ok" followed by a nonzero exit code.
        outcome.code = normal ? QStringLiteral("silent") : QStringLiteral("crashed");
        outcome.detail = QStringLiteral("exit status %1").arg(exitCode);
        outcome.exitCode = exitCode;
    }
    if (outcome.kind != Outcome::Kind::Saved)
        qCWarning(lcClipExport).noquote() << "Clip export of camera" << m_request.source.camera << "to"
                                          << m_request.file << "failed:" << outcome.code << outcome.detail;
    Finish(outcome);
}

void ProbeRun::Finish(const Outcome& outcome)
{
    // Set before the signal, the flag lets a slot already see Running() as false, and it keeps
    // Finished from being emitted twice.
    if (m_finished)
        return;
    m_finished = true;
    emit Finished(outcome);
}

void ProbeRun::RemovePartialFile() const
{
    // Only the name with ".part" is touched; a file already standing under the requested name is
    // left alone.
    const QString partial = m_request.file + QStringLiteral(".part");
    if (QFile::exists(partial) && !QFile::remove(partial))
        qCWarning(lcClipExport).noquote() << "Clip export: cannot remove" << partial;
}

} // namespace clip_export
