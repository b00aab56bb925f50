/*
 * Declares the object QML registers as the singleton named GYCScriptsOther. QML therefore reaches
 * the native helper only under that name, through these invokables and relayed signals.
 */
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

// GYCScriptsOther as QML sees it: every invokable calls the native
// function of the same name, and the native signals are passed on.
class GYCScriptsOtherQML : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GYCScriptsOther)
    QML_SINGLETON

public:
    GYCScriptsOtherQML();

    Q_INVOKABLE QString keycodeToString(Qt::KeyboardModifiers modifiers, Qt::Key keycode);
    Q_INVOKABLE QSize fitSizeInsideSize(int w, int h, int maxw, int maxh);
    Q_INVOKABLE QString getClipboardContents();
    Q_INVOKABLE bool isSystemTrayAvailable();
    Q_INVOKABLE QRect getAvailableScreenGeometry(int x, int y);
    // A null window gives an empty rectangle rather than an error.
    Q_INVOKABLE QRect getWindowFrameGeometry(QWindow *window);
    Q_INVOKABLE QString getStartupMessage();
    Q_INVOKABLE QString getDomainOfUrl(QString url);
    Q_INVOKABLE void copyTextToClipboard(QString txt);
    Q_INVOKABLE QString convertSecondsToHumandFriendly(int secs, int reference);
    // Stands for "no reference", so callers need not pass -1 themselves.
    Q_INVOKABLE QString convertSecondsToHumandFriendly(int secs);
    Q_INVOKABLE void startDownloadOfFile(QString url, QString filename);
    Q_INVOKABLE void cancelDownloadOfFile();
    // Gives "video.mp4" when the title leaves no usable name.
    Q_INVOKABLE QString getDownloadFileName(QString title);

Q_SIGNALS:
    void commandLineArgumentReceived(QString msg);
    void downloadStarted();
    void downloadFinished();
    // The values are those QNetworkReply reports; the total is -1 while the size is unknown.
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void downloadCancelled();
};
