#include "other/gyc_photosphere.h"

#include "files/gyc_exiv2.h"
#include "other/gyc_photosphererenderer.h"

#include <QDebug>
#include <QFile>
#include <QSGNode>
#include <QUrl>

#include <cmath>
#include <optional>

namespace {

// The whole file, or nothing when it cannot be read completely. A device
// or pipe has no size to check and might never end.
std::optional<QByteArray> readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential() || file.size() > GYCPhotoSphere::maxFileSize)
        return std::nullopt;
    const qint64 size = file.size();
    QByteArray bytes = file.readAll();
    if (bytes.size() < size)
        return std::nullopt;
    return bytes;
}

} // namespace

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

    if (path != m_source) {
        const std::optional<QByteArray> bytes = readWholeFile(path);
        if (!bytes) {
            qWarning() << "Unable to open file.";
            return;
        }

        // A new byte array: the renderer notices the new picture by it.
        m_source = path;
        m_image = *bytes;

        if (readCropData(path)) {
            requestRepaint();
            emit sourceChanged();
        }
    }

    m_resetNode = true;
}

bool GYCPhotoSphere::readCropData(const QString &path)
{
    bool ok = false;
    const QList<GYCExiv2::XmpEntry> xmp = GYCExiv2::readXmp(path, &ok);
    if (!ok)
        return false;

    m_croppedSize = QSize(-1, -1);
    m_fullSize = QSize(-1, -1);
    for (const GYCExiv2::XmpEntry &entry : xmp) {
        if (entry.family != QLatin1String("Xmp") || entry.group != QLatin1String("GPano"))
            continue;
        const int number = entry.value.toInt();
        if (entry.tag == QLatin1String("CroppedAreaImageWidthPixels"))
            m_croppedSize.setWidth(number);
        else if (entry.tag == QLatin1String("CroppedAreaImageHeightPixels"))
            m_croppedSize.setHeight(number);
        else if (entry.tag == QLatin1String("FullPanoWidthPixels"))
            m_fullSize.setWidth(number);
        else if (entry.tag == QLatin1String("FullPanoHeightPixels"))
            m_fullSize.setHeight(number);
    }

    // Only a crop that fits inside the full panorama, with more than ten
    // pixels missing on a side, is shown on a black sphere.
    const bool cropFits = m_croppedSize.width() > 0 && m_croppedSize.height() > 0
                          && m_croppedSize.width() <= m_fullSize.width()
                          && m_croppedSize.height() <= m_fullSize.height();
    m_partial = cropFits
                && (m_croppedSize.width() < m_fullSize.width() - 10
                    || m_croppedSize.height() < m_fullSize.height() - 10);
    return true;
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
