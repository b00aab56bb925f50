/*
 * Builds the sphere mesh on the CPU in the constructor, uploads it once to two static buffers in
 * setup, and draws it as plain triangles in drawSphere. Position n and texture coordinate n share
 * index n in their two lists, and that is what lets two separate buffers feed the two attribute
 * locations. setup must run with a context current before the first draw. When a vertex array
 * object can be made, it records the bindings; otherwise drawSphere sets them on every draw.
 */
#include "other/gyc_photosphereitem.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <cmath>

namespace {

constexpr int segments = 64;
constexpr int rings = 32;

// Coordinates this close to 0 are exactly 0, so that the points of a pole
// coincide.
float snapped(double coordinate)
{
    // cos(pi / 2) in double is about 6e-17, not 0, so without this the ring j = 0 would hold 64
    // slightly different pole points.
    return std::abs(coordinate) <= 0.00001 ? 0.0f : float(coordinate);
}

QVector3D position(int i, int j)
{
    // Column i = 0 starts at longitude 90 degrees, which puts it on the -z axis (x = 0, z =
    // -cos(latitude)); i = 64 closes the circle at the same place.
    const double longitude = M_PI / 2 + i * 2 * M_PI / segments;
    const double latitude = M_PI / 2 - j * M_PI / rings;
    return QVector3D(snapped(std::cos(latitude) * std::cos(longitude)), snapped(std::sin(latitude)),
                     snapped(-std::cos(latitude) * std::sin(longitude)));
}

QVector2D textureCoordinate(int i, int j)
{
    // u falls from 1 to 0 as i grows. At i = 64 it is 0 at the same position where i = 0 has 1, so
    // the seam gets vertices of its own instead of running the whole texture backwards across one
    // cell.
    return QVector2D(1.0f - float(i) / segments, float(j) / rings);
}

} // namespace

GYCPhotoSphereItem::GYCPhotoSphereItem()
{
    // Two triangles a cell, corners given as steps from (i, j).
    static constexpr int corners[6][2] = {{0, 1}, {0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}};
    // 64 × 32 cells × 6 corners gives 12288 vertices, drawn without an index buffer.
    m_vertices.reserve(segments * rings * 6);
    m_textureCoordinates.reserve(segments * rings * 6);
    for (int i = 0; i < segments; ++i) {
        for (int j = 0; j < rings; ++j) {
            for (const auto &corner : corners) {
                m_vertices.append(position(i + corner[0], j + corner[1]));
                m_textureCoordinates.append(textureCoordinate(i + corner[0], j + corner[1]));
            }
        }
    }
}

void GYCPhotoSphereItem::setup()
{
    if (m_setUp)
        return;
    m_setUp = true;

    m_vertexBuffer.create();
    m_vertexBuffer.bind();
    m_vertexBuffer.setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_vertexBuffer.allocate(m_vertices.constData(), int(m_vertices.size() * sizeof(QVector3D)));
    m_vertexBuffer.release();

    m_textureCoordBuffer.create();
    m_textureCoordBuffer.bind();
    m_textureCoordBuffer.setUsagePattern(QOpenGLBuffer::StaticDraw);
    m_textureCoordBuffer.allocate(m_textureCoordinates.constData(),
                                  int(m_textureCoordinates.size() * sizeof(QVector2D)));
    m_textureCoordBuffer.release();

    // Without vertex array objects the attributes are set at every draw.
    if (m_vao.create()) {
        QOpenGLVertexArrayObject::Binder binder(&m_vao);
        setAttributes(QOpenGLContext::currentContext()->functions());
    }
}

void GYCPhotoSphereItem::setAttributes(QOpenGLFunctions *gl)
{
    m_vertexBuffer.bind();
    gl->glEnableVertexAttribArray(positionLocation);
    // A null pointer here is an offset into the buffer bound at this moment, which is why each
    // buffer is bound just before its pointer call; releasing it afterwards keeps the recorded
    // binding.
    gl->glVertexAttribPointer(positionLocation, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_vertexBuffer.release();

    m_textureCoordBuffer.bind();
    gl->glEnableVertexAttribArray(textureCoordLocation);
    gl->glVertexAttribPointer(textureCoordLocation, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    m_textureCoordBuffer.release();
}

void GYCPhotoSphereItem::drawSphere()
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    if (m_vao.isCreated()) {
        QOpenGLVertexArrayObject::Binder binder(&m_vao);
        gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_vertices.size()));
        return;
    }
    // Qt Quick changes the context's attribute state between frames.
    setAttributes(gl);
    gl->glDrawArrays(GL_TRIANGLES, 0, GLsizei(m_vertices.size()));
    gl->glDisableVertexAttribArray(positionLocation);
    gl->glDisableVertexAttribArray(textureCoordLocation);
}
