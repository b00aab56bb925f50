#include "files/plugins/gyc_loadfile_devil.h"

#include "files/gyc_exiv2.h"
#include "files/gyc_loadfiledevilmutex.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "files/gyc_tga.h"
#include "files/plugins/gyc_loadfile_libvips.h"
#include "gyc_imagelibraries.h"

#include <IL/il.h>
#include <Magick++.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutexLocker>
#include <QScopeGuard>

#include <mutex>

void GYCLoadFileDevil::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gycInitDecoding();
        QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
        ilInit();
    });
}

QStringList GYCLoadFileDevil::readableEndings()
{
    initialise();
    QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
    const char *names = ilGetString(IL_LOAD_EXT);
    QStringList endings;
    if (names != nullptr) {
        for (const QString &name : QString::fromLatin1(names).toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (!endings.contains(name))
                endings << name;
        }
    }
    checkForError();
    endings.sort();
    return endings;
}

QString GYCLoadFileDevil::errorWords(unsigned int code)
{
    switch (code) {
    case IL_INVALID_ENUM:
        return QStringLiteral("an option it does not know was asked for");
    case IL_OUT_OF_MEMORY:
        return QStringLiteral("not enough memory");
    case IL_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("the format is not supported");
    case IL_INTERNAL_ERROR:
        return QStringLiteral("an internal error");
    case IL_INVALID_VALUE:
        return QStringLiteral("an invalid value was given");
    case IL_ILLEGAL_OPERATION:
        return QStringLiteral("an illegal operation");
    case IL_ILLEGAL_FILE_VALUE:
        return QStringLiteral("the file holds an invalid value");
    case IL_INVALID_FILE_HEADER:
        return QStringLiteral("the file's header is invalid");
    case IL_INVALID_PARAM:
        return QStringLiteral("an invalid parameter was given");
    case IL_COULD_NOT_OPEN_FILE:
        return QStringLiteral("the file could not be opened");
    case IL_INVALID_EXTENSION:
        return QStringLiteral("the file's ending names no format it knows");
    case IL_FILE_ALREADY_EXISTS:
        return QStringLiteral("the file exists already");
    case IL_OUT_FORMAT_SAME:
        return QStringLiteral("the image is in that format already");
    case IL_STACK_OVERFLOW:
        return QStringLiteral("its image stack overflowed");
    case IL_STACK_UNDERFLOW:
        return QStringLiteral("its image stack underflowed");
    case IL_INVALID_CONVERSION:
        return QStringLiteral("the image cannot be converted");
    case IL_BAD_DIMENSIONS:
        return QStringLiteral("the image's dimensions are invalid");
    case IL_FILE_READ_ERROR: // the same code as IL_FILE_WRITE_ERROR
        return QStringLiteral("a file could not be read or written in full");
    case IL_LIB_GIF_ERROR:
        return QStringLiteral("the GIF library failed");
    case IL_LIB_JPEG_ERROR:
        return QStringLiteral("the JPEG library failed");
    case IL_LIB_PNG_ERROR:
        return QStringLiteral("the PNG library failed");
    case IL_LIB_TIFF_ERROR:
        return QStringLiteral("the TIFF library failed");
    case IL_LIB_MNG_ERROR:
        return QStringLiteral("the MNG library failed");
    case IL_LIB_JP2_ERROR:
        return QStringLiteral("the JPEG 2000 library failed");
    case IL_LIB_EXR_ERROR:
        return QStringLiteral("the OpenEXR library failed");
    case IL_UNKNOWN_ERROR:
        return QStringLiteral("an unknown error");
    default:
        return QStringLiteral("error code %1").arg(code);
    }
}

QString GYCLoadFileDevil::checkForError()
{
    // DevIL queues a code for every step that failed, often the same one
    // over and over: each is told once, in the order it first came.
    QList<ILenum> codes;
    for (ILenum code = ilGetError(); code != IL_NO_ERROR; code = ilGetError()) {
        if (!codes.contains(code))
            codes << code;
    }
    if (codes.isEmpty())
        return {};
    QStringList words;
    for (const ILenum code : std::as_const(codes))
        words << errorWords(code);
    return QStringLiteral("DevIL: ") + words.join(QLatin1String("; "));
}

namespace {

// DevIL's image, the copy its PPM writer converts to, and Qt's image of
// the PPM with its scaled copy: never more than three at once (DevIL's
// image is gone before Qt reads).
constexpr double devilCopies = 3.0;

// Whether the file is a Softimage PIC without an alpha channel: DevIL
// makes room for three bytes a pixel for one, then writes its rows four
// bytes a pixel apart, past the end of its buffer.
bool isPicWithoutAlpha(const QString &filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // the header, then the channel packets: chained, bits, type, channels
    constexpr qsizetype headerBytes = 104;
    constexpr qsizetype packetBytes = 4;
    constexpr qsizetype mostPackets = 64;
    const QByteArray head = file.read(headerBytes + mostPackets * packetBytes);
    if (head.size() < headerBytes || !head.startsWith(QByteArray::fromHex("5380f634")) || head.mid(88, 4) != "PICT")
        return false;
    for (qsizetype at = headerBytes; at + packetBytes <= head.size(); at += packetBytes) {
        if ((uchar(head.at(at + 3)) & 0x10) != 0)
            return false;
        if (head.at(at) == 0)
            return true;
    }
    // (a chain cut short or longer than any real one: DevIL stops at its end)
    return true;
}

// Whether the file is a grey TGA of 16 bits a pixel (grey, then alpha):
// DevIL takes each of its bytes for a grey pixel of its own.
bool isGrey16Tga(const QString &filename)
{
    static const QStringList endings = {QStringLiteral("tga"), QStringLiteral("icb"), QStringLiteral("vda"),
                                        QStringLiteral("vst")};
    if (!endings.contains(QFileInfo(filename).suffix().toLower()))
        return false;
    const std::optional<GYCTga::Header> header = GYCTga::readHeader(filename);
    return header && GYCTga::isGrey16(*header);
}

// Whether the file holds a TIFF, by its first bytes (classic or big, in
// either byte order).
bool isTiff(const QString &filename)
{
    QFile file(filename);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4) || head == QByteArray("II+\0", 4)
           || head == QByteArray("MM\0+", 4);
}

// The turn, as an EXIF orientation, that is left to put what DevIL
// decodes upright. DevIL keeps most pictures as stored, a JPEG among them.
// A TIFF it reads through libtiff's RGBA reader, which mirrors by the
// orientation tag but never swaps rows and columns: for 5 to 8 it gives
// the picture as 1 to 4 would, from which a turn by 5 (for 5 and 7) or by
// 7 (for 6 and 8) is left.
int turnLeft(const QString &filename)
{
    const int orientation = GYCExiv2::readExifOrientation(filename);
    if (orientation == 1 || !isTiff(filename))
        return orientation;
    if (!GYCLoadHelpers::turnsSideways(orientation))
        return 1;
    return orientation % 2 == 1 ? 5 : 7;
}

} // namespace

QSize GYCLoadFileDevil::headerSize(const QString &filename)
{
    const QSize byQt = QImageReader(filename).size();
    if (byQt.isValid())
        return byQt;
    const QSize byVips = GYCLoadFileLibVips::headerSize(filename);
    if (byVips.isValid())
        return byVips;
    // By content only: without a coder ImageMagick falls back to the
    // ending, which may name a coder that must not run.
    GYCMagick::initialise();
    const QString coder = GYCMagick::coderByContent(filename);
    if (coder.isEmpty() || GYCMagick::isDeniedCoder(coder))
        return {};
    try {
        Magick::Image image;
        image.quiet(true);
        image.magick(coder.toStdString());
        image.ping(QFileInfo(filename).absoluteFilePath().toStdString());
        if (image.isValid())
            return QSize(int(image.columns()), int(image.rows()));
    } catch (const Magick::Exception &e) {
        qDebug() << "ImageMagick does not know the size either:" << e.what();
    }
    return {};
}

QString GYCLoadFileDevil::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    qDebug() << "args: filename = " << filename;
    qDebug() << "args: maxSize = " << maxSize;

    initialise();

    // DevIL checks a size only once it has decoded, into a buffer whose size
    // may have wrapped at 32 bits: the header is asked first, and a file
    // beyond the budget never reaches it. A format nothing else knows is
    // bounded by the check after decoding alone.
    if (isPicWithoutAlpha(filename))
        return GYCLoadHelpers::fail(QStringLiteral("DevIL cannot read a Softimage PIC without an alpha channel"));
    if (isGrey16Tga(filename))
        return GYCLoadHelpers::fail(QStringLiteral("DevIL cannot read a grey TGA of 16 bits a pixel"));

    const QSize declared = headerSize(filename);
    if (declared.isValid() && !GYCLoadHelpers::withinBudget(declared, devilCopies))
        return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(declared));

    // shown, and measured, upright, as Qt's readers give it
    const int turn = turnLeft(filename);
    const bool sideways = GYCLoadHelpers::turnsSideways(turn);

    QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
    // Whatever an earlier user of DevIL left in the queue is not ours.
    checkForError();

    ILuint imageName = 0;
    QString ppmFile;
    const auto releaseImage = [&imageName] {
        if (imageName != 0) {
            ilBindImage(0);
            ilDeleteImages(1, &imageName);
            imageName = 0;
        }
    };
    // Declared after the lock, so it runs before the lock is released.
    const auto cleanUp = qScopeGuard([&] {
        releaseImage();
        if (!ppmFile.isEmpty())
            QFile::remove(ppmFile);
    });

    ilGenImages(1, &imageName);
    ilBindImage(imageName);
    QString text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);

    ilLoadImage(QFile::encodeName(filename).constData());
    text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);

    const QSize decoded(ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT));
    text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);
    if (!GYCLoadHelpers::withinBudget(decoded, devilCopies))
        return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(decoded));
    origSize = sideways ? decoded.transposed() : decoded;

    // A name of this process alone: another Glimmora process may be
    // using DevIL in the same cache directory at the same time.
    ppmFile = GYCLoadHelpers::uniqueTempFile(QStringLiteral("glimmoradevil"), QStringLiteral("ppm"));
    ilEnable(IL_FILE_OVERWRITE);
    if (ppmFile.isEmpty() || !ilSaveImage(QFile::encodeName(ppmFile).constData())) {
        releaseImage();
        text = checkForError();
        return GYCLoadHelpers::fail(text.isEmpty() ? QStringLiteral("Failed to save image decoded with DevIL!") : text);
    }
    text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);

    // (scaled as decoded, turned after)
    QImageReader reader(ppmFile);
    GYCLoadHelpers::scaleWhileReading(reader, decoded, sideways ? maxSize.transposed() : maxSize);

    releaseImage();
    img = reader.read();

    // DevIL's stand-in for an image it could not read is a single pixel.
    if (!img.isNull() && img.size() != QSize(1, 1)) {
        img = GYCLoadHelpers::upright(img, turn);
        return {};
    }
    img = QImage();
    return GYCLoadHelpers::fail(QStringLiteral("Failed to load image with DevIL (unknown error)!"));
}
