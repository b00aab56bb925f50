#include "files/plugins/gyc_loadfile_qt.h"

#include "files/gyc_bmp.h"
#include "files/gyc_decoderclient.h"
#include "files/gyc_headfirstfile.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_tga.h"

#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMimeDatabase>
#include <QtEndian>

#include <algorithm>
#include <initializer_list>

namespace {

// Whether the reader reads the format of one of `names`: the plug-in's own
// names, or a MIME type's name set as the format.
bool readsFormat(QImageReader &reader, std::initializer_list<const char *> names)
{
    const QByteArray format = reader.format().toLower();
    return std::any_of(names.begin(), names.end(), [&format](const char *name) { return format == name; });
}

// Whether the reader's file is an icon file, which keeps one picture at
// several sizes and depths (ICO, CUR).
bool holdsIconSizes(QImageReader &reader)
{
    return readsFormat(reader, {"ico", "cur", "vnd.microsoft.icon", "x-icon", "x-win-bitmap"})
           && reader.imageCount() > 1;
}

// The entry of the largest picture of an icon file, by its area; among
// those of one size the deepest, then the first.
int largestIcon(QImageReader &reader)
{
    int best = 0;
    qint64 bestArea = -1;
    int bestDepth = -1;
    const int count = reader.imageCount();
    for (int entry = 0; entry < count; ++entry) {
        if (!reader.jumpToImage(entry))
            break;
        const QSize size = reader.size();
        const qint64 area = size.isValid() ? qint64(size.width()) * size.height() : 0;
        const int depth = QImage::toPixelFormat(reader.imageFormat()).bitsPerPixel();
        if (area > bestArea || (area == bestArea && depth > bestDepth)) {
            best = entry;
            bestArea = area;
            bestDepth = depth;
        }
    }
    return best;
}

// Has the BMP reader read the count of colours that `bmp` gives in place
// of the file's own; false when the head read holds no headers.
bool tellPaletteLength(GYCHeadFirstFile &file, const GYCBmp::QtReading &bmp)
{
    if (bmp.countAt < 0)
        return true;
    QByteArray count(4, '\0');
    qToLittleEndian(bmp.colours, count.data());
    return file.replaceInHead(bmp.countAt, count);
}

} // namespace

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

    // Qt's reader and its MIME database look at the file under locks that
    // every picture shares: they get its head from memory
    GYCHeadFirstFile file(filename);
    if (!file.openHead(true))
        return GYCLoadHelpers::failQuoted(QStringLiteral("Unable to read %1: %2").arg(filename, file.errorString()));
    QImageReader reader(&file);

    const QMimeType mime = QMimeDatabase().mimeTypeForData(file.head().left(GYCHeadFirstFile::mimeHeadBytes));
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
    // Qt's BMP reader shows what a file cut short lacks as whatever lay in
    // memory; of one it reads whole it takes a short palette as long as its
    // bits can name (and its pixels from where that would end), and it
    // leaves the pixels that runs skip as they were: it is told the
    // palette's length, and reads into a picture of the first colour.
    GYCBmp::QtReading bmp;
    if (readsFormat(reader, {"bmp", "dib", "x-bmp", "x-ms-bmp"})) {
        const QString missing = GYCBmp::problem(filename);
        if (!missing.isEmpty())
            return GYCLoadHelpers::failQuoted(missing);
        bmp = GYCBmp::qtReading(filename);
        if (!tellPaletteLength(file, bmp))
            return GYCLoadHelpers::failQuoted(QStringLiteral("The BMP's headers do not fit where they were read"));
    }
    // what the reader reads, into the picture it is given (BMP)
    const auto readWhole = [&bmp](QImageReader &from) {
        QImage image = bmp.canvas();
        if (!from.read(&image))
            return QImage();
        return image;
    };
    // the reader has chosen: it reads the whole file from here on
    file.readOn();

    reader.setAutoTransform(true);

    // An icon file holds the same picture at several sizes: the largest
    // is shown (Qt's reader would start with the first).
    const bool icons = holdsIconSizes(reader);
    if (icons)
        reader.jumpToImage(largestIcon(reader));
    // Qt's TGA reader keeps a row in the order the file stores it, also
    // when the file says it runs from right to left.
    const bool mirrored = readsFormat(reader, {"tga", "x-tga"}) && GYCTga::storedRightToLeft(filename);
    const auto upright = [mirrored](QImage &image) {
        if (mirrored && !image.isNull())
            image = image.mirrored(true, false);
    };

    // The size as stored (a GIF's canvas, see decodedSize); a photo turned
    // by its orientation tag is shown, and measured, upright.
    const QSize storedSize = GYCLoadHelpers::decodedSize(reader);
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    origSize = turned ? storedSize.transposed() : storedSize;

    bool haveFull = false;
    if (origSize.width() < 0 || origSize.height() < 0) {
        // Known only once decoded: Qt's allocation limit is the bound.
        fullImg = readWhole(reader);
        upright(fullImg);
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

    // (Qt's icon reader answers canRead() from where it last read in the
    // file, past the header once it has looked at an entry: it reads the
    // entry all the same)
    if (!haveFull && !icons && !reader.canRead()) {
        qDebug() << "unable to read image with reader, trying direct QImage";
        // as QImage::load() reads it: the reader chosen (any question of it
        // chooses one), whatever it says of the file before it reads it
        GYCHeadFirstFile again(filename);
        if (again.openHead(true) && tellPaletteLength(again, bmp)) {
            QImageReader direct(&again);
            direct.supportsOption(QImageIOHandler::Size);
            again.readOn();
            fullImg = readWhole(direct);
        }
        upright(fullImg);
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
        img = readWhole(reader);
        upright(img);
    }

    if (!img.isNull())
        return {};
    return GYCLoadHelpers::failQuoted(reader.errorString());
}
