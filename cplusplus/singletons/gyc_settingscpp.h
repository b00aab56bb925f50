#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QSettings>
#include <QString>

#include <initializer_list>
#include <memory>

// The settings native code needs, read from the settings file and re-read
// whenever it changes. Never writes the file: GYCSettings is its only
// writer, and takes over the two values native code changes here.
class GYCSettingsCPP : public QObject
{
    Q_OBJECT

public:
    static GYCSettingsCPP &get();

    // Reads every value from the file (with the defaults for missing keys).
    void readSettings();

    QString language() const { return m_language; }
    QString version() const { return m_version; }
    QString filedialogLocation() const { return m_filedialogLocation; }
    QString defaultAppImages() const { return m_defaultAppImages; }
    QString defaultAppDocuments() const { return m_defaultAppDocuments; }
    QString defaultAppArchives() const { return m_defaultAppArchives; }
    QString defaultAppVideos() const { return m_defaultAppVideos; }
    QString defaultAppComicBooks() const { return m_defaultAppComicBooks; }
    QString defaultAppEBooks() const { return m_defaultAppEBooks; }
    QString defaultAppText() const { return m_defaultAppText; }
    QString defaultAppUrl() const { return m_defaultAppUrl; }
    QString lastDownloadFolder() const { return m_lastDownloadFolder; }
    QString executableYtDlp() const { return m_executableYtDlp; }

    // The two values native code changes; each announces itself, also when
    // the value stays the same.
    void setVersion(const QString &version);
    void setLastDownloadFolder(const QString &folder);

    // The defaults shared with GYCSettings.
    static QString defaultLanguage() { return QStringLiteral("en"); }
    static QString defaultImagesApp() { return QStringLiteral("halvane"); }
    // The external application that stands for the desktop's default one.
    static QString desktopDefaultApp() { return QStringLiteral("_default_"); }
    static QString defaultExecutableYtDlp() { return QStringLiteral("yt-dlp"); }
    static QString defaultFiledialogLocation();
    static QString defaultLastDownloadFolder();

    // An external application left empty means the desktop's default one.
    static void emptyAppsToDefault(std::initializer_list<QString *> apps);

Q_SIGNALS:
    void versionChanged();
    void lastDownloadFolderChanged();

private:
    GYCSettingsCPP();

    void fileChanged();
    void rearmWatch();

    std::unique_ptr<QSettings> m_store;
    QFileSystemWatcher m_watcher;

    QString m_language;
    QString m_version;
    QString m_filedialogLocation;
    QString m_defaultAppImages;
    QString m_defaultAppDocuments;
    QString m_defaultAppArchives;
    QString m_defaultAppVideos;
    QString m_defaultAppComicBooks;
    QString m_defaultAppEBooks;
    QString m_defaultAppText;
    QString m_defaultAppUrl;
    QString m_lastDownloadFolder;
    QString m_executableYtDlp;
};
