#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

// The memory DevIL allocates. DevIL leaves parts of what it allocates
// unset where a file holds less than it declares (pixels after a cut,
// entries of a colour map it does not fill): every block comes cleared, so
// that what it does not set is black (or the first colour of a map), the
// same every time. The blocks come from calloc, which leaves a large block
// to the kernel, whose pages are cleared one by one as they are first
// used: a block sized from a header the file cannot fill costs only what
// is written to it.
//
// DevIL takes many sizes from a header without a check (and some from
// memory its readers never set, when the file ends before its header
// does). While a file is read, one allocation may take no more than the
// file can account for (allocationLimit); a larger one fails, as if memory
// had run out, and the load is refused as too large.
class GYCLoadFileDevilMemory
{
public:
    // Hands DevIL these allocation functions. Call under the DevIL lock,
    // after ilInit().
    static void install();

    // The most one allocation may take while a file of fileBytes bytes
    // is read whose header declares a picture of `declared` (invalid when
    // unknown): the largest of 64 MiB, the declared picture at 16 bytes a
    // pixel (four channels of floats) and 2048 times the file's size (more
    // than any coding of pixels packs into a byte, short of a hostile one).
    static qint64 allocationLimit(qint64 fileBytes, const QSize &declared);

    // While one lives (under the DevIL lock, around the read of a file),
    // DevIL's allocations are bounded by allocationLimit; after it they
    // are not (DevIL's conversions of a picture of a size already checked).
    class Reading
    {
    public:
        Reading(qint64 fileBytes, const QSize &declared);
        ~Reading();
        Reading(const Reading &) = delete;
        Reading &operator=(const Reading &) = delete;

        // The largest allocation refused so far, 0 when none was.
        qint64 refusedBytes() const;
        // "" when no allocation was refused, otherwise the too-large text:
        // "Image too large: the file claims N MiB at once, more than its M
        // bytes hold".
        QString refusalText() const;

    private:
        const qint64 m_fileBytes;
    };
};
