#include "other/gyc_photosphere.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_exiv2.h"
#include "files/gyc_loadhelpers.h"
#include "other/gyc_photosphererenderer.h"

#include <QDebug>
#include <QFile>
#include <QSGNode>
#include <QUrl>

#include <cmath>
#include <optional>

GYCPhotoSphere::GYCPhotoSphere(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
{
    setFlag(ItemHasContents);
    setTextureFollowsItemSize(true);
    // The renderer draws with OpenGL's bottom-up rows.
    setMirrorVertically(true);
}

void GYCPhotoSphere::requestRepaint()
{
    polish();
    update();
}

void GYCPhotoSphere::setAzimuth(double value)
{
    if (!qIsFinite(value))
        return;
    double azimuth = std::fmod(value, 360.0);
    if (azimuth < 0)
        azimuth += 360.0;
    // A tiny negative remainder plus 360 rounds to 360 itself.
    if (azimuth >= 360.0)
        azimuth = 0;
    if (azimuth == m_azimuth)
        return;
    m_azimuth = azimuth;
    requestRepaint();
    emit azimuthChanged();
}

void GYCPhotoSphere::setElevation(double value)
{
    // Compared before clamping: pushing against a limit emits again.
    if (value == m_elevation || !qIsFinite(value))
        return;
    m_elevation = qBound(-90.0, value, 90.0);
    requestRepaint();
    emit elevationChanged();
}

void GYCPhotoSphere::setFieldOfView(double value)
{
    if (value == m_fieldOfView || !qIsFinite(value) || value < 3 || value > 150)
        return;
    m_fieldOfView = value;
    requestRepaint();
    emit fieldOfViewChanged();
}

void GYCPhotoSphere::setSource(const QString &value)
{
    const QString path = QUrl::fromPercentEncoding(value.toUtf8());
    if (path.isEmpty())
        return;

    m_resetNode = true;
    if (path == (m_reading.isEmpty() ? m_source : m_reading))
        return;

    m_reading = path;
    setStatus(Loading);
    // a read that does not come back in time is left behind
    m_work.runWithin<Read>(
        [path]() { return readFile(path); }, [this, path](const Read &read) { takeRead(path, read); },
        GYCDecoderClient::get().loadTimeLimit(), [this, path]() {
            qWarning().noquote() << GYCLoadHelpers::leftBehindText(path);
            m_reading.clear();
            setStatus(Error);
        });
}

GYCPhotoSphere::Read GYCPhotoSphere::readFile(const QString &path)
{
    Read read;
    const std::optional<QByteArray> bytes = GYCLoadHelpers::readWholeFile(path, maxFileSize);
    if (!bytes)
        return read;
    read.whole = true;
    read.bytes = *bytes;

    const QList<GYCExiv2::XmpEntry> xmp = GYCExiv2::readXmp(path, &read.xmpRead);
    if (!read.xmpRead)
        return read;
    for (const GYCExiv2::XmpEntry &entry : xmp) {
        if (entry.family != QLatin1String("Xmp") || entry.group != QLatin1String("GPano"))
            continue;
        const int number = entry.value.toInt();
        if (entry.tag == QLatin1String("CroppedAreaImageWidthPixels"))
            read.croppedSize.setWidth(number);
        else if (entry.tag == QLatin1String("CroppedAreaImageHeightPixels"))
            read.croppedSize.setHeight(number);
        else if (entry.tag == QLatin1String("FullPanoWidthPixels"))
            read.fullSize.setWidth(number);
        else if (entry.tag == QLatin1String("FullPanoHeightPixels"))
            read.fullSize.setHeight(number);
    }

    // Only a crop that fits inside the full panorama, with more than ten
    // pixels missing on a side, is shown on a black sphere.
    const bool cropFits = read.croppedSize.width() > 0 && read.croppedSize.height() > 0
                          && read.croppedSize.width() <= read.fullSize.width()
                          && read.croppedSize.height() <= read.fullSize.height();
    read.partial = cropFits
                   && (read.croppedSize.width() < read.fullSize.width() - 10
                       || read.croppedSize.height() < read.fullSize.height() - 10);
    return read;
}

void GYCPhotoSphere::takeRead(const QString &path, const Read &read)
{
    m_reading.clear();
    if (!read.whole) {
        qWarning() << "Unable to open file.";
        setStatus(Error);
        return;
    }

    // A new byte array: the renderer notices the new picture by it.
    m_source = path;
    m_image = read.bytes;
    m_resetNode = true;
    // without crop data, the bytes are stored but nothing is announced
    if (read.xmpRead) {
        m_croppedSize = read.croppedSize;
        m_fullSize = read.fullSize;
        m_partial = read.partial;
        emit sourceChanged();
    }
    requestRepaint();
    setStatus(Ready);
}

void GYCPhotoSphere::setStatus(int status)
{
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged();
}

QQuickFramebufferObject::Renderer *GYCPhotoSphere::createRenderer() const
{
    return new GYCPhotoSphereRenderer;
}

QSGNode *GYCPhotoSphere::updatePaintNode(QSGNode *oldNode, QQuickItem::UpdatePaintNodeData *data)
{
    // A new source gets a fresh renderer with fresh OpenGL resources.
    if (oldNode && m_resetNode) {
        delete oldNode;
        // The base class would otherwise hand the deleted node out again.
        QQuickFramebufferObject::releaseResources();
        m_resetNode = false;
        oldNode = nullptr;
    }
    return QQuickFramebufferObject::updatePaintNode(oldNode, data);
}
