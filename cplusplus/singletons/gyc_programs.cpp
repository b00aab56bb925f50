#include "singletons/gyc_programs.h"

#include <QProcess>

namespace GYCPrograms {

bool isInstalled(const QString &program, int timeoutMs)
{
    QProcess which;
    which.setStandardOutputFile(QProcess::nullDevice());
    which.start(QStringLiteral("which"), {program});
    if (!which.waitForFinished(timeoutMs)) {
        which.kill();
        which.waitForFinished();
        return false;
    }
    return which.exitStatus() == QProcess::NormalExit && which.exitCode() == 0;
}

} // namespace GYCPrograms
