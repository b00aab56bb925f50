#pragma once

#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

// What every loader shares: the fit rule, the pixel budget and temporary
// file names.
namespace GYCLoadHelpers {

// The most pixels one decoded image may have (about a gigapixel, 4 GiB at
// four bytes a pixel): large scans and panoramas stay well below it, a
// file that only claims a huge size does not take the machine down.
constexpr qint64 pixelBudget = 1'000'000'000;
constexpr int allocationLimitMB = 4096;

bool withinBudget(const QSize &size);
// The error text for a source beyond the budget.
QString tooLargeText(const QSize &size);
// A size of the same shape scaled down into the budget (unchanged when
// it is within).
QSize clampToBudget(const QSize &size);

// Qt's default refuses large scans and panoramas; this sets the reader's
// process-wide limit to allocationLimitMB, which still keeps a file that
// only claims a huge size from exhausting memory.
void raiseAllocationLimit();

// The size `source` is shown at inside `box`: scaled down with its aspect
// ratio kept when it is wider or taller, never enlarged. A box of (-1, -1)
// means no scaling; a side that is not positive is not bounded.
QSize fitSize(const QSize &source, const QSize &box);

// Whether the path names something that exists but is no regular file (or
// link to one): a named pipe, a device, a socket, a folder. Such a thing
// is never opened: reading a pipe or a device blocks or never ends.
bool isSpecialFile(const QString &path);
// The error text for a path that is no regular file.
QString notRegularText(const QString &path);

// The file on disk a name stands for: the document of a page path
// ("2::PDF::/a/b.pdf"), the archive of a member path ("p.jpg::ARC::/a/c.zip"),
// or the name itself.
QString containerFile(const QString &name);

// The loaders' common last step: `img` scaled down to fitSize(origSize,
// maxSize) when that is smaller than the image.
void fitImage(QImage &img, const QSize &origSize, const QSize &maxSize);

// A new unique file name in the cache directory, e.g. for "glimmora_xcf"
// and "png" something like ".../glimmora_xcf_a1B2c3.png". The file is
// created empty so that the name cannot be taken by anyone else; the
// caller removes it.
QString uniqueTempFile(const QString &prefix, const QString &suffix);

// A loader's failure: the text logged as a warning and returned. Some
// loaders log it as a quoted string.
QString fail(const QString &text);
QString failQuoted(const QString &text);

// Lets `reader` decode straight at the size `origSize` takes inside
// maxSize, when maxSize is a real box (both sides above 5) that is
// smaller than the image.
void scaleWhileReading(QImageReader &reader, const QSize &origSize, const QSize &maxSize);

} // namespace GYCLoadHelpers
