#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

// The one way from a name (a file, a document page path or an archive
// member path) to a decoded image: picks the loaders by the file's suffix,
// then by its MIME type, then tries ImageMagick, and returns the image
// fitted into the requested size together with the source's size.
//
// Keeps the last full-size decode, so that a re-request of the same
// unchanged file at another size is only rescaled: here for Qt's own
// readers, in the decoder process for the libraries that run there
// (GYCDecoderClient), which then holds ImageMagick's image as read. Called from the GUI
// thread and Qt Quick's image thread at once; the cache lock is held only
// around the cache itself, never while a loader runs (the archive loader
// comes back here on the same thread).
class GYCLoadFile
{
public:
    static GYCLoadFile &get();

    // maxSize (-1, -1): full size. Returns "" or the last loader's error
    // text (for a drawing that nothing draws, that of its own reader); the
    // image may be null also with "" (no loader ran).
    QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);

    // The loader of the decoder process (see GYCDecoderProtocol) that a
    // load of the file would run first, told by its ending alone, as the
    // load's first pass does (no content is read); "" when a loader of
    // this process comes first or no list names the ending.
    static QString decoderLoaderFor(const QString &filename);

    GYCLoadFile(const GYCLoadFile &) = delete;
    GYCLoadFile &operator=(const GYCLoadFile &) = delete;

private:
    GYCLoadFile() = default;

    bool answerFromCache(const QString &filename, const GYCLoadHelpers::FileVersion &version, const QSize &maxSize, QSize &origSize,
                         QImage &img, QString &text);

    QImage m_img;
    // The decoder process holds the last full decode.
    bool m_heldByDecoder = false;
    QString m_lastFilename;
    GYCLoadHelpers::FileVersion m_lastVersion;
    QMutex m_cacheMutex;
};
