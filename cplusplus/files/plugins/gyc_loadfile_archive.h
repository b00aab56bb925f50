#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QSize>
#include <QString>

// One member of an archive or comic book.
class GYCLoadFileArchive
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
    {
        return GYCLoadHelpers::unavailable("libarchive", filename);
    }
};
