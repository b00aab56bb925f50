#include "files/gyc_bmp.h"

#include "files/gyc_blockreader.h"

#include <QFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace GYCBmp {

namespace {

// the file's header, before the bitmap's
constexpr int fileHeaderBytes = 14;
// where a Windows bitmap's header (40 bytes and more) keeps its count of
// colours
constexpr int countAt = 32;
// the most pixels Qt's BMP reader takes
constexpr qint64 qtLargestArea = qint64(16384) * 16384;

// A little-endian number of `size` bytes.
quint32 numberAt(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

// What a bitmap's headers declare.
struct Declared
{
    quint32 headerBytes = 0;
    bool os2 = false;
    qint64 width = 0;
    // negative for rows from the top down
    qint64 height = 0;
    quint32 bits = 0;
    quint32 compression = 0;
    // as the header counts them (0: all its bits can name)
    quint32 colours = 0;
    quint32 pixelsAt = 0;
};

// The headers of the BMP in file; none for a file that is no BMP.
std::optional<Declared> readHeaders(QFile &file)
{
    const QByteArray head = file.read(fileHeaderBytes + countAt + 4);
    if (head.size() < fileHeaderBytes + 16 || !head.startsWith("BM"))
        return std::nullopt;
    Declared declared;
    declared.pixelsAt = numberAt(head, 10, 4);
    declared.headerBytes = numberAt(head, fileHeaderBytes, 4);
    // the bitmap's header starts with its own size: 12 for OS/2's first,
    // which holds sizes of 16 bits and no compression or count of colours
    declared.os2 = declared.headerBytes == 12;
    if (declared.os2) {
        declared.width = numberAt(head, fileHeaderBytes + 4, 2);
        declared.height = numberAt(head, fileHeaderBytes + 6, 2);
        declared.bits = numberAt(head, fileHeaderBytes + 10, 2);
        return declared;
    }
    if (head.size() < fileHeaderBytes + 20)
        return std::nullopt;
    declared.width = qint32(numberAt(head, fileHeaderBytes + 4, 4));
    declared.height = qint32(numberAt(head, fileHeaderBytes + 8, 4));
    declared.bits = numberAt(head, fileHeaderBytes + 14, 2);
    declared.compression = numberAt(head, fileHeaderBytes + 16, 4);
    if (declared.headerBytes >= countAt + 4 && head.size() >= fileHeaderBytes + countAt + 4)
        declared.colours = numberAt(head, fileHeaderBytes + countAt, 4);
    return declared;
}

// Whether the run-length coded pixels from `at` on (RLE8, or RLE4 when
// `four`) end, or cover every row, before the file does.
bool runsComplete(QFile &file, qint64 at, qint64 rows, bool four)
{
    if (!file.seek(at))
        return false;
    GYCBlockReader runs(file);
    qint64 row = 0;
    char pair[2] = {};
    while (row < rows) {
        if (!runs.read(pair, 2))
            return false;
        const quint8 count = quint8(pair[0]);
        const quint8 value = quint8(pair[1]);
        if (count > 0)
            continue; // a run of one colour
        if (value == 0) {
            ++row; // the end of a row
        } else if (value == 1) {
            return true; // the end of the picture
        } else if (value == 2) {
            // a step across and down
            if (!runs.read(pair, 2))
                return false;
            row += quint8(pair[1]);
        } else {
            // `value` pixels as they are, padded to a whole pair of bytes
            const qint64 bytes = four ? (value + 1) / 2 : value;
            if (!runs.skip(bytes + (bytes & 1)))
                return false;
        }
    }
    return true;
}

// Where and how the palette of a bitmap of at most 8 bits a pixel lies.
struct Palette
{
    qint64 at = 0;
    // three bytes an entry for OS/2's first kind, four for the others
    int entryBytes = 4;
    // as many as Qt's reader takes from the header: the count, or all its
    // bits can name when it gives none
    quint32 read = 0;
    // as many as there are: no more than lie before the pixels
    quint32 entries = 0;
};

// The palette of a bitmap of 1, 2, 4 or 8 bits a pixel; none for others.
std::optional<Palette> paletteOf(const Declared &declared)
{
    const quint32 bits = declared.bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return std::nullopt;
    const quint32 all = 1u << bits;
    Palette palette;
    palette.at = fileHeaderBytes + qint64(declared.headerBytes);
    palette.entryBytes = declared.os2 ? 3 : 4;
    palette.read = declared.colours == 0 ? all : declared.colours;
    palette.entries = std::min(palette.read, all);
    // A count that is not given leaves it to where the pixels start (a
    // start inside the headers or the first entry is taken for pixels that
    // follow the palette, as Qt's reader takes it).
    const qint64 before = (qint64(declared.pixelsAt) - palette.at) / palette.entryBytes;
    if (before >= 1 && before < palette.entries)
        palette.entries = quint32(before);
    return palette;
}

// Whether Qt's reader reads the count of colours from the header (it
// takes the headers of 40 bytes and more, and none of OS/2's first kind).
bool countRead(const Declared &declared)
{
    return !declared.os2 && declared.headerBytes >= countAt + 4;
}

// Where Qt's reader starts on the pixels, once given the palette's count
// (see qtReading): where the file says, or where it stops reading what
// comes before, when that is further on.
qint64 pixelsReadAt(const Declared &declared)
{
    qint64 before = fileHeaderBytes + qint64(declared.headerBytes);
    if (const std::optional<Palette> palette = paletteOf(declared)) {
        const quint32 read = countRead(declared) ? palette->entries : palette->read;
        before = palette->at + qint64(read) * palette->entryBytes;
    } else if ((declared.compression == 3 || declared.compression == 6) && declared.headerBytes < 108) {
        // the masks of its channels, after a header that lacks them
        before += declared.compression == 6 ? 16 : 12;
    }
    return std::max<qint64>(declared.pixelsAt, before);
}

} // namespace

bool isBmp(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && readHeaders(file).has_value();
}

int paletteEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<Declared> declared = readHeaders(file);
    if (!declared)
        return 0;
    const std::optional<Palette> palette = paletteOf(*declared);
    return palette ? int(palette->entries) : 0;
}

QImage QtReading::canvas() const
{
    if (!size.isValid())
        return {};
    QImage image(size, format);
    if (!image.isNull())
        image.fill(uint(0));
    return image;
}

QtReading qtReading(const QString &path)
{
    QtReading reading;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return reading;
    const std::optional<Declared> declared = readHeaders(file);
    if (!declared)
        return reading;
    const std::optional<Palette> palette = paletteOf(*declared);
    if (palette && countRead(*declared) && palette->entries != palette->read && palette->entries > 0) {
        reading.countAt = fileHeaderBytes + countAt;
        reading.colours = palette->entries;
    }
    // RLE8 and RLE4, read into a picture of 8 bits a pixel
    if ((declared->compression == 1 || declared->compression == 2) && !declared->os2 && declared->width > 0
        && declared->height != 0 && declared->width <= std::numeric_limits<int>::max()
        && qAbs(declared->height) <= std::numeric_limits<int>::max()
        && declared->width * qAbs(declared->height) <= qtLargestArea) {
        reading.size = QSize(int(declared->width), int(qAbs(declared->height)));
        reading.format = QImage::Format_Indexed8;
    }
    return reading;
}

QString problem(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<Declared> declared = readHeaders(file);
    if (!declared)
        return {};
    const qint64 size = file.size();
    const quint32 bits = declared->bits;
    const QString endsBeforePixels = QStringLiteral("The BMP ends before its pixels do");

    if (const std::optional<Palette> palette = paletteOf(*declared)) {
        const quint32 all = 1u << bits;
        if (declared->colours > all) {
            return QStringLiteral("The BMP declares a palette of %1 colours, more than %2 bits a pixel can name")
                .arg(declared->colours)
                .arg(bits);
        }
        const quint32 read = countRead(*declared) ? palette->entries : palette->read;
        if (palette->at + qint64(read) * palette->entryBytes > size)
            return QStringLiteral("The BMP ends before its palette does");
    }
    const qint64 pixelsAt = pixelsReadAt(*declared);

    const qint64 rows = qAbs(declared->height);
    // uncompressed, or with masks for its channels
    constexpr quint32 plain = 0;
    constexpr quint32 rle8 = 1;
    constexpr quint32 rle4 = 2;
    constexpr quint32 masks = 3;
    constexpr quint32 alphaMasks = 6;
    switch (declared->compression) {
    case plain:
    case masks:
    case alphaMasks: {
        // each row padded to four bytes
        const qint64 rowBytes = (declared->width * bits + 31) / 32 * 4;
        if (declared->width <= 0 || rows == 0 || rowBytes <= 0)
            return {};
        if (pixelsAt > size || rowBytes > (size - pixelsAt) / rows)
            return endsBeforePixels;
        return {};
    }
    case rle8:
    case rle4:
        if (!runsComplete(file, pixelsAt, rows, declared->compression == rle4))
            return endsBeforePixels;
        return {};
    default:
        return {};
    }
}

} // namespace GYCBmp
