/*
 * Logs its arguments and returns no error text, leaving img and origSize as they came.
 */
#include "files/plugins/gyc_loadfile_resvg.h"

#include <QDebug>

QString GYCLoadFileResvg::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    Q_UNUSED(origSize)
    Q_UNUSED(img)
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;
    return {};
}
