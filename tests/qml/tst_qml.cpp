// Runs the Qt Quick tests of this folder (tst_*.qml) in an isolated
// environment, with the module "Glimmora" importable as in the program.
#include "gytesthelper.h"

#include "files/gyc_providerfull.h"
#include "files/gyc_providersvg.h"
#include "singletons/gyc_scriptsother.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

namespace {

// Motion photos: photos with a QuickTime video of the same base name
// beside them (one per EXIF orientation, HEIC names among them), and a
// photo that carries its MP4 video inside.
void makeMotionPhotos(const QString &dir)
{
    QDir().mkpath(dir);
    const QString mov = dir + QStringLiteral("/IMG_1.mov");
    GYTest::makeMotionVideo(mov);
    GYTest::makeImage(dir + QStringLiteral("/IMG_1.jpg"), QSize(64, 48), "jpeg");
    GYTest::makeImage(dir + QStringLiteral("/a.b.jpg"), QSize(64, 48), "jpeg");
    QFile::copy(mov, dir + QStringLiteral("/a.mov"));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString base = dir + QStringLiteral("/o%1").arg(orientation);
        GYTest::makeImage(base + QStringLiteral(".jpg"), QSize(64, 48), "jpeg");
        GYTest::setExifOrientation(base + QStringLiteral(".jpg"), QString::number(orientation));
        QFile::copy(mov, base + QStringLiteral(".mov"));
    }
    // JPEG data under HEIC names: only the names matter here
    for (const char *name : {"photo.heic", "photo.edit.heic"}) {
        const QString photo = dir + QLatin1Char('/') + QLatin1String(name);
        GYTest::makeImage(photo, QSize(64, 48), "jpeg");
        GYTest::setExifOrientation(photo, QStringLiteral("6"));
    }
    QFile::copy(mov, dir + QStringLiteral("/photo.mov"));

    const QString embedded = dir + QStringLiteral("/embedded.jpg");
    const QString video = dir + QStringLiteral("/embedded-video.mp4.part");
    GYTest::makeImage(embedded, QSize(64, 48), "jpeg");
    GYTest::setXmpAttributes(embedded, QStringLiteral("xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" "
                                                      "GCamera:MotionPhoto=\"1\""));
    GYTest::makeMotionVideo(video);
    GYTest::writeFile(embedded, GYTest::readFile(embedded) + GYTest::readFile(video));
    QFile::remove(video);
}

} // namespace

// Lets a test make the native services emit, as other native code would;
// reachable from QML as "gyNative".
class NativeEmitter : public QObject
{
    Q_OBJECT

public slots:
    void emitCommandLineArgumentReceived(const QString &msg) { emit GYCScriptsOther::get().commandLineArgumentReceived(msg); }
    // (Over)writes a picture of one colour.
    bool saveImage(const QString &path, const QColor &colour, int width, int height)
    {
        return GYTest::solidImage(QSize(width, height), colour).save(path);
    }
    void writeFile(const QString &path, const QString &content) { GYTest::writeFile(path, content.toUtf8()); }
    bool exists(const QString &path) { return QFileInfo::exists(path); }
    QString readStart(const QString &path, int bytes) { return QString::fromLatin1(GYTest::readFile(path).left(bytes)); }
};

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup() { m_environment.applyToThisProcess(); }

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
        QCoreApplication::setOrganizationName(QString());
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyNative"), &m_nativeEmitter);
        engine->addImageProvider(QStringLiteral("full"), new GYCProviderFull);
        engine->addImageProvider(QStringLiteral("svg"), new GYCProviderSVG);
        // a picture for the provider tests, 200 x 100
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        const QString file = m_environment.root() + QStringLiteral("/picture one.png");
        picture.save(file);
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestImage"), file);
        // a zip with three pictures and a text
        QProcess zip;
        zip.setWorkingDirectory(m_environment.root());
        for (const char *name : {"p10.png", "p1.png", "p2.png"})
            picture.save(m_environment.root() + QLatin1Char('/') + QLatin1String(name));
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("comic.zip"), QStringLiteral("p10.png"),
                                           QStringLiteral("p1.png"), QStringLiteral("p2.png")});
        zip.waitForFinished(30000);
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestZip"), m_environment.root() + QStringLiteral("/comic.zip"));
        // files whose kind is told by their content
        const QString root = m_environment.root();
        GYTest::makeGif(root + QStringLiteral("/still.gif"), 1);
        GYTest::makeGif(root + QStringLiteral("/moving.gif"), 3);
        GYTest::makeImage(root + QStringLiteral("/sphere.jpg"), QSize(64, 32));
        GYTest::setXmpAttributes(root + QStringLiteral("/sphere.jpg"),
                                 QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                "GPano:ProjectionType=\"equirectangular\""));
        GYTest::writeFile(root + QStringLiteral("/notes.zzq"), "Plain words in a file whose ending nobody lists.\n");
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestDir"), root);
        makeMotionPhotos(root + QStringLiteral("/motion photos"));
    }


private:
    GYTest::IsolatedEnvironment m_environment;
    NativeEmitter m_nativeEmitter;
};

QUICK_TEST_MAIN_WITH_SETUP(glimmora_qml, Setup)

#include "tst_qml.moc"
