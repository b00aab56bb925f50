#include "files/gyc_bmp.h"

#include "files/gyc_blockreader.h"

#include <QFile>

#include <optional>

namespace GYCBmp {

namespace {

// the file's header, before the bitmap's
constexpr int fileHeaderBytes = 14;
// where a Windows bitmap's header (40 bytes and more) keeps its count of
// colours
constexpr int countAt = 32;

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

} // namespace

int paletteEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const std::optional<Declared> declared = readHeaders(file);
    if (!declared)
        return 0;
    const quint32 bits = declared->bits;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return 0;
    const quint32 all = 1u << bits;
    if (declared->os2 || declared->headerBytes < countAt + 4)
        return int(all);
    const quint32 used = declared->colours;
    return int(used == 0 || used > all ? all : used);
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

    if (bits >= 1 && bits <= 8) {
        const quint32 all = 1u << bits;
        if (declared->colours > all) {
            return QStringLiteral("The BMP declares a palette of %1 colours, more than %2 bits a pixel can name")
                .arg(declared->colours)
                .arg(bits);
        }
        // (OS/2's first kind keeps three bytes a colour, the others four)
        const qint64 colours = declared->colours == 0 ? all : declared->colours;
        if (fileHeaderBytes + qint64(declared->headerBytes) + colours * (declared->os2 ? 3 : 4) > size)
            return QStringLiteral("The BMP ends before its palette does");
    }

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
        if (declared->pixelsAt > size || rowBytes > (size - declared->pixelsAt) / rows)
            return endsBeforePixels;
        return {};
    }
    case rle8:
    case rle4:
        if (!runsComplete(file, declared->pixelsAt, rows, declared->compression == rle4))
            return endsBeforePixels;
        return {};
    default:
        return {};
    }
}

} // namespace GYCBmp
