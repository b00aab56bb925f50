// E-book unpacking: the book goes into the cache folder "epub", and its
// package document says the title, the cover and the chapters.

#include "singletons/gyc_scriptsimages.h"

#include "files/gyc_archivereader.h"
#include "files/gyc_loadhelpers.h"
#include "files/plugins/gyc_loadfile_qt.h"
#include "singletons/gyc_configfiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QMutex>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Bounds against books that unpack to huge sizes.
const qint64 maxEntrySize = qint64(256) * 1024 * 1024;
const qint64 maxBookSize = qint64(1024) * 1024 * 1024;

// base name: the lower-cased file name up to its first dot.
bool isCoverImageName(const QString &baseName)
{
    static const QStringList names = {
        QStringLiteral("cover"),         QStringLiteral("_cover_"),      QStringLiteral("coverimage"),
        QStringLiteral("cover_image"),   QStringLiteral("_cover_image_"), QStringLiteral("_coverimage_"),
        QStringLiteral("coverimg"),      QStringLiteral("_coverimg_"),
    };
    return names.contains(baseName);
}

// A page that only shows the cover or the title.
bool isHeldBackPageName(const QString &baseName)
{
    static const QStringList endings = {
        QStringLiteral("cover"), QStringLiteral("coverpage"), QStringLiteral("cover_page"),
        QStringLiteral("title"), QStringLiteral("titlepage"), QStringLiteral("title_page"),
    };
    return std::any_of(endings.cbegin(), endings.cend(),
                       [&baseName](const QString &ending) { return baseName.endsWith(ending); });
}

// The cleaned path of relative below folder (itself clean and absolute), or
// "" when relative is absolute or leads out of the folder. Names and hrefs
// come from the book.
QString pathInside(const QString &folder, const QString &relative)
{
    if (relative.isEmpty() || QDir::isAbsolutePath(relative))
        return {};
    const QString target = QDir::cleanPath(folder + QLatin1Char('/') + relative);
    return target.startsWith(folder + QLatin1Char('/')) ? target : QString();
}

// "" when the file does not load as an image. A cover is read as any
// picture is shown (upright, within the budget, decoded at a reduced size
// where the reader can), fitted into bound ((-1, -1): its own size).
QString jpegAsBase64(const QString &imageFile, const QSize &bound)
{
    QSize size;
    QImage image;
    QImage full;
    QString error = GYCLoadFileQt::load(imageFile, bound, size, image, full);
    // a drawing is drawn at the size asked for: no larger than its own
    if (!image.isNull() && size.isValid() && (image.width() > size.width() || image.height() > size.height()))
        error = GYCLoadFileQt::load(imageFile, GYCLoadHelpers::fitSize(size, bound), size, image, full);
    full = QImage();
    if (image.isNull()) {
        qWarning().noquote() << "The cover cannot be read:" << error << imageFile;
        return {};
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "JPEG"))
        return {};
    return QString::fromLatin1(jpeg.toBase64());
}

// The folder belongs to the latest unpacking: one that is no longer the
// latest writes nothing more in it. The lock is held only while the folder
// is emptied or a file is written, never while the book is read: a book
// whose reads stop answering holds nothing the next book needs.
QMutex folderMutex;
quint64 folderOwner = 0;

QVariantList refuseBook(const char *reason, const QString &detail)
{
    qWarning() << reason << detail;
    qWarning() << "EPUB cannot be displayed!";
    return {};
}

} // namespace

QString GYCScriptsImages::epubFolder()
{
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    if (cacheDir.isEmpty() || QDir::isRelativePath(cacheDir))
        return {};
    return QDir::cleanPath(cacheDir + QStringLiteral("/epub"));
}

QSize GYCScriptsImages::largestScreen()
{
    QSize largest;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return largest;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QSize pixels = screen->size() * screen->devicePixelRatio();
        largest = largest.isValid() ? largest.expandedTo(pixels) : pixels;
    }
    return largest;
}

QVariantList GYCScriptsImages::loadEPUB(QString path, const std::function<bool()> &wanted, QSize coverBound)
{
    if (!coverBound.isValid() && QCoreApplication::instance() != nullptr
        && QThread::currentThread() == QCoreApplication::instance()->thread())
        coverBound = largestScreen();
    if (!coverBound.isValid())
        coverBound = QSize(-1, -1);
    qDebug() << "args: path =" << path;

    const auto unwanted = [&wanted] { return wanted && !wanted(); };
    if (unwanted())
        return {};

    // Without a proper cache folder, "/epub" or a folder below the working
    // directory would be emptied instead.
    const QString folder = epubFolder();
    if (folder.isEmpty())
        return refuseBook("No usable cache directory to unpack the book into:", GYCConfigFiles::get().getCacheDir());
    quint64 turn = 0;
    {
        const QMutexLocker lock(&folderMutex);
        turn = ++folderOwner;
        QDir(folder).removeRecursively();
    }
    // whether the folder is still this book's (with the lock held)
    const auto owned = [&] { return folderOwner == turn; };

    QString title;
    QString coverId;
    QMap<QString, QString> idToFile;
    QStringList spine;
    QStringList coverFiles;

    {
        GYCArchiveReader reader(path);
        if (!reader.isOpen())
            return {};

        // what the book's files claim to hold, also those left out
        qint64 declared = 0;
        while (reader.nextEntry()) {
            // (a book on a slow disk no longer keeps the next one waiting)
            if (unwanted())
                return {};
            const QString name = reader.entryName();
            const qint64 size = reader.entrySize();
            // only regular files are written: folders come with their
            // files, and links are never made
            if (!reader.entryIsRegularFile() || size <= 0)
                continue;
            const QString target = pathInside(folder, name);
            if (target.isEmpty()) {
                qWarning() << "Not unpacking an entry that leads out of the book's folder:" << name;
                continue;
            }
            declared += size;
            if (declared > maxBookSize)
                return refuseBook("The book unpacks to more than 1 GiB:", path);
            if (size > maxEntrySize) {
                qWarning() << "Not unpacking an entry larger than 256 MiB:" << name;
                continue;
            }

            // (the read may wait on a share that stopped answering: no lock)
            const QByteArray data = reader.readEntryData(size);
            if (data.size() < size)
                return refuseBook("Unable to read file:", name);

            const QMutexLocker lock(&folderMutex);
            if (!owned())
                return {};
            QFile::remove(target);
            QDir().mkpath(QFileInfo(target).path());
            QFile file(target);
            if (!file.open(QIODevice::ReadWrite)) {
                qWarning() << "ERROR: Unable to write buffer to file:" << target;
                continue;
            }
            if (file.write(data) != data.size()) {
                qWarning() << "ERROR: Unable to write buffer to file:" << target;
                continue;
            }

            const QFileInfo inBook(name);
            const QString suffix = inBook.suffix().toLower();
            const bool atRoot = inBook.path().isEmpty() || inBook.path() == QLatin1String(".");
            if (suffix == QLatin1String("opf") && (idToFile.isEmpty() || atRoot)) {
                idToFile.clear();
                spine.clear();
                file.seek(0);
                QTextStream text(&file); // UTF-8 unless a byte-order mark says otherwise
                analyzeEpubMetaData(atRoot ? QString() : inBook.path(), text.readAll(), title, coverId, idToFile,
                                    spine);
            } else if ((suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
                       && isCoverImageName(QFileInfo(target).baseName().toLower())) {
                coverFiles << target;
            }
        }
    }

    {
        const QMutexLocker lock(&folderMutex);
        if (!owned())
            return {};
    }
    if (unwanted())
        return {};

    QVariantList result{title};
    bool coverTaken = false;
    for (const QString &id : std::as_const(spine)) {
        const auto found = idToFile.constFind(id);
        if (found == idToFile.constEnd()) {
            qDebug() << "ID not found:" << id;
            continue;
        }
        const QString file = pathInside(folder, *found);
        if (id == coverId) {
            if (!coverTaken && !file.isEmpty() && QFileInfo::exists(file)) {
                result.insert(1, jpegAsBase64(file, coverBound));
                coverTaken = true;
            }
            continue;
        }
        if (file.isEmpty())
            qWarning() << "Not listing a chapter that lies outside the book's folder:" << *found;
        else
            result << file;
    }
    if (!coverTaken) {
        const bool byName = !coverFiles.isEmpty() && QFileInfo::exists(coverFiles.constFirst());
        result.insert(1, byName ? jpegAsBase64(coverFiles.constFirst(), coverBound) : QString());
    }
    return result;
}

void GYCScriptsImages::analyzeEpubMetaData(QString baseDir, QString opfText, QString &title, QString &coverId,
                                           QMap<QString, QString> &idToFile, QStringList &spine)
{
    const auto inBook = [&baseDir](const QString &href) {
        return baseDir.isEmpty() ? href : QStringLiteral("%1/%2").arg(baseDir, href);
    };
    // At most one cover or title page, listed only when the book turns out
    // to have no cover.
    std::optional<std::pair<QString, QString>> heldPage;

    QXmlStreamReader xml(opfText);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QStringView element = xml.name();
        const QXmlStreamAttributes attributes = xml.attributes();
        const auto attribute = [&attributes](const char *name) {
            return attributes.value(QLatin1String(name)).toString();
        };

        if (element == u"title") {
            xml.readNext();
            title = xml.text().toString();
        } else if (element == u"item") {
            if (!attributes.hasAttribute(QLatin1String("id")) || !attributes.hasAttribute(QLatin1String("href")))
                continue;
            const QString id = attribute("id");
            const QString href = attribute("href");
            const QFileInfo info(href);
            const QString suffix = info.suffix().toLower();
            const QString baseName = info.baseName().toLower();

            if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) {
                // a "jpg" named like a cover wins over one found earlier, a
                // "jpeg" only fills the gap
                if ((coverId.isEmpty() || suffix == QLatin1String("jpg")) && isCoverImageName(baseName))
                    coverId = id;
                continue;
            }
            if (suffix != QLatin1String("xhtml") && suffix != QLatin1String("html") && suffix != QLatin1String("xml"))
                continue;
            if (!heldPage && isHeldBackPageName(baseName)) {
                heldPage.emplace(id, href);
                continue;
            }
            idToFile.insert(id, inBook(href));
        } else if (element == u"itemref") {
            // (the guide's references name places in the book, by file:
            // they take no chapter out of the reading order)
            spine << attribute("idref");
        } else if (element == u"meta") {
            if (attribute("name") == QLatin1String("cover")) {
                coverId = attribute("content");
                spine << coverId;
            }
        }
    }

    if (coverId.isEmpty() && heldPage)
        idToFile.insert(heldPage->first, inBook(heldPage->second));
}
