#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// Files libvips reads. The image travels to Qt as a PNG in memory; nothing
// goes to the dispatch's cache (fullImg is never written).
class GYCLoadFileLibVips
{
public:
    GYCLoadFileLibVips() {}

    // Brings libvips up once; only the first call does anything.
    static void initialise();
    // Shuts libvips down at the end of the process, when it was brought up.
    static void shutdown();

    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg);

    // The size in the file's header, without decoding; invalid when
    // libvips does not read the file.
    static QSize headerSize(const QString &filename);

    // The endings (lower case, without the dot) that the file loaders of
    // this libvips name, sorted; a loader that goes by content alone
    // (ImageMagick's within libvips) adds none.
    static QStringList readableEndings();
};
