#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QSize>
#include <QString>

// Files libvips reads.
class GYCLoadFileLibVips
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
    {
        return GYCLoadHelpers::unavailable("libvips", filename);
    }
};
