#include "other/gyc_webviews.h"

#include "singletons/gyc_scriptsimages.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <unistd.h>

namespace {

const char *const libraryFileName = "libglimmora_web.so";

using InstallFunction = void (*)(const QString &);

bool loadAndInstall()
{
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

QStringList GYCWebViews::libraryCandidates()
{
    const QString dir = QCoreApplication::applicationDirPath();
    const QString name = QString::fromLatin1(libraryFileName);
    return {dir + QLatin1Char('/') + name,
            QDir::cleanPath(dir + QStringLiteral("/../") + name),
            QDir::cleanPath(dir + QStringLiteral("/../lib/glimmora/") + name)};
}
