#include "singletons/gyc_scriptsfilespaths.h"

#include "files/gyc_filelook.h"
#include "files/gyc_filenames.h"
#include "files/gyc_loadhelpers.h"
#include "files/plugins/gyc_loadfile_archive.h"
#include "other/gyc_mediasource.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsimages.h"
#include "singletons/gyc_scriptsother.h"
#include "singletons/gyc_settingscpp.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QProcess>
#include <QSaveFile>
#include <QThread>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// The most bytes of a picture laidOnWhite sets aside at once.
constexpr qsizetype whiteBandBytes = 4 << 20;

// Has the pages of a picture's bytes made writable before they are read.
// A picture the decoder process handed over is a private mapping of its
// pixels: a page read and then written is copied on a second fault, which
// also flushes the processors' address caches, several times slower than
// a page written first (copied once, as MADV_POPULATE_WRITE does). For
// memory of this process's own the pages are there already. (Linux 5.14
// and later; an older kernel refuses the advice, and the pages are copied
// as they are written.)
void writableAhead(uchar *bytes, qsizetype length)
{
#ifdef MADV_POPULATE_WRITE
    const quintptr page = quintptr(::sysconf(_SC_PAGESIZE));
    const quintptr first = quintptr(bytes) & ~(page - 1);
    const quintptr end = (quintptr(bytes) + quintptr(length) + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void *>(first), end - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(bytes)
    Q_UNUSED(length)
#endif
}

// A picture of colours from a table whose pixels may name more colours
// than the table holds (a BMP whose palette is short, say) gets a whole
// table: Qt's JPEG writer looks every index up without a bound. Past the
// table's end come the colours Qt itself shows for such pixels when it
// converts the picture for the window: none (transparent) for 8 bits a
// pixel, black and then white for a single bit.
void completeColourTable(QImage &img)
{
    if (img.format() != QImage::Format_Indexed8 && img.format() != QImage::Format_Mono
        && img.format() != QImage::Format_MonoLSB)
        return;
    const qsizetype all = qsizetype(1) << img.depth();
    QList<QRgb> table = img.colorTable();
    if (table.size() >= all)
        return;
    if (img.depth() == 1) {
        if (table.isEmpty())
            table << qRgb(0, 0, 0);
        table << qRgb(255, 255, 255);
    } else {
        table.resize(all, qRgba(0, 0, 0, 0));
    }
    img.setColorTable(table);
}

// The picture with what is transparent laid on white, as a QPainter paints
// it on a white sheet, made in the picture's own memory: a large picture
// is not held twice. Each band of rows is set aside and painted back over
// itself in an opaque format of 8 bits a colour, which takes no more bytes
// a pixel than the picture's own (the rest of a wider pixel is left
// unused); a picture of colours from a table gets its table laid on white.
// The result shares `img`'s memory and lives no longer than it; `img`
// itself is used up. A picture of fewer than three bytes a pixel (alpha
// only, four bits a channel) is painted on a new sheet. Null when there is
// no memory for it.
QImage laidOnWhite(QImage &img)
{
    const auto withMetadata = [&img](QImage picture) {
        picture.setColorSpace(img.colorSpace());
        picture.setDotsPerMeterX(img.dotsPerMeterX());
        picture.setDotsPerMeterY(img.dotsPerMeterY());
        return picture;
    };
    const auto paintOnWhite = [](QImage &sheet, const QImage &picture) {
        sheet.fill(Qt::white);
        QPainter painter;
        if (!painter.begin(&sheet))
            return false;
        painter.drawImage(0, 0, picture);
        return true;
    };

    if (img.colorCount() > 0) {
        QList<QRgb> table = img.colorTable();
        QImage colours(int(table.size()), 1, QImage::Format_ARGB32);
        QImage sheet(colours.size(), QImage::Format_RGB32);
        if (colours.isNull() || sheet.isNull())
            return {};
        for (int i = 0; i < table.size(); ++i)
            colours.setPixel(i, 0, table.at(i));
        if (!paintOnWhite(sheet, colours))
            return {};
        for (int i = 0; i < table.size(); ++i)
            table[i] = sheet.pixel(i, 0);
        img.setColorTable(table);
        return img;
    }

    const int bytesPerPixel = img.depth() / 8;
    if (bytesPerPixel < 3) {
        QImage sheet(img.size(), QImage::Format_RGB32);
        if (sheet.isNull() || !paintOnWhite(sheet, img))
            return {};
        return withMetadata(sheet);
    }
    const QImage::Format opaque = bytesPerPixel >= 4 ? QImage::Format_RGB32 : QImage::Format_RGB888;
    // (a picture shared with another one is copied here, the other one
    // left as it is)
    uchar *const pixels = img.bits();
    if (pixels == nullptr)
        return {};
    const int width = img.width();
    const int height = img.height();
    const qsizetype stride = img.bytesPerLine();
    const int bandRows = int(qBound(qsizetype(1), whiteBandBytes / stride, qsizetype(height)));
    for (int top = 0; top < height; top += bandRows) {
        const int rows = qMin(bandRows, height - top);
        writableAhead(pixels + top * stride, rows * stride);
        const QImage band = img.copy(0, top, width, rows);
        QImage sheet(pixels + top * stride, width, rows, stride, opaque);
        if (band.isNull() || !paintOnWhite(sheet, band))
            return {};
    }
    return withMetadata(QImage(pixels, width, height, stride, opaque));
}

bool isRemote(const QString &path)
{
    return path.startsWith(QLatin1String("http:")) || path.startsWith(QLatin1String("https:"));
}

struct Prefix
{
    QLatin1String text;
    int length; // characters removed
};

// Decodes the %XX escapes of a file URL's path. A "%" that starts no
// escape stays as it is, so a URL written by hand with a bare "%" in a
// name still names that file.
QString decodeFileUrlPath(const QString &text)
{
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '%' && i + 2 < in.size() && std::isxdigit(uchar(in.at(i + 1)))
            && std::isxdigit(uchar(in.at(i + 2)))) {
            out += char(QByteArray::fromHex(in.mid(i + 1, 2)).at(0));
            i += 2;
        } else {
            out += in.at(i);
        }
    }
    return QString::fromUtf8(out);
}

// Removes the first prefix the path starts with (only one). What a file
// URL carries is decoded here, once: a plain path is never decoded, so a
// name with a "%" in it stays as it is on disk.
template<size_t N>
QString stripPrefix(QString path, const std::array<Prefix, N> &prefixes)
{
    for (const Prefix &prefix : prefixes) {
        if (path.startsWith(prefix.text)) {
            path.remove(0, prefix.length);
            // the rest of a file URL is its percent-encoded path
            return prefix.text.startsWith(QLatin1String("file:")) ? decodeFileUrlPath(path) : path;
        }
    }
    return path;
}

constexpr std::array<Prefix, 5> linuxPrefixes{{
    {QLatin1String("file:////"), 8},
    {QLatin1String("file:///"), 7},
    {QLatin1String("file://"), 6},
    {QLatin1String("image://full/"), 13},
    {QLatin1String("image://thumb/"), 14},
}};

// Strips the prefix, follows one level of symbolic link to an existing
// target, and cleans the result.
template<size_t N>
QString stripAndClean(const QString &input, const std::array<Prefix, N> &prefixes)
{
    QString path = stripPrefix(input, prefixes);
    const QFileInfo info(path);
    // (a target whose name Qt cannot spell is reached through the link
    // alone: its QString names no file)
    if (info.isSymLink() && info.exists()) {
        const QString target = info.symLinkTarget();
        if (QFileInfo::exists(target))
            path = target;
    }
    return QDir::cleanPath(path);
}

} // namespace

GYCScriptsFilesPaths &GYCScriptsFilesPaths::get()
{
    static GYCScriptsFilesPaths instance;
    return instance;
}

QString GYCScriptsFilesPaths::cleanPath(QString path)
{
    if (isRemote(path))
        return path.trimmed();
    return stripAndClean(path, linuxPrefixes);
}

QString GYCScriptsFilesPaths::cleanPath_windows(QString path)
{
    static constexpr std::array<Prefix, 5> prefixes{{
        {QLatin1String("file:///"), 8},
        {QLatin1String("file://"), 7},
        {QLatin1String("file:/"), 6},
        {QLatin1String("image://full/"), 13},
        {QLatin1String("image://thumb/"), 14},
    }};
    return stripAndClean(path, prefixes);
}

QString GYCScriptsFilesPaths::getBasename(QString fullpath)
{
    return fullpath.isEmpty() ? QString() : QFileInfo(fullpath).baseName();
}

QString GYCScriptsFilesPaths::getFilename(QString path)
{
    qDebug() << "args: path =" << path;
    if (path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://")))
        return path;
    // The name as it is on disk: only a file URL carries an encoded path.
    return QFileInfo(stripPrefix(path, linuxPrefixes)).fileName();
}

QString GYCScriptsFilesPaths::withoutControls(QString text)
{
    return GYCFileNames::withoutControls(text);
}

QString GYCScriptsFilesPaths::getDir(QString fullpath)
{
    return fullpath.isEmpty() ? QString() : QFileInfo(fullpath).absolutePath();
}

QString GYCScriptsFilesPaths::getSuffix(QString path)
{
    return path.isEmpty() ? QString() : QFileInfo(path).completeSuffix();
}

QString GYCScriptsFilesPaths::toAbsolutePath(QString path)
{
    if (path.startsWith(QLatin1String("http:/")) || path.startsWith(QLatin1String("https:/")))
        return path;
    return QFileInfo(path).absoluteFilePath();
}

QString GYCScriptsFilesPaths::toPercentEncoding(QString str)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(str));
}

QString GYCScriptsFilesPaths::fromPercentEncoding(QByteArray str)
{
    return QUrl::fromPercentEncoding(str);
}

QString GYCScriptsFilesPaths::toFileUrl(QString path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

QString GYCScriptsFilesPaths::toMediaUrl(QString path)
{
    if (GYCLoadHelpers::isSpecialFile(path)) {
        qWarning().noquote() << GYCLoadHelpers::notRegularText(path);
        return {};
    }
    return GYCMediaSource::urlFor(path);
}

bool GYCScriptsFilesPaths::isFileSupported(QString path)
{
    qDebug() << "args: path =" << path;

    if (isRemote(path)) {
        qDebug() << "Remote URL detected: supported.";
        return true;
    }

    const QString cleaned = cleanPath(path);
    if (!QFileInfo::exists(cleaned)) {
        qDebug() << "File does not exist: not supported.";
        return false;
    }

    if (GYCLoadHelpers::isSpecialFile(cleaned)) {
        qDebug() << "Not a regular file: not supported.";
        return false;
    }

    const QString suffix = QFileInfo(path).suffix().toLower();
    if (GYCFileFormats::get().getAllFormats().contains(suffix)) {
        qDebug() << "Supported suffix detected.";
        return true;
    }

    // A local web page goes to the URL viewer whatever the lists hold
    // (".htm" is in none of them).
    if (GYCScriptsImages::get().isLocalURL(path)) {
        qDebug() << "Local web page detected.";
        return true;
    }

    qDebug() << "Unknown suffix:" << suffix;
    // The cleaned path: a "file:///" text names no file of its own, and the
    // content of the file it names decides.
    const QString mimetype = GYCFileLook::get().mimeType(cleaned);
    if (GYCFileFormats::get().getAllMimeTypes().contains(mimetype)) {
        qDebug() << "Supported mime-type detected.";
        return true;
    }

    // What the image area gives a viewer of its own is supported, also where
    // its kind test reaches beyond the lists: any text type (a script's type
    // that is text/plain underneath too), a text under an ending another
    // format claims, the book and drawing endings, what the content tells
    // (an animation, a panorama) and a sound whose type is a listed one
    // underneath (Opus in Ogg). The other kinds answer from the lists
    // alone. The image area asks with the cleaned path, and so does this.
    GYCScriptsImages &kinds = GYCScriptsImages::get();
    if (kinds.isEpub(cleaned) || kinds.isSVG(cleaned) || kinds.isTextDocument(cleaned) || kinds.isItAnimated(cleaned)
        || kinds.isPhotoSphere(cleaned) || kinds.isAudio(cleaned)) {
        qDebug() << "Supported file kind detected.";
        return true;
    }

    qDebug() << "Unknown mime-type:" << mimetype;
    qDebug() << "File is not supported by Glimmora. Not yet.";
    return false;
}

QString GYCScriptsFilesPaths::externalGroup(const QString &path)
{
    if (path.startsWith(QLatin1String("http:/")) || path.startsWith(QLatin1String("https:/")))
        return QStringLiteral("url");

    const GYCFileFormats &f = GYCFileFormats::get();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const bool comicBook = GYCScriptsImages::comicBookEndings().contains(suffix);

    // First by the ending against the lists of endings, then by the MIME
    // type against the lists of MIME types.
    const auto walk = [&](const QString &key, bool byEnding) -> QString {
        const auto in = [&](const QStringList &endings, const QStringList &mimeTypes) {
            return (byEnding ? endings : mimeTypes).contains(key);
        };
        if (in(f.getAllFormatsPoppler(), f.getAllMimeTypesPoppler()))
            return QStringLiteral("documents");
        if (in(f.getAllFormatsLibArchive(), f.getAllMimeTypesLibArchive()) && comicBook)
            return QStringLiteral("comicbooks");
        if (in(f.getAllFormatsEBook(), f.getAllMimeTypesEBook()))
            return QStringLiteral("ebooks");
        if (in(f.getAllFormatsLibArchive(), f.getAllMimeTypesLibArchive()))
            return QStringLiteral("archives");
        if (in(f.getAllFormatsLibmpv(), f.getAllMimeTypesLibmpv()) || in(f.getAllFormatsVideo(), f.getAllMimeTypesVideo()))
            return QStringLiteral("videos");
        if (in(f.getAllFormatsText(), f.getAllMimeTypesText()))
            return QStringLiteral("text");
        if (byEnding ? f.isImageEnding(key) : f.isImageMimeType(key))
            return QStringLiteral("images");
        return {};
    };

    const QString group = walk(suffix, true);
    if (!group.isEmpty())
        return group;
    return walk(GYCFileLook::get().mimeType(path), false);
}

bool GYCScriptsFilesPaths::openInDefault(QString path)
{
    qDebug() << "args: path =" << path;
    if (path.isEmpty())
        return false;

    const GYCSettingsCPP &settings = GYCSettingsCPP::get();
    const QString group = externalGroup(path);
    QString choice = QStringLiteral("halvane");
    if (group == QLatin1String("url"))
        choice = settings.defaultAppUrl();
    else if (group == QLatin1String("documents"))
        choice = settings.defaultAppDocuments();
    else if (group == QLatin1String("comicbooks"))
        choice = settings.defaultAppComicBooks();
    else if (group == QLatin1String("ebooks"))
        choice = settings.defaultAppEBooks();
    else if (group == QLatin1String("archives"))
        choice = settings.defaultAppArchives();
    else if (group == QLatin1String("videos"))
        choice = settings.defaultAppVideos();
    else if (group == QLatin1String("text"))
        choice = settings.defaultAppText();
    else if (group == QLatin1String("images"))
        choice = settings.defaultAppImages();

    // A page or a member names no file of its own: hand over the document
    // or the archive.
    const QString target = group == QLatin1String("url") ? path : GYCLoadHelpers::containerFile(path);

    if (choice == QLatin1String("_default_")) {
        const QUrl url = group == QLatin1String("url") ? QUrl(target, QUrl::TolerantMode)
                                                       : QUrl::fromLocalFile(cleanPath(target));
        qDebug() << "Opening in system default application:" << url;
        const bool opened = QDesktopServices::openUrl(url);
        if (!opened)
            qWarning() << "Failed to open in default application:" << url;
        // Give the desktop a moment before the caller goes on (it may close
        // the window right away).
        for (int i = 0; i < 100; ++i) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
        return opened;
    }

    qDebug() << "Executing:" << choice;
    qDebug() << "Path:" << target;
    return QProcess::startDetached(choice, {target});
}

void GYCScriptsFilesPaths::fitFileDialog(QFileDialog &dialog)
{
    // Qt's own dialog (a desktop's dialog has no such view): sizes, types
    // and dates as wide as they are, the name taking the rest, and room
    // for all of them.
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (view == nullptr)
        return;
    QHeaderView *header = view->header();
    header->setStretchLastSection(false);
    for (int column = 0; column < header->count(); ++column)
        header->setSectionResizeMode(column, column == 0 ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    dialog.resize(std::max(dialog.width(), 800), std::max(dialog.height(), 500));
}

QString GYCScriptsFilesPaths::openNewFile()
{
    QFileDialog dialog(nullptr, QString(), QString(), QString());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(GYCSettingsCPP::get().filedialogLocation());
    fitFileDialog(dialog);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        return dialog.selectedFiles().constFirst();
    return {};
}

void GYCScriptsFilesPaths::deleteTemporaryFiles()
{
    qDebug() << "";
    removeTemporaryFolders(GYCConfigFiles::get().getCacheDir());
}

void GYCScriptsFilesPaths::removeTemporaryFolders(const QString &cacheDir)
{
    // Without a proper cache folder, "/archive" or a folder below the
    // working directory would go instead.
    if (cacheDir.isEmpty() || QDir::isRelativePath(cacheDir)) {
        qWarning() << "Not removing temporary folders: no usable cache directory:" << cacheDir;
        return;
    }
    GYCLoadFileArchive::removeLeftovers(cacheDir + QStringLiteral("/archive"));
    QDir(cacheDir + QStringLiteral("/motionphotos")).removeRecursively();
    // (the links only: QDir does not follow them into their files)
    QDir(GYCFileNames::linkFolder(cacheDir)).removeRecursively();
}

void GYCScriptsFilesPaths::copyTextToClipboard(QString txt)
{
    qDebug() << "args: txt.length =" << txt.length();
    GYCScriptsOther::get().copyTextToClipboard(txt);
}

QString GYCScriptsFilesPaths::saveImageToTempFile(QImage img, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return QString();
    };

    // An older picture never stands for this one: it goes first, whether or
    // not the new one can be written.
    const QString target = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/tmpfile.jpg");
    if (QFileInfo::exists(target))
        QFile::remove(target);
    if (img.isNull())
        return fail(QStringLiteral("no picture"));

    completeColourTable(img);
    // JPEG holds no transparency: a picture with some is laid on white
    // first, as on a sheet of paper. Written as it is, every transparent
    // pixel would turn black, and black drawing on it would vanish.
    const QImage picture = img.hasAlphaChannel() ? laidOnWhite(img) : img;
    if (picture.isNull())
        return fail(QStringLiteral("not enough memory to lay the picture on a background"));

    // Encoded whole first: what reaches the disk is a complete picture.
    QByteArray jpeg;
    QBuffer encoded(&jpeg);
    if (!encoded.open(QIODevice::WriteOnly) || !picture.save(&encoded, "JPEG") || jpeg.isEmpty())
        return fail(QStringLiteral("the picture cannot be encoded as JPEG"));

    // Written under another name and moved into place when complete, so a
    // reader never sees half a picture and a failed write leaves nothing.
    // Unbuffered: every write reaches the file system here, where a failure
    // (a full disk) shows. Bytes left in a buffer would be written only when
    // commit() closes the file, which then moves an empty or cut file into
    // place all the same.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    for (qint64 done = 0; done < jpeg.size();) {
        // a short write is followed by one that tells why
        const qint64 written = file.write(jpeg.constData() + done, jpeg.size() - done);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            return fail(reason);
        }
        done += written;
    }
    if (!file.commit())
        return fail(file.errorString());
    return target;
}

bool GYCScriptsFilesPaths::fileExists(QString path)
{
    return !isRemote(path) && QFileInfo::exists(cleanPath(path));
}
