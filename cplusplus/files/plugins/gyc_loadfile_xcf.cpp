/*
 * Flattens a GIMP image to a temporary PNG with xcf2png, refuses a rendering beyond the pixel
 * budget, reads it scaled to maxSize and removes the file again; a missing program or an
 * unreadable PNG gives its own text.
 */
#include "files/plugins/gyc_loadfile_xcf.h"

#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_programs.h"

#include <QFile>
#include <QImageReader>

namespace {
constexpr int xcf2pngTimeoutMs = 30000;
}

QString GYCLoadFileXCF::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    if (!GYCPrograms::isInstalled(QStringLiteral("xcf2png"))) {
        qWarning() << "'xcftools' not found";
        return QStringLiteral("'xcftools' not found");
    }

    // A file of its own per call, gone on every way out.
    const QString rendered = GYCLoadHelpers::uniqueTempFile(QStringLiteral("glimmora_xcf"), QStringLiteral("png"));
    // A run that writes no usable PNG is caught below, when the read gives a null image.
    GYCPrograms::run(QStringLiteral("xcf2png"), {filename, QStringLiteral("-o"), rendered}, xcf2pngTimeoutMs);

    QImageReader reader(rendered);
    origSize = reader.size();
    // An invalid size, such as from a missing file, skips the budget test, and the null read then
    // reports the failure.
    if (origSize.isValid() && !GYCLoadHelpers::withinBudget(origSize)) {
        QFile::remove(rendered);
        return GYCLoadHelpers::failQuoted(GYCLoadHelpers::tooLargeText(origSize));
    }
    GYCLoadHelpers::scaleWhileReading(reader, origSize, maxSize);
    img = reader.read();
    QFile::remove(rendered);

    if (img.isNull()) {
        qWarning() << "Invalid PNG image rendered by xcftools.";
        return QStringLiteral("Invalid PNG image rendered by xcftools.");
    }
    return {};
}
