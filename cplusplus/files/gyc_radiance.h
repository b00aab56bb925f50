#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// What Glimmora reads of a Radiance picture (RGBE, ".hdr") itself before
// DevIL reads it, which trusts the file at every step: it takes the size
// from whatever its resolution line's fields leave behind when they do
// not read as numbers, copies that line into a buffer of 80 bytes without
// room for its end, repeats "the pixel before" the first of a row from
// memory before its buffer, and reads on past the file's end, where a run
// count of nothing keeps it reading for ever.
namespace GYCRadiance {

// Whether DevIL reads the file at path as a Radiance picture: by its
// ending "hdr", or by its first bytes ("#?RADIANCE" or "#?RGBE", in any
// case) when its ending is none of devilEndings (lower case), the endings
// DevIL picks a reader by.
bool isReadByDevil(const QString &path, const QStringList &devilEndings);

// The picture's size as DevIL reads the resolution line ("-Y 480 +X 640":
// its second field the height, its fourth the width); invalid when it
// cannot read them, and for a file that is no Radiance picture.
QSize declaredSize(const QString &path);

// Why DevIL cannot read the Radiance picture at path safely: a header
// that does not end, a resolution line it cannot read (or longer than its
// buffer), a picture of which `copies` images of four bytes a pixel do not
// fit in the pixel budget (the budget's too-large text), or scanlines that
// end after the file does or repeat a pixel before the first of a row.
// "" when DevIL reads it all from the file, and for a file that does not
// begin as a Radiance picture (DevIL refuses it before it allocates
// anything).
QString problem(const QString &path, double copies);

} // namespace GYCRadiance
