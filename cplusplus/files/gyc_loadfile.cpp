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

#include <functional>
#include <optional>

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
            return GYCDecoderClient::get().decode(filename, maxSize, {loader}, codecs, origSize, img, heldByDecoder);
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
         [&] { return GYCLoadFileArchive::load(filename, maxSize, origSize, img, fullImg); }},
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
    const QString suffix = asGiven.suffix().toLower();
    const auto refused = [&text] { return GYCLoadHelpers::isTooLargeText(text); };
    for (const Step &step : steps) {
        const bool turn = img.isNull() || (step.libvips && !text.isEmpty());
        if (turn && !refused() && step.endings.contains(suffix))
            text = GYCLoadHelpers::guarded(QLatin1String(step.name), step.run);
    }

    // MIME pass, by name and content.
    if (img.isNull() && !refused()) {
        const QString &type = mime();
        if (!type.isEmpty() && type != QLatin1String("application/octet-stream")) {
            for (const Step &step : steps) {
                if (img.isNull() && !refused() && step.mimeTypes.contains(type))
                    text = GYCLoadHelpers::guarded(QLatin1String(step.name), step.run);
            }
        }
    }

    if (img.isNull() && !refused() && !videoEndings.contains(suffix)) {
        qDebug() << "null image, try magick";
        text = GYCLoadHelpers::guarded(QStringLiteral("magick"), magick);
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
