#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

class QFileDialog;

// Paths and file URLs: normalising what enters the program, the supported
// file test, name parts, percent-encoding for image URLs, the open-file
// dialog, and the temporary files of the cache directory.
class GYCScriptsFilesPaths : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsFilesPaths &get();

    // A normalised path: a file URL becomes its decoded path, "." and ".."
    // are resolved, one level of symbolic link is followed. A plain path
    // is never percent-decoded. Web addresses are only trimmed.
    QString cleanPath(QString path);
    QString cleanPath_windows(QString path);
    QString getBasename(QString fullpath);
    // The file name as it is on disk (of a file URL: decoded); web
    // addresses unchanged.
    QString getFilename(QString path);
    // What a title or a notice shows of text: no control character.
    QString withoutControls(QString text);
    QString getDir(QString fullpath);
    QString getSuffix(QString path);
    QString toAbsolutePath(QString path);
    QString toPercentEncoding(QString str);
    QString fromPercentEncoding(QByteArray str);
    // A file URL for a local path (media and web views need one that
    // survives "#", "%" and blanks in names).
    QString toFileUrl(QString path);
    // The address a MediaPlayer plays the local file at path from (see
    // GYCMediaSource); "" (and a warning) when the path names something
    // that is no regular file, which is never handed to a player: reading
    // a FIFO waits for a writer, a device may never end.
    QString toMediaUrl(QString path);

    bool isFileSupported(QString path);
    // Whether the path names something on disk (a web address does not):
    // tells a missing file from one that is not supported.
    bool fileExists(QString path);

    QString openNewFile();
    // Qt's own file dialog with every column of its detail view whole.
    static void fitFileDialog(QFileDialog &dialog);

    // Hands the file or address to the external application chosen for its
    // group, or to the desktop's default one. False when nothing could be
    // started.
    bool openInDefault(QString path);
    // The group a file or address belongs to: "url", "documents",
    // "comicbooks", "ebooks", "archives", "videos", "text", "images", or ""
    // for none.
    static QString externalGroup(const QString &path);
    void deleteTemporaryFiles();
    void copyTextToClipboard(QString txt);
    // Writes "tmpfile.jpg" in the cache folder and returns its path; "" when
    // it cannot be written, with the reason in error. No older or partial
    // file is left then. What is transparent in the picture is white there,
    // laid on white in the picture's own memory: a caller that hands the
    // picture over (std::move) keeps no second copy of it meanwhile.
    QString saveImageToTempFile(QImage img, QString *error = nullptr);

    // Removes the extracted archive members, the motion-photo videos and the
    // links to names that are no UTF-8 below cacheDir; refuses an empty or
    // relative folder. Called as the window closes (also when it only
    // hides to the tray) and as the program ends (see
    // GYCStartup::removeTemporaryFiles).
    static void removeTemporaryFolders(const QString &cacheDir);

private:
    GYCScriptsFilesPaths() = default;
};
