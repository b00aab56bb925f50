/*
 * Helpers shared by the image loaders: they decide whether and at what size a picture may be
 * decoded within a pixel budget, estimate libjpeg's extra memory from a JPEG's own segments, open
 * and read regular files through POSIX calls, split document-page and archive-member names, fit
 * and turn decoded images, stamp file versions for the load cache, and build the error texts the
 * loaders return. budgetedReadSize draws on copiesPerPixel, jpegCoefficientCopies and dctEighths;
 * fitSize underlies fitImage, scaleWhileReading and answerFromFull. The temporary folder and the
 * screen resolution are process-wide state; the resolution is only read on the GUI thread, so
 * cacheScreenResolution must run there before other threads see anything but the 96 dpi fallback.
 */
#include "files/gyc_loadhelpers.h"

#include "singletons/gyc_configfiles.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTemporaryFile>
#include <QTransform>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>
#include <new>
#include <cmath>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GYCLoadHelpers {

namespace {

double area(const QSize &size)
{
    // In doubles, so that two ints multiplied cannot overflow: 70000 x 70000 is already past int's
    // range.
    return double(size.width()) * double(size.height());
}

// What libjpeg holds besides the decoded rows, in budget copies of the
// whole picture. A picture that comes in more than one scan (progressive,
// or a first scan with fewer components than the frame) has every DCT
// coefficient of every component buffered, two bytes a sample at the
// source size, whatever size it is decoded at; one scan streams. Unknown
// (no frame or scan header among the first segments): the most a frame
// can have, four full components.
double jpegCoefficientCopies(QIODevice &device)
{
    // Four components at two bytes a sample, over the four bytes a budget copy holds
    // (copiesPerPixel counts 32 bits a pixel as one copy): 2.0.
    constexpr double unknown = 4 * 2 / 4.0;
    const auto byte = [&device]() -> int {
        char c = 0;
        return device.getChar(&c) ? int(quint8(c)) : -1;
    };
    const auto word = [&byte]() -> int {
        const int high = byte();
        const int low = byte();
        return high < 0 || low < 0 ? -1 : (high << 8) | low;
    };
    // Every JPEG starts with the SOI marker; anything else is left to the reader and costed as
    // unknown.
    if (word() != 0xffd8)
        return unknown;

    bool multiScan = false;
    double samples = 0; // samples a pixel, the subsampling of each component counted
    int components = 0;
    // The count bounds the walk through a file made of endless small segments.
    for (int segment = 0; segment < 1000; ++segment) {
        int marker = byte();
        if (marker != 0xff)
            return unknown;
        // Any run of 0xff fill bytes may come before a marker code.
        while (marker == 0xff)
            marker = byte();
        if (marker < 0)
            return unknown;
        // TEM, the restart markers and SOI stand alone; reading a length after them would misparse
        // the next segment.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8))
            continue; // no length, no data
        const int length = word();
        if (length < 2)
            return unknown;
        // The whole segment is read even when unused, so that the next byte read is the next
        // marker.
        const QByteArray data = device.read(length - 2);
        if (data.size() != length - 2)
            return unknown;
        // Indexes past a short segment read as 0, so a cut frame header yields zero components
        // instead of reading out of range.
        const auto at = [&data](int i) { return i < data.size() ? int(quint8(data.at(i))) : 0; };

        // SOF0 to SOF15 without DHT (c4), JPG (c8) and DAC (cc)
        if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
            multiScan = (marker & 0x3) == 0x2; // progressive: c2, c6, ca, ce
            // Frame header: precision, height, width, then the component count at byte 5 and three
            // bytes a component (id, sampling byte H<<4|V, table).
            components = at(5);
            int maxH = 1;
            int maxV = 1;
            for (int c = 0; c < components; ++c) {
                maxH = qMax(maxH, at(7 + 3 * c) >> 4);
                maxV = qMax(maxV, at(7 + 3 * c) & 0xf);
            }
            // Each component counts its share of samples against the largest sampling. Example,
            // 4:2:0: Y at 2x2 and Cb, Cr at 1x1 give 4/4 + 1/4 + 1/4 = 1.5 samples a pixel.
            samples = 0;
            for (int c = 0; c < components; ++c)
                samples += double((at(7 + 3 * c) >> 4) * (at(7 + 3 * c) & 0xf)) / (maxH * maxV);
        } else if (marker == 0xda) {
            if (components == 0)
                return unknown;
            // A scan header's first byte is its component count; a first scan with fewer
            // components than the frame means more scans follow.
            if (at(0) < components)
                multiScan = true;
            // Decided at the first scan: a progressive 4:2:0 picture gives 1.5 x 2 / 4 = 0.75
            // copies; a single scan buffers none.
            return multiScan ? samples * 2 / 4.0 : 0.0;
        } else if (marker == 0xd9) {
            // End of image before any scan: nothing to go by.
            return unknown;
        }
    }
    return unknown;
}

double jpegCoefficientCopies(QImageReader &reader)
{
    // The file is opened a second time so the reader's own position is not moved.
    if (!reader.fileName().isEmpty()) {
        QFile file(reader.fileName());
        if (file.open(QIODevice::ReadOnly))
            return jpegCoefficientCopies(file);
    }
    QBuffer header;
    if (reader.device())
        header.setData(reader.device()->peek(1 << 20));
    header.open(QIODevice::ReadOnly);
    return jpegCoefficientCopies(header);
}

// The factor n/8 libjpeg decodes at, through Qt, for a scaled size: the
// smallest at least as large as `target`.
int dctEighths(const QSize &stored, const QSize &target)
{
    // The smaller ratio keeps both sides at least as large as the target. Example: 4000x3000 to
    // 1200x900 gives factor 3.33, 8 / 3.33 = 2.4, rounded up to 3: decoded at 1500x1125, then
    // scaled; to 1000x750, factor 4 gives exactly 2/8.
    const double factor = qMin(double(stored.width()) / target.width(), double(stored.height()) / target.height());
    return qBound(1, int(std::ceil(8.0 / factor)), 8);
}

} // namespace

bool withinSourceLimit(const QSize &size)
{
    // Checks the stored picture alone, before any budget or copies.
    return area(size) <= double(sourcePixelLimit);
}

bool withinBudget(const QSize &size, double copies)
{
    // An invalid size never fits, so callers refuse it.
    return size.isValid() && area(size) * copies <= double(pixelBudget);
}

void raiseAllocationLimit()
{
    // Qt's limit is static: it holds for every QImageReader of the process.
    QImageReader::setAllocationLimit(allocationLimitMB);
}

QString tooLargeText(const QSize &size)
{
    return QStringLiteral("Image too large: %1x%2 pixels").arg(size.width()).arg(size.height());
}

QString tooLargeText(const QString &reason)
{
    return QStringLiteral("Image too large: %1").arg(reason);
}

bool fitsInSize(quint64 width, quint64 height)
{
    // QSize holds ints; a header's unsigned sides past int's largest cannot be represented.
    constexpr quint64 largest = quint64(std::numeric_limits<int>::max());
    return width <= largest && height <= largest;
}

QString beyondSizeText()
{
    return tooLargeText(QStringLiteral("wider or taller than %1 pixels").arg(std::numeric_limits<int>::max()));
}

bool isTooLargeText(const QString &text)
{
    // The prefix of both tooLargeText forms and of beyondSizeText, so a caller can tell a refusal
    // by size from other failures.
    return text.startsWith(QLatin1String("Image too large: "));
}

QString noSizeText()
{
    return QStringLiteral("Error: the drawing has no size");
}

QSize clampToBudget(const QSize &size, double copies)
{
    if (!size.isValid() || withinBudget(size, copies))
        return size;
    // Both sides shrink by the same factor, so area x copies lands at the budget; truncating to
    // int keeps it at or under.
    const double factor = std::sqrt(double(pixelBudget) / (area(size) * copies));
    QSize clamped(qMax(1, int(size.width() * factor)), qMax(1, int(size.height() * factor)));
    // a side of one pixel leaves the other to shrink alone
    const int longest = int(double(pixelBudget) / copies);
    if (clamped.height() == 1)
        clamped.setWidth(qMin(clamped.width(), longest));
    if (clamped.width() == 1)
        clamped.setHeight(qMin(clamped.height(), longest));
    return clamped;
}

double copiesPerPixel(QImage::Format format)
{
    if (format == QImage::Format_Invalid)
        return 1.0;
    // One copy is 32 bits a pixel: ARGB32 counts 1.0, RGBA64 2.0, Grayscale8 0.25; Invalid (format
    // not known before reading) counts as 1.0.
    return QImage::toPixelFormat(format).bitsPerPixel() / 32.0;
}

QSize decodedSize(QImageReader &reader)
{
    const QSize reported = reader.size();
    // Only GIF is looked into; every other format keeps the reader's size.
    if (!reported.isValid() || reader.format().toLower() != "gif")
        return reported;
    QByteArray header;
    if (!reader.fileName().isEmpty()) {
        QFile file(reader.fileName());
        if (file.open(QIODevice::ReadOnly))
            header = file.read(10);
    } else if (reader.device()) {
        header = reader.device()->peek(10);
    }
    if (header.size() < 10 || !header.startsWith("GIF8"))
        return reported;
    // The GIF header's logical screen width and height, little-endian at bytes 6 and 8; each side
    // takes the larger, e.g. reported 100x50 with a screen of 80x200 gives 100x200.
    const auto word = [&header](int at) { return int(quint8(header.at(at))) | int(quint8(header.at(at + 1))) << 8; };
    return reported.expandedTo(QSize(word(6), word(8)));
}

// Returns the size to ask the reader for: the target, a smaller eighth of a JPEG, or an invalid
// size when nothing fits the budget.
QSize budgetedReadSize(QImageReader &reader, const QSize &stored, const QSize &target)
{
    if (stored.isEmpty())
        return target; // nothing to decode: the reader says what is wrong
    // An invalid return means too large.
    if (!withinSourceLimit(stored))
        return {};
    // The reader's format before decoding; an unknown one counts as one copy.
    const double copies = copiesPerPixel(reader.imageFormat());

    const QByteArray format = reader.format().toLower();
    const bool jpeg = format == "jpeg" || format == "jpg";
    if (!jpeg || !reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // decoded whole, then scaled
        const double held = area(stored) + (target != stored ? area(target) : 0.0);
        return held * copies <= double(pixelBudget) ? target : QSize();
    }

    // libjpeg decodes at n/8 of the size, Qt scales that to the size asked
    // for; the coefficients of a picture in several scans are held all along.
    const double coefficients = jpegCoefficientCopies(reader) * area(stored);
    // The coefficient buffer, libjpeg's output at n/8 (sides rounded up) and, when that differs
    // from the size asked, Qt's scaled copy.
    const auto held = [&](const QSize &size) {
        const int n = dctEighths(stored, size);
        const QSize decoded((stored.width() * n + 7) / 8, (stored.height() * n + 7) / 8);
        return coefficients + copies * (area(decoded) + (decoded != size ? area(size) : 0.0));
    };
    if (held(target) <= double(pixelBudget))
        return target;
    // Failing the target, tries exact eighths of the stored size from 7/8 down and takes the first
    // narrower than the target whose decode fits the budget.
    for (int n = 7; n >= 1; --n) {
        const QSize reduced(stored.width() * n / 8, stored.height() * n / 8);
        if (!reduced.isEmpty() && reduced.width() < target.width() && held(reduced) <= double(pixelBudget))
            return reduced;
    }
    // Even 1/8 is over the budget (the coefficients alone may be): refused.
    return {};
}

QSize fitSize(const QSize &source, const QSize &box)
{
    // Both -1 means full size.
    if (box.width() == -1 && box.height() == -1)
        return source;
    // A side of 0 or less leaves that direction unbounded.
    const int maxW = box.width() > 0 ? box.width() : INT_MAX;
    const int maxH = box.height() > 0 ? box.height() : INT_MAX;
    // Never enlarges.
    if (source.width() <= maxW && source.height() <= maxH)
        return source;
    // A line of a picture (65535 x 1) keeps one pixel across: its short side
    // would round to nothing.
    const QSize fitted = source.scaled(QSize(maxW, maxH), Qt::KeepAspectRatio);
    // Example: 4000x1000 into 800x800 gives 800x200; 65535x1 gives 800x0, kept at 800x1.
    return QSize(qMax(1, fitted.width()), qMax(1, fitted.height()));
}

bool isSpecialFile(const QString &path)
{
    const QFileInfo info(path);
    // True for directories, FIFOs, devices and sockets; a missing path is not special.
    return info.exists() && !info.isFile();
}

QString notRegularText(const QString &path)
{
    return QStringLiteral("Not a regular file: %1").arg(path);
}

QString leftBehindText(const QString &path)
{
    return QStringLiteral("Reading %1 takes too long, it is left behind").arg(path);
}

int openRegular(const QString &path, QString *why)
{
    // The path's bytes in the file system's encoding, for the POSIX calls.
    const QByteArray name = QFile::encodeName(path);
    const auto refuse = [&](const QString &reason) {
        if (why)
            *why = reason;
        return -1;
    };
    const auto systemError = [&]() {
        // errno is saved first: building the message may overwrite it.
        const int error = errno;
        return refuse(QStringLiteral("Unable to open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error))));
    };
    struct stat info {};
    // Stat before open, so a FIFO or device is refused without being opened.
    if (::stat(name.constData(), &info) != 0)
        return systemError();
    if (!S_ISREG(info.st_mode))
        return refuse(notRegularText(path));
    // O_NONBLOCK keeps open from waiting on a FIFO swapped in after the stat; O_CLOEXEC keeps the
    // handle from child processes; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int handle = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (handle < 0)
        return systemError();
    // Checked again on the handle, since the path may have been replaced between stat and open.
    if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(handle);
        return refuse(notRegularText(path));
    }
    // The caller owns the handle and must close it.
    return handle;
}

qint64 readAt(int handle, char *data, qint64 size, qint64 offset, bool *failed)
{
    qint64 done = 0;
    if (failed)
        *failed = false;
    // pread leaves the handle's offset alone; short reads are continued up to size bytes or end of
    // file, and interrupted calls are retried.
    while (done < size) {
        const ssize_t got = ::pread(handle, data + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            if (failed)
                *failed = true;
            // An error after some bytes returns what was read with failed set, so the caller can
            // tell it from a short file.
            return done > 0 ? done : -1;
        }
        // End of file: done may be below size with failed false.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

std::optional<QByteArray> readWholeFile(const QString &path, qint64 maxBytes)
{
    QFile file(path);
    // A sequential device (pipe, socket) has no size to check, so it is refused, as is a file
    // already larger than maxBytes.
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() > maxBytes)
        return std::nullopt;
    const qint64 size = file.size();
    // (read as far as it goes: as large as maxBytes, asked for at once, it
    // would be allocated at once)
    QByteArray data = file.readAll();
    // Checked again after reading, since the file may have been cut or grown in between.
    if (file.error() != QFileDevice::NoError || data.size() < size || data.size() > maxBytes)
        return std::nullopt;
    return data;
}

QString containerFile(const QString &name)
{
    QString file = name;
    // Keeps what follows the first marker of each kind: "3::PDF::/d/a.pdf" gives "/d/a.pdf".
    if (file.contains(QLatin1String("::PDF::")))
        file = file.section(QStringLiteral("::PDF::"), 1);
    if (file.contains(QLatin1String("::ARC::")))
        file = file.section(QStringLiteral("::ARC::"), 1);
    return file;
}

QPair<QString, int> documentPage(const QString &name)
{
    static const QString marker = QStringLiteral("::PDF::");
    const qsizetype at = name.indexOf(marker);
    // No marker: the name itself, page 0.
    if (at < 0)
        return {name, 0};
    bool number = false;
    const int page = name.left(at).toInt(&number);
    // "4::PDF::/d/a.pdf" gives ("/d/a.pdf", 4); a prefix that is not a number, or is negative,
    // gives page -1.
    return {name.mid(at + marker.size()), number && page >= 0 ? page : -1};
}

void fitImage(QImage &img, const QSize &origSize, const QSize &maxSize)
{
    // Both -1 means full size: left as decoded.
    if (img.isNull() || (maxSize.width() == -1 && maxSize.height() == -1))
        return;
    const QSize target = fitSize(origSize, maxSize);
    // Only shrinks, so an image the reader already scaled to the target or below is kept;
    // IgnoreAspectRatio because fitSize has already kept the proportions.
    if (target != origSize && (target.width() < img.width() || target.height() < img.height()))
        img = img.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage upright(const QImage &img, int orientation)
{
    // (a quarter turn of Qt's own is exact: no pixel is made up)
    const auto clockwise = [](const QImage &image) { return image.transformed(QTransform().rotate(90)); };
    // The EXIF orientation values; 1 and any unknown value leave the image as it is.
    switch (orientation) {
    case 2:
        return img.mirrored(true, false);
    case 3:
        return img.mirrored(true, true);
    case 4:
        return img.mirrored(false, true);
    case 5:
        // Flipped top to bottom, then a quarter turn clockwise: a transpose.
        return clockwise(img.mirrored(false, true));
    case 6:
        return clockwise(img);
    case 7:
        return clockwise(img.mirrored(true, false));
    case 8:
        // A quarter turn anticlockwise.
        return img.transformed(QTransform().rotate(270));
    default:
        return img;
    }
}

bool turnsSideways(int orientation)
{
    // Orientations 5 to 8 swap width and height, so a size from the header must be swapped to
    // match the upright image.
    return orientation >= 5 && orientation <= 8;
}

namespace {
QString &temporaryFolder()
{
    // Empty until setTemporaryFolder; empty means the cache directory.
    static QString folder;
    return folder;
}
} // namespace

void setTemporaryFolder(const QString &folder)
{
    temporaryFolder() = folder;
}

QString uniqueTempFile(const QString &prefix, const QString &suffix)
{
    const QString dir = temporaryFolder().isEmpty() ? GYCConfigFiles::get().getCacheDir() : temporaryFolder();
    // Created if missing; a failure shows as open failing below.
    QDir().mkpath(dir);
    // QTemporaryFile replaces XXXXXX with a unique part and creates the file, reserving the name.
    QTemporaryFile file(QStringLiteral("%1/%2_XXXXXX.%3").arg(dir, prefix, suffix));
    // The file outlives this object and the caller removes it; "" is returned when it cannot be
    // created.
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    return file.fileName();
}

QString fail(const QString &text)
{
    // noquote writes the text as it stands; failQuoted lets QDebug quote and escape it.
    qWarning().noquote() << text;
    return text;
}

QString failQuoted(const QString &text)
{
    qWarning() << text;
    return text;
}

void scaleWhileReading(QImageReader &reader, const QSize &origSize, const QSize &maxSize)
{
    // Sides of 5 or less, or a box not smaller than the picture, read at full size; fitImage can
    // scale afterwards.
    if (maxSize.width() > 5 && maxSize.height() > 5
        && (maxSize.width() < origSize.width() || maxSize.height() < origSize.height()))
        reader.setScaledSize(fitSize(origSize, maxSize));
}

bool readsDocument(QImageReader &reader)
{
    return reader.format() == "pdf";
}

bool readsDrawing(QImageReader &reader)
{
    // the plug-in's own names, or a MIME type's name set as the format
    static const QList<QByteArray> names = {"svg", "svgz", "svg+xml", "svg+xml-compressed"};
    return names.contains(reader.format().toLower());
}

QString FileVersion::key() const
{
    // Joins all five fields with dots, so the key differs whenever any of them does.
    return QStringLiteral("%1.%2.%3.%4.%5").arg(device).arg(inode).arg(size).arg(modifiedNs).arg(changedNs);
}

FileVersion fileVersion(const QString &path)
{
    struct ::stat info = {};
    FileVersion version;
    // An empty path or a failed stat gives the default-constructed version.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return version;
    constexpr qint64 nsPerSecond = 1000000000;
    version.device = quint64(info.st_dev);
    version.inode = quint64(info.st_ino);
    version.size = qint64(info.st_size);
    // Nanoseconds, so two writes in one second still differ; the change time also moves when a
    // file is rewritten with its old modification time put back.
    version.modifiedNs = qint64(info.st_mtim.tv_sec) * nsPerSecond + info.st_mtim.tv_nsec;
    version.changedNs = qint64(info.st_ctim.tv_sec) * nsPerSecond + info.st_ctim.tv_nsec;
    version.regular = S_ISREG(info.st_mode);
    return version;
}

FileVersion containerVersion(const QString &name)
{
    // A page or member is versioned by the file on disk that holds it.
    return fileVersion(containerFile(name));
}

bool answerFromFull(const QImage &full, const QSize &maxSize, QSize &origSize, QImage &img)
{
    if (full.isNull())
        return false;
    // origSize is set even when false is returned.
    origSize = full.size();
    // The full-size request (width -1) is left to the caller, who takes full as it is.
    if (maxSize.width() == -1)
        return false;
    // the fitted size as it is: QImage would work out the proportions
    // again and round a line's short side to nothing
    img = full.scaled(fitSize(origSize, maxSize), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return true;
}

QString guarded(const QString &loader, const std::function<QString()> &call)
{
    // A bad_alloc or any std::exception from the loader becomes error text; anything else thrown
    // passes on.
    try {
        return call();
    } catch (const std::bad_alloc &) {
        const QString text = QStringLiteral("Not enough memory to decode the image");
        qWarning() << loader << text;
        return text;
    } catch (const std::exception &e) {
        const QString text = QString::fromLocal8Bit(e.what());
        qWarning() << loader << "failed:" << text;
        return text;
    }
}

QStringList magickCodecNames(const QString &suffix, const QString &mime, const QVariantMap &byEnding,
                             const QVariantMap &byMimeType)
{
    // The ending's codecs first, by lower-cased suffix, then the MIME type's, each only once: [A,
    // B] and [B, C] give [A, B, C].
    QStringList list = byEnding.value(suffix.toLower()).toStringList();
    if (!mime.isEmpty()) {
        const QStringList codecs = byMimeType.value(mime).toStringList();
        for (const QString &codec : codecs) {
            if (!list.contains(codec))
                list << codec;
        }
    }
    return list;
}

namespace {
// 0: not read yet
std::atomic<double> cachedDpi{0.0};
constexpr double fallbackDpi = 96.0;
} // namespace

void cacheScreenResolution()
{
    // Read once; later calls return at once.
    if (cachedDpi.load() > 0)
        return;
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    // QScreen is read on the GUI thread only; elsewhere nothing is cached and the fallback stands.
    if (!app || QThread::currentThread() != app->thread())
        return;
    QScreen *screen = QGuiApplication::primaryScreen();
    // A reported 0 leaves the cache empty, so the next GUI-thread call reads again.
    cachedDpi.store(screen ? screen->physicalDotsPerInch() : fallbackDpi);
}

double screenResolution()
{
    cacheScreenResolution();
    const double dpi = cachedDpi.load();
    // 96 until the GUI thread has cached a value.
    return dpi > 0 ? dpi : fallbackDpi;
}

} // namespace GYCLoadHelpers
