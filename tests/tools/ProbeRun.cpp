/*
 * Runs programs to their end and gathers what they printed, and handles the evidence files their
 * exports leave behind. Probe is RunProgram with the probe's own path; both block the caller until
 * the program ends or the deadline passes. The key and manifest helpers report failure with an
 * empty string, so callers check for that before they use a result.
 */
#include "ProbeRun.h"

#include "evidence/ManifestFile.h"
#include "evidence/ManifestSigner.h"
#include "platform/DataProtection.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace probe_test {

ProbeRun RunProgram(const char* program, const QStringList& arguments, const QProcessEnvironment& environment,
                    int deadlineMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProbeRun run;
    // Waiting for the end is tried only when the start succeeded. The deadline counts from then,
    // so a call may take up to 5 seconds longer.
    run.finished = process.waitForStarted(5000) && process.waitForFinished(deadlineMs);
    if (!run.finished) {
        // The second wait lets the killed process end before its output is read and the QProcess
        // is destroyed. What it printed until then is still returned, for the test's message.
        process.kill();
        process.waitForFinished(5000);
    }
    run.exitCode = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    const QByteArray err = process.readAllStandardError();
    run.out.assign(out.constData(), static_cast<std::size_t>(out.size()));
    run.err.assign(err.constData(), static_cast<std::size_t>(err.size()));
    return run;
}

ProbeRun Probe(const QStringList& arguments, const QProcessEnvironment& environment, int deadlineMs)
{
    return RunProgram(LOKTARA_PROBE, arguments, environment, deadlineMs);
}

QString Address(const sim::OrloSimServer& server)
{
    return QString("127.0.0.1:%1").arg(server.Port());
}

QString StationPublicKey(const QString& keyFile)
{
    QFile file(keyFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value("publicKey").toString();
}

QString ResignWithNewKey(const QString& file, const QString& keyFolder)
{
    QFile manifestFile(evidence::ManifestPathFor(file));
    if (!manifestFile.open(QIODevice::ReadOnly))
        return {};
    // The manifest's fields are taken over without checking the old signature, since the file may
    // already have been changed.
    const std::optional<evidence::EvidenceManifest> manifest =
        evidence::FromJson(QJsonDocument::fromJson(manifestFile.readAll()).object());
    manifestFile.close();
    if (!manifest)
        return {};
    QDir().mkpath(keyFolder);
    platform::DataProtection protection(QDir(keyFolder).filePath("config").toStdString());
    const auto signer =
        evidence::ManifestSigner::Open(QDir(keyFolder).filePath("evidence-key.json"), protection).signer;
    if (!signer || !evidence::WriteManifest(file, *manifest, *signer).written)
        return {};
    return signer->PublicKeyHex();
}

} // namespace probe_test
