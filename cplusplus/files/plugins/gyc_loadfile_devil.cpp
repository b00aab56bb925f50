#include "files/plugins/gyc_loadfile_devil.h"

#include "files/gyc_bmp.h"
#include "files/gyc_exiv2.h"
#include "files/gyc_loadfiledevilmemory.h"
#include "files/gyc_loadfiledevilmutex.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "files/gyc_radiance.h"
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

#include <algorithm>
#include <mutex>

void GYCLoadFileDevil::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gycInitDecoding();
        QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
        ilInit();
        GYCLoadFileDevilMemory::install();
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
// Of a Radiance picture DevIL holds three floats a pixel (three copies),
// then the bytes its PPM writer converts them to, Qt's image of the PPM and
// its scaled copy.
constexpr double radianceCopies = 5.0;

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

// The header of a file that DevIL reads as a TGA (by its ending); none for
// another file.
std::optional<GYCTga::Header> tgaHeader(const QString &filename)
{
    static const QStringList endings = {QStringLiteral("tga"), QStringLiteral("icb"), QStringLiteral("vda"),
                                        QStringLiteral("vst")};
    if (!endings.contains(QFileInfo(filename).suffix().toLower()))
        return std::nullopt;
    return GYCTga::readHeader(filename);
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

// A TIFF's orientation as libtiff reads it, asked through Qt's reader of
// TIFF, which is libtiff's too. libtiff leaves an orientation entry of a
// type other than a whole number aside (as if there were none), where
// Exiv2 reads the text "6" as 6.
int libtiffOrientation(const QString &filename)
{
    // Qt's transformations in the order of their values, as orientations
    constexpr int orientations[] = {1, 2, 4, 3, 6, 7, 5, 8};
    const int transformation = int(QImageReader(filename, "tiff").transformation());
    return transformation >= 0 && transformation < 8 ? orientations[transformation] : 1;
}

// The turn, as an EXIF orientation, that is left to put what DevIL
// decodes upright. DevIL keeps most pictures as stored, a JPEG among them.
// A TIFF it reads through libtiff's RGBA reader, which mirrors by the
// orientation tag as libtiff reads it but never swaps rows and columns:
// for 5 to 8 it gives the picture as 1 to 4 would, from which a turn by 5
// (for 5 and 7) or by 7 (for 6 and 8) is left.
int turnLeft(const QString &filename)
{
    if (!isTiff(filename))
        return GYCExiv2::readExifOrientation(filename);
    const int orientation = libtiffOrientation(filename);
    if (!GYCLoadHelpers::turnsSideways(orientation))
        return 1;
    return orientation % 2 == 1 ? 5 : 7;
}

// DevIL looks the indices of a colour-mapped picture up in its colour map
// without a check when it converts the picture, and takes whatever lies
// past the map in memory (an earlier file's pixels, say) for an index
// beyond it. The map of the picture DevIL holds is made as long as an
// index of 8 bits reaches: its first `colours` entries kept, the others
// black, so that every pixel past the map shows black. "" when that is
// done or there is nothing to do, otherwise the reason. Call only while
// holding the DevIL lock.
QString completeColourMap(int colours)
{
    if (ilGetInteger(IL_IMAGE_FORMAT) != IL_COLOUR_INDEX)
        return {};
    // (indices of more bits it looks up past any map it holds)
    const int indexBytes = ilGetInteger(IL_IMAGE_BPP);
    if (indexBytes != 1)
        return QStringLiteral("DevIL cannot look up colour indices of %1 bits").arg(indexBytes * 8);
    constexpr int allIndices = 256;
    const int entryBytes = ilGetInteger(IL_PALETTE_BPP);
    const ILubyte *map = ilGetPalette();
    if (colours <= 0 || entryBytes <= 0 || map == nullptr)
        return QStringLiteral("The picture's pixels point into a colour map it does not have");
    if (colours >= allIndices)
        return {};
    QByteArray complete(qsizetype(allIndices) * entryBytes, '\0');
    std::copy_n(map, qsizetype(colours) * entryBytes, complete.data());
    ilRegisterPal(complete.data(), ILuint(complete.size()), ilGetInteger(IL_PALETTE_TYPE));
    return GYCLoadFileDevil::checkForError();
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

    // DevIL's readers take sizes from a header they never checked, and
    // from memory they never set when the file holds no header at all.
    const QFileInfo info(filename);
    if (info.isFile() && info.size() == 0)
        return GYCLoadHelpers::fail(QStringLiteral("The file is empty"));

    // DevIL checks a size only once it has decoded, into a buffer whose size
    // may have wrapped at 32 bits: the header is asked first, and a file
    // beyond the budget never reaches it. A format nothing else knows is
    // bounded by what one allocation may take while it is read
    // (GYCLoadFileDevilMemory) and by the check after decoding.
    if (isPicWithoutAlpha(filename))
        return GYCLoadHelpers::fail(QStringLiteral("DevIL cannot read a Softimage PIC without an alpha channel"));
    // A grey TGA of 16 bits a pixel (grey, then alpha): DevIL takes each
    // of its bytes for a grey pixel of its own. Of a colour map of 16 bits
    // an entry it sets the first entry alone, the others keep whatever was
    // in memory (and one of 15 bits it refuses in words that say less).
    const std::optional<GYCTga::Header> tga = tgaHeader(filename);
    if (tga && GYCTga::isGrey16(*tga))
        return GYCLoadHelpers::fail(QStringLiteral("DevIL cannot read a grey TGA of 16 bits a pixel"));
    if (tga && GYCTga::hasColourMap16(*tga)) {
        return GYCLoadHelpers::fail(
            QStringLiteral("DevIL cannot read a TGA whose colour map has entries of %1 bits").arg(tga->colourMapDepth));
    }
    // DevIL reads a map or pixels the file does not hold without a check
    const QString missing = tga ? GYCTga::problem(*tga, filename) : GYCBmp::problem(filename);
    if (!missing.isEmpty())
        return GYCLoadHelpers::fail(missing);

    // A Radiance picture as DevIL itself reads its header and scanlines
    QSize declared;
    if (GYCRadiance::isReadByDevil(filename, readableEndings())) {
        const QString damaged = GYCRadiance::problem(filename, radianceCopies);
        if (!damaged.isEmpty())
            return GYCLoadHelpers::fail(damaged);
        declared = GYCRadiance::declaredSize(filename);
    } else {
        declared = headerSize(filename);
        if (declared.isValid() && !GYCLoadHelpers::withinBudget(declared, devilCopies))
            return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(declared));
    }

    // shown, and measured, upright, as Qt's readers give it
    const int turn = turnLeft(filename);
    const bool sideways = GYCLoadHelpers::turnsSideways(turn);
    // (DevIL makes a BMP's palette as long as its bits a pixel can name)
    const int bmpPalette = GYCBmp::paletteEntries(filename);
    const bool isBmp = !tga && GYCBmp::isBmp(filename);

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

    {
        const GYCLoadFileDevilMemory::Reading reading(info.size(), declared);
        // A bitmap is read as one whatever its name: DevIL goes by the ending
        // first, and its guess by content takes a small one for another format.
        ilLoad(isBmp ? IL_BMP : IL_TYPE_UNKNOWN, QFile::encodeName(filename).constData());
        text = checkForError();
        // (DevIL tells a refused allocation as memory that ran out)
        const QString refused = reading.refusalText();
        if (!refused.isEmpty())
            return GYCLoadHelpers::fail(refused);
    }
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);

    const QSize decoded(ilGetInteger(IL_IMAGE_WIDTH), ilGetInteger(IL_IMAGE_HEIGHT));
    text = checkForError();
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);
    if (!GYCLoadHelpers::withinBudget(decoded, devilCopies))
        return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(decoded));
    const int colours = ilGetInteger(IL_PALETTE_NUM_COLS);
    text = completeColourMap(bmpPalette > 0 ? std::min(colours, bmpPalette) : colours);
    if (!text.isEmpty())
        return GYCLoadHelpers::fail(text);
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
