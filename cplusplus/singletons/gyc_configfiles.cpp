/*
 * Builds the shared paths once from Qt's standard writable locations. The settings file and both
 * databases sit inside the configuration directory.
 */
#include "singletons/gyc_configfiles.h"

#include <QStandardPaths>

GYCConfigFiles &GYCConfigFiles::get()
{
    // This function-local static is built on the first get() call, is thread-safe since C++11, and
    // lasts until the program exits.
    static GYCConfigFiles instance;
    return instance;
}

// m_settingsFile and both database paths read m_configDir, so m_configDir must stay declared
// before them in the class.
GYCConfigFiles::GYCConfigFiles()
    : m_configDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
    , m_settingsFile(m_configDir + QStringLiteral("/settings"))
    , m_cacheDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
    , m_imageFormatsDb(QStringLiteral("%1/imageformats.db").arg(m_configDir))
    , m_fileFormatsDb(QStringLiteral("%1/fileformats.db").arg(m_configDir))
{
}
