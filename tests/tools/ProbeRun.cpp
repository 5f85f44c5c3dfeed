#include "ProbeRun.h"

#include <QProcess>

namespace probe_test {

ProbeRun RunProgram(const char* program, const QStringList& arguments, const QProcessEnvironment& environment,
                    int deadlineMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProbeRun run;
    run.finished = process.waitForStarted(5000) && process.waitForFinished(deadlineMs);
    if (!run.finished) {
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

} // namespace probe_test
