#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// resvg is not part of this build (drawings go through Qt SVG): every call
// gives a null image without a text.
class GYCLoadFileResvg
{
public:
    GYCLoadFileResvg() {}

    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);
};
