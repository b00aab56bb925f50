#pragma once

#include "other/gyc_detachedwork.h"

#include <QByteArray>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A photo-sphere panorama seen from the inside of a textured sphere. The
// item holds the view (azimuth, elevation, field of view) and the file's
// undecoded bytes with its GPano crop data; GYCPhotoSphereRenderer draws
// it with OpenGL on the scene-graph render thread. The file is read beside
// the interface (a share that stops answering holds only that read), within
// the time a picture may take to load.
class GYCPhotoSphere : public QQuickFramebufferObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double azimuth READ getAzimuth WRITE setAzimuth NOTIFY azimuthChanged)
    Q_PROPERTY(double elevation READ getElevation WRITE setElevation NOTIFY elevationChanged)
    Q_PROPERTY(double fieldOfView READ getFieldOfView WRITE setFieldOfView NOTIFY fieldOfViewChanged)
    Q_PROPERTY(QString source READ getSource WRITE setSource NOTIFY sourceChanged)
    // as an Image's: Null, Ready (read), Loading, Error (not read)
    Q_PROPERTY(int status READ getStatus NOTIFY statusChanged)

public:
    explicit GYCPhotoSphere(QQuickItem *parent = nullptr);

    // Files larger than this are not read.
    static constexpr qint64 maxFileSize = qint64(1) << 30;

    // Read by the renderer while the GUI thread waits for it.
    QByteArray getImage() const { return m_image; }
    bool getPartial() const { return m_partial; }
    QSize getCroppedSize() const { return m_croppedSize; }
    QSize getFullSize() const { return m_fullSize; }

    double getAzimuth() const { return m_azimuth; }
    double getElevation() const { return m_elevation; }
    double getFieldOfView() const { return m_fieldOfView; }
    QString getSource() const { return m_source; }
    int getStatus() const { return m_status; }

    // Degrees; the azimuth wraps into [0, 360), the elevation is clamped
    // to [-90, 90], a field of view outside [3, 150] is ignored.
    void setAzimuth(double value);
    void setElevation(double value);
    void setFieldOfView(double value);
    // A percent-encoded path; "" keeps the current picture. Read beside the
    // interface: the picture and source change once it has been read.
    void setSource(const QString &value);

    Renderer *createRenderer() const override;

signals:
    void azimuthChanged();
    void elevationChanged();
    void fieldOfViewChanged();
    void sourceChanged();
    void statusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, QQuickItem::UpdatePaintNodeData *data) override;

private:
    enum Status { Null = 0, Ready = 1, Loading = 2, Error = 3 };
    // what a read beside the interface found
    struct Read
    {
        bool whole = false;
        QByteArray bytes;
        bool xmpRead = false;
        QSize croppedSize{-1, -1};
        QSize fullSize{-1, -1};
        bool partial = false;
    };
    static Read readFile(const QString &path);
    void takeRead(const QString &path, const Read &read);
    void setStatus(int status);
    void requestRepaint();

    QByteArray m_image;
    bool m_partial = false;
    QSize m_croppedSize{-1, -1};
    QSize m_fullSize{-1, -1};
    double m_azimuth = 180;
    double m_elevation = 0;
    double m_fieldOfView = 90;
    QString m_source;
    int m_status = Null;
    // the file being read, "" when none is
    QString m_reading;
    GYCDetachedWork m_work{this};
    // Set by every source: the next paint-node update that finds a node
    // builds node and renderer anew.
    bool m_resetNode = false;
};
