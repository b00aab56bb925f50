/*
 * Turns the item's undecoded bytes into an OpenGL texture and draws it on the inside of
 * GYCPhotoSphereItem's sphere. synchronize runs while the GUI thread waits. On its first call it
 * creates the program, mesh buffers and texture; it then turns the view into a matrix and decodes
 * and uploads the picture only when the bytes changed. render clears, then draws only when the
 * program linked, a texture exists and the item has area.
 */
#include "other/gyc_photosphererenderer.h"

#include "files/gyc_loadhelpers.h"
#include "other/gyc_photosphere.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLTexture>
#include <QPainter>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

namespace {

// Three floats per vertex fill the vec4 position, so w is 1; the fragment shader keeps the
// texture's colour and takes alpha from the color uniform, which render sets to 1.
const char *const vertexShader =
    "attribute highp vec4 verticalCoordinates;\n attribute highp vec2 verticalTextureCoord;\n uniform highp mat4 "
    "matrix;\n varying highp vec2 textureCoordinates;\n void main()\n {\n textureCoordinates = "
    "verticalTextureCoord.xy;\n gl_Position = matrix * verticalCoordinates;\n }\n \n";

const char *const fragmentShader =
    "#define texture texture2D\n varying highp vec2 textureCoordinates;\n uniform highp vec4 color;\n uniform "
    "sampler2D samplerImage; \n void main() {\n lowp vec4 textureColor = texture(samplerImage, "
    "textureCoordinates.xy);\n gl_FragColor = vec4(textureColor.rgb, color.a); \n }\n \n";

// The factor that brings size within maxSide on both sides; 1 when it fits
// already, is unknown or there is no bound.
double fitFactor(const QSize &size, int maxSide)
{
    const int longest = qMax(size.width(), size.height());
    // For 20000 × 10000 and maxSide 16384 this gives 16384 / 20000 = 0.8192; an unknown size of
    // (-1, -1) has longest side -1 and gives 1.
    return maxSide > 0 && longest > maxSide ? double(maxSide) / longest : 1.0;
}

QSize scaledBy(const QSize &size, double factor)
{
    // Each side stays at least one pixel, so a tiny factor or an invalid size such as (-1, -1)
    // still gives at least 1 × 1.
    return QSize(qMax(1, qRound(size.width() * factor)), qMax(1, qRound(size.height() * factor)));
}

QImage scaledImage(const QImage &image, double factor)
{
    if (factor >= 1 || image.isNull())
        return image;
    return image.scaled(scaledBy(image.size(), factor), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Decodes the picture scaled by factor while reading where the format
// allows; a format that tells its size only by decoding is scaled after.
QImage readScaled(QImageReader &reader, double factor)
{
    const QSize size = reader.size();
    if (size.isValid() && factor < 1)
        reader.setScaledSize(scaledBy(size, factor));
    const QImage image = reader.read();
    return size.isValid() ? image : scaledImage(image, factor);
}

} // namespace

GYCPhotoSphereRenderer::GYCPhotoSphereRenderer() = default;

GYCPhotoSphereRenderer::~GYCPhotoSphereRenderer()
{
    if (m_texture)
        m_texture->destroy();
    delete m_texture;
    delete m_program;
}

QMatrix4x4 GYCPhotoSphereRenderer::viewMatrix(double azimuth, double elevation, double fieldOfView,
                                              const QSizeF &viewSize)
{
    QMatrix4x4 matrix;
    // Near 0.001 and far 200 enclose the unit sphere around the camera at the origin. A zero
    // height makes the aspect ratio non-finite, which is why render skips drawing an item without
    // area.
    matrix.perspective(float(fieldOfView), float(viewSize.width() / viewSize.height()), 0.001f, 200.0f);
    // Positive elevation looks up: at 90 degrees this carries the top pole (0, 1, 0) to (0, 0,
    // -1), straight ahead of a camera looking along -z.
    matrix.rotate(float(elevation), -1, 0, 0);
    // The default azimuth of 180 turns the texture's middle column, which lies on +z, to -z in
    // front of the camera.
    matrix.rotate(float(azimuth), 0, 1, 0);
    return matrix;
}

QImage GYCPhotoSphereRenderer::texturePicture(const QByteArray &bytes, bool partial, const QSize &croppedSize,
                                              const QSize &fullSize, int maxSide)
{
    // Panoramas easily pass Qt's default allocation limit.
    GYCLoadHelpers::raiseAllocationLimit();

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);

    if (!partial) {
        const QImage picture = readScaled(reader, fitFactor(reader.size(), maxSide));
        // A size known only after decoding is fitted now.
        return scaledImage(picture, fitFactor(picture.size(), maxSide));
    }

    // Canvas and picture share the factor of the full size. Full 8000 × 4000, cropped 8000 × 2000
    // and maxSide 4096 give 0.512, a 4096 × 2048 canvas, and a 4096 × 1024 picture placed at
    // offset (0, 1000) scaled to (0, 512).
    const double factor = fitFactor(fullSize, maxSide);
    QImage canvas(scaledBy(fullSize, factor), QImage::Format_RGB32);
    if (canvas.isNull())
        return canvas;
    canvas.fill(Qt::black);

    // A picture that does not decode leaves the black canvas, which is still returned and
    // uploaded.
    const QImage picture = readScaled(reader, factor);
    if (!picture.isNull()) {
        const QPoint offset((fullSize.width() - croppedSize.width()) / 2,
                            (fullSize.height() - croppedSize.height()) / 2);
        QPainter painter(&canvas);
        painter.drawImage((QPointF(offset) * factor).toPoint(), picture);
    }
    return canvas;
}

QOpenGLFramebufferObject *GYCPhotoSphereRenderer::createFramebufferObject(const QSize &size)
{
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    format.setSamples(1);
    return new QOpenGLFramebufferObject(size, format);
}

void GYCPhotoSphereRenderer::createProgram()
{
    m_program = new QOpenGLShaderProgram;
    const bool compiled = m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, vertexShader)
                          && m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, fragmentShader);
    if (!compiled) {
        qWarning() << "Unable to compile the panorama shaders:" << m_program->log();
        return;
    }
    // Attribute locations take effect at link, so they are bound first, to the same numbers
    // setAttributes uses.
    m_program->bindAttributeLocation("verticalCoordinates", GYCPhotoSphereItem::positionLocation);
    m_program->bindAttributeLocation("verticalTextureCoord", GYCPhotoSphereItem::textureCoordLocation);
    m_programLinked = m_program->link();
    if (!m_programLinked)
        qWarning() << "Unable to link the panorama shaders:" << m_program->log();
}

void GYCPhotoSphereRenderer::synchronize(QQuickFramebufferObject *item)
{
    const auto *sphere = static_cast<GYCPhotoSphere *>(item);

    // A failed compile or link still leaves m_program set, so this setup is not retried and render
    // draws nothing.
    if (!m_program) {
        m_window = item->window();
        m_sphere.setup();
        createProgram();
        m_texture = new QOpenGLTexture(QOpenGLTexture::Target2D);
        GLint maxTextureSize = 0;
        // This becomes maxSide for texturePicture, so a panorama larger than the hardware takes is
        // scaled down before upload.
        QOpenGLContext::currentContext()->functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
        m_maxTextureSize = maxTextureSize;
    }

    // The item reads every new file into a new byte array, so sharing
    // tells whether the picture is still the same without comparing it.
    const QByteArray previousPicture = std::move(m_picture);
    m_picture = sphere->getImage();
    const bool pictureChanged = !m_picture.isSharedWith(previousPicture);
    if (pictureChanged)
        invalidateFramebufferObject();

    m_viewHasArea = item->width() > 0 && item->height() > 0;
    m_matrix = viewMatrix(sphere->getAzimuth(), sphere->getElevation(), sphere->getFieldOfView(), item->size());

    if (pictureChanged) {
        const QImage picture = texturePicture(m_picture, sphere->getPartial(), sphere->getCroppedSize(),
                                              sphere->getFullSize(), m_maxTextureSize);
        if (!picture.isNull() && picture.width() > 0 && picture.height() > 0)
            uploadTexture(picture);
    }
}

void GYCPhotoSphereRenderer::uploadTexture(const QImage &picture)
{
    // Allocated texture storage keeps its size and format, so it is destroyed before setData
    // allocates it for the new picture.
    m_texture->destroy();
    m_texture->setData(picture, QOpenGLTexture::GenerateMipMaps);
    m_texture->setAutoMipMapGenerationEnabled(true);
    if (m_texture->hasFeature(QOpenGLTexture::AnisotropicFiltering))
        m_texture->setMaximumAnisotropy(16.0f);
    m_texture->setMinificationFilter(QOpenGLTexture::LinearMipMapLinear);
    m_texture->setMagnificationFilter(QOpenGLTexture::Linear);
}

void GYCPhotoSphereRenderer::render()
{
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();

    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    gl->glEnable(GL_DEPTH_TEST);
    gl->glDepthFunc(GL_LESS);
    gl->glDepthMask(GL_TRUE);

    // Requiring a width over 1 means a 1 × 1 texture, such as the canvas made from an invalid full
    // size, is never drawn.
    const bool hasTexture = m_texture && m_texture->isStorageAllocated() && m_texture->width() > 1;
    if (m_programLinked && hasTexture && m_viewHasArea) {
        m_program->bind();
        m_program->setUniformValue("matrix", m_matrix);
        m_program->setUniformValue("samplerImage", 0);
        m_program->setUniformValue("color", QVector4D(0, 0, 0, 1));
        m_texture->bind(0);
        m_sphere.drawSphere();
        m_texture->release(0);
        m_program->release();
    }

    // Qt Quick expects the state it set itself, so it is reset after this drawing; m_window is set
    // only once synchronize has run.
    if (m_window)
        QQuickOpenGLUtils::resetOpenGLState();
}
