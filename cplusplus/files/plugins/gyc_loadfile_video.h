#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// One frame of a video, rendered by the outside program ffmpegthumbnailer.
class GYCLoadFileVideo
{
public:
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);
};
