#include "files/plugins/gyc_loadfile_magick.h"

#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "files/gyc_tga.h"

#include <QDebug>
#include <QFileInfo>

QStringList GYCLoadFileMagick::candidates(const QStringList &named)
{
    QStringList list;
    for (const QString &codec : named) {
        if (!codec.isEmpty() && !list.contains(codec) && !GYCMagick::isDeniedCoder(codec))
            list << codec;
    }
    list << QString();
    return list;
}

QStringList GYCLoadFileMagick::candidates(const QString &suffix, const QString &mime, const QVariantMap &byEnding,
                                          const QVariantMap &byMimeType)
{
    return candidates(GYCLoadHelpers::magickCodecNames(suffix, mime, byEnding, byMimeType));
}

namespace {

// Whether ImageMagick holds the image in another orientation than it is
// shown in: it keeps the rows in the order the file stores them and only
// notes the orientation (a TGA's bottom-left origin, a TIFF's orientation
// tag, an EXIF orientation).
bool heldTurned(const Magick::Image &image)
{
    const MagickCore::OrientationType orientation = image.orientation();
    return orientation != MagickCore::UndefinedOrientation && orientation != MagickCore::TopLeftOrientation;
}

// What a decode holds at once, in budget copies: ImageMagick's own pixels
// (four samples of a Quantum each) and the transfer to Qt, with a margin
// that grows above 8 bits a sample, or for an image turned upright a
// second copy of its own pixels. A resize works on a smaller copy; the
// copy for the transfer shares the pixels unless they change (linear
// light, another colour model), which the transfer's margin covers.
double heldCopies(bool deep, bool turned)
{
    const double own = 4.0 * sizeof(MagickCore::Quantum) / 4.0;
    const double transfer = deep ? 3.5 : 1.75;
    return own + qMax(transfer, turned ? own : 0.0);
}

double heldCopies(const Magick::Image &pinged)
{
    return heldCopies(pinged.depth() > 8, heldTurned(pinged));
}

// The coders that read a TGA, by its endings.
bool isTgaCoder(const QString &coder)
{
    static const QStringList coders = {QStringLiteral("TGA"), QStringLiteral("ICB"), QStringLiteral("VDA"),
                                       QStringLiteral("VST")};
    return coders.contains(coder.toUpper());
}

// ImageMagick 6 takes the two bytes of a grey TGA pixel of 16 bits (grey,
// then alpha) for RGB555 colour. Such a file is read here, upright, into
// an image of ImageMagick's own, which then goes on as any it read (resized,
// kept for other sizes, handed to Qt with its alpha). Its samples are gone
// before the transfer to Qt. "" when `image` holds it.
QString readGreyTga(const QString &path, Magick::Image &image)
{
    GYCTga::GreyPixels pixels;
    const QString text = GYCTga::readGrey(path, heldCopies(false, false), pixels);
    if (!text.isEmpty())
        return text;
    image = Magick::Image(size_t(pixels.size.width()), size_t(pixels.size.height()), pixels.alpha ? "IA" : "I",
                          Magick::CharPixel, pixels.samples.constData());
    return {};
}

} // namespace

QString GYCLoadFileMagick::load(QString filename, QSize maxSize, const QStringList &codecs, QSize &origSize, QImage &img,
                                Magick::Image &magickImg)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    GYCMagick::initialise();

    // A document page path names the page shown; anything else shows its
    // first page.
    const auto [document, page] = GYCLoadHelpers::documentPage(filename);
    if (page < 0)
        return GYCLoadHelpers::fail(QStringLiteral("Unable to read page of %1").arg(filename));
    const QFileInfo info(document);

    // ImageMagick reads a leading "coder:" or "@" in a name as an
    // instruction; an absolute path starts with neither.
    const std::string path = info.absoluteFilePath().toStdString();

    Magick::Image image;
    bool read = false;
    for (const QString &candidate : codecs) {
        // Read without a coder, ImageMagick would fall back to the ending.
        const QString codec = candidate.isEmpty() ? GYCMagick::coderByContent(document) : candidate;
        if (codec.isEmpty()) {
            qWarning() << "ImageMagick finds no format in the content of" << filename;
            continue;
        }
        if (GYCMagick::isDeniedCoder(codec)) {
            qWarning() << "The content is for a coder that is denied:" << codec;
            continue;
        }
        if (isTgaCoder(codec)) {
            const std::optional<GYCTga::Header> tga = GYCTga::readHeader(document);
            if (tga && GYCTga::isGrey16(*tga)) {
                QString text;
                try {
                    text = readGreyTga(document, image);
                } catch (const Magick::Exception &e) {
                    text = GYCLoadHelpers::fail(QString::fromLocal8Bit(e.what()));
                }
                // (ImageMagick's own reading would only give wrong colours)
                if (!text.isEmpty())
                    return text;
                read = true;
                break;
            }
        }
        try {
            Magick::Image attempt;
            Magick::Image header;
            std::string name;
            for (Magick::Image *each : {&attempt, &header}) {
                // Warnings (an unknown tag, a short read) still give an image.
                each->quiet(true);
                each->magick(codec.toUpper().toStdString());
                // One page is shown, one is looked at and read: a document
                // of many pages costs what one of them costs.
                name = GYCMagick::onePage(*each, path, size_t(page));
            }
            // The header first: a file beyond the budget is never decoded.
            header.ping(name);
            if (header.isValid() && !GYCLoadHelpers::fitsInSize(header.columns(), header.rows()))
                return GYCLoadHelpers::fail(GYCLoadHelpers::beyondSizeText());
            const QSize declared(int(header.columns()), int(header.rows()));
            if (header.isValid() && !GYCLoadHelpers::withinBudget(declared, heldCopies(header)))
                return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(declared));
            attempt.read(name);
            if (attempt.isValid()) {
                image = attempt;
                read = true;
                break;
            }
        } catch (const Magick::Exception &e) {
            // Beyond the limits of the system's ImageMagick policy (out of
            // resources, "width or height exceeds limit"): that is
            // ImageMagick's own limit, not the budget, so the other
            // libraries (which check the budget before they decode) may
            // still try.
            qWarning() << e.what();
        }
    }

    if (!read)
        return GYCLoadHelpers::fail(QStringLiteral("Failed to read image"));

    try {
        // shown, and measured, upright, as Qt's readers give it
        if (heldTurned(image))
            image.autoOrient();
    } catch (const Magick::Exception &e) {
        return GYCLoadHelpers::fail(QString::fromLocal8Bit(e.what()));
    }

    magickImg = image;
    try {
        origSize = QSize(int(image.columns()), int(image.rows()));
        const QSize target = GYCLoadHelpers::fitSize(origSize, maxSize);
        if (target != origSize)
            GYCMagick::resize(image, target);
    } catch (const Magick::Exception &e) {
        return GYCLoadHelpers::fail(QString::fromLocal8Bit(e.what()));
    }
    return GYCMagick::toQImage(image, img);
}
