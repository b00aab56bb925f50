#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QSize>
#include <QString>

// The few formats only DevIL reads.
class GYCLoadFileDevil
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
    {
        return GYCLoadHelpers::unavailable("DevIL", filename);
    }
};
