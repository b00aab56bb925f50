#include "gyc_imagelibraries.h"

#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_configfiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include <signal.h>
#include <sys/stat.h>

namespace {
std::once_flag initOnce;
std::string programPathGiven = "glimmora";

const QString folderPrefix = QStringLiteral("decoder-");

// The decoder's folder, as the end of the process needs it (when Qt may be
// gone already).
std::string privateFolder;

void removePrivateFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(privateFolder, ignored);
}

// The folders of runs that ended without removing theirs (a crash): their
// process is gone.
void removeLeftoverFolders(const QString &cacheDir)
{
    const QStringList names = QDir(cacheDir).entryList({folderPrefix + QLatin1Char('*')},
                                                       QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        bool number = false;
        const qint64 pid = name.mid(folderPrefix.size()).toLongLong(&number);
        if (!number || pid <= 0 || pid == QCoreApplication::applicationPid())
            continue;
        if (::kill(pid_t(pid), 0) == -1 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove_all(QFile::encodeName(cacheDir + QLatin1Char('/') + name).toStdString(), ignored);
        }
    }
}

// "decoder-<process id>" in the cache directory, made afresh with mode 0700;
// "" when there is no usable cache directory or the folder cannot be made.
std::string makeFolderInCache()
{
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    if (cacheDir.isEmpty() || QDir::isRelativePath(cacheDir)) {
        qWarning() << "No usable cache directory for the decoder's temporary files:" << cacheDir;
        return {};
    }
    removeLeftoverFolders(cacheDir);
    const std::string path =
        QFile::encodeName(cacheDir + QLatin1Char('/') + folderPrefix + QString::number(QCoreApplication::applicationPid()))
            .toStdString();
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored); // of an earlier process with this number
    QDir().mkpath(cacheDir);
    if (::mkdir(path.c_str(), 0700) != 0 || ::chmod(path.c_str(), 0700) != 0) {
        qWarning() << "Unable to create the folder for the decoder's temporary files in" << cacheDir;
        return {};
    }
    return path;
}

// The decoder's temporary files (ImageMagick's, DevIL's) go into a folder
// only the user can enter, of this process alone (another decoder may be
// working at the same time), removed again when the process ends normally
// (and by the previewer when it had to stop the decoder). Without the
// cache directory it is a folder of the same kind in TMPDIR.
void preparePrivateFolder()
{
    std::string path = makeFolderInCache();
    if (path.empty()) {
        std::string pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/glimmora-decoder-XXXXXX")).toStdString();
        if (!::mkdtemp(pattern.data())) {
            qWarning() << "The decoder keeps its temporary files in the cache directory";
            return;
        }
        path = pattern;
    }
    privateFolder = path;
    std::atexit(removePrivateFolder);
    GYCLoadHelpers::setTemporaryFolder(gycDecoderTemporaryFolder());
}

} // namespace

QString gycDecoderTemporaryFolder()
{
    return QFile::decodeName(privateFolder.c_str());
}

void gycInitDecoding(const char *programPath)
{
    std::call_once(initOnce, [programPath]() {
        if (programPath)
            programPathGiven = programPath;

        // Qt reads what the other libraries decoded: its limit follows the
        // budget from the start, not only once its own loader ran.
        GYCLoadHelpers::raiseAllocationLimit();

        preparePrivateFolder();
    });
}

const char *gycProgramPath()
{
    return programPathGiven.c_str();
}
