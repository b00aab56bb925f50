/*
 * Exposes the interface settings to QML as one singleton whose properties bind directly to the
 * member fields below, each with its own change signal, so QML reads and writes the fields without
 * setters. The values live in a QSettings store held in m_store, and keyOf maps each property name
 * to its INI key. Native code reads the same file through GYCSettingsCPP, which re-reads it
 * whenever it changes, so a save here is what carries a QML change over to native code. That class
 * never writes the file, so the two values it lets native code set, version and
 * lastDownloadFolder, reach the file only through this object.
 */
#pragma once

#include <QObject>
#include <QSettings>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The user's settings for the interface. Every change takes effect at once
// and is written to the settings file 100 ms after the last change; there
// is no Apply step. A write of the value a property already holds does
// nothing.
class GYCSettings : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString version MEMBER m_version NOTIFY versionChanged)
    Q_PROPERTY(QString language MEMBER m_language NOTIFY languageChanged)
    Q_PROPERTY(bool topBarAutoHide MEMBER m_topBarAutoHide NOTIFY topBarAutoHideChanged)
    Q_PROPERTY(bool hideToSystemTray MEMBER m_hideToSystemTray NOTIFY hideToSystemTrayChanged)
    Q_PROPERTY(bool launchHiddenToSystemTray MEMBER m_launchHiddenToSystemTray NOTIFY launchHiddenToSystemTrayChanged)
    // The key and the signal are spelled with a lower-case "l": stored
    // files carry that key.
    Q_PROPERTY(bool notifyNextLaunchHiddenToSystemTray MEMBER m_notifyNextLaunchHiddenToSystemTray NOTIFY notifyNextlaunchHiddenToSystemTrayChanged)
    Q_PROPERTY(bool maximizeImageSizeAndAdjustWindow MEMBER m_maximizeImageSizeAndAdjustWindow NOTIFY maximizeImageSizeAndAdjustWindowChanged)
    Q_PROPERTY(int defaultWindowWidth MEMBER m_defaultWindowWidth NOTIFY defaultWindowWidthChanged)
    Q_PROPERTY(int defaultWindowHeight MEMBER m_defaultWindowHeight NOTIFY defaultWindowHeightChanged)
    Q_PROPERTY(bool defaultWindowMaximized MEMBER m_defaultWindowMaximized NOTIFY defaultWindowMaximizedChanged)
    Q_PROPERTY(QString defaultAppShortcut MEMBER m_defaultAppShortcut NOTIFY defaultAppShortcutChanged)
    Q_PROPERTY(QString defaultAppImages MEMBER m_defaultAppImages NOTIFY defaultAppImagesChanged)
    Q_PROPERTY(QString defaultAppDocuments MEMBER m_defaultAppDocuments NOTIFY defaultAppDocumentsChanged)
    Q_PROPERTY(QString defaultAppArchives MEMBER m_defaultAppArchives NOTIFY defaultAppArchivesChanged)
    Q_PROPERTY(QString defaultAppVideos MEMBER m_defaultAppVideos NOTIFY defaultAppVideosChanged)
    Q_PROPERTY(QString defaultAppComicBooks MEMBER m_defaultAppComicBooks NOTIFY defaultAppComicBooksChanged)
    Q_PROPERTY(QString defaultAppEBooks MEMBER m_defaultAppEBooks NOTIFY defaultAppEBooksChanged)
    Q_PROPERTY(QString defaultAppText MEMBER m_defaultAppText NOTIFY defaultAppTextChanged)
    Q_PROPERTY(QString defaultAppUrl MEMBER m_defaultAppUrl NOTIFY defaultAppUrlChanged)
    Q_PROPERTY(bool closeAfterDefaultApp MEMBER m_closeAfterDefaultApp NOTIFY closeAfterDefaultAppChanged)
    Q_PROPERTY(QString filedialogLocation MEMBER m_filedialogLocation NOTIFY filedialogLocationChanged)
    Q_PROPERTY(bool closeWhenLosingFocus MEMBER m_closeWhenLosingFocus NOTIFY closeWhenLosingFocusChanged)
    Q_PROPERTY(bool textWordWrap MEMBER m_textWordWrap NOTIFY textWordWrapChanged)
    Q_PROPERTY(int textFontPointSize MEMBER m_textFontPointSize NOTIFY textFontPointSizeChanged)
    Q_PROPERTY(bool textSearchCaseSensitive MEMBER m_textSearchCaseSensitive NOTIFY textSearchCaseSensitiveChanged)
    Q_PROPERTY(QString lastDownloadFolder MEMBER m_lastDownloadFolder NOTIFY lastDownloadFolderChanged)
    Q_PROPERTY(QString executableYtDlp MEMBER m_executableYtDlp NOTIFY executableYtDlpChanged)
    Q_PROPERTY(bool processUrlWithYtdlp MEMBER m_processUrlWithYtdlp NOTIFY processUrlWithYtdlpChanged)

public:
    explicit GYCSettings(QObject *parent = nullptr);
    ~GYCSettings() override;

    // True when this run found no settings file: the program's first start.
    Q_INVOKABLE bool getFirstStart() const { return m_firstStart; }

    // The INI key of a property (its name, but for one older spelling).
    static QString keyOf(const char *propertyName);

    // Defaults of the window settings, which start-up reads before this
    // object exists.
    static constexpr bool defaultMaximizeImageSizeAndAdjustWindow = true;
    // These constants are also the in-class initializers of the four window fields below, so the
    // values start-up assumes and the values this object holds before any file is read cannot
    // drift apart.
    static constexpr int defaultDefaultWindowWidth = 500;
    static constexpr int defaultDefaultWindowHeight = 400;
    static constexpr bool defaultDefaultWindowMaximized = false;

public Q_SLOTS:
    void saveSettings();

Q_SIGNALS:
    void versionChanged();
    void languageChanged();
    void topBarAutoHideChanged();
    void hideToSystemTrayChanged();
    void launchHiddenToSystemTrayChanged();
    void notifyNextlaunchHiddenToSystemTrayChanged();
    void maximizeImageSizeAndAdjustWindowChanged();
    void defaultWindowWidthChanged();
    void defaultWindowHeightChanged();
    void defaultWindowMaximizedChanged();
    void defaultAppShortcutChanged();
    void defaultAppImagesChanged();
    void defaultAppDocumentsChanged();
    void defaultAppArchivesChanged();
    void defaultAppVideosChanged();
    void defaultAppComicBooksChanged();
    void defaultAppEBooksChanged();
    void defaultAppTextChanged();
    void defaultAppUrlChanged();
    void closeAfterDefaultAppChanged();
    void filedialogLocationChanged();
    void closeWhenLosingFocusChanged();
    void textWordWrapChanged();
    void textFontPointSizeChanged();
    void textSearchCaseSensitiveChanged();
    void lastDownloadFolderChanged();
    void executableYtDlpChanged();
    void processUrlWithYtdlpChanged();

private Q_SLOTS:
    void scheduleSave();

private:
    void loadSettings();
    bool checkToolExistence(const QString &tool);

    // GYCSettingsCPP::setVersion changes only the native copy of this value and announces it; that
    // class names this object as the one that takes the value over and writes it.
    QString m_version;
    // The text defaults, shared with GYCSettingsCPP, are set in the
    // constructor.
    QString m_language;
    bool m_topBarAutoHide = false;
    bool m_hideToSystemTray = true;
    bool m_launchHiddenToSystemTray = false;
    bool m_notifyNextLaunchHiddenToSystemTray = true;
    bool m_maximizeImageSizeAndAdjustWindow = defaultMaximizeImageSizeAndAdjustWindow;
    int m_defaultWindowWidth = defaultDefaultWindowWidth;
    int m_defaultWindowHeight = defaultDefaultWindowHeight;
    bool m_defaultWindowMaximized = defaultDefaultWindowMaximized;
    // This is the only default-application field with a non-empty initializer here; the eight
    // application fields below start empty.
    QString m_defaultAppShortcut = QStringLiteral("E");
    // GYCSettingsCPP::emptyAppsToDefault treats an empty application as "_default_", the desktop's
    // default one, so an empty value here and "_default_" open files the same way in native code.
    QString m_defaultAppImages;
    QString m_defaultAppDocuments;
    QString m_defaultAppArchives;
    QString m_defaultAppVideos;
    QString m_defaultAppComicBooks;
    QString m_defaultAppEBooks;
    QString m_defaultAppText;
    QString m_defaultAppUrl;
    bool m_closeAfterDefaultApp = true;
    QString m_filedialogLocation;
    bool m_closeWhenLosingFocus = false;
    bool m_textWordWrap = true;
    // This is a point size, not pixels; GYCTextProcessing::mayDrawNatively keys its glyph cache on
    // a point size times four, so a size of 10 becomes 40 there.
    int m_textFontPointSize = 10;
    bool m_textSearchCaseSensitive = false;
    bool m_processUrlWithYtdlp = false;

    // A pointer rather than a member, so the store can be created once the file name is known;
    // GYCSettingsCPP opens its own store on the same file in INI format.
    std::unique_ptr<QSettings> m_store;
    QTimer m_saveTimer;
    // Starts false and stays false while a settings file exists; getFirstStart is the only way QML
    // sees it.
    bool m_firstStart = false;

    // Native code changes this through GYCSettingsCPP::setLastDownloadFolder, which falls back to
    // the home folder when the key is missing from the file.
    QString m_lastDownloadFolder;
    // With no key in the file, GYCSettingsCPP falls back to "yt-dlp", a bare name rather than a
    // path.
    QString m_executableYtDlp;
};
