/*
 * Holds shared interface state in plain fields that QML reaches through MEMBER properties, so the
 * engine reads and writes each field directly and emits that property's change signal. The type
 * has no accessors and no logic of its own. The QML engine creates it as a singleton, and C++ code
 * can reach the values only through QObject::property and setProperty.
 */
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// The state that the components of the interface share while the program
// runs: the current file and its kind, the window's size and modes, which
// secondary windows are shown, the status and sizes of the current view,
// the stream address and the media information of the playing file.
// Nothing is kept across runs. A write of the value a property already
// holds emits nothing.
class GYCConstants : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString currentSource MEMBER m_currentSource NOTIFY currentSourceChanged)
    Q_PROPERTY(QString currentType MEMBER m_currentType NOTIFY currentTypeChanged)
    Q_PROPERTY(int mainwindowWidth MEMBER m_mainwindowWidth NOTIFY mainwindowWidthChanged)
    Q_PROPERTY(int mainwindowHeight MEMBER m_mainwindowHeight NOTIFY mainwindowHeightChanged)
    Q_PROPERTY(bool mainwindowManuallyResized MEMBER m_mainwindowManuallyResized NOTIFY mainwindowManuallyResizedChanged)
    Q_PROPERTY(QString mainwindowOverrideTitle MEMBER m_mainwindowOverrideTitle NOTIFY mainwindowOverrideTitleChanged)
    Q_PROPERTY(QString mainwindowOverrideTitleSuffix MEMBER m_mainwindowOverrideTitleSuffix NOTIFY mainwindowOverrideTitleSuffixChanged)
    Q_PROPERTY(bool mainwindowIsFullscreen MEMBER m_mainwindowIsFullscreen NOTIFY mainwindowIsFullscreenChanged)
    Q_PROPERTY(bool mainwindowIsMaximized MEMBER m_mainwindowIsMaximized NOTIFY mainwindowIsMaximizedChanged)
    Q_PROPERTY(bool windowMainVisible MEMBER m_windowMainVisible NOTIFY windowMainVisibleChanged)
    Q_PROPERTY(bool windowAboutVisible MEMBER m_windowAboutVisible NOTIFY windowAboutVisibleChanged)
    Q_PROPERTY(bool windowHelpVisible MEMBER m_windowHelpVisible NOTIFY windowHelpVisibleChanged)
    Q_PROPERTY(bool windowSettingsVisible MEMBER m_windowSettingsVisible NOTIFY windowSettingsVisibleChanged)
    Q_PROPERTY(bool windowWelcomeVisible MEMBER m_windowWelcomeVisible NOTIFY windowWelcomeVisibleChanged)
    Q_PROPERTY(bool windowEnterPathVisible MEMBER m_windowEnterPathVisible NOTIFY windowEnterPathVisibleChanged)
    Q_PROPERTY(bool windowMediaInfoVisible MEMBER m_windowMediaInfoVisible NOTIFY windowMediaInfoVisibleChanged)
    Q_PROPERTY(int settingsTabNextTime MEMBER m_settingsTabNextTime NOTIFY settingsTabNextTimeChanged)
    Q_PROPERTY(bool toprowForceVisible MEMBER m_toprowForceVisible NOTIFY toprowForceVisibleChanged)
    Q_PROPERTY(bool menuIsOpen MEMBER m_menuIsOpen NOTIFY menuIsOpenChanged)
    Q_PROPERTY(QStringList trayiconShowNotificationWhenReady MEMBER m_trayiconShowNotificationWhenReady NOTIFY trayiconShowNotificationWhenReadyChanged)
    Q_PROPERTY(int imageStatus MEMBER m_imageStatus NOTIFY imageStatusChanged)
    Q_PROPERTY(QSize imagePaintedSize MEMBER m_imagePaintedSize NOTIFY imagePaintedSizeChanged)
    Q_PROPERTY(bool imageAsynchronous MEMBER m_imageAsynchronous NOTIFY imageAsynchronousChanged)
    Q_PROPERTY(int imageRotation MEMBER m_imageRotation NOTIFY imageRotationChanged)
    Q_PROPERTY(QSize imageAvailableSize MEMBER m_imageAvailableSize NOTIFY imageAvailableSizeChanged)
    Q_PROPERTY(QSize imageAvailableSizeDelay MEMBER m_imageAvailableSizeDelay NOTIFY imageAvailableSizeDelayChanged)
    Q_PROPERTY(QString currentStreamVideoDirectURL MEMBER m_currentStreamVideoDirectURL NOTIFY currentStreamVideoDirectURLChanged)
    Q_PROPERTY(bool downloadInProgress MEMBER m_downloadInProgress NOTIFY downloadInProgressChanged)
    Q_PROPERTY(bool mediainfoIsAudio MEMBER m_mediainfoIsAudio NOTIFY mediainfoIsAudioChanged)
    Q_PROPERTY(bool mediainfoIsVideo MEMBER m_mediainfoIsVideo NOTIFY mediainfoIsVideoChanged)
    Q_PROPERTY(QString mediainfoTitle MEMBER m_mediainfoTitle NOTIFY mediainfoTitleChanged)
    Q_PROPERTY(QString mediainfoArtist MEMBER m_mediainfoArtist NOTIFY mediainfoArtistChanged)
    Q_PROPERTY(QString mediainfoAlbum MEMBER m_mediainfoAlbum NOTIFY mediainfoAlbumChanged)
    Q_PROPERTY(QString mediainfoDate MEMBER m_mediainfoDate NOTIFY mediainfoDateChanged)
    Q_PROPERTY(QString mediainfoGenre MEMBER m_mediainfoGenre NOTIFY mediainfoGenreChanged)
    Q_PROPERTY(QString mediainfoCopyright MEMBER m_mediainfoCopyright NOTIFY mediainfoCopyrightChanged)
    Q_PROPERTY(QString mediainfoAudioTrack MEMBER m_mediainfoAudioTrack NOTIFY mediainfoAudioTrackChanged)
    Q_PROPERTY(QString mediainfoAudioBitRate MEMBER m_mediainfoAudioBitRate NOTIFY mediainfoAudioBitRateChanged)
    Q_PROPERTY(QString mediainfoAudioCodec MEMBER m_mediainfoAudioCodec NOTIFY mediainfoAudioCodecChanged)
    Q_PROPERTY(QString mediainfoVideoFrameRate MEMBER m_mediainfoVideoFrameRate NOTIFY mediainfoVideoFrameRateChanged)
    Q_PROPERTY(QString mediainfoVideoBitRate MEMBER m_mediainfoVideoBitRate NOTIFY mediainfoVideoBitRateChanged)
    Q_PROPERTY(QString mediainfoVideoCodec MEMBER m_mediainfoVideoCodec NOTIFY mediainfoVideoCodecChanged)
    Q_PROPERTY(QString mediainfoVideoHdr MEMBER m_mediainfoVideoHdr NOTIFY mediainfoVideoHdrChanged)

public:
    // The QML engine builds the singleton through this default constructor, so all state starts
    // from the field initialisers below.
    explicit GYCConstants(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

Q_SIGNALS:
    // Each signal is the NOTIFY of exactly one property and carries no value, so listeners read
    // the property again. Renaming a signal means changing its Q_PROPERTY line too, or moc rejects
    // the declaration.
    void currentSourceChanged();
    void currentTypeChanged();
    void mainwindowWidthChanged();
    void mainwindowHeightChanged();
    void mainwindowManuallyResizedChanged();
    void mainwindowOverrideTitleChanged();
    void mainwindowOverrideTitleSuffixChanged();
    void mainwindowIsFullscreenChanged();
    void mainwindowIsMaximizedChanged();
    void toprowForceVisibleChanged();
    void menuIsOpenChanged();
    void trayiconShowNotificationWhenReadyChanged();
    void windowMainVisibleChanged();
    void windowAboutVisibleChanged();
    void windowHelpVisibleChanged();
    void windowSettingsVisibleChanged();
    void windowWelcomeVisibleChanged();
    void windowEnterPathVisibleChanged();
    void windowMediaInfoVisibleChanged();
    void settingsTabNextTimeChanged();
    void imageStatusChanged();
    void imagePaintedSizeChanged();
    void imageAsynchronousChanged();
    void imageRotationChanged();
    void imageAvailableSizeChanged();
    void imageAvailableSizeDelayChanged();
    void currentStreamVideoDirectURLChanged();
    void downloadInProgressChanged();
    void mediainfoIsAudioChanged();
    void mediainfoIsVideoChanged();
    void mediainfoTitleChanged();
    void mediainfoArtistChanged();
    void mediainfoAlbumChanged();
    void mediainfoDateChanged();
    void mediainfoGenreChanged();
    void mediainfoCopyrightChanged();
    void mediainfoAudioTrackChanged();
    void mediainfoAudioBitRateChanged();
    void mediainfoAudioCodecChanged();
    void mediainfoVideoFrameRateChanged();
    void mediainfoVideoBitRateChanged();
    void mediainfoVideoCodecChanged();
    void mediainfoVideoHdrChanged();

private:
    // These are the backing fields of the MEMBER properties. Each property has its field's name
    // without the m_ prefix, and each field's type must match the type in its Q_PROPERTY exactly.
    QString m_currentSource;
    QString m_currentType;
    // Width and height start at 0, so anything that reads them before the first write sees an
    // empty size.
    int m_mainwindowWidth = 0;
    int m_mainwindowHeight = 0;
    bool m_mainwindowManuallyResized = false;
    QString m_mainwindowOverrideTitle;
    QString m_mainwindowOverrideTitleSuffix;
    bool m_mainwindowIsFullscreen = false;
    bool m_mainwindowIsMaximized = false;
    // Each secondary window has its own flag, and nothing here keeps them exclusive, so several
    // can be true at once.
    bool m_windowMainVisible = false;
    bool m_windowAboutVisible = false;
    bool m_windowHelpVisible = false;
    bool m_windowSettingsVisible = false;
    bool m_windowWelcomeVisible = false;
    bool m_windowEnterPathVisible = false;
    bool m_windowMediaInfoVisible = false;
    // This starts at -1, the only integer property here that does not start at 0.
    int m_settingsTabNextTime = -1;
    bool m_toprowForceVisible = false;
    bool m_menuIsOpen = false;
    // The list starts with two empty strings, so index 0 and index 1 can be read before the first
    // write. A write replaces the whole list.
    QStringList m_trayiconShowNotificationWhenReady = {QString(), QString()};
    int m_imageStatus = 0;
    // These sizes are set to 0x0 explicitly. A default-built QSize is -1x-1 and invalid, whereas
    // these start valid and empty: isValid() and isEmpty() are both true.
    QSize m_imagePaintedSize = QSize(0, 0);
    bool m_imageAsynchronous = false;
    int m_imageRotation = 0;
    QSize m_imageAvailableSize = QSize(0, 0);
    QSize m_imageAvailableSizeDelay = QSize(0, 0);
    QString m_currentStreamVideoDirectURL;
    bool m_downloadInProgress = false;
    // The audio and video flags are separate and both start false; nothing here stops both from
    // being true at once.
    bool m_mediainfoIsAudio = false;
    bool m_mediainfoIsVideo = false;
    QString m_mediainfoTitle;
    QString m_mediainfoArtist;
    QString m_mediainfoAlbum;
    QString m_mediainfoDate;
    QString m_mediainfoGenre;
    QString m_mediainfoCopyright;
    QString m_mediainfoAudioTrack;
    // Bit rates, frame rate and date are kept as text rather than numbers, so QML receives them as
    // strings, and any arithmetic needs a conversion on the reading side.
    QString m_mediainfoAudioBitRate;
    QString m_mediainfoAudioCodec;
    QString m_mediainfoVideoFrameRate;
    QString m_mediainfoVideoBitRate;
    QString m_mediainfoVideoCodec;
    QString m_mediainfoVideoHdr;
};
