#pragma once

#include <QString>

// Outside programs the previewer calls.
namespace GYCPrograms {

// Whether `which` finds the program (a name in the search path or an
// absolute path). A `which` that cannot start or does not answer within
// the time limit counts as "not found".
bool isInstalled(const QString &program, int timeoutMs = 30000);

} // namespace GYCPrograms
