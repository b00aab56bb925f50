#pragma once

#include <Magick++.h>

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QSize>
#include <QString>

// Everything ImageMagick reads.
class GYCLoadFileMagick
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, Magick::Image &magickImg)
    {
        return GYCLoadHelpers::unavailable("ImageMagick", filename);
    }
};
