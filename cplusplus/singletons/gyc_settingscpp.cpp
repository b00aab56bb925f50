#include "singletons/gyc_settingscpp.h"

#include "singletons/gyc_configfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>

namespace {
// Time between a change notice and watching the file anew: a save replaces
// the file, and the watch has to follow the new one.
constexpr int rearmDelayMs = 250;
}

GYCSettingsCPP &GYCSettingsCPP::get()
{
    static GYCSettingsCPP instance;
    return instance;
}

QString GYCSettingsCPP::defaultFiledialogLocation()
{
    return QVariant(QStandardPaths::standardLocations(QStandardPaths::PicturesLocation)).toString();
}

QString GYCSettingsCPP::defaultLastDownloadFolder()
{
    return QDir::homePath();
}

GYCSettingsCPP::GYCSettingsCPP()
    : m_store(std::make_unique<QSettings>(GYCConfigFiles::get().getSettingsFile(), QSettings::IniFormat))
{
    readSettings();

    // While there is no settings file (the first run), watch the folder,
    // and the file from the moment it appears.
    if (!m_watcher.addPath(m_store->fileName()))
        m_watcher.addPath(GYCConfigFiles::get().getConfigDir());
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &GYCSettingsCPP::fileChanged);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this]() {
        if (QFileInfo::exists(m_store->fileName()) && m_watcher.addPath(m_store->fileName())) {
            m_watcher.removePath(GYCConfigFiles::get().getConfigDir());
            fileChanged();
        }
    });
}

void GYCSettingsCPP::readSettings()
{
    // Drop what the store remembers: the file may have been written by
    // someone else since.
    m_store->sync();

    const auto text = [this](const char *key, const QString &fallback) {
        return m_store->value(QString::fromLatin1(key), fallback).toString();
    };
    const QString appDefault = desktopDefaultApp();

    m_language = text("language", defaultLanguage());
    m_version = text("version", QString());
    m_filedialogLocation = text("filedialogLocation", defaultFiledialogLocation());
    m_defaultAppImages = text("defaultAppImages", defaultImagesApp());
    m_defaultAppDocuments = text("defaultAppDocuments", appDefault);
    m_defaultAppArchives = text("defaultAppArchives", appDefault);
    m_defaultAppVideos = text("defaultAppVideos", appDefault);
    m_defaultAppComicBooks = text("defaultAppComicBooks", appDefault);
    m_defaultAppEBooks = text("defaultAppEBooks", appDefault);
    m_defaultAppText = text("defaultAppText", appDefault);
    m_defaultAppUrl = text("defaultAppUrl", appDefault);
    m_lastDownloadFolder = text("lastDownloadFolder", defaultLastDownloadFolder());
    m_executableYtDlp = text("executableYtDlp", defaultExecutableYtDlp());

    emptyAppsToDefault({&m_defaultAppImages, &m_defaultAppDocuments, &m_defaultAppArchives, &m_defaultAppVideos,
                        &m_defaultAppComicBooks, &m_defaultAppEBooks, &m_defaultAppText, &m_defaultAppUrl});
}

void GYCSettingsCPP::emptyAppsToDefault(std::initializer_list<QString *> apps)
{
    for (QString *app : apps) {
        if (app->isEmpty())
            *app = desktopDefaultApp();
    }
}

void GYCSettingsCPP::setVersion(const QString &version)
{
    m_version = version;
    Q_EMIT versionChanged();
}

void GYCSettingsCPP::setLastDownloadFolder(const QString &folder)
{
    m_lastDownloadFolder = folder;
    Q_EMIT lastDownloadFolderChanged();
}

void GYCSettingsCPP::fileChanged()
{
    readSettings();
    QTimer::singleShot(rearmDelayMs, this, &GYCSettingsCPP::rearmWatch);
}

void GYCSettingsCPP::rearmWatch()
{
    const QString file = m_store->fileName();
    m_watcher.removePath(file);
    if (m_watcher.addPath(file)) {
        // A save that replaced the file between the notice and now sent
        // no notice to the old watch: read once more.
        readSettings();
    } else {
        // The file is gone: wait for it to come back.
        m_watcher.addPath(GYCConfigFiles::get().getConfigDir());
    }
}
