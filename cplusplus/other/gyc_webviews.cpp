#include "other/gyc_webviews.h"

#include "singletons/gyc_scriptsimages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QLibraryInfo>

#include <unistd.h>

namespace {

const char *const libraryFileName = "libglimmora_web.so";

using InstallFunction = void (*)(const QString &);

// The places the web engine looks for a file it cannot start without:
// only the folder or file its environment variable names when that is set,
// else the installed Qt's folder and the program's own. The list is rather
// too wide than too narrow: a file found here that the engine would miss
// ends the program as before, but a page is never refused that would show.
bool engineFinds(const char *variable, const QString &installed, const QString &fileName, bool variableNamesFile)
{
    const QString fromEnvironment = qEnvironmentVariable(variable);
    if (!fromEnvironment.isEmpty())
        return QFileInfo::exists(variableNamesFile ? fromEnvironment
                                                   : fromEnvironment + QLatin1Char('/') + fileName);
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &folder : {installed, dir, dir + QStringLiteral("/resources"),
                                  QDir::cleanPath(dir + QStringLiteral("/../libexec"))}) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + fileName))
            return true;
    }
    return false;
}

bool loadAndInstall()
{
    if (!GYCWebViews::startProblem().isEmpty())
        return false;

    // (start-up switched the sandbox off for root, where the engine cannot
    // keep it)
    if (::geteuid() == 0)
        qWarning() << "Running as root: web pages and e-books are shown without the web engine's sandbox";
    for (const QString &candidate : GYCWebViews::libraryCandidates()) {
        if (!QFileInfo::exists(candidate))
            continue;
        QLibrary library(candidate);
        const auto install = reinterpret_cast<InstallFunction>(library.resolve("gycInstallLocalFileInterceptor"));
        if (install == nullptr) {
            qWarning() << "Unable to load" << candidate << ":" << library.errorString();
            continue;
        }
        // the library stays loaded: the profile owns what it made
        install(GYCScriptsImages::epubFolder());
        return true;
    }
    qWarning() << "Web support library not found: local pages are not confined to their folder";
    return false;
}

} // namespace

bool GYCWebViews::prepare()
{
    static const bool installed = loadAndInstall();
    return installed;
}

QString GYCWebViews::startProblem()
{
    if (!engineFinds("QTWEBENGINEPROCESS_PATH", QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath),
                     QStringLiteral("QtWebEngineProcess"), true))
        return QCoreApplication::translate("GYCWebViews",
                                           "The web engine cannot start: its helper program QtWebEngineProcess "
                                           "is missing. Web pages and e-books cannot be shown.");
    if (!engineFinds("QTWEBENGINE_RESOURCES_PATH", QLibraryInfo::path(QLibraryInfo::DataPath) + QStringLiteral("/resources"),
                     QStringLiteral("qtwebengine_resources.pak"), false))
        return QCoreApplication::translate("GYCWebViews",
                                           "The web engine cannot start: its resources are missing. "
                                           "Web pages and e-books cannot be shown.");
    return {};
}

QStringList GYCWebViews::libraryCandidates()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString name = QString::fromLatin1(libraryFileName);
    return {dir + QLatin1Char('/') + name,
            QDir::cleanPath(dir + QStringLiteral("/../") + name),
            QDir::cleanPath(dir + QStringLiteral("/../lib/glimmora/") + name)};
}
