#pragma once

#include "other/gyc_photosphereitem.h"

#include <QByteArray>
#include <QImage>
#include <QMatrix4x4>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QSizeF>

class QOpenGLShaderProgram;
class QOpenGLTexture;
class QQuickWindow;

// Draws a GYCPhotoSphere: the picture as a texture on the inside of the
// unit sphere, seen from its centre through a perspective camera turned by
// the item's azimuth and elevation. Lives on the scene-graph render thread.
class GYCPhotoSphereRenderer : public QQuickFramebufferObject::Renderer
{
public:
    GYCPhotoSphereRenderer();
    ~GYCPhotoSphereRenderer() override;

    // Projection times view rotation: the azimuth turns a vertex first,
    // then the elevation, then it is projected (angles in degrees, the
    // field of view vertical).
    static QMatrix4x4 viewMatrix(double azimuth, double elevation, double fieldOfView, const QSizeF &viewSize);

    // The picture the texture is made of, no side longer than maxSide (0
    // for no bound). A partial panorama is centred on a black canvas of
    // the full size, canvas and offsets scaled by the same factor as the
    // picture. Null when the bytes do not decode and the panorama is not
    // partial.
    static QImage texturePicture(const QByteArray &bytes, bool partial, const QSize &croppedSize,
                                 const QSize &fullSize, int maxSide);

protected:
    void render() override;
    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override;
    void synchronize(QQuickFramebufferObject *item) override;

private:
    void createProgram();
    void uploadTexture(const QImage &picture);

    QOpenGLShaderProgram *m_program = nullptr;
    QQuickWindow *m_window = nullptr;
    QByteArray m_picture;
    QMatrix4x4 m_matrix;
    GYCPhotoSphereItem m_sphere;
    QOpenGLTexture *m_texture = nullptr;
    bool m_programLinked = false;
    bool m_viewHasArea = false;
    int m_maxTextureSize = 0;
};
