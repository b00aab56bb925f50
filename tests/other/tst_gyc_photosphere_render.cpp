// The panorama as drawn: OpenGL under a real X server, read back from the
// window. The software scene graph would draw nothing at all, so every
// test first makes sure that OpenGL is in use.
#include "other/gyc_photosphere.h"

#include "gytesthelper.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(GlimmoraPlugin)

namespace {

// The test picture: 5 x 3 cells of flat colours; the window behind the
// panorama is grey, a colour no cell has.
constexpr int columns = 5;
constexpr int rows = 3;
const QColor backdrop(128, 128, 128);

QColor cellColour(int column, int row)
{
    return QColor::fromHsv((column * rows + row) * 24, 255, 230);
}

// The cell under texture coordinate (s, t).
QColor gridColourAt(double s, double t)
{
    return cellColour(int(s * columns), int(t * rows));
}

bool similar(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

// A window of 200 x 200 filled by a panorama made in QML.
class SphereWindow
{
public:
    SphereWindow()
    {
        m_window.resize(200, 200);
        m_window.setColor(backdrop);
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&m_engine);
        component.setData("import Glimmora\nGYCPhotoSphere { width: 200; height: 200 }", QUrl());
        m_sphere.reset(qobject_cast<GYCPhotoSphere *>(component.create()));
        if (m_sphere)
            m_sphere->setParentItem(m_window.contentItem());
        else
            qWarning() << component.errors();
    }

    GYCPhotoSphere *sphere() const { return m_sphere.get(); }

    // Shows the window; fails unless its scene graph draws with OpenGL.
    void show()
    {
        QVERIFY(m_sphere);
        m_window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_window));
        QVERIFY(m_window.rendererInterface());
        QCOMPARE(m_window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
    }

    // Waits until the pixel at point shows the expected colour.
    void expectColour(const QPoint &point, const QColor &expected)
    {
        QColor seen;
        const bool shown = GYTest::waitFor([&] {
            seen = m_window.grabWindow().pixelColor(point);
            return similar(seen, expected);
        }, 5000);
        QVERIFY2(shown, qPrintable(QStringLiteral("%1 instead of %2").arg(seen.name(), expected.name())));
    }

private:
    QQuickWindow m_window;
    QQmlEngine m_engine;
    std::unique_ptr<GYCPhotoSphere> m_sphere;
};

} // namespace

class TestPhotoSphereRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void view_data();
    void view();
    void undecodableAfterPicture();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestPhotoSphereRender::initTestCase()
{
    // As at start-up: chosen before the first window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickWindow::setDefaultAlphaBuffer(true);

    QImage grid(640, 320, QImage::Format_RGB32);
    for (int y = 0; y < grid.height(); ++y) {
        for (int x = 0; x < grid.width(); ++x)
            grid.setPixelColor(x, y, cellColour(x * columns / grid.width(), y * rows / grid.height()));
    }
    QVERIFY(grid.save(path("grid.png")));

    // a red band around the horizon, 45 degrees up and down
    QVERIFY(GYTest::solidImage(QSize(640, 160), Qt::red).save(path("band.png")));
    GYTest::setXmpAttributes(path("band.png"),
                             QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                            "GPano:CroppedAreaImageWidthPixels=\"640\" "
                                            "GPano:CroppedAreaImageHeightPixels=\"160\" "
                                            "GPano:FullPanoWidthPixels=\"640\" GPano:FullPanoHeightPixels=\"320\""));

    GYTest::writeFile(path("junk.png"), QByteArray("no picture here\n").repeated(100));

    // a green picture wider than an OpenGL texture may be
    QOpenGLContext context;
    QOffscreenSurface surface;
    surface.create();
    QVERIFY(context.create() && context.makeCurrent(&surface));
    GLint maxTextureSize = 0;
    context.functions()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    context.doneCurrent();
    QVERIFY(maxTextureSize > 0);
    QVERIFY(GYTest::solidImage(QSize(maxTextureSize + 64, 64), Qt::green).save(path("wide.png")));
}

void TestPhotoSphereRender::view_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<double>("azimuth");
    QTest::addColumn<double>("elevation");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QColor>("expected");

    // Looking at azimuth a and elevation e shows texture coordinate
    // (a / 360, (90 - e) / 180) in the middle.
    const QPoint centre(100, 100);
    QTest::newRow("initial view") << "grid.png" << 180.0 << 0.0 << centre << gridColourAt(0.5, 0.5);
    QTest::newRow("azimuth 90") << "grid.png" << 90.0 << 0.0 << centre << gridColourAt(0.25, 0.5);
    QTest::newRow("azimuth 270") << "grid.png" << 270.0 << 0.0 << centre << gridColourAt(0.75, 0.5);
    QTest::newRow("elevation 45") << "grid.png" << 180.0 << 45.0 << centre << gridColourAt(0.5, 0.25);
    // 40 degrees up and down from the horizon: the top and bottom rows
    QTest::newRow("upright, above") << "grid.png" << 180.0 << 0.0 << QPoint(100, 15) << cellColour(2, 0);
    QTest::newRow("upright, below") << "grid.png" << 180.0 << 0.0 << QPoint(100, 185) << cellColour(2, 2);
    QTest::newRow("wider than a texture may be") << "wide.png" << 180.0 << 0.0 << centre << QColor(Qt::green);
    QTest::newRow("partial, ahead") << "band.png" << 180.0 << 0.0 << centre << QColor(Qt::red);
    QTest::newRow("partial, straight up") << "band.png" << 180.0 << 90.0 << centre << QColor(Qt::black);
    QTest::newRow("partial, straight down") << "band.png" << 90.0 << -90.0 << centre << QColor(Qt::black);
}

void TestPhotoSphereRender::view()
{
    QFETCH(QString, file);
    QFETCH(double, azimuth);
    QFETCH(double, elevation);
    QFETCH(QPoint, point);
    QFETCH(QColor, expected);

    SphereWindow window;
    window.show();
    if (QTest::currentTestFailed())
        return;
    window.sphere()->setSource(QString::fromLatin1(QUrl::toPercentEncoding(path(file), "/")));
    window.sphere()->setAzimuth(azimuth);
    window.sphere()->setElevation(elevation);
    window.expectColour(point, expected);
}

void TestPhotoSphereRender::undecodableAfterPicture()
{
    SphereWindow window;
    window.show();
    if (QTest::currentTestFailed())
        return;
    window.sphere()->setSource(path("grid.png"));
    window.expectColour(QPoint(100, 100), gridColourAt(0.5, 0.5));
    if (QTest::currentTestFailed())
        return;

    // The next repaint builds a fresh renderer, which has no picture to
    // show: only the window behind it remains.
    window.sphere()->setSource(path("junk.png"));
    window.sphere()->setAzimuth(90);
    window.expectColour(QPoint(100, 100), backdrop);
}

GY_TEST_MAIN(TestPhotoSphereRender)

#include "tst_gyc_photosphere_render.moc"
