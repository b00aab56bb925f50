#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QSize>
#include <QString>

// One frame of a video through ffmpegthumbnailer.
class GYCLoadFileVideo
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
    {
        return GYCLoadHelpers::unavailable("ffmpegthumbnailer", filename);
    }
};
