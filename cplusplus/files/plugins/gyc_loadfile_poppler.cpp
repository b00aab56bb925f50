/*
 * Logs its arguments, leaves the size unknown and always returns a failure text, as this build has
 * no Poppler.
 */
#include "files/plugins/gyc_loadfile_poppler.h"

#include "files/gyc_loadhelpers.h"

#include <QDebug>

QString GYCLoadFilePoppler::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    Q_UNUSED(img)
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    // An invalid QSize, so callers find no original size.
    origSize = QSize(-1, -1);
    return GYCLoadHelpers::fail(QStringLiteral("Failed to load image, Poppler not supported by this build of Glimmora!"));
}
