#pragma once

#include <QString>

// What Glimmora reads of a Windows or OS/2 bitmap itself, where a library
// gets it wrong: the size of its palette, and whether the file holds what
// its header declares. DevIL takes the palette of one of 1 or 4 bits a
// pixel for all the colours those bits can name, whatever the file says,
// and the bytes after it (its pixels) for the colours it lacks; and it
// reads a palette or pixels the file does not hold without a check.
namespace GYCBmp {

// The colours of the palette that the BMP at path declares: as many as it
// says it uses, or all that its bits a pixel can name when it says none
// (or more). 0 when the file is no BMP of at most 8 bits a pixel or cannot
// be read.
int paletteEntries(const QString &path);

// Why the BMP at path cannot be read as its header declares it: a palette
// of more colours than its pixels can name, or a file that ends before its
// palette or its pixels do (a run-length coded one before the end of its
// runs). "" when it holds them all, and for a file that is no BMP or one
// coded otherwise (whose reader checks for itself).
QString problem(const QString &path);

} // namespace GYCBmp
