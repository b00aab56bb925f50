#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// Poppler is not part of this build (documents go through Qt PDF): every
// call reports so.
class GYCLoadFilePoppler
{
public:
    GYCLoadFilePoppler() {}

    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);
};
