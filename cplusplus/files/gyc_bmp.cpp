#include "files/gyc_bmp.h"

#include <QFile>

namespace GYCBmp {

namespace {

// the file's header, before the bitmap's
constexpr int fileHeaderBytes = 14;

// A little-endian number of `size` bytes.
quint32 numberAt(const QByteArray &bytes, int at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | quint8(bytes.at(at + i));
    return value;
}

} // namespace

int paletteEntries(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // The bitmap's header starts with its own size: 12 for OS/2's first,
    // which holds no count of colours; Windows' (40 and more) and OS/2's
    // second (16 to 64) count them from its 32nd byte on, when that long.
    constexpr int countAt = 32;
    const QByteArray head = file.read(fileHeaderBytes + countAt + 4);
    if (head.size() < fileHeaderBytes + 16 || !head.startsWith("BM"))
        return 0;
    const quint32 headerBytes = numberAt(head, fileHeaderBytes, 4);
    const bool os2 = headerBytes == 12;
    const quint32 bits = numberAt(head, fileHeaderBytes + (os2 ? 10 : 14), 2);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8)
        return 0;
    const quint32 all = 1u << bits;
    if (os2 || headerBytes < countAt + 4 || head.size() < fileHeaderBytes + countAt + 4)
        return int(all);
    const quint32 used = numberAt(head, fileHeaderBytes + countAt, 4);
    return int(used == 0 || used > all ? all : used);
}

} // namespace GYCBmp
