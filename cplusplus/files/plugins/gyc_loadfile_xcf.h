#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QSize>
#include <QString>

// GIMP images through the outside program xcf2png.
class GYCLoadFileXCF
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
    {
        return GYCLoadHelpers::unavailable("xcf2png", filename);
    }
};
