// Runs the Qt Quick tests of this folder (tst_*.qml) in an isolated
// environment, with the module "Glimmora" importable as in the program.
#include "gytesthelper.h"

#include "files/gyc_providerfull.h"
#include "files/gyc_providersvg.h"
#include "gyc_startup.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsother.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQuickWindow>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

#include <QMutex>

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

// Runs one gst-launch-1.0 pipeline; false when it failed.
bool gstLaunch(const QString &pipeline)
{
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
    return gst.waitForFinished(60000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
}

// A video of the given size and length in tenths of a second, with a tone
// when withAudio is set.
bool makeVideo(const QString &path, QSize size, int frames, bool withAudio)
{
    // Theora in Ogg takes odd sizes, VP8 does not
    const bool ogg = path.endsWith(QLatin1String(".ogv"));
    QString pipeline = QStringLiteral("videotestsrc num-buffers=%1 pattern=smpte ! "
                                      "video/x-raw,width=%2,height=%3,framerate=10/1 ! %4 name=mux ! "
                                      "filesink location=\"%5\"")
                           .arg(frames).arg(size.width()).arg(size.height())
                           .arg(ogg ? QStringLiteral("theoraenc ! oggmux") : QStringLiteral("vp8enc ! webmmux"), path);
    if (withAudio)
        pipeline += QStringLiteral(" audiotestsrc num-buffers=%1 samplesperbuffer=4410 ! "
                                   "audio/x-raw,rate=44100,channels=1 ! audioconvert ! vorbisenc ! mux.")
                        .arg(frames);
    return gstLaunch(pipeline);
}

// Tagged MP3 files, covered ones among them, a file that is no audio, and
// videos of several sizes. False when they cannot be made here.
bool makeMedia(const QString &dir)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0")).isEmpty())
        return false;
    QDir().mkpath(dir + QStringLiteral("/one"));
    QDir().mkpath(dir + QStringLiteral("/two"));
    QDir().mkpath(dir + QStringLiteral("/beside"));
    const auto audio = [&](const QString &name, const QStringList &options) {
        GYTest::runFixtureScript(QStringLiteral("make_tagged_audio.py"), QStringList{dir + QLatin1Char('/') + name} + options);
    };
    audio(QStringLiteral("tagged.mp3"),
          {QStringLiteral("--seconds"), QStringLiteral("6"), QStringLiteral("--tag"), QStringLiteral("TIT2=Morning Song"),
           QStringLiteral("--tag"), QStringLiteral("TPE2=The Band"), QStringLiteral("--tag"), QStringLiteral("TPE1=A Guest"),
           QStringLiteral("--tag"), QStringLiteral("TALB=First Album"), QStringLiteral("--tag"), QStringLiteral("TRCK=3"),
           QStringLiteral("--tag"), QStringLiteral("TCON=Jazz"), QStringLiteral("--tag"), QStringLiteral("TCOP=Nobody")});
    audio(QStringLiteral("intro.part1.mp3"), {QStringLiteral("--tag"), QStringLiteral("TPE1=A Guest")});
    GYTest::solidImage(QSize(40, 40), Qt::red).save(dir + QStringLiteral("/red.png"));
    GYTest::solidImage(QSize(40, 40), Qt::green).save(dir + QStringLiteral("/green.png"));
    audio(QStringLiteral("one/red cover.mp3"), {QStringLiteral("--cover"), dir + QStringLiteral("/red.png")});
    audio(QStringLiteral("two/green cover.mp3"), {QStringLiteral("--cover"), dir + QStringLiteral("/green.png")});
    audio(QStringLiteral("beside/plain.mp3"), {});
    GYTest::solidImage(QSize(30, 20), Qt::blue).save(dir + QStringLiteral("/beside/Cover.PNG"));
    GYTest::writeFile(dir + QStringLiteral("/not audio.mp3"), QByteArray(4000, 'x'));

    return makeVideo(dir + QStringLiteral("/smpte.webm"), QSize(320, 240), 40, true)
           && makeVideo(dir + QStringLiteral("/short.webm"), QSize(64, 48), 10, false)
           && makeVideo(dir + QStringLiteral("/low.ogv"), QSize(32, 15), 30, false)
           && makeVideo(dir + QStringLiteral("/small.ogv"), QSize(16, 16), 30, false)
           && QFileInfo(dir + QStringLiteral("/tagged.mp3")).size() > 0
           && QFileInfo(dir + QStringLiteral("/two/green cover.mp3")).size() > 0;
}

} // namespace

// The real "full" provider, keeping the URL of every request it serves
// (from the loading thread too).
class RecordingProviderFull : public GYCProviderFull
{
public:
    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_urls.append(url);
        }
        return GYCProviderFull::requestImage(url, size, requestedSize);
    }
    QStringList urls()
    {
        QMutexLocker lock(&m_mutex);
        return m_urls;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_urls.clear();
    }

private:
    QMutex m_mutex;
    QStringList m_urls;
};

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
    // Writes content compressed by gzip; false when gzip failed.
    bool writeGzip(const QString &path, const QString &content)
    {
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
        gzip.write(content.toUtf8());
        gzip.closeWriteChannel();
        if (!gzip.waitForFinished(30000) || gzip.exitCode() != 0)
            return false;
        GYTest::writeFile(path, gzip.readAllStandardOutput());
        return true;
    }
    // The colour of one frame of the generated GIFs.
    QColor gifFrameColour(int frame, int frames) { return GYTest::gifFrameColour(frame, frames); }
    bool exists(const QString &path) { return QFileInfo::exists(path); }
    bool makeFolder(const QString &path) { return QDir().mkpath(path); }
    // Real key presses and clicks for a window of its own (a secondary
    // window is not the test's window).
    void keyClick(QObject *window, int key, int modifiers)
    {
        QTest::keyClick(qobject_cast<QWindow *>(window), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    }
    // One press as the window system reports it, without the presses of
    // the modifier keys that keyClick adds.
    void keyPressOnly(QObject *window, int key, int modifiers)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers));
        QCoreApplication::sendEvent(qobject_cast<QWindow *>(window), &press);
    }
    void mouseClick(QObject *window, int x, int y)
    {
        QTest::mouseClick(qobject_cast<QWindow *>(window), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    }
    QString environment(const QString &name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); }
    void setEnvironment(const QString &name, const QString &value) { qputenv(name.toLocal8Bit().constData(), value.toLocal8Bit()); }
    // A small shell script that may be run, with its folders.
    bool makeExecutable(const QString &path)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        GYTest::writeFile(path, "#!/bin/sh\nexit 0\n");
        return QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    }
    bool makeSymlink(const QString &target, const QString &link)
    {
        QFile::remove(link);
        return QFile::link(target, link);
    }
    QString clipboardText() { return QGuiApplication::clipboard()->text(); }
    // Addresses handed to the desktop (Qt.openUrlExternally) are kept here
    // from now on instead of being opened.
    void recordOpenedUrls()
    {
        for (const char *scheme : {"http", "https", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
        m_openedUrls.clear();
    }
    QStringList openedUrls() const { return m_openedUrls; }
    void openUrl(const QUrl &url) { m_openedUrls.append(url.toString()); }
    void setClipboardText(const QString &text) { QGuiApplication::clipboard()->setText(text); }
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

    // The colour of page (or member) i of the documents and archives made
    // below: twelve hues apart from each other.
    QColor pageColour(int i) const { return QColor::fromHsv((i * 30) % 360, 255, 255); }
    void makeColouredPdf(const QString &path, int pages)
    {
        QList<QColor> colours;
        for (int i = 0; i < pages; ++i)
            colours.append(pageColour(i));
        GYTest::makeColouredPdf(path, colours);
    }
    // An archive in the given libarchive format holding members in the
    // given order: a PNG of pageColour(i) for the i-th name of pictures, or
    // the content text for a name found in broken.
    void makeArchive(const QString &path, const QString &format, const QStringList &pictures,
                     const QVariantMap &broken)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QList<GYTest::ArchiveEntry> entries;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const QString &name = pictures.at(i);
            entries.append({name, broken.contains(name) ? broken.value(name).toString().toUtf8()
                                                        : GYTest::pngBytes(QSize(60, 40), pageColour(int(i)))});
        }
        GYTest::makeArchive(path, entries, format.toLatin1().constData());
    }
    // Moves the file's modification time by the given seconds.
    void shiftModified(const QString &path, int seconds)
    {
        GYTest::setModified(path, QFileInfo(path).lastModified().addSecs(seconds));
    }

    // the requests the "full" provider served since the last clear
    QStringList providerRequests() { return m_provider ? m_provider->urls() : QStringList(); }
    void clearProviderRequests()
    {
        if (m_provider)
            m_provider->clear();
    }

public:
    void setProvider(RecordingProviderFull *provider) { m_provider = provider; }

private:
    RecordingProviderFull *m_provider = nullptr;
    QString m_downloadTarget;
    QString m_proposedDownload;
    QStringList m_openedUrls;
};

class Setup : public GYTest::QuickTestSetup
{
    Q_OBJECT

public slots:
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
        auto *full = new RecordingProviderFull;
        m_nativeEmitter.setProvider(full);
        engine->addImageProvider(QStringLiteral("full"), full);
        engine->addImageProvider(QStringLiteral("svg"), new GYCProviderSVG);
        // what the interface may read, as the program has it
        GYCStartup::restrictToLocalContent(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestImage"), root + QStringLiteral("/picture one.png"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestZip"), root + QStringLiteral("/comic.zip"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestDir"), root);
        engine->rootContext()->setContextProperty(QStringLiteral("gyMotionDir"), m_motionDir);
        engine->rootContext()->setContextProperty(QStringLiteral("gyMediaDir"), m_mediaDir);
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
        // the animated-image viewer: eight frames and one, two wide ones,
        // and a GIF that ends right after its header
        GYTest::makeGif(root + QStringLiteral("/eight frames.gif"), 8);
        GYTest::makeGif(root + QStringLiteral("/one frame.gif"), 1);
        GYTest::makeGif(root + QStringLiteral("/wide300.gif"), 2, QSize(300, 20));
        GYTest::makeGif(root + QStringLiteral("/wide750.gif"), 2, QSize(750, 20));
        GYTest::writeFile(root + QStringLiteral("/gif_cut_after_header.gif"), "GIF89a\x08\x00");
        GYTest::makeImage(root + QStringLiteral("/sphere.jpg"), QSize(64, 32));
        GYTest::setXmpAttributes(root + QStringLiteral("/sphere.jpg"),
                                 QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                "GPano:ProjectionType=\"equirectangular\""));
        GYTest::writeFile(root + QStringLiteral("/notes.zzq"), "Plain words in a file whose ending nobody lists.\n");
        GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {root, QStringLiteral("inflates-1gib.svgz")});
        // The format database (here the built-in one, with the warnings that
        // there is no other) is open before any test decodes, as in the program.
        GYCFileFormats::get().getAllFormatsQt();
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
        // the player tests skip themselves without their media
        const QString media = root + QStringLiteral("/media");
        if (makeMedia(media))
            m_mediaDir = media;
        else
            qWarning() << "No media fixtures: gst-launch-1.0 with the vp8, vorbis and lame encoders is needed to make them";
    }

    NativeEmitter m_nativeEmitter;
    std::unique_ptr<GYTest::HttpServer> m_http;
    bool m_fixturesMade = false;
    QString m_motionDir;
    QString m_mediaDir;
};

QUICK_TEST_MAIN_WITH_SETUP(glimmora_qml, Setup)

#include "tst_qml.moc"
