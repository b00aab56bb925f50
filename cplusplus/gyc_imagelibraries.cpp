#include "gyc_imagelibraries.h"

#include "decoder/gyc_decoderprotocol.h"
#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_configfiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

namespace {
std::once_flag initOnce;
std::string programPathGiven = "glimmora";

// The decoder's folder, as the end of the process needs it (when Qt may be
// gone already).
std::string privateFolder;

void removePrivateFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(privateFolder, ignored);
}

// "decoder-<process id>" in the cache directory, made afresh with mode 0700
// and held (see GYCDecoderProtocol::makeHeldFolder) until the process ends;
// "" when there is no usable cache directory or the folder cannot be made.
std::string makeFolderInCache()
{
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    if (cacheDir.isEmpty() || QDir::isRelativePath(cacheDir)) {
        qWarning() << "No usable cache directory for the decoder's temporary files:" << cacheDir;
        return {};
    }
    // those of runs that ended without removing theirs
    GYCDecoderProtocol::removeStaleFolders(cacheDir);
    QDir().mkpath(cacheDir);
    QString path;
    // (the descriptor stays open, and the folder held, while the process lives)
    if (GYCDecoderProtocol::makeHeldFolder(cacheDir, QCoreApplication::applicationPid(), path) < 0) {
        qWarning() << "Unable to create the folder for the decoder's temporary files in" << cacheDir;
        return {};
    }
    return QFile::encodeName(path).toStdString();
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
