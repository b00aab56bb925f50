#include "files/gyc_startuppicture.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_loadhelpers.h"
#include "other/gyc_detachedwork.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsimages.h"
#include "singletons/gyc_scriptsother.h"
#include "singletons/gyc_settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSettings>
#include <QUrl>

#include <algorithm>

GYCStartupPicture &GYCStartupPicture::get()
{
    // Never destroyed: a worker whose read stalls is left behind when the
    // program ends.
    static GYCStartupPicture *instance = new GYCStartupPicture;
    return *instance;
}

void GYCStartupPicture::waitForWorker()
{
    GYCStartupPicture &self = get();
    QMutexLocker lock(&self.m_mutex);
    while (self.m_running)
        self.m_finished.wait(&self.m_mutex);
}

QSize GYCStartupPicture::firstRequestSize()
{
    const QSettings settings(GYCConfigFiles::get().getSettingsFile(), QSettings::IniFormat);
    const auto flag = [&settings](const char *name, bool fallback) {
        return settings.value(GYCSettings::keyOf(name), fallback).toBool();
    };
    // A window that opens maximized, or that keeps its size, asks for the
    // size of its image area, known only once it is shown.
    if (!flag("maximizeImageSizeAndAdjustWindow", GYCSettings::defaultMaximizeImageSizeAndAdjustWindow)
        || flag("defaultWindowMaximized", GYCSettings::defaultDefaultWindowMaximized))
        return {};
    bool widthOk = false;
    bool heightOk = false;
    const int width = settings.value(GYCSettings::keyOf("defaultWindowWidth"), GYCSettings::defaultDefaultWindowWidth)
                          .toInt(&widthOk);
    const int height = settings.value(GYCSettings::keyOf("defaultWindowHeight"), GYCSettings::defaultDefaultWindowHeight)
                           .toInt(&heightOk);
    if (!widthOk || !heightOk)
        return {};
    return {std::max(50, width), std::max(50, height)};
}

bool GYCStartupPicture::isWorthDecodingAhead(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || !GYCFileFormats::get().getAllFormatsQt().contains(info.suffix().toLower()))
        return false;
    // The image area's tests, in its order: the first that answers picks
    // another viewer.
    GYCScriptsImages &images = GYCScriptsImages::get();
    return !images.isURL(path) && !images.isPDFDocument(path) && !images.isEpub(path) && !images.isArchive(path)
           && !images.isMpvVideo(path) && !images.isQtVideo(path) && !images.isItAnimated(path)
           && !images.isPhotoSphere(path) && !images.isSVG(path) && !images.isTextDocument(path)
           && !images.isAudio(path);
}

QString GYCStartupPicture::urlOf(const QString &path)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(path));
}

void GYCStartupPicture::start(const QString &path, const QSize &requestedSize, const Decode &decode)
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_started)
            return;
        m_started = true;
        m_running = true;
        m_open = true;
        m_path = path;
        m_request = requestedSize;
        // Taken before the decode: a change while it runs is a change.
        m_version = GYCLoadHelpers::containerVersion(path);
    }

    // The singletons the worker uses are built here, on the GUI thread,
    // which owns them; and the screen is asked here, never by the worker.
    GYCFileFormats::get();
    GYCFileLook::get();
    GYCScriptsImages::get();
    GYCScriptsFilesPaths::get();
    GYCScriptsOther::get();
    GYCLoadHelpers::cacheScreenResolution();

    // A decode still running when the program ends is not waited for: a
    // read that stalls would hold the end (see GYCDetachedWork).
    GYCDetachedWork::start([this, path, requestedSize, decode]() {
        QImage img;
        QSize size;
        bool givenUp = false;
        // A decode given up while the window showed another file says
        // nothing about this one: when the window comes back to it
        // before asking for anything, it is decoded as usual.
        const GYCDecoderClient::ForPicture forPicture(path);
        const bool worth = isWorthDecodingAhead(path);
        if (worth) {
            img = decode(urlOf(path), &size, requestedSize);
            givenUp = forPicture.wasGivenUp();
        }
        QMutexLocker lock(&m_mutex);
        m_running = false;
        if (worth && !m_dropped && !givenUp) {
            m_img = std::move(img);
            m_size = size;
            m_decoded = true;
        }
        m_finished.wakeAll();
    });
}

bool GYCStartupPicture::take(const QString &url, const QSize &requestedSize, QImage &img, QSize &size)
{
    QMutexLocker lock(&m_mutex);
    if (!m_open)
        return false;
    m_open = false;

    if (!isTheDecodedOne(url, requestedSize)) {
        // Not the file or not the size: the decode ahead is of no use.
        m_dropped = true;
        m_img = QImage();
        return false;
    }
    // Waited for while its picture is wanted: once its time is up it is
    // answered with nothing (the error icon), not decoded once more.
    const QDeadlineTimer deadline(GYCDecoderClient::get().loadTimeLimit());
    while (m_running) {
        if (GYCDecoderClient::get().givenUpHere()) {
            m_dropped = true;
            return false;
        }
        if (deadline.hasExpired()) {
            qWarning().noquote() << GYCLoadHelpers::leftBehindText(m_path);
            m_dropped = true;
            img = QImage();
            size = QSize();
            return true;
        }
        m_finished.wait(&m_mutex, QDeadlineTimer(std::min<qint64>(deadline.remainingTime(), 50)));
    }
    if (!m_decoded)
        return false;

    const bool unchanged = GYCLoadHelpers::containerVersion(m_path) == m_version && m_version.isValid();
    if (unchanged) {
        img = std::move(m_img);
        size = m_size;
    }
    m_img = QImage();
    return unchanged;
}

bool GYCStartupPicture::isAskedFor()
{
    QMutexLocker lock(&m_mutex);
    return m_started && !m_open;
}

bool GYCStartupPicture::isTheDecodedOne(const QString &url, const QSize &requestedSize) const
{
    const QString name =
        GYCScriptsFilesPaths::get().cleanPath(QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8())));
    return name == m_path && requestedSize == m_request;
}

bool GYCStartupPicture::isDecodedAhead(const QString &source, const QSize &requestedSize)
{
    static const QLatin1String scheme("image://full/");
    if (!source.startsWith(scheme))
        return false;
    QMutexLocker lock(&m_mutex);
    // (take() answers it only while the file is as it was)
    return m_open && !m_running && m_decoded && isTheDecodedOne(source.mid(scheme.size()), requestedSize)
           && GYCLoadHelpers::containerVersion(m_path) == m_version && m_version.isValid();
}
