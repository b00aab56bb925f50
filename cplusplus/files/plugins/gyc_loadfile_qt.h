#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Files Qt's image plug-ins read, and SVG drawings rendered at the
// requested size by Qt SVG in the decoder process (GYCLoadFileQtSVG).
class GYCLoadFileQt
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg);
};
