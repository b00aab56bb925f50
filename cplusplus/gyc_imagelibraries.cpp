// libvips pulls in GLib, whose headers use the name "signals": include it
// before anything of Qt.
#include <vips/vips.h>

#include "gyc_imagelibraries.h"

#include "files/gyc_exiv2.h"
#include "files/gyc_loadfiledevilmutex.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "singletons/gyc_configfiles.h"

#include <IL/il.h>
#include <Magick++.h>
#include <exiv2/exiv2.hpp>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QMutexLocker>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <signal.h>
#include <sys/stat.h>

namespace {
std::once_flag initOnce;
bool initialised = false;

const QString magickFolderPrefix = QStringLiteral("magick-");

// ImageMagick's folder, as the end of the process needs it (when Qt may
// be gone already).
std::string magickFolder;

void removeMagickFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(magickFolder, ignored);
}

// The folders of runs that ended without removing theirs (a crash): their
// process is gone.
void removeLeftoverMagickFolders(const QString &cacheDir)
{
    const QStringList names = QDir(cacheDir).entryList({magickFolderPrefix + QLatin1Char('*')},
                                                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        bool number = false;
        const qint64 pid = name.mid(magickFolderPrefix.size()).toLongLong(&number);
        if (!number || pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(QFile::encodeName(cacheDir + QLatin1Char('/') + name).toStdString(), ignored);
        }
    }
}

// "magick-<process id>" in the cache directory, made afresh with mode 0700;
// "" when there is no usable cache directory or the folder cannot be made.
std::string makeFolderInCache()
{
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    if (cacheDir.isEmpty() || QDir::isRelativePath(cacheDir)) {
        qWarning() << "No usable cache directory for ImageMagick's temporary files:" << cacheDir;
        return {};
    }
    removeLeftoverMagickFolders(cacheDir);
    const std::string path =
        QFile::encodeName(cacheDir + QLatin1Char('/') + magickFolderPrefix + QString::number(QCoreApplication::applicationPid()))
            .toStdString();
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored); // of an earlier process with this number
    QDir().mkpath(cacheDir);
    if (::mkdir(path.c_str(), 0700) != 0 || ::chmod(path.c_str(), 0700) != 0) {
        qWarning() << "Unable to create the folder for ImageMagick's temporary files in" << cacheDir;
        return {};
    }
    return path;
}

// ImageMagick's temporary files go into a folder only the user can enter,
// of this process alone (another start may be decoding at the same time),
// removed again when the process ends normally. Without the cache
// directory it is a folder of the same kind in TMPDIR. ImageMagick takes
// the working directory for a folder that does not exist.
void prepareMagickFolder()
{
    std::string path = makeFolderInCache();
    if (path.empty()) {
        std::string pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/glimmora-magick-XXXXXX")).toStdString();
        if (!::mkdtemp(pattern.data())) {
            qWarning() << "ImageMagick keeps its own temporary folder";
            return;
        }
        path = pattern;
    }
    magickFolder = path;
    std::atexit(removeMagickFolder);
    GYCMagick::setTemporaryFolder(gycMagickTemporaryFolder());
}

} // namespace

QString gycMagickTemporaryFolder()
{
    return QFile::decodeName(magickFolder.c_str());
}

void gycInitImageLibraries(const char *programPath)
{
    std::call_once(initOnce, [programPath]() {
        const char *path = programPath ? programPath : "glimmora";

        Exiv2::enableBMFF(true);
        GYCExiv2::routeLogMessages();

        // Qt reads what the other libraries decoded: its limit follows the
        // budget from the start, not only once its own loader ran.
        GYCLoadHelpers::raiseAllocationLimit();

        Magick::InitializeMagick(path);
        GYCMagick::applySecurityPolicy();
        prepareMagickFolder();

        {
            QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
            ilInit();
        }

        // Checks the library's ABI version; a mismatch only logs.
        VIPS_INIT(path);

        initialised = true;
    });
}

void gycShutdownImageLibraries()
{
    if (initialised)
        vips_shutdown();
}
