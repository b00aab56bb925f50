#include "files/gyc_loadfile.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_loadhelpers.h"
#include "files/plugins/gyc_loadfile_archive.h"
#include "files/plugins/gyc_loadfile_qt.h"
#include "files/plugins/gyc_loadfile_video.h"
#include "files/plugins/gyc_loadfile_xcf.h"
#include "singletons/gyc_fileformats.h"

#include <QFileInfo>
#include <QMimeDatabase>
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

QString GYCLoadFile::decoderLoaderFor(const QString &filename)
{
    const QString suffix = QFileInfo(filename).suffix().toLower();
    if (suffix.isEmpty())
        return {};
    // Qt's loader hands drawings to the decoder.
    if (suffix == QLatin1String("svg") || suffix == QLatin1String("svgz"))
        return QStringLiteral("svg");
    // The steps of load() in their order, by their endings; "" for those
    // of this process.
    const GYCFileFormats &formats = GYCFileFormats::get();
    const std::pair<QString, QStringList> steps[] = {
        {QStringLiteral("pdf"), formats.getAllFormatsPoppler()},
        {QString(), formats.getAllFormatsQt()},
        {QStringLiteral("raw"), formats.getAllFormatsLibRaw()},
        {QString(), formats.getAllFormatsLibArchive()},
        {QString(), formats.getAllFormatsXCFTools()},
        {QStringLiteral("magick"), formats.getAllFormatsMagick()},
        {QStringLiteral("libvips"), formats.getAllFormatsLibVips()},
        {QStringLiteral("devil"), formats.getAllFormatsDevIL()},
        {QString(), formats.getAllFormatsVideo() + formats.getAllFormatsLibmpv()},
    };
    for (const auto &[loader, endings] : steps) {
        if (endings.contains(suffix))
            return loader;
    }
    return {};
}

GYCLoadFile &GYCLoadFile::get()
{
    static GYCLoadFile instance;
    return instance;
}

bool GYCLoadFile::answerFromCache(const QString &filename, const QDateTime &modified, const QSize &maxSize,
                                  QSize &origSize, QImage &img, QString &text)
{
    QImage cached;
    {
        QMutexLocker lock(&m_cacheMutex);
        if (m_lastFilename.isEmpty() || filename != m_lastFilename || modified != m_lastModified)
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
    if (asGiven.isSymLink() && asGiven.exists())
        filename = asGiven.symLinkTarget();
    // A pipe or a device would block the first loader that opens it.
    const QString container = GYCLoadHelpers::containerFile(filename);
    if (GYCLoadHelpers::isSpecialFile(container))
        return GYCLoadHelpers::fail(GYCLoadHelpers::notRegularText(container));
    // A page or member is keyed on its document's or archive's time, so that
    // a changed archive is not answered from the cache.
    const QDateTime modified = GYCLoadHelpers::containerModified(filename);

    QString text;
    if (answerFromCache(filename, modified, maxSize, origSize, img, text))
        return text;

    {
        QMutexLocker lock(&m_cacheMutex);
        m_img = QImage();
        m_heldByDecoder = false;
        m_lastFilename.clear();
        m_lastModified = QDateTime();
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

    // The steps in their fixed order; each knows its lists and its loader.
    struct Step
    {
        const char *name;
        QStringList endings;
        QStringList mimeTypes;
        std::function<QString()> run;
        bool libvips = false;
    };
    // The file's MIME type by name and content, looked up once when needed.
    std::optional<QString> mimeType;
    const auto mime = [&]() -> const QString & {
        if (!mimeType)
            mimeType = QMimeDatabase().mimeTypeForFile(filename, QMimeDatabase::MatchDefault).name();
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
    // ImageMagick is also the last resort, which never takes a video.
    const std::function<QString()> magick = decoder(QStringLiteral("magick"));
    const QStringList videoEndings = formats.getAllFormatsVideo() + formats.getAllFormatsLibmpv();
    const std::vector<Step> steps = {
        {"pdf", formats.getAllFormatsPoppler(), formats.getAllMimeTypesPoppler(),
         decoder(QStringLiteral("pdf"))},
        {"qt", formats.getAllFormatsQt(), formats.getAllMimeTypesQt(),
         [&] { return GYCLoadFileQt::load(filename, maxSize, origSize, img, fullImg); }},
        {"raw", formats.getAllFormatsLibRaw(), formats.getAllMimeTypesLibRaw(),
         decoder(QStringLiteral("raw"))},
        {"archive", formats.getAllFormatsLibArchive(), formats.getAllMimeTypesLibArchive(),
         [&] {
             const QString answer = GYCLoadFileArchive::load(filename, maxSize, origSize, img, fullImg);
             // its member crashed or outlasted the decoder: nothing else
             // reads the archive's picture
             final = answer == GYCDecoderClient::failureText();
             return answer;
         }},
        {"xcf", formats.getAllFormatsXCFTools(), formats.getAllMimeTypesXCFTools(),
         [&] { return GYCLoadFileXCF::load(filename, maxSize, origSize, img); }},
        {"magick", formats.getAllFormatsMagick(), formats.getAllMimeTypesMagick(), magick},
        {"libvips", formats.getAllFormatsLibVips(), formats.getAllMimeTypesLibVips(),
         decoder(QStringLiteral("libvips")), true},
        {"devil", formats.getAllFormatsDevIL(), formats.getAllMimeTypesDevIL(),
         decoder(QStringLiteral("devil"))},
        {"video", videoEndings, formats.getAllMimeTypesVideo() + formats.getAllMimeTypesLibmpv(),
         [&] { return GYCLoadFileVideo::load(filename, maxSize, origSize, img); }},
    };

    // Suffix pass. libvips also gets its turn after a loader that gave an
    // image together with an error text. A file refused as too large goes
    // to no other library: the next one might not look before it decodes.
    // No library reads one file twice: it would only answer the same again,
    // after the same crash or the same wait.
    const QString suffix = asGiven.suffix().toLower();
    const auto refused = [&text, &final] { return final || GYCLoadHelpers::isTooLargeText(text); };
    QSet<QString> tried;
    const auto attempt = [&](const char *name, const std::function<QString()> &run) {
        tried.insert(QLatin1String(name));
        text = GYCLoadHelpers::guarded(QLatin1String(name), run);
    };
    const auto untried = [&tried](const char *name) { return !tried.contains(QLatin1String(name)); };
    for (const Step &step : steps) {
        const bool turn = img.isNull() || (step.libvips && !text.isEmpty());
        if (turn && !refused() && untried(step.name) && step.endings.contains(suffix))
            attempt(step.name, step.run);
    }

    // MIME pass, by name and content.
    if (img.isNull() && !refused()) {
        const QString &type = mime();
        if (!type.isEmpty() && type != QLatin1String("application/octet-stream")) {
            for (const Step &step : steps) {
                if (img.isNull() && !refused() && untried(step.name) && step.mimeTypes.contains(type))
                    attempt(step.name, step.run);
            }
        }
    }

    if (img.isNull() && !refused() && untried("magick") && !videoEndings.contains(suffix)) {
        qDebug() << "null image, try magick";
        attempt("magick", magick);
    }

    {
        QMutexLocker lock(&m_cacheMutex);
        // Only the last library that ran decides what is kept.
        if (!fullImg.isNull() && !heldByDecoder)
            m_img = fullImg;
        else
            m_heldByDecoder = heldByDecoder;
        if (!m_img.isNull() || m_heldByDecoder) {
            m_lastModified = modified;
            m_lastFilename = filename;
        }
    }

    return text;
}
