#include "files/gyc_decoderclient.h"
#include "files/gyc_providerfull.h"
#include "files/gyc_startuppicture.h"
#include "singletons/gyc_configfiles.h"

#include "gytesthelper.h"

#include <QScopeGuard>
#include <QThread>
#include <QUrl>

#include <Magick++.h>

#include <atomic>
#include <thread>
#include <cstdio>
#include <cstdlib>

namespace {

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The provider's own decode, marking what it gave, and telling when done.
std::atomic<int> aheadDecodes{0};
QImage decodeAhead(const QString &url, QSize *size, const QSize &requestedSize)
{
    QImage img = GYCProviderFull::decode(url, size, requestedSize);
    if (!img.isNull())
        img.setText(QStringLiteral("origin"), QStringLiteral("ahead"));
    ++aheadDecodes;
    return img;
}

bool isColour(const QImage &img, const QColor &colour)
{
    const QColor centre = img.pixelColor(img.width() / 2, img.height() / 2);
    return qAbs(centre.red() - colour.red()) < 8 && qAbs(centre.green() - colour.green()) < 8
           && qAbs(centre.blue() - colour.blue()) < 8;
}

const QSize firstRequest(500, 400);

} // namespace

// Each hand-off runs in a process of its own: only one picture is ever
// decoded ahead in a process.
class TestStartupPicture : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void prefetchedPictureIsShown();
    void changedFileIsDecodedAgain();
    void otherSizeIsDecodedAgain();
    void otherFileIsDecodedAgain();
    void unreadableFileGivesNoPicture();
    void fileLeftAndShownAgainDuringTheDecode();
    void fileLeftWhileItsRequestWaits();
    void programEndsDuringTheDecode();
    void firstRequestSize_data();
    void firstRequestSize();
    void worthDecodingAhead_data();
    void worthDecodingAhead();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QImage request(const QString &file, const QSize &size, QSize *sourceSize = nullptr);
    void useHangingDecoder();
    void startOnHangingDecoder(const QString &source);
    QTemporaryDir m_dir;
};

void TestStartupPicture::init()
{
    QVERIFY(GYTest::solidImage(QSize(1000, 600), Qt::red).save(path("red.png")));
}

// No decode ahead runs on past its function, whose checks may have
// returned early, into QtTest's end (its log lines would go to a closed
// logger); only the program's end is left to wait for it where that is
// what the function is about.
void TestStartupPicture::cleanup()
{
    if (qstrcmp(QTest::currentTestFunction(), "programEndsDuringTheDecode") != 0)
        GYCStartupPicture::waitForWorker();
}

QImage TestStartupPicture::request(const QString &file, const QSize &size, QSize *sourceSize)
{
    GYCProviderFull provider;
    QSize source;
    const QImage img = provider.requestImage(encoded(file), &source, size);
    if (sourceSize)
        *sourceSize = source;
    return img;
}

void TestStartupPicture::prefetchedPictureIsShown()
{
    GYCStartupPicture &ahead = GYCStartupPicture::get();
    ahead.start(path("red.png"), firstRequest, decodeAhead);
    // what the viewer loads in step, to have it in the first frame
    const QString source = QStringLiteral("image://full/") + encoded(path("red.png"));
    QVERIFY(GYTest::waitFor([&] { return ahead.isDecodedAhead(source, firstRequest); }));
    QVERIFY(!ahead.isDecodedAhead(source, QSize(400, 300)));
    QVERIFY(!ahead.isDecodedAhead(QStringLiteral("image://full/") + encoded(path("other.png")), firstRequest));
    QVERIFY(!ahead.isDecodedAhead(QStringLiteral("image://svg/") + encoded(path("red.png")), firstRequest));

    QSize sourceSize;
    const QImage first = request(path("red.png"), firstRequest, &sourceSize);
    QCOMPARE(first.text(QStringLiteral("origin")), QStringLiteral("ahead"));
    QCOMPARE(first.size(), QSize(500, 300));
    QCOMPARE(sourceSize, QSize(1000, 600));
    QVERIFY(isColour(first, Qt::red));
    QCOMPARE(aheadDecodes.load(), 1);
    QVERIFY(!ahead.isDecodedAhead(source, firstRequest));

    // handed over once: the next request is decoded as usual
    const QImage second = request(path("red.png"), firstRequest);
    QCOMPARE(second.text(QStringLiteral("origin")), QString());
    QCOMPARE(second.size(), QSize(500, 300));
}

void TestStartupPicture::changedFileIsDecodedAgain()
{
    GYCStartupPicture::get().start(path("red.png"), firstRequest, decodeAhead);
    QVERIFY(GYTest::waitFor([] { return aheadDecodes.load() == 1; }));

    // the file changes before the viewer asks for it
    QVERIFY(GYTest::solidImage(QSize(800, 800), Qt::blue).save(path("red.png")));
    GYTest::setModified(path("red.png"), QDateTime::currentDateTime().addSecs(60));

    QSize source;
    const QImage img = request(path("red.png"), firstRequest, &source);
    QCOMPARE(img.text(QStringLiteral("origin")), QString());
    QCOMPARE(source, QSize(800, 800));
    QCOMPARE(img.size(), QSize(400, 400));
    QVERIFY(isColour(img, Qt::blue));
}

void TestStartupPicture::otherSizeIsDecodedAgain()
{
    GYCStartupPicture::get().start(path("red.png"), firstRequest, decodeAhead);
    const QImage img = request(path("red.png"), QSize(100, 100));
    QCOMPARE(img.text(QStringLiteral("origin")), QString());
    QCOMPARE(img.size(), QSize(100, 60));

    // the decode ahead is dropped, also for a later request at its size
    QVERIFY(GYTest::waitFor([] { return aheadDecodes.load() == 1; }));
    const QImage later = request(path("red.png"), firstRequest);
    QCOMPARE(later.text(QStringLiteral("origin")), QString());
    QCOMPARE(later.size(), QSize(500, 300));
}

void TestStartupPicture::otherFileIsDecodedAgain()
{
    QVERIFY(GYTest::solidImage(QSize(300, 300), Qt::green).save(path("green.png")));
    GYCStartupPicture::get().start(path("red.png"), firstRequest, decodeAhead);
    const QImage img = request(path("green.png"), firstRequest);
    QCOMPARE(img.text(QStringLiteral("origin")), QString());
    QVERIFY(isColour(img, Qt::green));
}

// The program ends while the decode ahead still runs (the window asked for
// another file): the end waits for it while what it uses is still there.
// Here that is an object the decode itself builds, so after the start-up
// picture; a decode that outlives it ends this process with status 3.
void TestStartupPicture::programEndsDuringTheDecode()
{
    static std::atomic<bool> decoding{false};
    static std::atomic<bool> witnessAlive{false};
    struct Witness
    {
        Witness() { witnessAlive = true; }
        ~Witness() { witnessAlive = false; }
    };
    GYCStartupPicture::get().start(path("red.png"), firstRequest,
                                   [](const QString &url, QSize *size, const QSize &requestedSize) {
                                       static const Witness witness;
                                       decoding = true;
                                       QThread::msleep(500);
                                       if (!witnessAlive) {
                                           std::fputs("the decode ahead outlived what it uses\n", stderr);
                                           std::_Exit(3);
                                       }
                                       return decodeAhead(url, size, requestedSize);
                                   });
    // the test, and with it the program, ends in the middle of the decode
    QVERIFY(GYTest::waitFor([] { return decoding.load(); }));
}

void TestStartupPicture::unreadableFileGivesNoPicture()
{
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) & 0xff);
    GYTest::writeFile(path("damaged.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + garbage);

    GYCStartupPicture::get().start(path("damaged.png"), firstRequest, decodeAhead);
    QVERIFY(GYTest::waitFor([] { return aheadDecodes.load() == 1; }));
    const QImage img = request(path("damaged.png"), firstRequest);
    // a null image: the viewer shows its error image
    QVERIFY(img.isNull());
}

// A picture Qt's reader refuses (run-length coded TGA), so that the decoder
// reads it; the first decoder started hangs, the next ones are the real one.
void TestStartupPicture::useHangingDecoder()
{
    Magick::InitializeMagick(nullptr);
    Magick::Image red(Magick::Geometry(300, 200), Magick::Color("red"));
    red.compressType(Magick::RLECompression);
    red.write(path("coded.tga").toStdString());
    QVERIFY(GYCStartupPicture::isWorthDecodingAhead(path("coded.tga")));

    const QByteArray realDecoder = qgetenv("GLIMMORA_DECODER");
    QVERIFY(!realDecoder.isEmpty());
    const QByteArray asked = path("asked").toLocal8Bit();
    GYTest::writeFile(path("decoder"), "#!/bin/sh\necho started >> '" + path("starts").toLocal8Bit()
                                           + "'\nif [ -e '" + asked + "' ]; then exec '" + realDecoder
                                           + "' \"$@\"; fi\nIFS= read -r line\n: > '" + asked
                                           + "'\nexec sleep 600\n");
    QVERIFY(QFile::setPermissions(path("decoder"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("GLIMMORA_DECODER", path("decoder").toLocal8Bit());
}

// The window shows coded.tga, named at start-up, and the decoder hangs on
// its decode ahead.
void TestStartupPicture::startOnHangingDecoder(const QString &source)
{
    useHangingDecoder();
    if (QTest::currentTestFailed())
        return;
    GYCProviderFull::showing(source);
    GYCStartupPicture::get().start(path("coded.tga"), firstRequest, decodeAhead);
    QVERIFY(GYTest::waitFor([&] { return QFile::exists(path("asked")); }));
}

// The window leaves the file named at start-up while the decoder works on
// it, and comes back to it before it has asked for any picture: the decode
// given up in between is no answer about the file, which still shows.
void TestStartupPicture::fileLeftAndShownAgainDuringTheDecode()
{
    const QString source = QStringLiteral("image://full/") + encoded(path("coded.tga"));
    startOnHangingDecoder(source);
    if (QTest::currentTestFailed())
        return;
    GYCProviderFull::showing(path("notes.txt"));
    QVERIFY(GYTest::waitFor([] { return aheadDecodes.load() == 1; }));
    GYCProviderFull::showing(source);

    QSize sourceSize;
    const QImage img = request(path("coded.tga"), firstRequest, &sourceSize);
    QVERIFY(!img.isNull());
    QCOMPARE(sourceSize, QSize(300, 200));
    QVERIFY(isColour(img, Qt::red));
}

// The window asks for the file named at start-up, waits for its decode
// ahead, and shows another file meanwhile: the request ends at once, with
// the decode given up and the file not decoded again for it.
void TestStartupPicture::fileLeftWhileItsRequestWaits()
{
    const QString source = QStringLiteral("image://full/") + encoded(path("coded.tga"));
    startOnHangingDecoder(source);
    if (QTest::currentTestFailed())
        return;

    QImage img(1, 1, QImage::Format_RGB32);
    std::thread requesting([&] { img = request(path("coded.tga"), firstRequest); });
    const auto joined = qScopeGuard([&] {
        if (requesting.joinable())
            requesting.join();
    });
    QVERIFY(GYTest::waitFor([] { return GYCStartupPicture::get().isAskedFor(); }));
    GYCProviderFull::showing(path("notes.txt"));
    requesting.join();
    QVERIFY(img.isNull());
    QCOMPARE(GYTest::readFile(path("starts")).count('\n'), 1);
}

void TestStartupPicture::firstRequestSize_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("no settings file") << QByteArray() << QSize(500, 400);
    QTest::newRow("own default size") << QByteArray("[General]\ndefaultWindowWidth=900\ndefaultWindowHeight=700\n")
                                      << QSize(900, 700);
    QTest::newRow("never below 50") << QByteArray("[General]\ndefaultWindowWidth=10\ndefaultWindowHeight=-4\n")
                                    << QSize(50, 50);
    QTest::newRow("window opens maximized") << QByteArray("[General]\ndefaultWindowMaximized=true\n") << QSize();
    QTest::newRow("window keeps its size")
        << QByteArray("[General]\nmaximizeImageSizeAndAdjustWindow=false\n") << QSize();
    QTest::newRow("size that is no number") << QByteArray("[General]\ndefaultWindowWidth=wide\n") << QSize();
}

void TestStartupPicture::firstRequestSize()
{
    QFETCH(QByteArray, settings);
    QFETCH(QSize, expected);

    const QString file = GYCConfigFiles::get().getSettingsFile();
    QFile::remove(file);
    if (!settings.isEmpty())
        GYTest::writeSettings(settings);
    QCOMPARE(GYCStartupPicture::firstRequestSize(), expected);
}

void TestStartupPicture::worthDecodingAhead_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("expected");

    QTest::newRow("PNG") << "red.png" << true;
    QTest::newRow("JPEG") << "photo.jpg" << true;
    QTest::newRow("SVG") << "drawing.svg" << false;
    QTest::newRow("PDF") << "doc.pdf" << false;
    QTest::newRow("text") << "notes.txt" << false;
    QTest::newRow("not Qt's format") << "picture.xcf" << false;
    QTest::newRow("missing") << "missing.png" << false;
    QTest::newRow("folder") << "folder.png" << false;
}

void TestStartupPicture::worthDecodingAhead()
{
    QFETCH(QString, name);
    QFETCH(bool, expected);

    QVERIFY(GYTest::solidImage(QSize(40, 30), Qt::yellow).save(path("photo.jpg")));
    GYTest::writeFile(path("drawing.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><rect width=\"9\" height=\"9\"/></svg>");
    GYTest::writeFile(path("notes.txt"), "some words\n");
    GYTest::writeFile(path("picture.xcf"), "gimp xcf v011");
    GYTest::makePdf(path("doc.pdf"), 1);
    QDir().mkpath(path("folder.png"));
    QCOMPARE(GYCStartupPicture::isWorthDecodingAhead(path(name)), expected);
}

GY_TEST_MAIN(TestStartupPicture)

#include "tst_gyc_startuppicture.moc"
