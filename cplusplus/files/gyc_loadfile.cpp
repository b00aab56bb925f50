#include "files/gyc_loadfile.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_loadhelpers.h"
#include "files/plugins/gyc_loadfile_archive.h"
#include "files/plugins/gyc_loadfile_qt.h"
#include "files/plugins/gyc_loadfile_video.h"
#include "files/plugins/gyc_loadfile_xcf.h"
#include "singletons/gyc_fileformats.h"

#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

#include <QScopeGuard>
#include <QSet>

#include <functional>
#include <optional>
#include <utility>

namespace {

// Beyond one time limit of the decoder, the attempts on one file get this
// much for a library that comes after one that crashed or hung.
constexpr qint64 decoderMarginMs = 3000;

// The decoder's time left for the file being loaded on this thread; an
// archive's member, loaded on the way, draws on its archive's.
thread_local GYCDecoderClient::Allowance *currentAllowance = nullptr;

} // namespace

// The libraries in the order load() asks them, with the endings and MIME
// types each reads; those in the decoder process go by the name of their
// loader there.
struct LoaderStep
{
    const char *name;
    bool inDecoder;
    QStringList endings;
    QStringList mimeTypes;
    // only for a file in the ISO media format (see holdsIsoMedia)
    bool isoMediaOnly = false;
};

// Whether the file starts with the "ftyp" box of the ISO media format, as
// every HEIF and AVIF file does (by the look at the file).
static bool holdsIsoMedia(const QString &filename)
{
    const std::optional<GYCFileLook::Look> look = GYCFileLook::get().lookFor(filename);
    return look && look->isoMedia;
}

static std::vector<LoaderStep> loaderSteps(const GYCFileFormats &formats)
{
    return {
        {"pdf", true, formats.getAllFormatsPoppler(), formats.getAllMimeTypesPoppler()},
        {"qt", false, formats.getAllFormatsQt(), formats.getAllMimeTypesQt()},
        {"raw", true, formats.getAllFormatsLibRaw(), formats.getAllMimeTypesLibRaw()},
        {"archive", false, formats.getAllFormatsLibArchive(), formats.getAllMimeTypesLibArchive()},
        {"xcf", false, formats.getAllFormatsXCFTools(), formats.getAllMimeTypesXCFTools()},
        // HEIF and AVIF (both read through libheif) go to libvips before
        // ImageMagick: ImageMagick 6 drops their alpha channel, libvips
        // keeps it. ImageMagick still reads those libvips does not, and
        // whatever else has such a name (a JPEG, turned by its EXIF
        // orientation).
        {"libvips", true, {"heif", "heic", "avif", "avifs"}, {"image/heif", "image/avif", "image/avif-sequence"}, true},
        {"magick", true, formats.getAllFormatsMagick(), formats.getAllMimeTypesMagick()},
        {"libvips", true, formats.getAllFormatsLibVips(), formats.getAllMimeTypesLibVips()},
        {"devil", true, formats.getAllFormatsDevIL(), formats.getAllMimeTypesDevIL()},
        {"video", false, formats.getAllFormatsVideo() + formats.getAllFormatsLibmpv(),
         formats.getAllMimeTypesVideo() + formats.getAllMimeTypesLibmpv()},
    };
}

// Qt's loader hands files of these endings to the drawing reader.
static bool isDrawingSuffix(const QString &suffix)
{
    return suffix == QLatin1String("svg") || suffix == QLatin1String("svgz");
}

QString GYCLoadFile::decoderLoaderFor(const QString &filename)
{
    const QString suffix = QFileInfo(filename).suffix().toLower();
    if (suffix.isEmpty())
        return {};
    if (isDrawingSuffix(suffix))
        return QStringLiteral("svg");
    // the first library of load()'s suffix pass; "" for one of this process
    for (const LoaderStep &step : loaderSteps(GYCFileFormats::get())) {
        if (step.endings.contains(suffix))
            return step.inDecoder ? QLatin1String(step.name) : QString();
    }
    return {};
}

GYCLoadFile &GYCLoadFile::get()
{
    static GYCLoadFile instance;
    return instance;
}

bool GYCLoadFile::answerFromCache(const QString &filename, const GYCLoadHelpers::FileVersion &version, const QSize &maxSize,
                                  QSize &origSize, QImage &img, QString &text)
{
    QImage cached;
    {
        QMutexLocker lock(&m_cacheMutex);
        if (m_lastFilename.isEmpty() || filename != m_lastFilename || !version.isValid() || version != m_lastVersion)
            return false;
        cached = m_img;
        if (cached.isNull() && m_heldByDecoder) {
            lock.unlock();
            return GYCDecoderClient::get().cached(filename, maxSize, origSize, img, text);
        }
    }

    if (!GYCLoadHelpers::answerFromFull(cached, maxSize, origSize, img))
        return false;
    text.clear();
    return true;
}

QString GYCLoadFile::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    if (filename.trimmed().isEmpty())
        return {};

    const QFileInfo asGiven(filename);
    // (a target whose name Qt cannot spell is read through the link)
    if (asGiven.isSymLink() && asGiven.exists() && QFileInfo::exists(asGiven.symLinkTarget()))
        filename = asGiven.symLinkTarget();
    // A pipe or a device would block the first loader that opens it.
    const QString container = GYCLoadHelpers::containerFile(filename);
    if (GYCLoadHelpers::isSpecialFile(container))
        return GYCLoadHelpers::fail(GYCLoadHelpers::notRegularText(container));
    // A file that cannot be opened (no read permission) is told with the
    // system's reason; every library would only fail on it as well, each in
    // words of its own.
    {
        QFile probe(container);
        if (probe.exists() && !probe.open(QIODevice::ReadOnly))
            return GYCLoadHelpers::fail(QStringLiteral("%1: %2").arg(probe.errorString(), container));
    }
    // A page or member is keyed on its document's or archive's version, so
    // that a changed archive is not answered from the cache.
    const GYCLoadHelpers::FileVersion version = GYCLoadHelpers::containerVersion(filename);

    QString text;
    if (answerFromCache(filename, version, maxSize, origSize, img, text))
        return text;

    {
        QMutexLocker lock(&m_cacheMutex);
        m_img = QImage();
        m_heldByDecoder = false;
        m_lastFilename.clear();
        m_lastVersion = {};
    }

    QImage fullImg;
    bool heldByDecoder = false;
    const GYCFileFormats &formats = GYCFileFormats::get();

    GYCDecoderClient::Allowance ownAllowance(GYCDecoderClient::get().timeLimit() + decoderMarginMs);
    GYCDecoderClient::Allowance *const outerAllowance = currentAllowance;
    if (outerAllowance == nullptr)
        currentAllowance = &ownAllowance;
    const auto restoreAllowance = qScopeGuard([outerAllowance] { currentAllowance = outerAllowance; });
    GYCDecoderClient::Allowance *const allowance = currentAllowance;

    // An answer no other library is asked to better.
    bool final = false;

    // The file's MIME type by name and content, looked up once when needed.
    std::optional<QString> mimeType;
    const auto mime = [&]() -> const QString & {
        if (!mimeType)
            mimeType = GYCFileLook::get().mimeType(filename);
        return *mimeType;
    };
    // The libraries that may not run here go to the decoder process.
    const auto decoder = [&](const QString &loader) {
        return [&, loader] {
            QStringList codecs;
            if (loader == QLatin1String("magick")) {
                codecs = GYCLoadHelpers::magickCodecNames(QFileInfo(filename).suffix(), mime(), formats.getMagick(),
                                                          formats.getMagickMimeType());
            }
            return GYCDecoderClient::get().decode(filename, maxSize, {loader}, codecs, origSize, img, heldByDecoder,
                                                  allowance);
        };
    };
    // those of this process
    const auto inProcess = [&](const QString &name) -> std::function<QString()> {
        if (name == QLatin1String("qt"))
            return [&] { return GYCLoadFileQt::load(filename, maxSize, origSize, img, fullImg); };
        if (name == QLatin1String("archive")) {
            return [&] {
                const QString answer = GYCLoadFileArchive::load(filename, maxSize, origSize, img, fullImg);
                // its member crashed or outlasted the decoder: nothing else
                // reads the archive's picture
                final = answer == GYCDecoderClient::failureText();
                return answer;
            };
        }
        if (name == QLatin1String("xcf"))
            return [&] { return GYCLoadFileXCF::load(filename, maxSize, origSize, img); };
        return [&] { return GYCLoadFileVideo::load(filename, maxSize, origSize, img); };
    };

    // The steps in their fixed order; each knows its lists and its loader.
    struct Step
    {
        const char *name;
        QStringList endings;
        QStringList mimeTypes;
        bool isoMediaOnly;
        std::function<QString()> run;
    };
    std::vector<Step> steps;
    for (LoaderStep &order : loaderSteps(formats)) {
        const QString name = QLatin1String(order.name);
        steps.push_back({order.name, std::move(order.endings), std::move(order.mimeTypes), order.isoMediaOnly,
                         order.inDecoder ? std::function<QString()>(decoder(name)) : inProcess(name)});
    }
    // The file's start, looked at once when needed.
    std::optional<bool> isoMedia;
    const auto takes = [&](const Step &step) {
        if (!step.isoMediaOnly)
            return true;
        if (!isoMedia)
            isoMedia = holdsIsoMedia(filename);
        return *isoMedia;
    };
    // ImageMagick is also the last resort, which never takes a video.
    const std::function<QString()> magick = decoder(QStringLiteral("magick"));
    const QStringList videoEndings = formats.getAllFormatsVideo() + formats.getAllFormatsLibmpv();

    // Suffix pass. libvips also gets its turn after a loader that gave an
    // image together with an error text. A file refused as too large goes
    // to no other library: the next one might not look before it decodes;
    // nor does a drawing of no size, nor one that the window no longer shows,
    // nor one that the decoder refuses for now. No library reads one
    // file twice: it would only answer the same again, after the same crash
    // or the same wait.
    const QString suffix = asGiven.suffix().toLower();
    // A page of a document ("2::PDF::/a/b.pdf") is no file: only the
    // libraries that read a page address take it, and only those its
    // document's format names; none is a last resort for it.
    const bool pagePath = filename.contains(QLatin1String("::PDF::"));
    const auto readsAddress = [pagePath](const char *name) {
        return !pagePath || qstrcmp(name, "pdf") == 0 || qstrcmp(name, "magick") == 0;
    };
    // (nor one the decoder does not read now: another library would only
    // read it while the read left behind waits)
    const auto refused = [&text, &final] {
        return final || GYCLoadHelpers::isTooLargeText(text) || text == GYCLoadHelpers::noSizeText()
               || text == GYCDecoderClient::givenUpText() || text == GYCDecoderClient::notNowText();
    };
    // A drawing's own reader (Qt SVG, through Qt's loader, first for its
    // endings) says why it cannot draw it; the libraries after it only try
    // it as well, and their words say less.
    // (by the name as given, as the suffix pass goes)
    const bool drawing = isDrawingSuffix(suffix);
    QString drawingReason;
    QSet<QString> tried;
    const auto attempt = [&](const char *name, const std::function<QString()> &run) {
        tried.insert(QLatin1String(name));
        text = GYCLoadHelpers::guarded(QLatin1String(name), run);
        if (drawing && qstrcmp(name, "qt") == 0)
            drawingReason = text;
    };
    const auto untried = [&tried](const char *name) { return !tried.contains(QLatin1String(name)); };
    // A member of an archive ("p.jpg::ARC::/a/c.zip") goes to the archive's
    // loader whatever the archive's name ends in ("c.zip " too).
    const bool memberPath = filename.contains(QLatin1String("::ARC::"));
    for (const Step &step : steps) {
        const bool turn = img.isNull() || (qstrcmp(step.name, "libvips") == 0 && !text.isEmpty());
        const bool listed = step.endings.contains(suffix) || (memberPath && qstrcmp(step.name, "archive") == 0);
        if (turn && !refused() && untried(step.name) && readsAddress(step.name) && listed && takes(step))
            attempt(step.name, step.run);
    }

    // MIME pass, by name and content.
    if (img.isNull() && !refused()) {
        const QString &type = mime();
        if (!type.isEmpty() && type != QLatin1String("application/octet-stream")) {
            for (const Step &step : steps) {
                if (img.isNull() && !refused() && untried(step.name) && readsAddress(step.name)
                    && step.mimeTypes.contains(type) && takes(step))
                    attempt(step.name, step.run);
            }
        }
    }

    if (img.isNull() && !refused() && !pagePath && untried("magick") && !videoEndings.contains(suffix)) {
        qDebug() << "null image, try magick";
        attempt("magick", magick);
    }

    if (img.isNull() && !refused() && !drawingReason.isEmpty())
        text = drawingReason;

    {
        QMutexLocker lock(&m_cacheMutex);
        // Only the last library that ran decides what is kept.
        if (!fullImg.isNull() && !heldByDecoder)
            m_img = fullImg;
        else
            m_heldByDecoder = heldByDecoder;
        if (!m_img.isNull() || m_heldByDecoder) {
            m_lastVersion = version;
            m_lastFilename = filename;
        }
    }

    return text;
}
