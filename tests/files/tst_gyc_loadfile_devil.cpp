#include "files/gyc_decoderclient.h"
#include "files/gyc_loadfiledevilmutex.h"
#include "files/gyc_radiance.h"
#include "files/plugins/gyc_loadfile_devil.h"
#include "gyc_imagelibraries.h"
#include "singletons/gyc_configfiles.h"

#include "gytesthelper.h"

#include <IL/il.h>

#include <QScopeGuard>

#include <atomic>

namespace {

// A Radiance picture: its header, the resolution line and the scanlines as
// given.
QByteArray radiance(const QByteArray &resolution, const QByteArray &scanlines)
{
    return "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + resolution + '\n' + scanlines;
}

// One pixel of a dark red, as RGBE.
const QByteArray darkRed("\x60\x18\x18\x80", 4);

// Rows of width pixels coded as today's writers do: (2, 2, width), then each
// of the four components as runs of literal values.
QByteArray codedRows(int width, int height)
{
    QByteArray row = QByteArray("\x02\x02", 2) + char(width >> 8) + char(width & 0xff);
    for (int component = 0; component < 4; ++component) {
        for (int start = 0; start < width; start += 128) {
            const int count = qMin(128, width - start);
            row += char(count) + QByteArray(count, darkRed.at(component));
        }
    }
    return row.repeated(height);
}

// Rows of width pixels the old way, a pixel at a time, each row of one
// pixel and a count (1, 1, 1, n) that repeats it n times; first: a row's
// first four bytes, when given.
QByteArray oldRows(int width, int height, const QByteArray &first = {})
{
    const QByteArray row = first + darkRed + QByteArray("\x01\x01\x01", 3) + char(width - 1);
    return row.repeated(height);
}

// A FAKK 2 texture: its header (width, height, whether it has alpha), then
// the pixels it holds.
QByteArray texture(quint32 width, quint32 height, qint64 pixelBytes)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << width << height << quint32(0);
    return bytes + QByteArray(pixelBytes, '\x7f');
}

} // namespace

class TestLoadFileDevil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizes_data();
    void sizes();
    void failures_data();
    void failures();
    void allocationsBoundByTheFile_data();
    void allocationsBoundByTheFile();
    void damagedRadiance_data();
    void damagedRadiance();
    void staleErrorsAreNotReported();
    void twoThreads();
    void cleanup();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLoadFileDevil::initTestCase()
{
    gycInitImageLibraries();
    GYTest::makeImage(path("big.png"), QSize(4000, 3000));
    GYTest::makeImage(path("small.png"), QSize(100, 50));
    GYTest::makeImage(path("dot.png"), QSize(1, 1));
    // DevIL rounds ILBM widths up to a multiple of 16
    GYTest::makeIlbm(path("red.lbm"), QSize(48, 30), Qt::red);
    GYTest::makeIlbm(path("blue.lbm"), QSize(32, 40), Qt::blue);
    GYTest::writeFile(path("orange.pic"), GYTest::softimagePic(QSize(20, 10), QColor(255, 128, 0)));
    // the same picture without its alpha channel
    QByteArray withoutAlpha = GYTest::softimagePic(QSize(64, 64), QColor(255, 128, 0));
    withoutAlpha[107] = char(0xe0);
    withoutAlpha.resize(108 + 64 * 64 * 3);
    GYTest::writeFile(path("no-alpha.pic"), withoutAlpha);
    // cut short: DevIL queues the same code at every step that fails
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"),
                             {m_dir.path(), QStringLiteral("truncated.gif"), QStringLiteral("truncated-64.png")});
}

void TestLoadFileDevil::sizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("orig");

    QTest::newRow("fitted") << path("big.png") << QSize(800, 800) << QSize(800, 600) << QSize(4000, 3000);
    QTest::newRow("a side of 5 reads at full size") << path("big.png") << QSize(5, 800) << QSize(4000, 3000)
                                                    << QSize(4000, 3000);
    QTest::newRow("no scaling") << path("big.png") << QSize(-1, -1) << QSize(4000, 3000) << QSize(4000, 3000);
    QTest::newRow("never enlarged") << path("small.png") << QSize(800, 800) << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("ilbm") << path("red.lbm") << QSize(-1, -1) << QSize(48, 30) << QSize(48, 30);
    QTest::newRow("ilbm fitted") << path("blue.lbm") << QSize(16, 20) << QSize(16, 20) << QSize(32, 40);
    QTest::newRow("softimage pic") << path("orange.pic") << QSize(-1, -1) << QSize(20, 10) << QSize(20, 10);
}

void TestLoadFileDevil::sizes()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, orig);

    QSize origSize;
    QImage img;
    QCOMPARE(GYCLoadFileDevil::load(file, request, origSize, img), QString());
    QCOMPARE(img.size(), expected);
    QCOMPARE(origSize, orig);
}

void TestLoadFileDevil::failures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    // DevIL's codes in words, each once
    QTest::newRow("missing file") << path("missing.png") << "DevIL: the file could not be opened";
    QTest::newRow("GIF cut short") << path("truncated.gif") << "DevIL: a file could not be read or written in full";
    QTest::newRow("PNG cut short") << path("truncated-64.png")
                                   << "DevIL: the PNG library failed; a file could not be read or written in full";
    QTest::newRow("a single pixel") << path("dot.png") << "Failed to load image with DevIL (unknown error)!";
    // DevIL would write its rows past the end of its buffer
    QTest::newRow("softimage pic without alpha") << path("no-alpha.pic")
                                                 << "DevIL cannot read a Softimage PIC without an alpha channel";
}

void TestLoadFileDevil::failures()
{
    QFETCH(QString, file);
    QFETCH(QString, text);

    QSize origSize;
    QImage img;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    QCOMPARE(GYCLoadFileDevil::load(file, QSize(100, 100), origSize, img), text);
    QVERIFY(img.isNull());
}

void TestLoadFileDevil::allocationsBoundByTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("shown");

    // more than 64 MiB at once, all of it in the file
    QTest::newRow("texture its bytes hold") << texture(4100, 4100, qint64(4100) * 4100 * 4) << QString()
                                            << QSize(800, 800);
    QTest::newRow("texture claiming 16000 square")
        << texture(16000, 16000, 64) << "Image too large: the file claims 977 MiB at once, more than its 76 bytes hold"
        << QSize();
    // DevIL would take its size from memory its reader never set
    QTest::newRow("empty texture") << QByteArray() << "The file is empty" << QSize();
}

void TestLoadFileDevil::allocationsBoundByTheFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QSize, shown);
    const QString file = path(QStringLiteral("texture.ftx"));
    GYTest::writeFile(file, bytes);
    if (!text.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    QSize origSize;
    QImage img;
    QCOMPARE(GYCLoadFileDevil::load(file, QSize(800, 800), origSize, img), text);
    QCOMPARE(img.size(), shown.isValid() ? shown : QSize(0, 0));
    QFile::remove(file);
}

void TestLoadFileDevil::damagedRadiance_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QByteArray resolution = "-Y 48 +X 64";
    const QByteArray intact = radiance(resolution, codedRows(64, 48));
    QTest::newRow("intact, coded") << intact << QString();
    QTest::newRow("intact, a pixel at a time") << radiance(resolution, oldRows(64, 48)) << QString();
    // DevIL reads on past the end, where a count of nothing never ends
    QTest::newRow("cut at half") << intact.left(intact.size() / 2) << "The Radiance picture ends before its pixels do";
    QTest::newRow("cut in its last row") << intact.left(intact.size() - 3)
                                         << "The Radiance picture ends before its pixels do";
    // DevIL would take the width from whatever lay where its field is
    QTest::newRow("width no number") << radiance("-Y 48 +X x4", codedRows(64, 48))
                                     << "The Radiance picture's resolution line cannot be read";
    // DevIL's buffer of 80 bytes has no room left for the line's end
    QTest::newRow("resolution line of 80 bytes") << radiance(resolution + QByteArray(69, ' '), codedRows(64, 48))
                                                 << "The Radiance picture's resolution line cannot be read";
    QTest::newRow("header without end") << QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 48 +X 64\n")
                                                + codedRows(64, 48)
                                         << "The Radiance picture's header does not end";
    // a count before a row's first pixel: DevIL would repeat what lies
    // before its buffer, or read a count of nothing for ever
    QTest::newRow("a row begins with a count") << radiance(resolution, oldRows(64, 48, "\x01\x01\x01\x05"))
                                               << "The Radiance picture repeats a pixel before the first of a row";
    QTest::newRow("a row begins with a count of nothing")
        << radiance(resolution, oldRows(64, 48, QByteArray("\x01\x01\x01\x00", 4)))
        << "The Radiance picture repeats a pixel before the first of a row";
}

// A damaged picture through the decoder, as the previewer reads it: a
// reader that never ends is stopped at the decoder's time limit, and fails
// in words. An intact one is read as DevIL reads it, to its size (DevIL
// itself reads it to floats, which its PPM writer does not take: libvips
// and ImageMagick read an intact one before it).
void TestLoadFileDevil::damagedRadiance()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const QString file = path(QStringLiteral("picture.hdr"));
    GYTest::writeFile(file, bytes);
    const auto removed = qScopeGuard([&file] { QFile::remove(file); });
    if (text.isEmpty()) {
        QCOMPARE(GYCRadiance::problem(file, 5.0), QString());
        QCOMPARE(GYCRadiance::declaredSize(file), QSize(64, 48));
        return;
    }
    QSize origSize;
    QImage img;
    bool held = false;
    const QString result = GYCDecoderClient::get().decode(file, QSize(-1, -1), {QStringLiteral("devil")}, {}, origSize,
                                                          img, held);
    QCOMPARE(result, text);
    QVERIFY(img.isNull());
}

void TestLoadFileDevil::staleErrorsAreNotReported()
{
    {
        // someone else's failure, left in DevIL's queue
        QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
        ilLoadImage("/nonexistent/file.png");
    }
    QSize origSize;
    QImage img;
    QCOMPARE(GYCLoadFileDevil::load(path("small.png"), QSize(-1, -1), origSize, img), QString());
    QCOMPARE(img.size(), QSize(100, 50));
}

void TestLoadFileDevil::twoThreads()
{
    // Both go through the one temporary file of this process's DevIL use.
    struct Job
    {
        QString file;
        QColor colour;
        QSize size;
    };
    const Job jobs[] = {{path("red.lbm"), Qt::red, QSize(48, 30)}, {path("blue.lbm"), Qt::blue, QSize(32, 40)}};
    std::atomic<int> wrong{0};
    GYTest::runConcurrently(2, [&jobs, &wrong](int t) {
        const Job &job = jobs[t];
        for (int i = 0; i < 25; ++i) {
            QSize origSize;
            QImage img;
            GYCLoadFileDevil::load(job.file, QSize(-1, -1), origSize, img);
            if (img.size() != job.size || img.pixelColor(img.width() / 2, img.height() / 2) != job.colour)
                ++wrong;
        }
    });
    QCOMPARE(wrong.load(), 0);
}

void TestLoadFileDevil::cleanup()
{
    // after every call, good or bad, the PPM file is gone
    const QStringList left = QDir(GYCConfigFiles::get().getCacheDir()).entryList({QStringLiteral("glimmoradevil*")});
    QCOMPARE(left, QStringList());
}

GY_TEST_MAIN(TestLoadFileDevil)

#include "tst_gyc_loadfile_devil.moc"
