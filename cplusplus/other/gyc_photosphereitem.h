#pragma once

#include <QList>
#include <QOpenGLBuffer>
#include <QOpenGLVertexArrayObject>
#include <QVector2D>
#include <QVector3D>

class QOpenGLFunctions;

// The unit sphere a panorama is mapped onto, seen from its centre: 64
// segments around the vertical axis by 32 rings, as one list of triangles
// with a texture coordinate per vertex. The picture's top row lies at the
// top pole and its right edge at longitude 90 degrees.
class GYCPhotoSphereItem
{
public:
    GYCPhotoSphereItem();

    // Attribute locations of the positions and texture coordinates.
    static constexpr int positionLocation = 0;
    static constexpr int textureCoordLocation = 1;

    // Uploads the mesh into static buffers, once (OpenGL context current).
    void setup();
    void drawSphere();

    const QList<QVector3D> &vertices() const { return m_vertices; }
    const QList<QVector2D> &textureCoordinates() const { return m_textureCoordinates; }

private:
    void setAttributes(QOpenGLFunctions *gl);

    QOpenGLVertexArrayObject m_vao;
    QOpenGLBuffer m_vertexBuffer{QOpenGLBuffer::VertexBuffer};
    QOpenGLBuffer m_textureCoordBuffer{QOpenGLBuffer::VertexBuffer};
    QList<QVector3D> m_vertices;
    QList<QVector2D> m_textureCoordinates;
    bool m_setUp = false;
};
