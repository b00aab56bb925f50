/*
 * Runs outside programs through QProcess and waits for them with a time limit. A program that
 * overruns is killed and waited for, so it has ended before the call returns. isInstalled asks
 * `which`; run starts the program itself, with input, output and errors tied to the null device.
 */
#include "singletons/gyc_programs.h"

#include <QProcess>

namespace GYCPrograms {

bool isInstalled(const QString &program, int timeoutMs)
{
    QProcess which;
    which.setStandardOutputFile(QProcess::nullDevice());
    which.start(QStringLiteral("which"), {program});
    if (!which.waitForFinished(timeoutMs)) {
        // Killed, then waited for without a limit, so the child has ended before the QProcess is
        // destroyed.
        which.kill();
        which.waitForFinished();
        return false;
    }
    return which.exitStatus() == QProcess::NormalExit && which.exitCode() == 0;
}

RunResult run(const QString &program, const QStringList &arguments, int timeoutMs)
{
    RunResult result;
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForStarted(timeoutMs))
        return result;
    result.started = true;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.exitCode = -1;
        return result;
    }
    result.finishedInTime = true;
    // A crash gives -1, whatever exitCode() would report.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return result;
}

} // namespace GYCPrograms
