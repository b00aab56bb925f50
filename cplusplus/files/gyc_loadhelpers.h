#pragma once

#include <QDateTime>
#include <QImage>
#include <QImageReader>
#include <QPair>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>

// What every loader shares: the fit rule, the pixel budget and temporary
// file names.
namespace GYCLoadHelpers {

// The most pixels one decode may hold at once, its working copies counted
// in images of four bytes a pixel: the decoded image, a scaled copy, a
// library's own buffer. A quarter of a gigapixel, about 1 GB: large scans
// and panoramas still fit, and a previewer does not take the machine down
// on a file that only claims a huge size.
constexpr qint64 pixelBudget = 256'000'000;
// The most pixels a file may claim at all. A reduced decode (a JPEG at
// 1/2 to 1/8 of its size) still reads every pixel of the source, and past
// this it takes longer than a preview may; in a small file such a claim
// is a bomb.
constexpr qint64 sourcePixelLimit = 4 * pixelBudget;
// Qt's reader refuses any single image above this: one image of the
// budget at four bytes a pixel.
constexpr int allocationLimitMB = int((pixelBudget * 4 + (1 << 20) - 1) >> 20);

// Whether a file may claim `size` at all (sourcePixelLimit).
bool withinSourceLimit(const QSize &size);
// Whether `copies` images of `size` held at once stay within the budget
// (an image of eight bytes a pixel counts twice, one of a byte a quarter).
bool withinBudget(const QSize &size, double copies = 1.0);
// The error text for a source beyond the budget, or one a library refused
// as beyond its limits for the reason given.
QString tooLargeText(const QSize &size);
QString tooLargeText(const QString &reason);
// Whether a width and a height that a library counts in a wider type fit
// in a size (an int each); one that does not would turn negative.
bool fitsInSize(quint64 width, quint64 height);
// The too-large text for a picture or drawing whose width or height does
// not fit in a size: "Image too large: wider or taller than 2147483647
// pixels".
QString beyondSizeText();
// Whether a loader's text refuses the file as too large: the dispatch hands
// such a file to no other library.
bool isTooLargeText(const QString &text);
// The error text for a drawing that is read whole and well, yet has no
// size, so nothing to show. No other library is asked either: one would
// only make up a size of its own, or fail for some other reason.
QString noSizeText();
// A size of the same shape scaled down until `copies` images of it fit in
// the budget (unchanged when they do).
QSize clampToBudget(const QSize &size, double copies = 1.0);
// An image format's pixel in budget copies (bytes a pixel / 4).
double copiesPerPixel(QImage::Format format);

// Sets the reader's process-wide limit to allocationLimitMB: above Qt's
// default, which refuses large scans and panoramas, and below what would
// let a file that only claims a huge size exhaust memory.
void raiseAllocationLimit();

// The size `reader` decodes its image at, as its file's header tells: the
// size the reader reports, or for a GIF its logical screen where that is
// larger. Qt's GIF reader reports the first frame's size when the screen
// is much larger, yet draws every frame on a canvas of the screen's size.
// Looks at the first bytes only.
QSize decodedSize(QImageReader &reader);

// The size `reader` decodes its image at within the budget, given the
// size it reports (`stored`) and the size wanted (`target`, both in the
// stored orientation): `target` when that fits, a smaller size when the
// reader can decode straight at a reduced size (JPEG's DCT scaling), or
// an invalid size when the image is too large for either.
QSize budgetedReadSize(QImageReader &reader, const QSize &stored, const QSize &target);

// Whether `reader` would read its file through one of Qt's plug-ins that
// render documents (Qt PDF's): such a reader may hang or crash on a
// hostile file, and documents are rendered by the decoder process only.
// Looks at the first bytes only.
bool readsDocument(QImageReader &reader);
// Whether `reader` would read its file through Qt SVG's plug-in, which
// takes any gzip data for a compressed drawing and inflates it without a
// bound: drawings are rendered by the decoder process only. Looks at the
// first bytes only.
bool readsDrawing(QImageReader &reader);

// The size `source` is shown at inside `box`: scaled down with its aspect
// ratio kept when it is wider or taller, never enlarged, and never below one
// pixel on either side. A box of (-1, -1) means no scaling; a side that is
// not positive is not bounded.
QSize fitSize(const QSize &source, const QSize &box);

// Whether the path names something that exists but is no regular file (or
// link to one): a named pipe, a device, a socket, a folder. Such a thing
// is never opened: reading a pipe or a device blocks or never ends.
bool isSpecialFile(const QString &path);
// The error text for a path that is no regular file.
QString notRegularText(const QString &path);
// The log text for a read of path given up after its time limit, which
// goes on by itself (a file system that stops answering).
QString leftBehindText(const QString &path);
// Opens path for reading when it names a regular file (or a link to one);
// anything else is never opened: a FIFO without a writer would hold the
// opening, and one that took the file's place meanwhile does not either
// (opened without waiting, then looked at again). The descriptor (closed
// on exec), or -1 with the reason in why: notRegularText, or the system's
// words for a file that cannot be opened.
int openRegular(const QString &path, QString *why = nullptr);

// Reads up to size bytes of the open file at offset into data, as far as
// the file goes; -1 when nothing could be read for an error. failed, when
// given, tells whether an error ended the read (after some bytes, too).
qint64 readAt(int handle, char *data, qint64 size, qint64 offset, bool *failed = nullptr);
// The whole of a regular file of at most maxBytes, or nothing when it is
// larger or cannot be read completely (a device or pipe has no size to
// check and might never end).
std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes);

// The file on disk a name stands for: the document of a page path
// ("2::PDF::/a/b.pdf"), the archive of a member path ("p.jpg::ARC::/a/c.zip"),
// or the name itself.
QString containerFile(const QString &name);

// The document and page a document page path names ("2::PDF::/a/b.djvu":
// /a/b.djvu and 2); any other name is the first page (0) of itself. The
// page is -1 when the part before the marker is no page number.
QPair<QString, int> documentPage(const QString &name);

// A re-request answered from a kept full-size decode: the full size, and
// the picture fitted into maxSize. False (nothing changed) for a request
// of the full size, which is decoded afresh.
bool answerFromFull(const QImage &full, const QSize &maxSize, QSize &origSize, QImage &img);

// One version of a file: what a copy kept in memory is keyed on. A file
// replaced by another of the same size and time (as cp -p, rsync -t and
// unpacking leave it) has another inode or at least another change time,
// which no one can set. Invalid for a path that names nothing.
struct FileVersion
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    // a regular file (not a folder, a pipe or a device)
    bool regular = false;

    bool isValid() const { return size >= 0; }
    bool operator==(const FileVersion &other) const = default;
    // the version as a text, for keys
    QString key() const;
};

// The version of the file at path (a link followed).
FileVersion fileVersion(const QString &path);

// The version of the file behind a name (containerFile): pages and members
// are keyed on their document's or archive's version.
FileVersion containerVersion(const QString &name);

// The loaders' common last step: `img` scaled down to fitSize(origSize,
// maxSize) when that is smaller than the image.
void fitImage(QImage &img, const QSize &origSize, const QSize &maxSize);

// The picture as an EXIF orientation (1 to 8) says it is shown, for a
// library that gives it as stored: mirrored, turned by a half or a quarter,
// or both; unchanged for 1 or any other value. 5 to 8 swap its width and
// height (turnsSideways).
QImage upright(const QImage &img, int orientation);
bool turnsSideways(int orientation);

// A new unique file name in the cache directory, e.g. for "glimmora_xcf"
// and "png" something like ".../glimmora_xcf_a1B2c3.png". The file is
// created empty so that the name cannot be taken by anyone else; the
// caller removes it.
QString uniqueTempFile(const QString &prefix, const QString &suffix);
// Where uniqueTempFile makes its files from now on instead of the cache
// directory (a process's private folder).
void setTemporaryFolder(const QString &folder);

// A loader's failure: the text logged as a warning and returned. Some
// loaders log it as a quoted string.
QString fail(const QString &text);
QString failQuoted(const QString &text);

// Lets `reader` decode straight at the size `origSize` takes inside
// maxSize, when maxSize is a real box (both sides above 5) that is
// smaller than the image.
void scaleWhileReading(QImageReader &reader, const QSize &origSize, const QSize &maxSize);

// Runs one loader; one that throws must not take the thread (and the
// process) with it: it counts as failed, with the exception's text.
QString guarded(const QString &loader, const std::function<QString()> &call);

// The ImageMagick codecs the format database names for a file: those of
// its ending (none when the database has no entry for it: an ending is no
// coder's name), then those of its MIME type not named yet. ImageMagick
// takes any name for a coder, and some (TEXT) abort the process on a file
// that is no input of theirs.
QStringList magickCodecNames(const QString &suffix, const QString &mime, const QVariantMap &byEnding,
                             const QVariantMap &byMimeType);

// The screen's physical resolution, read once on the GUI thread (the image
// thread must never wait for the GUI thread); 96 without a screen.
void cacheScreenResolution();
double screenResolution();

} // namespace GYCLoadHelpers
