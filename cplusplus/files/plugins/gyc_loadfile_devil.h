#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// The few formats only DevIL reads. DevIL saves what it decoded as a PPM
// file in the cache directory, which Qt reads back scaled. DevIL keeps
// global state: the whole load, until that file is gone, holds the one
// DevIL lock of the process (GYCLoadFileDevilMutex).
class GYCLoadFileDevil
{
public:
    GYCLoadFileDevil() {}

    // Brings DevIL up once, under its lock; only the first call does
    // anything.
    static void initialise();

    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);

    // The endings (lower case, without the dot) that this DevIL loads,
    // sorted.
    static QStringList readableEndings();

    // The size a file declares, read from its header by a library that
    // does not decode for it (Qt's reader, libvips, an ImageMagick ping);
    // invalid when none of them knows the format.
    static QSize headerSize(const QString &filename);

    // Empties DevIL's error queue: "" when nothing was pending, otherwise
    // "DevIL: " and what the codes mean (errorWords), each code once in the
    // order it first came, separated by "; ". Call only while holding the
    // DevIL lock.
    static QString checkForError();
    // What one of DevIL's error codes means, in words.
    static QString errorWords(unsigned int code);
};
