/*
 * Renders one frame of a video to a temporary JPEG with ffmpegthumbnailer, reads it back within
 * the pixel budget, records its size and fits it to maxSize; the temporary file is removed on
 * every way out.
 */
#include "files/plugins/gyc_loadfile_video.h"

#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_programs.h"

#include <QFile>
#include <QImageReader>

namespace {
constexpr int thumbnailerTimeoutMs = 30000;
}

QString GYCLoadFileVideo::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    qDebug() << "** filename =" << filename;
    qDebug() << "** maxSize =" << maxSize;

    const QString frame = GYCLoadHelpers::uniqueTempFile(QStringLiteral("glimmora_videothumb"), QStringLiteral("jpg"));
    const GYCPrograms::RunResult result = GYCPrograms::run(
        QStringLiteral("ffmpegthumbnailer"),
        {QStringLiteral("-i"), filename, QStringLiteral("-s0"), QStringLiteral("-o"), frame}, thumbnailerTimeoutMs);
    if (result.exitCode != 0) {
        QFile::remove(frame);
        return GYCLoadHelpers::failQuoted(
            QStringLiteral("ffmpegthumbnailer ended with error code %1 - is it installed?").arg(result.exitCode));
    }

    QImageReader reader(frame);
    // A frame beyond the budget is not read, and img keeps what it held.
    if (GYCLoadHelpers::withinBudget(reader.size()))
        img = reader.read();
    QFile::remove(frame);
    origSize = img.size();
    GYCLoadHelpers::fitImage(img, origSize, maxSize);
    return {};
}
