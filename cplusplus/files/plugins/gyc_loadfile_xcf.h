#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// GIMP images through the outside program xcf2png, which flattens the
// layers into a PNG file that Qt reads, scaled while reading.
class GYCLoadFileXCF
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);
};
