#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>

// Classifies files for the interface: the kind tests decide which viewer
// shows a file. They answer from the file's name wherever they can, and
// from the look at its content (GYCFileLook) where the name cannot tell
// (an unknown ending, animation, panorama and motion-photo metadata): on
// the interface's thread the look taken before, which they never wait for.
// It also lists archives and unpacks e-books.
class GYCScriptsImages : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsImages &get();

    bool isURL(QString url);
    bool isLocalURL(QString url);
    bool isPDFDocument(QString path);
    bool isEpub(QString path);
    bool isArchive(QString path);
    bool isComicBook(QString path);
    // The endings that make an archive a comic book.
    static const QStringList &comicBookEndings();
    // The folder e-books are unpacked into; empty without a usable (absolute)
    // cache folder.
    static QString epubFolder();
    bool isMpvVideo(QString path);
    bool isQtVideo(QString path);
    bool isItAnimated(QString filename);
    bool isPhotoSphere(QString path);
    bool isSVG(QString path);
    bool isTextDocument(QString path);
    // Whether the head of the file at path is text (GYCFileLook::holdsText),
    // whatever its name tells.
    bool isTextContent(QString path);
    bool isAudio(QString path);
    // 0: no motion photo; 1: a ".mov" of the same base name lies beside it;
    // 2: an embedded Motion Photo; 3: an embedded Micro Video.
    int isMotionPhoto(QString path);
    // The QuickTime file beside a photo that makes it a motion photo of
    // kind 1 (which need not exist).
    static QString motionVideoBeside(const QString &path);

    // The members of an archive whose endings the program opens, in natural
    // order (page2 before page10): bare names, or "member::ARC::archive"
    // paths. An archive member path lists the archive that holds it. Kept
    // per archive and modification time for the life of the process.
    QStringList getArchiveContent(QString path, bool insideFilenameOnly);
    // "<modification time in ms>_<absolute path>".
    QString generateArchiveId(QString path);

    // Unpacks the book into the cache folder "epub" and returns its title,
    // its cover as Base64 JPEG text ("" when it has none) and the absolute
    // paths of its chapter files in reading order; empty on failure. The
    // folder holds one book: calls from several threads take turns. wanted,
    // when given, is asked when this call's turn comes and before each of
    // the book's files: once it says no, the unpacking stops and the result
    // is empty. The cover is fitted into coverBound, no larger than the
    // reader can ever show it: by default, on the GUI thread, the largest
    // screen (see largestScreen).
    QVariantList loadEPUB(QString path, const std::function<bool()> &wanted = {}, QSize coverBound = {});
    // The largest screen's size in pixels; invalid where there is none.
    // GUI thread only.
    static QSize largestScreen();
    // Reads a package document ("*.opf"). baseDir is its folder inside the
    // book ("" for the root); hrefs enter idToFile relative to the book.
    void analyzeEpubMetaData(QString baseDir, QString opfText, QString &title, QString &coverId,
                             QMap<QString, QString> &idToFile, QStringList &spine);

    // Media helpers of single viewers.
    // The video embedded in a motion photo, extracted to the cache; "" when
    // there is none.
    QString extractMotionPhoto(QString path);
    // EXIF orientation 1 to 8; 1 when absent, invalid or unreadable.
    int getExifOrientation(QString path);
    // Pages of a document (a page path counts as its document); 0 when it
    // cannot be loaded.
    int getDocumentPageCount(QString path);
    // How much of a text file the text viewer shows: laying out, wrapping
    // anew, drawing or searching more text than this keeps the interface
    // waiting for longer than a person does. The cost grows with the bytes,
    // with the lines, and with the length of the lines drawn at once (a
    // line is drawn whole even where only a part of it is in view).
    static constexpr qint64 maxTextBytes = qint64(512) * 1024;
    static constexpr qsizetype maxTextLines = 10000;
    // lines longer than longTextLine together hold no more than
    // maxLongLineUnits bytes (or characters)
    static constexpr qsizetype longTextLine = 4096;
    static constexpr qsizetype maxLongLineUnits = 128 * 1024;
    // The beginning of a text file: all of it when it is within the bounds
    // above (maxBytes in place of maxTextBytes), else the longest
    // beginning within them, cut after a line break where the bound allows
    // (after the last one of the first maxBytes bytes, unless that lies in
    // their first half), else after the last whole character. Decoded as
    // UTF-8 unless a byte-order mark says otherwise. With maxChars not
    // negative, no more than that many characters. shownBytes counts the
    // bytes of the file that the text holds. failed: the path names
    // something that is no regular file (a folder, a FIFO, a device: it is
    // not opened), or the file could not be opened or read; a missing file
    // is only empty. Each failure is logged as a warning.
    struct TextExcerpt
    {
        QString text;
        qint64 shownBytes = 0;
        qint64 fileBytes = 0;
        bool failed = false;
    };
    TextExcerpt readTextExcerpt(const QString &path, qint64 maxBytes, qsizetype maxChars = -1);
    // The text of a file up to maxTextBytes ("" when missing or
    // unreadable).
    QString getTextFileContents(QString path);
    // The same for the text viewer, with what it tells about the cut:
    // "text", "shownBytes", "fileBytes", "cut" (less than the whole file is
    // shown), "shownSize" and "fileSize" (the two sizes for a person to
    // read), "maxChars" and "maxLines", the bounds for a text made of it
    // (maxTextBytes, maxTextLines), and "failed" (as for readTextExcerpt).
    // maxChars as for readTextExcerpt.
    QVariantMap getTextFileExcerpt(QString path, int maxChars = -1);
    // A size for a person to read: "812 bytes", "4.0 MB", "200 MB"; one
    // decimal below ten of a unit, and the next unit from 1000 of one on.
    static QString sizeText(qint64 bytes);
    // The first "cover.jpg/jpeg/png" beside the file, by name ignoring case.
    QString findCoverImageNextToFile(QString path);

private:
    GYCScriptsImages() = default;

    // Archive id to sorted bare member names; guarded by its own mutex,
    // which is never held while an archive is read or a program runs.
    QMap<QString, QStringList> archiveContentCache;
    QMutex archiveContentCacheMutex;
};
