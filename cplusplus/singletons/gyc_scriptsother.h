#pragma once

#include <QImage>
#include <QObject>
#include <QSaveFile>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

class QWindow;

#include <functional>
#include <memory>


class QNetworkAccessManager;
class QNetworkReply;

// Small services for the interface that belong nowhere else: names of key
// combinations, clock-style times, fitting sizes, the scheme and host of a
// web address, plain-text clipboard access, and the message this start was
// given, and the conversion of images with an embedded colour profile to
// sRGB. QML reaches it through GYCScriptsOtherQML.
//
// The object may first be reached from Qt Quick's image-loading thread, so
// its constructor must not create anything tied to a thread (no child
// objects, no timers).
class GYCScriptsOther : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsOther &get();

    // "Ctrl+Alt+Shift+Meta+Keypad+<key>" with only the modifiers that are
    // set. A modifier key alone gives the modifiers followed by a lone "+".
    QString keycodeToString(Qt::KeyboardModifiers modifiers, Qt::Key keycode) const;

    // Seconds as "45", "1:05" or "1:02:03". A reference of 0 or more picks
    // the form instead of secs itself, so that a position and the total
    // length look alike; -1 means no reference.
    QString convertSecondsToHumandFriendly(int secs, int reference) const;

    // The largest size with the aspect ratio of w by h that fits into maxw
    // by maxh; small sizes grow as well as large ones shrink.
    QSize fitSizeInsideSize(int w, int h, int maxw, int maxh) const;

    // "scheme://host" of an http or https address (user information and
    // port kept), else "".
    QString getDomainOfUrl(const QString &url) const;

    QString getClipboardContents() const;
    void copyTextToClipboard(const QString &txt) const;

    // Whether the desktop offers a system tray that can hold the program's
    // icon (what a tray icon of Qt Labs Platform reports as available).
    // Without one, hiding to the tray would leave no way back.
    bool isSystemTrayAvailable() const;
    // Answers the tray question in place of the desktop; an empty function
    // asks the desktop again.
    void setSystemTrayCheck(std::function<bool()> check) { m_systemTrayCheck = std::move(check); }

    // The part of the screen at x, y (else of the primary screen) that
    // windows may cover, without panels and docks; empty without a screen.
    QRect getAvailableScreenGeometry(int x, int y) const;

    // The window with its frame (title bar and borders) as the window
    // manager drew it; the window's own geometry while it has no frame.
    QRect getWindowFrameGeometry(QWindow *window) const;

    // Converts img from the ICC profile of its colour space to sRGB, in
    // place, keeping its alpha. On success img is replaced as a whole by the
    // converted pixels; on failure (logged as a warning) it keeps its own
    // pixels, though a format Little CMS cannot read is first converted to
    // Format_ARGB32 and stays so. Touches no member and keeps all its state
    // local, so it may run on several threads at once.
    bool applyEmbeddedColorProfile(QImage &img) const;

    // The Little CMS pixel type with which the pixels of an image of this
    // format are read, 0 for a format that is not handled directly.
    int toLcmsFormat(QImage::Format format) const;

    // The instance message of this start, kept when this process becomes
    // the running instance; written once at start-up, only read afterwards.
    QString startupMessage() const { return m_startupMessage; }
    void setStartupMessage(const QString &msg) { m_startupMessage = msg; }

    // Saves the http(s) address to a file the user picks, proposed as
    // filename in the last download folder; reports by signals. A transfer
    // that fails removes its partial file and ends as cancelled.
    // The filename is reduced to one plain name first (see
    // getDownloadFileName).
    void startDownloadOfFile(QString url, QString filename);
    void cancelDownloadOfFile();

    // The file name a video of this title is proposed under: the title
    // with ".mp4" appended, made a plain name of at most 255 bytes (UTF-8):
    // "/" and control characters become "_", leading dots and surrounding
    // blanks go, and the title is shortened (never inside a character) so
    // that the ending stays. A title that leaves nothing gives "video.mp4".
    QString getDownloadFileName(const QString &title) const;

    // Asks for the target file of a download: the proposed path in, the
    // chosen one (or "") out. A save dialog unless replaced.
    void setSaveFileChooser(std::function<QString(const QString &)> chooser) { m_saveFileChooser = std::move(chooser); }

Q_SIGNALS:
    // One line of an instance message from a later start of the program.
    void commandLineArgumentReceived(QString msg);
    void downloadStarted();
    void downloadFinished();
    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void downloadCancelled();

private:
    GYCScriptsOther();

    void endDownload(bool failed);

    QString m_startupMessage;
    QPointer<QNetworkReply> m_downloadReply;
    // Made on the GUI thread at the first download; a child of the
    // application object, so it goes before it.
    QPointer<QNetworkAccessManager> m_networkManager;
    // Written aside and put in place only at the end: a failed transfer
    // leaves an existing file of that name as it was.
    std::unique_ptr<QSaveFile> m_downloadFile;
    bool m_downloadCancelledByUser = false;
    std::function<QString(const QString &)> m_saveFileChooser;
    std::function<bool()> m_systemTrayCheck;
};
