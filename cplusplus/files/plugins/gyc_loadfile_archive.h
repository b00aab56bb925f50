#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// One member of an archive or comic book: extracted to a temporary file,
// decoded by the dispatch like any file, and removed again. A bare archive
// path stands for its first member.
class GYCLoadFileArchive
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg);

    // Removes what is left in the member folder (of a load that died) and
    // the folder itself, but never a member another thread is decoding.
    static void removeLeftovers(const QString &folder);
};
