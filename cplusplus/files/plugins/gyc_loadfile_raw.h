#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QSize>
#include <QString>

// RAW photos through LibRaw.
class GYCLoadFileRAW
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
    {
        return GYCLoadHelpers::unavailable("LibRaw", filename);
    }
};
