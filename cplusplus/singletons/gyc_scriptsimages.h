#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Classifies files for the interface: the kind tests decide which viewer
// shows a file. They answer from the file's name wherever they can and open
// the file only where the name cannot tell (animation, panorama and
// motion-photo metadata). It also lists archives and unpacks e-books.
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
    bool isAudio(QString path);
    // 0: no motion photo; 1: a ".mov" of the same base name lies beside it;
    // 2: an embedded Motion Photo; 3: an embedded Micro Video.
    int isMotionPhoto(QString path);

    // The members of an archive whose endings the program opens, in natural
    // order (page2 before page10): bare names, or "member::ARC::archive"
    // paths. An archive member path lists the archive that holds it. Kept
    // per archive and modification time for the life of the process.
    QStringList getArchiveContent(QString path, bool insideFilenameOnly);
    // "<modification time in ms>_<absolute path>".
    QString generateArchiveId(QString path);

    // Unpacks the book into the cache folder "epub" and returns its title,
    // its cover as Base64 JPEG text ("" when it has none) and the absolute
    // paths of its chapter files in reading order; empty on failure.
    QVariantList loadEPUB(QString path);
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
    // The whole text of a file ("" when missing or unreadable; a very large
    // file is cut).
    QString getTextFileContents(QString path);
    // The first "cover.jpg/jpeg/png" beside the file, by name ignoring case.
    QString findCoverImageNextToFile(QString path);

private:
    GYCScriptsImages() = default;

    // Archive id to sorted bare member names; guarded by its own mutex,
    // which is never held while an archive is read or a program runs.
    QMap<QString, QStringList> archiveContentCache;
    QMutex archiveContentCacheMutex;
};
