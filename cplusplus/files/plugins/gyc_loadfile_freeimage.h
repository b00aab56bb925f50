#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// FreeImage is not part of this build: every call reports so.
class GYCLoadFileFreeImage
{
public:
    GYCLoadFileFreeImage() {}

    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg);
};
