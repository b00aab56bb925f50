/*
 * Reads a TGA's 18-byte header and, from it, checks whether the file really holds the colour map
 * and pixels the header declares, and decodes grey pictures itself. readHeader() feeds the other
 * functions, and Header::pixelsOffset() tells each where the pixels start. problem() walks
 * run-length packets only to count the pixels they cover, storing none. readGrey() reads the
 * pixels through a GYCBlockReader and puts each one where it is shown: rows from the top, each
 * from the left.
 */
#include "files/gyc_tga.h"

#include "files/gyc_blockreader.h"
#include "files/gyc_loadhelpers.h"

#include <QFile>

#include <algorithm>

namespace GYCTga {

namespace {

constexpr qint64 headerBytes = 18;

int byteAt(const QByteArray &bytes, int at)
{
    return int(quint8(bytes.at(at)));
}

int wordAt(const QByteArray &bytes, int at)
{
    // Fields are little-endian: bytes 0x20 0x03 give 0x0320, which is 800.
    return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8;
}

} // namespace

qint64 Header::pixelsOffset() const
{
    // a colour map's entries take whole bytes (15 bits take two)
    const qint64 map = colourMapType == 1 ? qint64(colourMapLength) * ((colourMapDepth + 7) / 8) : 0;
    // For idLength 4 and a colour map of 256 entries of 24 bits: 18 + 4 + 256·3 = 790. Entries of
    // 15 bits take (15+7)/8 = 2 bytes each.
    return headerBytes + idLength + map;
}

std::optional<Header> readHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(headerBytes);
    if (bytes.size() < headerBytes)
        return std::nullopt;
    Header header;
    header.idLength = byteAt(bytes, 0);
    header.colourMapType = byteAt(bytes, 1);
    header.imageType = byteAt(bytes, 2);
    // Bytes 3 and 4 and bytes 8 to 11 are not read; width and height are the words at 12 and 14.
    header.colourMapLength = wordAt(bytes, 5);
    header.colourMapDepth = byteAt(bytes, 7);
    header.size = QSize(wordAt(bytes, 12), wordAt(bytes, 14));
    header.depth = byteAt(bytes, 16);
    header.descriptor = byteAt(bytes, 17);
    return header;
}

bool storedRightToLeft(const QString &path)
{
    const std::optional<Header> header = readHeader(path);
    return header && header->rightToLeft();
}

bool isGrey16(const Header &header)
{
    // (a colour map is 0 or 1: another number is no TGA)
    return header.grey() && header.depth == 16 && header.colourMapType <= 1 && !header.size.isEmpty();
}

bool hasColourMap16(const Header &header)
{
    return header.colourMapped() && header.colourMapType == 1
           && (header.colourMapDepth == 15 || header.colourMapDepth == 16);
}

QString problem(const Header &header, const QString &path)
{
    // An unknown type, an empty size or no depth yields "", leaving the judgement to whichever
    // reader decodes the file.
    const bool known = header.colourMapped() || header.imageType == 2 || header.imageType == 3
                       || header.imageType == 10 || header.imageType == 11;
    if (!known || header.size.isEmpty() || header.depth <= 0)
        return {};
    if (header.colourMapped() && (header.colourMapType != 1 || header.colourMapLength == 0))
        return QStringLiteral("The TGA's pixels point into a colour map it does not have");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 pixelsAt = header.pixelsOffset();
    if (pixelsAt > file.size())
        return QStringLiteral("The TGA ends before its colour map does");
    const QString truncated = QStringLiteral("The TGA ends before its pixels do");
    // Bytes per pixel, rounded up: 15 bits take 2, and 24 take 3.
    const qint64 stored = (header.depth + 7) / 8;
    // The count is 64-bit, since 65535·65535 overflows an int.
    const qint64 count = qint64(header.size.width()) * header.size.height();
    if (!header.runLength())
        return stored * count > file.size() - pixelsAt ? truncated : QString();

    // packets: a count, then one pixel repeated or as many as it names
    if (!file.seek(pixelsAt))
        return truncated;
    GYCBlockReader packets(file);
    for (qint64 n = 0; n < count;) {
        char packet = 0;
        if (!packets.read(&packet, 1))
            return truncated;
        // The low 7 bits hold the count minus one: 0x85 is a repeated packet of 6 pixels with one
        // stored pixel, so stored bytes are skipped.
        const qint64 length = (quint8(packet) & 0x7f) + 1;
        const bool repeated = (quint8(packet) & 0x80) != 0;
        if (!packets.skip(repeated ? stored : stored * length))
            return truncated;
        // The last packet may overshoot the count; that is accepted here, while readGrey() clamps
        // it.
        n += length;
    }
    return {};
}

QString readGrey(const QString &path, double copies, GreyPixels &pixels)
{
    // Cleared first, so that every failure leaves pixels empty.
    pixels = GreyPixels();
    const std::optional<Header> header = readHeader(path);
    if (!header || !header->grey() || header->colourMapType > 1)
        return GYCLoadHelpers::fail(QStringLiteral("Not a grey TGA: %1").arg(path));
    if (header->depth != 8 && header->depth != 16)
        return GYCLoadHelpers::fail(QStringLiteral("A grey TGA of %1 bits a pixel cannot be read").arg(header->depth));
    const QSize size = header->size;
    if (size.isEmpty())
        return GYCLoadHelpers::fail(QStringLiteral("The TGA holds no pixels"));
    // The budget is checked before the sample array is allocated.
    if (!GYCLoadHelpers::withinBudget(size, copies))
        return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(size));

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(header->pixelsOffset()))
        return GYCLoadHelpers::fail(QStringLiteral("The TGA ends before its pixels start"));

    const int stored = header->depth / 8;
    // the second byte of a 16-bit pixel is alpha only when the descriptor
    // says so
    const bool alpha = stored == 2 && header->alphaBits() > 0;
    // With alpha, each pixel keeps two samples (grey, then alpha); otherwise the second byte of a
    // 16-bit pixel is read but not kept.
    const int kept = alpha ? 2 : 1;
    const qint64 count = qint64(size.width()) * size.height();
    QByteArray samples(count * kept, Qt::Uninitialized);
    // An array that did not get the full length is reported as too large.
    if (samples.size() != count * kept)
        return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(size));

    // The n-th pixel of the file, in its place as shown.
    char *out = samples.data();
    const auto place = [&](qint64 n, const char *pixel) {
        const int row = int(n / size.width());
        const int column = int(n % size.width());
        // With width 4 and height 3, n = 5 is row 1 and column 1. Stored bottom-up (the default),
        // it lands at y = 3−1−1 = 1; stored right to left, at x = 4−1−1 = 2.
        const int y = header->topDown() ? row : size.height() - 1 - row;
        const int x = header->rightToLeft() ? size.width() - 1 - column : column;
        char *at = out + (qint64(y) * size.width() + x) * kept;
        at[0] = pixel[0];
        if (alpha)
            at[1] = pixel[1];
    };

    GYCBlockReader source(file);
    const QString truncated = QStringLiteral("The TGA ends before its pixels do");
    char pixel[2] = {};
    for (qint64 n = 0; n < count;) {
        if (!header->runLength()) {
            if (!source.read(pixel, stored))
                return GYCLoadHelpers::fail(truncated);
            place(n++, pixel);
            continue;
        }
        // a packet: its count, then one pixel repeated or as many as its
        // count names (a packet may run on into the next row)
        char packet = 0;
        if (!source.read(&packet, 1))
            return GYCLoadHelpers::fail(truncated);
        const bool repeated = (quint8(packet) & 0x80) != 0;
        // The clamp keeps a packet that runs past the last pixel from writing beyond the samples.
        const qint64 length = std::min<qint64>((quint8(packet) & 0x7f) + 1, count - n);
        // A repeated packet's single pixel is read once and placed length times.
        if (repeated && !source.read(pixel, stored))
            return GYCLoadHelpers::fail(truncated);
        for (qint64 i = 0; i < length; ++i) {
            if (!repeated && !source.read(pixel, stored))
                return GYCLoadHelpers::fail(truncated);
            place(n++, pixel);
        }
    }

    // The result is filled in only after every pixel has been placed.
    pixels.size = size;
    pixels.alpha = alpha;
    pixels.samples = std::move(samples);
    return {};
}

} // namespace GYCTga
