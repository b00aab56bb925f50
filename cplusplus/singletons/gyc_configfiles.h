#pragma once

#include <QString>

// The locations many parts of the program use: the configuration
// directory, the settings file, the cache directory and the two paths of
// the format database. Computed once, at first use, which must come after
// the application name has been set.
class GYCConfigFiles
{
public:
    static GYCConfigFiles &get();

    const QString &getConfigDir() const { return m_configDir; }
    const QString &getSettingsFile() const { return m_settingsFile; }
    const QString &getCacheDir() const { return m_cacheDir; }
    const QString &getImageFormatsDb() const { return m_imageFormatsDb; }
    const QString &getFileFormatsDb() const { return m_fileFormatsDb; }

    // The format database built into the program.
    static QString getBuiltinFileFormatsDb() { return QStringLiteral(":/fileformats.db"); }

    GYCConfigFiles(const GYCConfigFiles &) = delete;
    GYCConfigFiles &operator=(const GYCConfigFiles &) = delete;

private:
    GYCConfigFiles();

    QString m_configDir;
    QString m_settingsFile;
    QString m_cacheDir;
    QString m_imageFormatsDb;
    QString m_fileFormatsDb;
};
