// Runs the Qt Quick tests of this folder (tst_*.qml) in an isolated
// environment, with the module "Glimmora" importable as in the program.
// ctest runs each file in a process of its own (tst_qml -input FILE); the
// files that several of them read are made once before, by
// tst_qml --make-fixtures DIR, and copied into each process's own folder
// (tst_qml --check-fixtures DIR afterwards finds them unchanged).
#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_providerfull.h"
#include "files/gyc_providerkept.h"
#include "files/gyc_providersvg.h"
#include "gyc_startup.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsother.h"

#include <QClipboard>
#include <QDirIterator>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QProcess>
#include <QQmlContext>
#include <QRandomGenerator>
#include <QQuickWindow>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QtQuickTest>

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <memory>

#include <sys/stat.h>

namespace {

// Motion photos: photos with a QuickTime video of the same base name
// beside them (one per EXIF orientation, HEIC names among them), a PNG with
// one beside it, and a photo that carries its MP4 video inside.
void makeMotionPhotos(const QString &dir)
{
    QVERIFY(QDir().mkpath(dir));
    // the videos themselves lie outside the folder the tests look into
    const QString mov = dir + QStringLiteral(".mov");
    const QString mp4 = dir + QStringLiteral(".mp4");
    GYTest::makeMotionVideo(mov);
    GYTest::makeMotionVideo(mp4);
    QVERIFY(QFileInfo(mov).size() > 0 && QFileInfo(mp4).size() > 0);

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
    QVERIFY(copied);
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
    return GYTest::gstLaunch(pipeline);
}

// Tagged MP3 files, covered ones among them, a file that is no audio, and
// videos of several sizes.
void makeMedia(const QString &dir)
{
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/one")));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/two")));
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/beside")));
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
    // a cover photo stored on its side, turned by its orientation tag
    QVERIFY(QDir().mkpath(dir + QStringLiteral("/turned")));
    audio(QStringLiteral("turned/plain.mp3"), {});
    QVERIFY(GYTest::fourColours().save(dir + QStringLiteral("/turned/cover.jpg"), "JPEG", 95));
    GYTest::setExifOrientation(dir + QStringLiteral("/turned/cover.jpg"), QStringLiteral("6"));
    // bytes of no kind, control characters among them (no text either)
    QByteArray noAudio(4000, '\0');
    for (int i = 0; i < noAudio.size(); ++i)
        noAudio[i] = char(i * 37 % 256);
    GYTest::writeFile(dir + QStringLiteral("/not audio.mp3"), noAudio);

    QVERIFY(makeVideo(dir + QStringLiteral("/smpte.webm"), QSize(320, 240), 40, true));
    QVERIFY(makeVideo(dir + QStringLiteral("/short.webm"), QSize(64, 48), 10, false));
    QVERIFY(makeVideo(dir + QStringLiteral("/low.ogv"), QSize(32, 15), 30, false));
    QVERIFY(makeVideo(dir + QStringLiteral("/small.ogv"), QSize(16, 16), 30, false));
    QVERIFY(QFileInfo(dir + QStringLiteral("/tagged.mp3")).size() > 0);
    QVERIFY(QFileInfo(dir + QStringLiteral("/two/green cover.mp3")).size() > 0);
}

// What of the tools that make a set of files is missing ("" when all are
// there), named with their packages.
QString missingForGstFixtures(const QList<std::pair<QString, QString>> &elements)
{
    QString missing = GYTest::missingTool(QStringLiteral("python3"), QStringLiteral("python3"));
    if (missing.isEmpty())
        missing = GYTest::missingTool(QStringLiteral("gst-launch-1.0"), QStringLiteral("gstreamer1.0-tools"));
    if (missing.isEmpty())
        missing = GYTest::missingGstElements(elements);
    return missing;
}

QString missingForMotionPhotos()
{
    return missingForGstFixtures({{QStringLiteral("videotestsrc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                  {QStringLiteral("openh264enc"), QStringLiteral("gstreamer1.0-plugins-bad")},
                                  {QStringLiteral("h264parse"), QStringLiteral("gstreamer1.0-plugins-bad")},
                                  {QStringLiteral("qtmux"), QStringLiteral("gstreamer1.0-plugins-good")},
                                  {QStringLiteral("mp4mux"), QStringLiteral("gstreamer1.0-plugins-good")}});
}

QString missingForMedia()
{
    return missingForGstFixtures({{QStringLiteral("videotestsrc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                  {QStringLiteral("audiotestsrc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                  {QStringLiteral("theoraenc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                  {QStringLiteral("vorbisenc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                  {QStringLiteral("oggmux"), QStringLiteral("gstreamer1.0-plugins-base")},
                                  {QStringLiteral("vp8enc"), QStringLiteral("gstreamer1.0-plugins-good")},
                                  {QStringLiteral("webmmux"), QStringLiteral("gstreamer1.0-plugins-good")},
                                  {QStringLiteral("lamemp3enc"), QStringLiteral("gstreamer1.0-plugins-good")}});
}

} // namespace

// The files that the tests of several QML files read, made once for a
// whole test run: `tst_qml --make-fixtures DIR` (the ctest entry
// tst_qml_fixtures). DIR/files is copied into the folder of every test
// process. A set that cannot be made for want of a tool is left out, and
// DIR/<set>.missing says which tool and package it wanted: the tests that
// need it fail with that text, the others run. DIR/complete is written last.
class FixtureMaker : public QObject
{
    Q_OBJECT

public:
    explicit FixtureMaker(const QString &dir)
        : m_dir(dir)
    {
    }

private slots:
    void pictures()
    {
        const QString root = files();
        QVERIFY(QDir().mkpath(root));
        // a picture for the provider tests, 200 x 100
        const QImage picture = GYTest::solidImage(QSize(200, 100), Qt::darkBlue);
        QVERIFY(picture.save(root + QStringLiteral("/picture one.png")));
        // a zip with three pictures
        for (const char *name : {"p10.png", "p1.png", "p2.png"})
            QVERIFY(picture.save(root + QLatin1Char('/') + QLatin1String(name)));
        GY_REQUIRE_TOOL(QStringLiteral("zip"), QStringLiteral("zip"));
        QProcess zip;
        zip.setWorkingDirectory(root);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("comic.zip"), QStringLiteral("p10.png"),
                                           QStringLiteral("p1.png"), QStringLiteral("p2.png")});
        QVERIFY(zip.waitForFinished(30000) && zip.exitStatus() == QProcess::NormalExit && zip.exitCode() == 0);
        // files whose kind is told by their content
        GYTest::makeGif(root + QStringLiteral("/still.gif"), 1);
        GYTest::makeGif(root + QStringLiteral("/moving.gif"), 3);
        // the animated-image viewer: eight frames and one, two wide ones,
        // one larger than any box it is shown in, and a GIF that ends
        // right after its header
        GYTest::makeGif(root + QStringLiteral("/eight frames.gif"), 8);
        GYTest::makeGif(root + QStringLiteral("/one frame.gif"), 1);
        GYTest::makeGif(root + QStringLiteral("/wide300.gif"), 2, QSize(300, 20));
        GYTest::makeGif(root + QStringLiteral("/wide750.gif"), 2, QSize(750, 20));
        GYTest::makeGif(root + QStringLiteral("/large.gif"), 2, QSize(1200, 900));
        GYTest::writeFile(root + QStringLiteral("/gif_cut_after_header.gif"), "GIF89a\x08\x00");
        GYTest::makeImage(root + QStringLiteral("/sphere.jpg"), QSize(64, 32));
        GYTest::setXmpAttributes(root + QStringLiteral("/sphere.jpg"),
                                 QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                "GPano:ProjectionType=\"equirectangular\""));
        GYTest::writeFile(root + QStringLiteral("/notes.zzq"), "Plain words in a file whose ending nobody lists.\n");
        GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {root, QStringLiteral("inflates-1gib.svgz")});
    }

    void motionPhotos() { makeSet(QStringLiteral("motion photos"), missingForMotionPhotos(), makeMotionPhotos); }
    void media() { makeSet(QStringLiteral("media"), missingForMedia(), makeMedia); }

private:
    QString files() const { return m_dir + QStringLiteral("/files"); }

    void makeSet(const QString &name, const QString &missing, void (*make)(const QString &))
    {
        if (!missing.isEmpty()) {
            qWarning().noquote() << "No" << name << "for the tests:" << missing;
            GYTest::writeFile(m_dir + QLatin1Char('/') + name + QStringLiteral(".missing"), missing.toUtf8());
            return;
        }
        make(files() + QLatin1Char('/') + name);
    }

    QString m_dir;
};

// Makes the fixtures into dir, afresh: 0 when all went well.
static int makeFixtures(int argc, char **argv, const QString &dir)
{
    // the tools may keep caches in HOME (GStreamer's registry)
    GYTest::IsolatedEnvironment environment;
    environment.applyToThisProcess();
    QGuiApplication app(argc, argv);
    QDir(dir).removeRecursively();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "Cannot make the folder %s\n", qPrintable(dir));
        return 1;
    }
    FixtureMaker maker(dir);
    const int failed = QTest::qExec(&maker, 1, argv);
    if (failed == 0) {
        // the folder's own time changes with the new entry, and may come
        // out a little later than the file's: the mark takes the later one
        const QString complete = dir + QStringLiteral("/complete");
        GYTest::writeFile(complete, "");
        GYTest::setModified(complete, qMax(QFileInfo(complete).lastModified(), QFileInfo(dir).lastModified()));
    }
    return failed;
}

// The real "full" provider, keeping the URL of every request it serves
// (from the loading thread too).
class RecordingProviderFull : public GYCProviderFull
{
public:
    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override
    {
        // Asked for no later than it is recorded: a test that acts once it
        // sees the request (shows another picture) acts after it was made,
        // as the provider's own scope, made a moment later, would not tell.
        const GYCDecoderClient::ForPicture asked(QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8())));
        {
            QMutexLocker lock(&m_mutex);
            m_urls.append(url);
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                m_onGuiThread.append(url);
            // held: as a slow decode, until let go (or a minute at most, so
            // that a request made on the GUI thread cannot hang the test)
            QDeadlineTimer deadline(60000);
            while (m_held && m_released.wait(&m_mutex, deadline)) {
            }
        }
        return GYCProviderFull::requestImage(url, size, requestedSize);
    }
    QStringList urls()
    {
        QMutexLocker lock(&m_mutex);
        return m_urls;
    }
    QStringList onGuiThread()
    {
        QMutexLocker lock(&m_mutex);
        return m_onGuiThread;
    }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_urls.clear();
        m_onGuiThread.clear();
    }
    void hold(bool held)
    {
        QMutexLocker lock(&m_mutex);
        m_held = held;
        m_released.wakeAll();
    }

private:
    static inline QMutex m_mutex;
    static inline QWaitCondition m_released;
    static inline bool m_held = false;
    static inline QStringList m_urls;
    static inline QStringList m_onGuiThread;
};

// Lets a test make the native services emit, as other native code would;
// reachable from QML as "gyNative".
class NativeEmitter : public QObject
{
    Q_OBJECT

    static QByteArray encoded(const QString &content, const QString &encoding)
    {
        if (content.isEmpty())
            return {};
        QProcess iconv;
        iconv.start(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"), encoding});
        iconv.write(content.toUtf8());
        iconv.closeWriteChannel();
        if (!iconv.waitForFinished(60000) || iconv.exitStatus() != QProcess::NormalExit || iconv.exitCode() != 0) {
            qWarning() << "iconv to" << encoding << "failed:" << iconv.readAllStandardError();
            return {};
        }
        return iconv.readAllStandardOutput();
    }

public slots:
    void emitCommandLineArgumentReceived(const QString &msg) { emit GYCScriptsOther::get().commandLineArgumentReceived(msg); }
    // (Over)writes a picture of one colour.
    bool saveImage(const QString &path, const QColor &colour, int width, int height)
    {
        return GYTest::solidImage(QSize(width, height), colour).save(path);
    }
    void writeFile(const QString &path, const QString &content) { GYTest::writeFile(path, content.toUtf8()); }
    // UTF-16 (little-endian) after its byte-order mark.
    void writeUtf16(const QString &path, const QString &content)
    {
        QByteArray data("\xff\xfe", 2);
        for (const QChar c : content) {
            data.append(char(c.unicode() & 0xff));
            data.append(char(c.unicode() >> 8));
        }
        GYTest::writeFile(path, data);
    }
    // content in an encoding as iconv writes it (named as iconv names it,
    // and without a mark); the bytes' count, -1 when iconv failed.
    double writeEncoded(const QString &path, const QString &content, const QString &encoding)
    {
        const QByteArray bytes = encoded(content, encoding);
        if (bytes.isEmpty() && !content.isEmpty())
            return -1;
        GYTest::writeFile(path, bytes);
        return double(bytes.size());
    }
    // The bytes content takes in that encoding.
    double encodedLength(const QString &content, const QString &encoding)
    {
        return double(encoded(content, encoding).size());
    }
    // Latin-1 bytes (no UTF-8 where they are not ASCII), then UTF-8.
    void writeLatin1Then(const QString &path, const QString &latin1, const QString &utf8)
    {
        GYTest::writeFile(path, latin1.toLatin1() + utf8.toUtf8());
    }
    // Adds to a file's end, as a program writing a log does.
    bool appendFile(const QString &path, const QString &content)
    {
        QFile file(path);
        return file.open(QIODevice::Append) && file.write(content.toUtf8()) == content.toUtf8().size();
    }
    // Cuts a file or makes it longer (without writing the new bytes).
    bool resizeFile(const QString &path, double bytes) { return QFile::resize(path, qint64(bytes)); }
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
    // the content (a text or bytes) for a name found in broken.
    void makeArchive(const QString &path, const QString &format, const QStringList &pictures,
                     const QVariantMap &broken)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QList<GYTest::ArchiveEntry> entries;
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            const QString &name = pictures.at(i);
            const QVariant content = broken.value(name);
            entries.append({name, !broken.contains(name)                        ? GYTest::pngBytes(QSize(60, 40), pageColour(int(i)))
                                  : content.typeId() == QMetaType::QByteArray ? content.toByteArray()
                                                                              : content.toString().toUtf8()});
        }
        GYTest::makeArchive(path, entries, format.toLatin1().constData());
    }
    QByteArray pngThatStallsDevil() { return GYTest::pngThatStallsDevil(); }
    // Moves the file's modification time by the given seconds.
    void shiftModified(const QString &path, int seconds)
    {
        GYTest::setModified(path, QFileInfo(path).lastModified().addSecs(seconds));
    }

    // the requests the "full" provider served since the last clear, and
    // those of them that came on the GUI thread
    QStringList providerRequests() { return m_provider ? m_provider->urls() : QStringList(); }
    QStringList providerRequestsOnGuiThread() { return m_provider ? m_provider->onGuiThread() : QStringList(); }
    void clearProviderRequests()
    {
        if (m_provider)
            m_provider->clear();
    }
    // Requests of the "full" provider wait from now on until they are let
    // go, as decodes that take long.
    void holdProviderRequests(bool held)
    {
        if (m_provider)
            m_provider->hold(held);
    }
    // The decoder's time limit for one request, in milliseconds.
    void setDecoderTimeLimit(int milliseconds) { GYCDecoderClient::get().setTimeLimit(milliseconds); }
    int decoderTimeLimit() { return GYCDecoderClient::get().timeLimit(); }

    // A FIFO (named pipe); false when it could not be made.
    bool makeFifo(const QString &path)
    {
        QFile::remove(path);
        return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    }
    // count bytes of noise, the same ones every time.
    void writeRandomBytes(const QString &path, int count)
    {
        QRandomGenerator noise(20260101);
        QByteArray data(count, Qt::Uninitialized);
        for (char &c : data)
            c = char(noise.bounded(256));
        GYTest::writeFile(path, data);
    }

    // A folder whose files' reads can be made to wait, as on a network or
    // FUSE file system that stops answering (GYTest::StallingFileSystem),
    // made on first use: its path, or "" when it cannot be made here
    // (stallingProblem() says why).
    QString stallingFolder()
    {
        if (!m_stalling)
            m_stalling = std::make_unique<GYTest::StallingFileSystem>();
        return m_stalling->problem().isEmpty() ? m_stalling->path() : QString();
    }
    QString stallingProblem() { return m_stalling ? GYTest::unavailableReason(m_stalling->problem()) : QString(); }
    // A file in that folder; its path.
    QString addStallingFile(const QString &name, const QString &content)
    {
        return m_stalling ? m_stalling->addFile(name, content.toUtf8()) : QString();
    }
    // Reads that reach past offset wait, until releaseReads() or until
    // maxHoldMs from now have passed; with until, only those that begin
    // before it.
    void holdReadsFrom(double offset, int maxHoldMs, double until = -1)
    {
        if (m_stalling)
            m_stalling->holdReadsFrom(qint64(offset), maxHoldMs, qint64(until));
    }
    void releaseReads()
    {
        if (m_stalling)
            m_stalling->release();
    }
    // The reads waiting now, and all that were held so far.
    int heldReads() { return m_stalling ? m_stalling->heldNow() : 0; }
    int readsHeldSoFar() { return m_stalling ? m_stalling->heldSoFar() : 0; }

public:
    void setProvider(RecordingProviderFull *provider) { m_provider = provider; }

private:
    std::unique_ptr<GYTest::StallingFileSystem> m_stalling;
    RecordingProviderFull *m_provider = nullptr;
    QString m_downloadTarget;
    QString m_proposedDownload;
    QStringList m_openedUrls;
};

// After the test run (the ctest entry tst_qml_fixtures_untouched): 0 when
// nothing in dir changed since it was made, as the tests work on copies.
static int checkFixtures(const QString &dir)
{
    const QDateTime made = QFileInfo(dir + QStringLiteral("/complete")).lastModified();
    if (!made.isValid()) {
        std::printf("No complete fixtures in %s\n", qPrintable(dir));
        return 1;
    }
    QStringList changed;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        if (entry.lastModified() > made)
            changed << entry.filePath();
    }
    if (QFileInfo(dir).lastModified() > made)
        changed << dir;
    for (const QString &path : std::as_const(changed))
        std::printf("Changed in the shared fixtures after they were made: %s\n", qPrintable(path));
    return changed.isEmpty() ? 0 : 1;
}

class Setup : public GYTest::QuickTestSetup
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        // every test file gets an engine of its own; the process is set up once
        if (!m_processSetUp) {
            setUpProcess();
            m_processSetUp = true;
            // Qt Test's log is not safe to write from another thread while
            // a test goes from one row to the next (it crashed so, writing
            // an image provider's debug line): the program's debug lines
            // stay out of the log. Warnings and worse still reach it.
            QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        }
        const QString root = m_environment.root();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyNative"), &m_nativeEmitter);
        auto *full = new RecordingProviderFull;
        m_nativeEmitter.setProvider(full);
        engine->addImageProvider(QStringLiteral("full"), full);
        engine->addImageProvider(QStringLiteral("svg"), new GYCProviderSVG);
        engine->addImageProvider(QStringLiteral("kept"), new GYCProviderKept);
        // what the interface may read, as the program has it
        GYCStartup::restrictToLocalContent(*engine);
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestImage"), root + QStringLiteral("/picture one.png"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestZip"), root + QStringLiteral("/comic.zip"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestDir"), root);
        // "" with the reason in gy...Missing when the set could not be made
        engine->rootContext()->setContextProperty(QStringLiteral("gyMotionDir"), m_motion.dir);
        engine->rootContext()->setContextProperty(QStringLiteral("gyMotionMissing"), m_motion.missing);
        engine->rootContext()->setContextProperty(QStringLiteral("gyMediaDir"), m_media.dir);
        engine->rootContext()->setContextProperty(QStringLiteral("gyMediaMissing"), m_media.missing);
        engine->rootContext()->setContextProperty(QStringLiteral("gyHttp"), m_http.get());
    }

private:
    // One set of files of the fixtures: its folder here, or why it is not
    // there.
    struct FixtureSet
    {
        QString dir;
        QString missing;
    };

    void setUpProcess()
    {
        const QString root = m_environment.root();
        // The fixtures of this test run (GY_QML_FIXTURES, made by the ctest
        // entry tst_qml_fixtures), or made here when the tests run by hand.
        // The tests write beside them, so each process reads a copy.
        QString fixtures = qEnvironmentVariable("GY_QML_FIXTURES");
        if (fixtures.isEmpty()) {
            fixtures = m_ownFixtures.path();
            QProcess maker;
            maker.setProcessChannelMode(QProcess::ForwardedChannels);
            maker.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--make-fixtures"), fixtures});
            if (!maker.waitForFinished(600000) || maker.exitStatus() != QProcess::NormalExit || maker.exitCode() != 0)
                qFatal("The fixtures could not be made (tst_qml --make-fixtures)");
        }
        if (!QFileInfo::exists(fixtures + QStringLiteral("/complete")))
            qFatal("The fixtures in %s are not complete: the ctest entry tst_qml_fixtures makes them", qPrintable(fixtures));
        QProcess copy;
        copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), fixtures + QStringLiteral("/files/."), root});
        if (!copy.waitForFinished(120000) || copy.exitStatus() != QProcess::NormalExit || copy.exitCode() != 0)
            qFatal("The fixtures could not be copied: %s", copy.readAllStandardError().constData());
        const auto set = [&](const QString &name) {
            const QString missing = fixtures + QLatin1Char('/') + name + QStringLiteral(".missing");
            if (QFileInfo::exists(missing))
                return FixtureSet{QString(), QString::fromUtf8(GYTest::readFile(missing))};
            return FixtureSet{root + QLatin1Char('/') + name, QString()};
        };
        m_motion = set(QStringLiteral("motion photos"));
        m_media = set(QStringLiteral("media"));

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
    }

    NativeEmitter m_nativeEmitter;
    std::unique_ptr<GYTest::HttpServer> m_http;
    bool m_processSetUp = false;
    QTemporaryDir m_ownFixtures;
    FixtureSet m_motion;
    FixtureSet m_media;
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--make-fixtures") == 0)
        return makeFixtures(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--check-fixtures") == 0)
        return checkFixtures(QString::fromLocal8Bit(argv[2]));
    QTEST_SET_MAIN_SOURCE_PATH
    Setup setup;
    return GYTest::runQuickTests(argc, argv, "glimmora_qml", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_qml.moc"
