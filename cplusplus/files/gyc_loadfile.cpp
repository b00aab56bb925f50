#include "files/gyc_loadfile.h"

#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "files/plugins/gyc_loadfile_archive.h"
#include "files/plugins/gyc_loadfile_devil.h"
#include "files/plugins/gyc_loadfile_libvips.h"
#include "files/plugins/gyc_loadfile_magick.h"
#include "files/plugins/gyc_loadfile_qt.h"
#include "files/plugins/gyc_loadfile_qtpdf.h"
#include "files/plugins/gyc_loadfile_raw.h"
#include "files/plugins/gyc_loadfile_video.h"
#include "files/plugins/gyc_loadfile_xcf.h"
#include "gyc_imagelibraries.h"
#include "singletons/gyc_fileformats.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMutexLocker>

#include <exception>
#include <functional>

namespace {

// A loader that throws must not take the image thread (and the process)
// with it: it counts as failed.
QString guarded(const char *loader, const std::function<QString()> &call)
{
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

} // namespace

GYCLoadFile &GYCLoadFile::get()
{
    static GYCLoadFile instance;
    return instance;
}

bool GYCLoadFile::answerFromCache(const QString &filename, const QDateTime &modified, const QSize &maxSize,
                                  QSize &origSize, QImage &img, QString &text)
{
    QImage cached;
    Magick::Image cachedMagick;
    {
        QMutexLocker lock(&m_cacheMutex);
        if (m_lastFilename.isEmpty() || filename != m_lastFilename || modified != m_lastModified)
            return false;
        cached = m_img;
        if (cached.isNull() && m_imgMagick.isValid())
            cachedMagick = m_imgMagick;
    }

    if (!cached.isNull()) {
        origSize = cached.size();
        if (maxSize.width() == -1)
            return false;
        img = cached.scaled(GYCLoadHelpers::fitSize(origSize, maxSize), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        text.clear();
        return true;
    }
    if (!cachedMagick.isValid())
        return false;

    try {
        Magick::Image copy(cachedMagick);
        origSize = QSize(int(copy.columns()), int(copy.rows()));
        if (maxSize.width() != -1) {
            GYCMagick::resize(copy, GYCLoadHelpers::fitSize(origSize, maxSize));
        }
        text = GYCMagick::toQImage(copy, img);
    } catch (const Magick::Exception &e) {
        text = QString::fromLocal8Bit(e.what());
        qWarning() << text;
        img = QImage();
    }
    return true;
}

QString GYCLoadFile::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    if (filename.trimmed().isEmpty())
        return {};

    gycInitImageLibraries();

    const QFileInfo asGiven(filename);
    if (asGiven.isSymLink() && asGiven.exists())
        filename = asGiven.symLinkTarget();
    // A pipe or a device would block the first loader that opens it.
    const QString container = GYCLoadHelpers::containerFile(filename);
    if (GYCLoadHelpers::isSpecialFile(container))
        return GYCLoadHelpers::fail(GYCLoadHelpers::notRegularText(container));
    // A page or member is keyed on its document's or archive's time, so that
    // a changed archive is not answered from the cache.
    const QDateTime modified =
        QFileInfo(GYCLoadHelpers::containerFile(filename)).fileTime(QFileDevice::FileModificationTime);

    QString text;
    if (answerFromCache(filename, modified, maxSize, origSize, img, text))
        return text;

    {
        QMutexLocker lock(&m_cacheMutex);
        m_img = QImage();
        m_imgMagick = Magick::Image();
        m_lastFilename.clear();
        m_lastModified = QDateTime();
    }

    QImage fullImg;
    Magick::Image magickImg;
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
    // ImageMagick is also the last resort, which never takes a video.
    const std::function<QString()> magick = [&] {
        return GYCLoadFileMagick::load(filename, maxSize, origSize, img, magickImg);
    };
    const QStringList videoEndings = formats.getAllFormatsVideo() + formats.getAllFormatsLibmpv();
    const std::vector<Step> steps = {
        {"pdf", formats.getAllFormatsPoppler(), formats.getAllMimeTypesPoppler(),
         [&] { return GYCLoadFileQtPDF::load(filename, maxSize, origSize, img); }},
        {"qt", formats.getAllFormatsQt(), formats.getAllMimeTypesQt(),
         [&] { return GYCLoadFileQt::load(filename, maxSize, origSize, img, fullImg); }},
        {"raw", formats.getAllFormatsLibRaw(), formats.getAllMimeTypesLibRaw(),
         [&] { return GYCLoadFileRAW::load(filename, maxSize, origSize, img, fullImg); }},
        {"archive", formats.getAllFormatsLibArchive(), formats.getAllMimeTypesLibArchive(),
         [&] { return GYCLoadFileArchive::load(filename, maxSize, origSize, img, fullImg); }},
        {"xcf", formats.getAllFormatsXCFTools(), formats.getAllMimeTypesXCFTools(),
         [&] { return GYCLoadFileXCF::load(filename, maxSize, origSize, img); }},
        {"magick", formats.getAllFormatsMagick(), formats.getAllMimeTypesMagick(), magick},
        {"libvips", formats.getAllFormatsLibVips(), formats.getAllMimeTypesLibVips(),
         [&] { return GYCLoadFileLibVips::load(filename, maxSize, origSize, img, fullImg); }, true},
        {"devil", formats.getAllFormatsDevIL(), formats.getAllMimeTypesDevIL(),
         [&] { return GYCLoadFileDevil::load(filename, maxSize, origSize, img); }},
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
            text = guarded(step.name, step.run);
    }

    // MIME pass, by name and content.
    if (img.isNull() && !refused()) {
        const QString mime = QMimeDatabase().mimeTypeForFile(filename, QMimeDatabase::MatchDefault).name();
        if (!mime.isEmpty() && mime != QLatin1String("application/octet-stream")) {
            for (const Step &step : steps) {
                if (img.isNull() && !refused() && step.mimeTypes.contains(mime))
                    text = guarded(step.name, step.run);
            }
        }
    }

    if (img.isNull() && !refused() && !videoEndings.contains(suffix)) {
        qDebug() << "null image, try magick";
        text = guarded("magick", magick);
    }

    {
        QMutexLocker lock(&m_cacheMutex);
        if (!fullImg.isNull()) {
            m_img = fullImg;
        } else if (magickImg.isValid()) {
            m_imgMagick = magickImg;
        }
        if (!fullImg.isNull() || magickImg.isValid()) {
            m_lastModified = modified;
            m_lastFilename = filename;
        }
    }

    return text;
}
