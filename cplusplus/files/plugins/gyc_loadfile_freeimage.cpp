/*
 * Stands in for a FreeImage loader: it only logs its arguments, marks the original size invalid
 * and returns a failure, leaving both images untouched.
 */
#include "files/plugins/gyc_loadfile_freeimage.h"

#include "files/gyc_loadhelpers.h"

#include <QDebug>

QString GYCLoadFileFreeImage::load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
{
    Q_UNUSED(img)
    Q_UNUSED(fullImg)
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize = " << maxSize;

    // Negative width and height make an invalid QSize, so no original size is reported.
    origSize = QSize(-1, -1);
    return GYCLoadHelpers::fail(QStringLiteral("Failed to load image, FreeImage not supported by this build of Glimmora!"));
}
