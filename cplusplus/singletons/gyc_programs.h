#pragma once

#include <QString>
#include <QStringList>

// Outside programs the previewer calls.
namespace GYCPrograms {

// Whether `which` finds the program (a name in the search path or an
// absolute path). A `which` that cannot start or does not answer within
// the time limit counts as "not found".
bool isInstalled(const QString &program, int timeoutMs = 30000);

struct RunResult
{
    bool started = false;
    bool finishedInTime = false;
    // the program's exit code; -2 when it could not start, -1 when it
    // crashed or was stopped for taking too long
    int exitCode = -2;
};

// Runs a program with an argument list (no shell) and waits up to
// timeoutMs for it; one that takes longer is killed. Its output is read
// and dropped: it never reaches the program's own.
RunResult run(const QString &program, const QStringList &arguments, int timeoutMs);

} // namespace GYCPrograms
