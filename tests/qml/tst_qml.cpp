// Runs the Qt Quick tests of this folder (tst_*.qml) in an isolated
// environment, with the module "Glimmora" importable as in the program.
#include "gytesthelper.h"

#include "files/gyc_providerfull.h"
#include "files/gyc_providersvg.h"
#include "other/gyc_localnetwork.h"
#include "singletons/gyc_scriptsother.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

#include <memory>

namespace {

// Motion photos: photos with a QuickTime video of the same base name
// beside them (one per EXIF orientation, HEIC names among them), a PNG with
// one beside it, and a photo that carries its MP4 video inside. False when
// the videos cannot be made here.
bool makeMotionPhotos(const QString &dir)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        return false;
    QDir().mkpath(dir);
    // the videos themselves lie outside the folder the tests look into
    const QString mov = dir + QStringLiteral(".mov");
    const QString mp4 = dir + QStringLiteral(".mp4");
    GYTest::makeMotionVideo(mov);
    GYTest::makeMotionVideo(mp4);
    if (QFileInfo(mov).size() == 0 || QFileInfo(mp4).size() == 0)
        return false;

    // a small photo, with an EXIF orientation and a copy of the QuickTime
    // video when they are given
    bool copied = true;
    const auto photo = [&](const QString &name, const char *format, const QString &orientation = QString(),
                           const QString &video = QString()) {
        GYTest::makeImage(dir + QLatin1Char('/') + name, QSize(64, 48), format);
        if (!orientation.isEmpty())
            GYTest::setExifOrientation(dir + QLatin1Char('/') + name, orientation);
        if (!video.isEmpty())
            copied = QFile::copy(mov, dir + QLatin1Char('/') + video) && copied;
    };
    photo(QStringLiteral("IMG_1.jpg"), "jpeg", QString(), QStringLiteral("IMG_1.mov"));
    photo(QStringLiteral("a.b.jpg"), "jpeg", QString(), QStringLiteral("a.mov"));
    photo(QStringLiteral("plain.png"), "png", QString(), QStringLiteral("plain.mov"));
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QString base = QStringLiteral("o%1").arg(orientation);
        photo(base + QStringLiteral(".jpg"), "jpeg", QString::number(orientation), base + QStringLiteral(".mov"));
    }
    // JPEG data under HEIC names: only the names matter here; both use
    // photo.mov (base name up to the first dot)
    photo(QStringLiteral("photo.heic"), "jpeg", QStringLiteral("6"), QStringLiteral("photo.mov"));
    photo(QStringLiteral("photo.edit.heic"), "jpeg", QStringLiteral("6"));

    const QString embedded = dir + QStringLiteral("/embedded.jpg");
    photo(QStringLiteral("embedded.jpg"), "jpeg");
    GYTest::setXmpAttributes(embedded, QStringLiteral("xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" "
                                                      "GCamera:MotionPhoto=\"1\""));
    GYTest::writeFile(embedded, GYTest::readFile(embedded) + GYTest::readFile(mp4));
    return copied;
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
    int fileSize(const QString &path) { return int(QFileInfo(path).size()); }

    // Downloads save to answer ("" as if the save dialog was cancelled);
    // the path the dialog would have proposed is kept.
    void chooseDownloadTarget(const QString &answer)
    {
        m_downloadTarget = answer;
        GYCScriptsOther::get().setSaveFileChooser([this](const QString &proposed) {
            m_proposedDownload = proposed;
            return m_downloadTarget;
        });
    }
    QString proposedDownload() const { return m_proposedDownload; }

private:
    QString m_downloadTarget;
    QString m_proposedDownload;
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
        // every test file gets an engine of its own; the files are made once
        if (!m_fixturesMade) {
            makeFixtures();
            m_fixturesMade = true;
        }
        const QString root = m_environment.root();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyNative"), &m_nativeEmitter);
        engine->addImageProvider(QStringLiteral("full"), new GYCProviderFull);
        engine->addImageProvider(QStringLiteral("svg"), new GYCProviderSVG);
        engine->setNetworkAccessManagerFactory(&m_localNetwork);
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestImage"), root + QStringLiteral("/picture one.png"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestZip"), root + QStringLiteral("/comic.zip"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestDir"), root);
        engine->rootContext()->setContextProperty(QStringLiteral("gyMotionDir"), m_motionDir);
        engine->rootContext()->setContextProperty(QStringLiteral("gyHttp"), m_http.get());
    }

private:
    void makeFixtures()
    {
        const QString root = m_environment.root();
        // a picture for the provider tests, 200 x 100
        const QImage picture = GYTest::solidImage(QSize(200, 100), Qt::darkBlue);
        picture.save(root + QStringLiteral("/picture one.png"));
        // a zip with three pictures
        QProcess zip;
        zip.setWorkingDirectory(root);
        for (const char *name : {"p10.png", "p1.png", "p2.png"})
            picture.save(root + QLatin1Char('/') + QLatin1String(name));
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("comic.zip"), QStringLiteral("p10.png"),
                                           QStringLiteral("p1.png"), QStringLiteral("p2.png")});
        zip.waitForFinished(30000);
        // files whose kind is told by their content
        GYTest::makeGif(root + QStringLiteral("/still.gif"), 1);
        GYTest::makeGif(root + QStringLiteral("/moving.gif"), 3);
        GYTest::makeImage(root + QStringLiteral("/sphere.jpg"), QSize(64, 32));
        GYTest::setXmpAttributes(root + QStringLiteral("/sphere.jpg"),
                                 QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                "GPano:ProjectionType=\"equirectangular\""));
        GYTest::writeFile(root + QStringLiteral("/notes.zzq"), "Plain words in a file whose ending nobody lists.\n");
        // the web server of the download tests (made here, where the
        // application object exists): a video of 1000 bytes, one without a
        // length, one that stalls at half of 1000 bytes, one that sends
        // nothing, and (as every other path) a 404 page; the half arrives a
        // moment after the head, since the network layer reports progress
        // at most every 100 ms from the start
        m_http = std::make_unique<GYTest::HttpServer>();
        m_http->route("/video", {QByteArray(1000, 'v')});
        m_http->route("/nolength", {QByteArray(3000, 'n'), 200, -2});
        m_http->route("/half", {QByteArray(1000, 'h'), 200, -1, 500, 300});
        m_http->route("/stall", {QByteArray(), 200, 1000000});
        // the motion-photo tests skip themselves without their videos
        const QString motion = root + QStringLiteral("/motion photos");
        if (makeMotionPhotos(motion))
            m_motionDir = motion;
        else
            qWarning() << "No motion-photo fixtures: gst-launch-1.0 with openh264enc is needed to make them";
    }

    GYTest::IsolatedEnvironment m_environment;
    NativeEmitter m_nativeEmitter;
    GYCLocalNetworkFactory m_localNetwork;
    std::unique_ptr<GYTest::HttpServer> m_http;
    bool m_fixturesMade = false;
    QString m_motionDir;
};

QUICK_TEST_MAIN_WITH_SETUP(glimmora_qml, Setup)

#include "tst_qml.moc"
