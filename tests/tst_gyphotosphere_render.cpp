// The panorama viewer as drawn: an image area in a window under a real X
// server, its panorama drawn with OpenGL and read back from the window.
#include "other/gyc_photosphere.h"

#include "gytesthelper.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

// Registers the statically linked QML plugin so the component's import of Glimmora resolves;
// without it create() yields null and the test stops with the component's error string.
Q_IMPORT_QML_PLUGIN(GlimmoraPlugin)

namespace {

// The thresholds leave room for JPEG compression and filtering: a pixel counts as red with red
// above 200 and the other two channels under 60, so the grey background and a red-blue blend pass
// neither test.
bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isBlue(const QColor &c)
{
    return c.blue() > 200 && c.red() < 60 && c.green() < 60;
}

} // namespace

class TestPhotoSphereViewerRender : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void centreFollowsAzimuth();

private:
    // Holds the generated panorama; the directory and its file are removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;
};

void TestPhotoSphereViewerRender::initTestCase()
{
    // Both settings are made before any window exists; the API is checked again once the window is
    // exposed, since the colours are read back from what OpenGL drew.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickWindow::setDefaultAlphaBuffer(true);
}

// A panorama of two colours: red in the middle half of its width (what
// lies ahead at azimuth 180), blue in the outer quarters (behind, at 0).
void TestPhotoSphereViewerRender::centreFollowsAzimuth()
{
    const QString path = m_dir.filePath(QStringLiteral("two colours.jpg"));
    // With a width of 512, columns 128 to 383 are red, the middle 256, and columns 0 to 127 and
    // 384 to 511 are blue, 128 on each side.
    QImage picture(512, 256, QImage::Format_RGB32);
    for (int x = 0; x < picture.width(); ++x) {
        const QColor colour = (x >= 128 && x < 384) ? QColor(Qt::red) : QColor(Qt::blue);
        for (int y = 0; y < picture.height(); ++y)
            picture.setPixelColor(x, y, colour);
    }
    // Quality 95 keeps the colours close to pure, so isRed and isBlue still hold after
    // compression.
    QVERIFY(picture.save(path, "JPEG", 95));
    // Marks the JPEG as an equirectangular panorama; the type check below expects the viewer to
    // report "sph" for it.
    GYTest::setXmpAttributes(path, QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                  "GPano:ProjectionType=\"equirectangular\" "
                                                  "GPano:UsePanoramaViewer=\"True\""));

    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // The item matches the shared main window size to the window's 400 x 350 and offers functions
    // for loading, the current type and the image status, which the test calls through
    // invokeMethod.
    component.setData("import QtQuick\nimport Glimmora\n"
                      "Item {\n"
                      "    width: 400; height: 350\n"
                      "    Component.onCompleted: { GYCConstants.mainwindowWidth = 400; GYCConstants.mainwindowHeight = 350 }\n"
                      "    function load(path) { GYCNotify.loadNewFile(path) }\n"
                      "    function type() { return GYCConstants.currentType }\n"
                      "    function status() { return GYCConstants.imageStatus }\n"
                      "    GYImage { objectName: \"area\" }\n"
                      "}\n",
                      QUrl());
    // The pointer owns the created item; setParentItem below only places it under the window's
    // content item.
    std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem *>(component.create()));
    QVERIFY2(root, qPrintable(component.errorString()));

    QQuickWindow window;
    window.resize(400, 350);
    window.setColor(QColor(128, 128, 128));
    root->setParentItem(window.contentItem());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.rendererInterface());
    QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);

    QVERIFY(QMetaObject::invokeMethod(root.get(), "load", Q_ARG(QVariant, path)));
    // the viewer is chosen once the file has been looked at
    QVariant kind;
    // Polls for up to 30 s; an empty type means the file has not been examined yet.
    QVERIFY2(GYTest::waitFor([&] {
                 QMetaObject::invokeMethod(root.get(), "type", Q_RETURN_ARG(QVariant, kind));
                 return !kind.toString().isEmpty();
             }, 30000),
             "the file is never looked at");
    QCOMPARE(kind.toString(), QStringLiteral("sph"));

    // Found by object name inside the viewer the area loaded, so this lookup needs the "sph" type
    // above.
    auto *sphere = root->findChild<GYCPhotoSphere *>(QStringLiteral("thesphere"));
    QVERIFY(sphere);
    auto *swing = root->findChild<QObject *>(QStringLiteral("leftrightani"));
    QVERIFY(swing);
    // the intro swing plays out first
    QVERIFY(GYTest::waitFor([&] { return swing->property("running").toBool(); }, 5000));
    QVERIFY(GYTest::waitFor([&] { return !swing->property("running").toBool(); }, 5000));
    QVariant status;
    QVERIFY(QMetaObject::invokeMethod(root.get(), "status", Q_RETURN_ARG(QVariant, status)));
    QCOMPARE(status.toInt(), 1);

    // the middle of the image area (5, 45, 390 x 300)
    const QPoint centre(200, 195);
    // Last colour read, kept for the failure message.
    QColor seen;
    // Grabs the window afresh on each poll, for up to 5 s, until the centre pixel passes the given
    // test, since frames after an azimuth change arrive later.
    const auto shows = [&](bool (*test)(const QColor &)) {
        return GYTest::waitFor([&] {
            seen = window.grabWindow().pixelColor(centre);
            return test(seen);
        }, 5000);
    };
    // At azimuth 180 the centre faces the middle of the width, column 256, inside the red band 128
    // to 383.
    QCOMPARE(sphere->getAzimuth(), 180.0);
    QVERIFY2(shows(isRed), qPrintable(seen.name()));
    const QColor ahead = seen;

    // At azimuth 0 the centre faces column 0, in the blue outer quarters.
    sphere->setProperty("azimuth", 0.0);
    // Waits for the getter to report exactly 0 before sampling.
    QVERIFY(GYTest::waitFor([&] { return sphere->getAzimuth() == 0.0; }, 2000));
    QVERIFY2(shows(isBlue), qPrintable(seen.name()));
    // Confirms the frame really changed from the red sample taken before.
    QVERIFY(seen != ahead);

    // and back
    sphere->setProperty("azimuth", 180.0);
    QVERIFY2(shows(isRed), qPrintable(seen.name()));
}

GY_TEST_MAIN(TestPhotoSphereViewerRender)

#include "tst_gyphotosphere_render.moc"
