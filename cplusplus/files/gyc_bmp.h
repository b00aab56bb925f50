#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// What Glimmora reads of a Windows or OS/2 bitmap itself, where a library
// gets it wrong: the size of its palette, and whether the file holds what
// its header declares. DevIL takes the palette of one of 1 or 4 bits a
// pixel for all the colours those bits can name, whatever the file says,
// and the bytes after it (its pixels) for the colours it lacks; and it
// reads a palette or pixels the file does not hold without a check.
namespace GYCBmp {

// Whether the file at path starts with a bitmap's headers (as this reads
// them: "BM", then a header of OS/2's first kind or a Windows one).
bool isBmp(const QString &path);

// The colours of the palette of the BMP at path: as many as it says it
// uses, or all that its bits a pixel can name when it says none (or more),
// but no more than lie before its pixels (a palette whose count is not
// given may be shorter than its bits can name). 0 when the file is no BMP
// of at most 8 bits a pixel or cannot be read.
int paletteEntries(const QString &path);

// What Qt's BMP reader must be given to read the BMP at path as it is.
// Without a count of colours it takes all its bits a pixel can name, also
// where fewer lie before the pixels, and reads the pixels from where those
// end; and it leaves the pixels a run-length coded bitmap skips (its rows'
// ends, its steps, its early end) as they lay in memory.
struct QtReading
{
    // The count of colours to write at countAt (in the bytes of the file
    // as Qt's reader reads them), -1 when the one there is right.
    qint64 countAt = -1;
    quint32 colours = 0;
    // A picture of this size and format, of the palette's first colour
    // (index 0) all over, for the reader to read into (null when it sets
    // every pixel itself).
    QSize size;
    QImage::Format format = QImage::Format_Invalid;

    bool needsHelp() const { return countAt >= 0 || size.isValid(); }
    // The picture for the reader to read into, when there is one.
    QImage canvas() const;
};
QtReading qtReading(const QString &path);

// Why the BMP at path cannot be read as its header declares it: a palette
// of more colours than its pixels can name, or a file that ends before its
// palette or its pixels do (a run-length coded one before the end of its
// runs), each from where Qt's reader reads it once it has what qtReading()
// gives it. "" when it holds them all, and for a file that is no BMP or one
// coded otherwise (whose reader checks for itself).
QString problem(const QString &path);

} // namespace GYCBmp
