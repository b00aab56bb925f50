#include "singletons/gyc_scriptsimages.h"

#include "files/gyc_filelook.h"
#include "files/gyc_loadhelpers.h"
#include "singletons/gyc_fileformats.h"

#include <QFileInfo>
#include <QMimeDatabase>

#include <algorithm>

namespace {

QString lowerSuffix(const QString &path)
{
    return QFileInfo(path).suffix().toLower();
}

// In a library's list: by the suffix, and only when that does not decide,
// by the MIME type.
bool inList(const QString &path, const QStringList &endings, const QStringList &mimeTypes)
{
    if (endings.contains(lowerSuffix(path)))
        return true;
    return mimeTypes.contains(GYCFileLook::get().mimeType(path));
}

// The content against the ending, by the look at the file (none for what
// has no look of its own: an address, a page, a member, a pipe).
// Text that bears no format's signature is no document, book, archive,
// video, sound or drawing, whatever its name: the viewers of those never
// show text.
bool plainText(const QString &path)
{
    const std::optional<GYCFileLook::Look> look = GYCFileLook::get().lookFor(path);
    return look && look->plainText;
}

// Content that is no text is no text or web page, whatever its name: the
// look's MIME type is then the one its content tells, which the other
// kinds go by.
bool noText(const QString &path)
{
    const std::optional<GYCFileLook::Look> look = GYCFileLook::get().lookFor(path);
    return look && look->noText;
}

} // namespace

GYCScriptsImages &GYCScriptsImages::get()
{
    static GYCScriptsImages instance;
    return instance;
}

bool GYCScriptsImages::isURL(QString url)
{
    if (url.startsWith(QLatin1String("http:")) || url.startsWith(QLatin1String("https:")))
        return true;
    return isLocalURL(url) && !noText(url);
}

bool GYCScriptsImages::isLocalURL(QString url)
{
    const bool page = url.endsWith(QLatin1String(".html")) || url.endsWith(QLatin1String(".xhtml"))
                      || url.endsWith(QLatin1String(".htm"));
    const bool remote = url.startsWith(QLatin1String("http:/")) || url.startsWith(QLatin1String("https:/"));
    return page && !remote;
}

bool GYCScriptsImages::isPDFDocument(QString path)
{
    qDebug() << "args: path =" << path;
    if (plainText(path))
        return false;
    const GYCFileFormats &formats = GYCFileFormats::get();
    return inList(path, formats.getAllFormatsPoppler(), formats.getAllMimeTypesPoppler());
}

bool GYCScriptsImages::isEpub(QString path)
{
    qDebug() << "args: path =" << path;
    if (plainText(path))
        return false;
    return lowerSuffix(path) == QLatin1String("epub");
}

bool GYCScriptsImages::isArchive(QString path)
{
    qDebug() << "args: path =" << path;
    // a member's address is an archive's, whatever its name ends in
    if (path.contains(QLatin1String("::ARC::")))
        return true;
    if (plainText(path))
        return false;
    const GYCFileFormats &formats = GYCFileFormats::get();
    return inList(path, formats.getAllFormatsLibArchive(), formats.getAllMimeTypesLibArchive());
}

const QStringList &GYCScriptsImages::comicBookEndings()
{
    static const QStringList comics = {QStringLiteral("cbt"), QStringLiteral("cbr"), QStringLiteral("cbz"),
                                       QStringLiteral("cb7")};
    return comics;
}

bool GYCScriptsImages::isComicBook(QString path)
{
    qDebug() << "args: path =" << path;
    return comicBookEndings().contains(lowerSuffix(path));
}

bool GYCScriptsImages::isMpvVideo(QString path)
{
    // This build plays video through Qt Multimedia only.
    qDebug() << "args: path =" << path;
    return false;
}

bool GYCScriptsImages::isQtVideo(QString path)
{
    qDebug() << "args: path =" << path;
    if (plainText(path))
        return false;
    const GYCFileFormats &formats = GYCFileFormats::get();
    return inList(path, formats.getAllFormatsVideo(), formats.getAllMimeTypesVideo());
}

bool GYCScriptsImages::isItAnimated(QString filename)
{
    if (GYCLoadHelpers::isSpecialFile(filename))
        return false;
    const std::optional<GYCFileLook::Look> look = GYCFileLook::get().lookFor(filename);
    return look && look->animated;
}

bool GYCScriptsImages::isPhotoSphere(QString path)
{
    qDebug() << "args: path =" << path;
    const std::optional<GYCFileLook::Look> look = GYCFileLook::get().lookFor(path);
    return look && look->photoSphere;
}

bool GYCScriptsImages::isSVG(QString path)
{
    qDebug() << "args: path =" << path;
    const QString suffix = lowerSuffix(path);
    return (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")) && !plainText(path);
}

bool GYCScriptsImages::isTextDocument(QString path)
{
    qDebug() << "args: path =" << path;
    if (noText(path))
        return false;
    const GYCFileFormats &formats = GYCFileFormats::get();
    const QString suffix = lowerSuffix(path);
    if (formats.getAllFormatsText().contains(suffix))
        return true;
    // Text that bears no format's signature (see plainText) is text at
    // once, under any ending: the viewers of the other kinds never show
    // it. Only the still pictures' loaders get their turn, since some
    // pictures are text with no signature the MIME database knows.
    const bool stillPicture = formats.isImageEnding(suffix) && !formats.getAllFormatsPoppler().contains(suffix)
                              && suffix != QLatin1String("svg") && suffix != QLatin1String("svgz");
    if (!stillPicture && plainText(path))
        return true;
    const QMimeDatabase mimeDatabase;
    // Many picture formats begin with a text header (Radiance, MIFF, CALS,
    // VICAR, PGX, MVG, XBM) and sniff as text: their ending decides. Only
    // an ending the MIME database gives to a text format among others is
    // left to the content (".pm": a Perl module, or an X pixmap).
    if (formats.isImageEnding(suffix)) {
        const QList<QMimeType> byName = mimeDatabase.mimeTypesForFileName(path);
        const bool shared = byName.size() > 1 && std::any_of(byName.cbegin(), byName.cend(), [&](const QMimeType &type) {
                                return formats.isTextMimeType(type);
                            });
        if (!shared)
            return false;
    }
    // Scripts and sources often have types of their own outside "text/"
    // (Perl, AWK, M4): what is text/plain underneath is text too.
    const QMimeType mimetype = mimeDatabase.mimeTypeForName(GYCFileLook::get().mimeType(path));
    qDebug() << "detected mime type:" << mimetype.name();
    if (formats.isTextMimeType(mimetype))
        return true;
    // A text under an ending that a format none of the lists holds claims
    // (a drawing's ".sk", a tracker module's ".it") sniffs as that format:
    // its content decides. What a list takes goes to its viewer (the image
    // area shows a picture whose loaders refuse a text as text).
    if (formats.getAllFormats().contains(suffix) || formats.getAllMimeTypes().contains(mimetype.name()))
        return false;
    return isTextContent(path);
}

bool GYCScriptsImages::isTextContent(QString path)
{
    qDebug() << "args: path =" << path;
    // (a pipe or a device has no look of its head, only one by its name)
    const std::optional<GYCFileLook::Look> look = GYCFileLook::get().lookFor(path);
    return look && look->holdsText;
}

bool GYCScriptsImages::isAudio(QString path)
{
    if (plainText(path))
        return false;
    const GYCFileFormats &formats = GYCFileFormats::get();
    if (inList(path, formats.getAllFormatsAudio(), formats.getAllMimeTypesAudio()))
        return true;
    // A type of its own within a listed container (Opus in Ogg: its type
    // is audio/ogg underneath) plays as the container does.
    const QMimeType mimetype = QMimeDatabase().mimeTypeForName(GYCFileLook::get().mimeType(path));
    const QStringList listed = formats.getAllMimeTypesAudio();
    return std::any_of(listed.cbegin(), listed.cend(), [&](const QString &name) { return mimetype.inherits(name); });
}

QString GYCScriptsImages::motionVideoBeside(const QString &path)
{
    const QFileInfo info(path);
    return QStringLiteral("%1/%2.mov").arg(info.absolutePath(), info.baseName());
}

int GYCScriptsImages::isMotionPhoto(QString path)
{
    qDebug() << "args: path =" << path;

    static const QStringList photos = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("heic"),
                                       QStringLiteral("heif")};
    if (!photos.contains(lowerSuffix(path)))
        return 0;

    // (a video beside it is a regular file: a FIFO would hold its player)
    if (QFileInfo(motionVideoBeside(path)).isFile())
        return 1;

    const std::optional<GYCFileLook::Look> look = GYCFileLook::get().lookFor(path);
    return look ? look->motionPhoto : 0;
}
