#include "files/plugins/gyc_loadfile_qt.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_loadhelpers.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMimeDatabase>

QString GYCLoadFileQt::load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    const QString suffix = QFileInfo(filename).suffix().toLower();

    // Drawings: Qt SVG in the decoder process, within its bounds.
    const auto drawing = [&] {
        bool held = false;
        return GYCDecoderClient::get().decode(filename, maxSize, {QStringLiteral("svg")}, {}, origSize, img, held);
    };
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz"))
        return drawing();

    if (suffix != QLatin1String("icns"))
        GYCLoadHelpers::raiseAllocationLimit();

    QImageReader reader(filename);

    const QMimeType mime = QMimeDatabase().mimeTypeForFile(filename, QMimeDatabase::MatchContent);
    if (!mime.isValid()) {
        qWarning() << "Error:" << "invalid mime type received";
        return QStringLiteral("invalid mime type received");
    }
    const QStringList parts = mime.name().split(QLatin1Char('/'));
    if (parts.size() == 2 && parts.first() == QLatin1String("image"))
        reader.setFormat(parts.last().toUtf8());
    if (GYCLoadHelpers::readsDocument(reader))
        return GYCLoadHelpers::fail(QStringLiteral("A document is no picture for Qt's readers"));
    // (any gzip data under another name, too)
    if (GYCLoadHelpers::readsDrawing(reader))
        return drawing();

    reader.setAutoTransform(true);

    // The size as stored (a GIF's canvas, see decodedSize); a photo turned
    // by its orientation tag is shown, and measured, upright.
    const QSize storedSize = GYCLoadHelpers::decodedSize(reader);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    origSize = turned ? storedSize.transposed() : storedSize;

    bool haveFull = false;
    if (origSize.width() < 0 || origSize.height() < 0) {
        // Known only once decoded: Qt's allocation limit is the bound.
        fullImg = reader.read();
        origSize = fullImg.size();
        haveFull = true;
    }

    bool downscale = false;
    QSize target;
    const auto fit = [&] {
        downscale = maxSize.isValid() && origSize.isValid() && !maxSize.isNull() && !origSize.isNull()
                    && (maxSize.width() < origSize.width() || maxSize.height() < origSize.height());
        target = downscale ? GYCLoadHelpers::fitSize(origSize, maxSize) : origSize;
    };
    fit();

    // The scaled size applies before the orientation is.
    QSize decodeSize;
    if (!haveFull) {
        decodeSize = GYCLoadHelpers::budgetedReadSize(reader, storedSize, turned ? target.transposed() : target);
        if (!decodeSize.isValid())
            return GYCLoadHelpers::failQuoted(GYCLoadHelpers::tooLargeText(storedSize));
    }

    if (!haveFull && !reader.canRead()) {
        qDebug() << "unable to read image with reader, trying direct QImage";
        fullImg.load(filename);
        origSize = fullImg.size();
        if (fullImg.isNull())
            return GYCLoadHelpers::failQuoted(QStringLiteral("image reader and QImage unable to read image"));
        haveFull = true;
        fit();
    }

    if (haveFull) {
        img = downscale ? fullImg.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation) : fullImg;
    } else {
        if (decodeSize != storedSize)
            reader.setScaledSize(decodeSize);
        img = reader.read();
    }

    if (!img.isNull())
        return {};
    return GYCLoadHelpers::failQuoted(reader.errorString());
}
