// The process-only report of the real program, in an isolated environment.
#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <Magick++.h>

#include <QBuffer>
#include <QImageReader>
#include <QMimeDatabase>
#include <QRandomGenerator>

#include <sys/mount.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <vector>

// A name that tries to add facts of its own: line breaks of every kind.
const QString sneakyName = QStringLiteral("a\nvideo: yes\tb\x1b") + QChar(0x85) + QChar(0x2028) + QStringLiteral("c.png");

// The number of a process that has ended.
qint64 goneProcess()
{
    QProcess process;
    process.start(QStringLiteral("/bin/true"), QStringList());
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// Noise, which JPEG cannot squeeze much, as a PNG under an ending no list
// holds: the report renders it, and Qt decodes it in the program itself.
void writeNoise(const QString &file, const QSize &size)
{
    QImage img(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, random.generate() | 0xff000000u);
    }
    QVERIFY(img.save(file, "PNG"));
}

// A picture transparent over the first half of its longer side (the left
// or the top), red over the rest, in a format of Qt's writers.
QByteArray halfTransparent(const QSize &size, const char *format)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const bool across = size.width() >= size.height();
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            if (across ? x >= size.width() / 2 : y >= size.height() / 2)
                img.setPixel(x, y, qRgba(255, 0, 0, 255));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

// A BMP of 32 x 32 and 8 bits a pixel, its palette of 4 colours (red,
// green, blue, white) counted in its header: run-length coded (RLE8), two
// rows drawn (green, then blue), a step of five columns and three rows, a
// run of ten white pixels and the end of the picture, so that most pixels
// are never named and show the first colour; or uncompressed, each row of
// one colour in turn.
QByteArray smallBmp(bool runLength)
{
    constexpr int side = 32;
    QByteArray pixels;
    if (runLength) {
        pixels = QByteArray("\x20\x01\0\0" "\x20\x02\0\0" "\0\x02\x05\x03" "\x0a\x03" "\0\x01", 18);
    } else {
        for (int y = 0; y < side; ++y)
            pixels += QByteArray(side, char(y % 4));
    }
    const quint32 pixelsAt = 14 + 40 + 4 * 4;
    QByteArray bmp;
    QDataStream stream(&bmp, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.writeRawData("BM", 2);
    stream << quint32(pixelsAt + pixels.size()) << quint32(0) << pixelsAt;
    stream << quint32(40) << qint32(side) << qint32(side) << quint16(1) << quint16(8) << quint32(runLength ? 1 : 0)
           << quint32(pixels.size()) << qint32(2835) << qint32(2835) << quint32(4) << quint32(4);
    // blue, green, red and a byte unused
    stream.writeRawData("\0\0\xff\0" "\0\xff\0\0" "\xff\0\0\0" "\xff\xff\xff\0", 16);
    stream.writeRawData(pixels.constData(), int(pixels.size()));
    return bmp;
}

// A small tmpfs over a folder, for as long as the object lives; mounted()
// is false where this process may not mount.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(const QString &folder)
        : m_folder(QFile::encodeName(folder))
    {
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted)
            m_error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
    QString m_error;
};

namespace {

// Has only `library` read JPEG and TIFF files in the environment's format
// database, as a user does.
void onlyLibraryReadsPhotos(const GYTest::IsolatedEnvironment &env, const QString &library)
{
    QVERIFY(QDir().mkpath(env.appConfigDir()));
    const QString database = env.appConfigDir() + QStringLiteral("/fileformats.db");
    QVERIFY(QFile::copy(QStringLiteral(GY_BUILT_FORMATS_DB), database));
    QVERIFY(QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    GYTest::onlyLibraryReads(database, library, {GYTest::jpegFormatRow, GYTest::tiffFormatRow});
}

// Runs "glimmora --process-only ARGS" in environment to its end: false
// when it did not end in time, or not normally.
bool processOnly(QProcess &program, const QProcessEnvironment &environment, const QStringList &args)
{
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(GY_BINARY), QStringList{QStringLiteral("--process-only")} + args);
    return program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit;
}

} // namespace

class TestProcessOnly : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void report_data();
    void report();
    void skippedPixels_data();
    void skippedPixels();
    void missingPath_data();
    void missingPath();
    void pastTheEnd_data();
    void pastTheEnd();
    void failedWrite_data();
    void failedWrite();
    void inflatingDrawing_data();
    void inflatingDrawing();
    void refusedDrawing_data();
    void refusedDrawing();
    void missingModule_data();
    void missingModule();
    void turnedPhoto_data();
    void turnedPhoto();
    void onWhite_data();
    void onWhite();
    void stalledShare();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestProcessOnly::initTestCase()
{
    GYTest::writeFile(path("picture.png"), GYTest::pngBytes(QSize(40, 30), Qt::red));
    GYTest::makeGif(path("moving.gif"), 2);
    Magick::InitializeMagick(nullptr);
    Magick::Image pcx(Magick::Geometry(24, 16), Magick::Color("green"));
    pcx.write(path("old.pcx").toStdString());
    GYTest::writeFile(path("broken.pcx"), QByteArray("\x0a\x05\x01\x08 this is no picture at all", 32));
    // endings that name ImageMagick coders: TEXT aborts on any file, LOGO
    // is a built-in picture
    GYTest::writeFile(path("notes.text"), "hello world\n");
    GYTest::writeFile(path("notes.logo"), "hello world\n");
    QVERIFY(QFile::copy(path("old.pcx"), path("pcx.text")));
    GYTest::makeArchive(path("comic.zip"), {{QStringLiteral("p10.png"), GYTest::pngBytes(QSize(30, 20), Qt::green)},
                                            {QStringLiteral("p2.png"), GYTest::pngBytes(QSize(30, 20), Qt::blue)},
                                            {QStringLiteral("p1.png"), GYTest::pngBytes(QSize(30, 20), Qt::red)}});
    GYTest::makeArchive(path("damaged.zip"),
                        {{QStringLiteral("p1.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'x')}});
    GYTest::makePdf(path("three.pdf"), 3);
    // a photo with a red preview of its own size, which stands in for the
    // photo at full size
    QVERIFY(GYTest::solidImage(QSize(1100, 1050), Qt::red).save(path("preview.jpg"), "JPEG"));
    GYTest::makeDng(path("photo.dng"), {"--raw", "1100x1050", "--preview-jpeg", path("preview.jpg")});
    // an SVG only ImageMagick takes (by its content), through a delegate
    // and a temporary file
    GYTest::writeFile(path("drawing.xml"), "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                           "width=\"40\" height=\"30\"><rect width=\"40\" height=\"30\" fill=\"#0000ff\"/></svg>\n");
    GYTest::writeFile(path(sneakyName), GYTest::pngBytes(QSize(8, 8), Qt::red));
    GYTest::writeFile(path("drawing.svg"), GYTest::svgDrawing(QSize(40, 30), Qt::red));
    GYTest::writeFile(path("drawing.svgz"), GYTest::gzipped(GYTest::svgDrawing(QSize(40, 30), Qt::red)));
    // linear light of sRGB #ff8000, written byte by byte: a float map
    // (rows bottom up, little-endian) and a flat Radiance file
    QByteArray pfm = "PF\n2 2\n-1.0\n";
    for (int i = 0; i < 4; ++i) {
        for (const float sample : {1.0f, 0.2158f, 0.0f})
            pfm.append(reinterpret_cast<const char *>(&sample), sizeof sample);
    }
    GYTest::writeFile(path("orange.pfm"), pfm);
    GYTest::writeFile(path("orange.hdr"), QByteArray("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 2\n")
                                              + QByteArray("\x80\x1b\x00\x81", 4).repeated(4));
    // deeper than Qt reads, and Sun raster, whose ending sniffs as text
    Magick::Image deep(Magick::Geometry(8, 8), Magick::Color("#ff8000"));
    deep.depth(32);
    deep.write(path("deep.miff").toStdString());
    Magick::Image sun(Magick::Geometry(8, 8), Magick::Color("#0000ff"));
    sun.write("SUN:" + path("sun.rs").toStdString());
    // transparent all over, in an archive and under an ending no list
    // holds (Qt decodes it in the program itself): rendered to a JPEG
    QImage clear(40, 30, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    QVERIFY(clear.save(path("clear.xyzzy"), "PNG"));
    GYTest::makeArchive(path("clear.zip"), {{QStringLiteral("clear.png"), GYTest::readFile(path("clear.xyzzy"))}});
    // transparent all over in HEIF and AVIF, whose pixels are red beneath
    QImage hiddenRed(40, 30, QImage::Format_ARGB32);
    hiddenRed.fill(qRgba(255, 0, 0, 0));
    GYTest::makeHeif(path("clear.heic"), hiddenRed);
    GYTest::makeHeif(path("clear.avif"), hiddenRed);
    GYTest::writeFile(path("film.mp4"), QByteArray("\x00\x00\x00\x18" "ftypmp42" "\x00\x00\x00\x00" "mp42isom", 24));
    // rendered to a JPEG smaller than a file's write buffer (a buffered
    // write would reach the disk only when the file is closed), and to one
    // larger
    writeNoise(path("noise-small.xyzzy"), QSize(64, 64));
    writeNoise(path("noise-large.xyzzy"), QSize(400, 400));
    // a PNG whose header reads well, cut off early in its pixels
    GYTest::writeFile(path("png_cut_after_100_bytes.png"), GYTest::readFile(path("noise-small.xyzzy")).left(100));
    // a BMP cut halfway through its pixels
    const QByteArray wholeBmp = smallBmp(false);
    GYTest::writeFile(path("cut.bmp"), wholeBmp.left(14 + 40 + 16 + 32 * 16));
    // a page beyond any budget after the first
    GYTest::makeDjvu(path("pages.djvu"), {{QSize(64, 48), QColor(Qt::red)}, {QSize(30000, 30000)}});
}

void TestProcessOnly::report_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("lines"); // "%tmp" and "%mime" stand for the rendered file and the file's MIME type
    QTest::addColumn<QColor>("rendered");   // invalid: no tmpfile.jpg
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason"); // told with a refusal, "" for any

    QTest::newRow("png") << QStringList{path("picture.png")}
                         << QStringList{"display mime: image/png", "source mime: image/png", "tmp path: " + path("picture.png"),
                                        "file name: picture.png"}
                         << QColor() << 0 << QString();
    QTest::newRow("animated gif") << QStringList{path("moving.gif")}
                                  << QStringList{"display mime: image/gif", "source mime: image/gif", "tmp path: " + path("moving.gif"),
                                                 "file name: moving.gif", "animated: yes"}
                                  << QColor() << 0 << QString();
    // drawings Qt reads (their size asked of the decoder) go as they are
    for (const char *name : {"drawing.svg", "drawing.svgz"}) {
        const QString mime = QMimeDatabase().mimeTypeForFile(path(name)).name();
        QTest::newRow(name) << QStringList{path(name)}
                            << QStringList{"display mime: " + mime, "source mime: " + mime, "tmp path: " + path(name),
                                           "file name: " + QString::fromLatin1(name)}
                            << QColor() << 0 << QString();
    }
    QTest::newRow("video") << QStringList{path("film.mp4")}
                           << QStringList{"display mime: video/mp4", "source mime: video/mp4", "tmp path: " + path("film.mp4"),
                                          "file name: film.mp4", "video: yes"}
                           << QColor() << 0 << QString();
    QTest::newRow("imagemagick only") << QStringList{path("old.pcx")}
                                      << QStringList{"display mime: image/jpeg", "source mime: %mime", "tmp path: %tmp",
                                                     "file name: old.pcx"}
                                      << QColor(0, 128, 0) << 0 << QString(); // ImageMagick's "green"
    QTest::newRow("raw photo") << QStringList{path("photo.dng")}
                               << QStringList{"display mime: image/jpeg", "source mime: %mime", "tmp path: %tmp",
                                              "file name: photo.dng"}
                               << QColor(Qt::red) << 0 << QString();
    QTest::newRow("zip member 1") << QStringList{"--file-num", "1", path("comic.zip")}
                                  << QStringList{"display mime: image/jpeg", "source mime: application/zip", "tmp path: %tmp",
                                                 "file name: comic.zip", "file number: 1", "file name (inside): p2.png",
                                                 "file count: 3"}
                                  << QColor(Qt::blue) << 0 << QString();
    QTest::newRow("zip member, corrupt") << QStringList{"--file-num", "0", path("damaged.zip")} << QStringList()
                                         << QColor() << 1 << QString();
    QTest::newRow("pdf page") << QStringList{"--file-num", "1", path("three.pdf")}
                              << QStringList{"display mime: image/jpeg", "source mime: application/pdf", "tmp path: %tmp",
                                             "file name: three.pdf", "file number: 1", "file count: 3"}
                              << QColor(Qt::white) << 0 << QString();
    const QString shown = QStringLiteral("a\\nvideo: yes\\tb\\x1b\\x85\\u2028c.png");
    QTest::newRow("control characters in the name")
        << QStringList{path(sneakyName)}
        << QStringList{"display mime: image/png", "source mime: image/png", "tmp path: " + path(shown), "file name: " + shown}
        << QColor() << 0 << QString();
    for (const char *name : {"orange.pfm", "orange.hdr", "deep.miff"}) {
        QTest::newRow(name) << QStringList{path(name)}
                            << QStringList{"display mime: image/jpeg", "source mime: %mime", "tmp path: %tmp",
                                           "file name: " + QString::fromLatin1(name)}
                            << QColor(255, 128, 0) << 0 << QString();
    }
    QTest::newRow("djvu of several pages") << QStringList{path("pages.djvu")}
                                           << QStringList{"display mime: image/jpeg", "source mime: %mime",
                                                          "tmp path: %tmp", "file name: pages.djvu"}
                                           << QColor(Qt::red) << 0 << QString();
    // (its content, not its ending, tells its kind)
    QTest::newRow("sun raster") << QStringList{path("sun.rs")}
                                << QStringList{"display mime: image/jpeg", "source mime: image/x-sun-raster", "tmp path: %tmp",
                                               "file name: sun.rs"}
                                << QColor(Qt::blue) << 0 << QString();
    QTest::newRow("picture named text") << QStringList{path("pcx.text")}
                                        << QStringList{"display mime: image/jpeg", "source mime: %mime", "tmp path: %tmp",
                                                       "file name: pcx.text"}
                                        << QColor(0, 128, 0) << 0 << QString();
    QTest::newRow("svg for imagemagick") << QStringList{path("drawing.xml")}
                                         << QStringList{"display mime: image/jpeg", "source mime: %mime", "tmp path: %tmp",
                                                        "file name: drawing.xml"}
                                         << QColor(Qt::blue) << 0 << QString();
    // JPEG holds no transparency: what is transparent lies on white
    QTest::newRow("zip member with transparency")
        << QStringList{"--file-num", "0", path("clear.zip")}
        << QStringList{"display mime: image/jpeg", "source mime: application/zip", "tmp path: %tmp",
                       "file name: clear.zip", "file number: 0", "file name (inside): clear.png", "file count: 1"}
        << QColor(Qt::white) << 0 << QString();
    QTest::newRow("picture with transparency") << QStringList{path("clear.xyzzy")}
                                               << QStringList{"display mime: image/jpeg", "source mime: %mime",
                                                              "tmp path: %tmp", "file name: clear.xyzzy"}
                                               << QColor(Qt::white) << 0 << QString();
    for (const char *name : {"clear.heic", "clear.avif"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 with transparency").arg(QString::fromLatin1(name).mid(6).toUpper())))
            << QStringList{path(name)}
            << QStringList{"display mime: image/jpeg", "source mime: %mime", "tmp path: %tmp",
                           "file name: " + QString::fromLatin1(name)}
            << QColor(Qt::white) << 0 << QString();
    }
    // nothing could render it: no report, no path of a missing file
    QTest::newRow("corrupt") << QStringList{path("broken.pcx")} << QStringList() << QColor() << 1 << QString();
    QTest::newRow("text named for a coder") << QStringList{path("notes.text")} << QStringList() << QColor() << 1 << QString();
    QTest::newRow("text named for a built-in") << QStringList{path("notes.logo")} << QStringList() << QColor() << 1 << QString();
    // the window refuses it too; Qt's reader alone would show whatever lay
    // in memory for what it lacks
    QTest::newRow("a BMP cut halfway through its pixels") << QStringList{path("cut.bmp")} << QStringList() << QColor()
                                                          << 1 << "The BMP ends before its pixels do";
    QTest::newRow("the first 100 bytes of a PNG") << QStringList{path("png_cut_after_100_bytes.png")} << QStringList()
                                                  << QColor() << 1 << QString();
}

void TestProcessOnly::report()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, lines);
    QFETCH(QColor, rendered);
    QFETCH(int, status);
    QFETCH(QString, reason);

    GYTest::IsolatedEnvironment env;
    const QString tmp = env.appCacheDir() + QStringLiteral("/tmpfile.jpg");
    // what earlier runs left: a rendering, and the folder of a decoder
    // that crashed
    QVERIFY(QDir().mkpath(env.appCacheDir()));
    GYTest::writeFile(tmp, GYTest::imageBytes(QSize(4, 4), Qt::yellow, "JPEG"));
    const QString crashed = env.appCacheDir() + QStringLiteral("/decoder-%1").arg(goneProcess());
    QVERIFY(QDir().mkpath(crashed));
    GYTest::writeFile(crashed + QStringLiteral("/magick-left"), "left");
    // ImageMagick's fallback
    const QTemporaryDir tmpDir;
    QProcessEnvironment environment = env.processEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tmpDir.path());
    const QString mime = QMimeDatabase().mimeTypeForFile(args.last()).name();
    for (QString &line : lines)
        line.replace(QLatin1String("%tmp"), tmp).replace(QLatin1String("%mime"), mime);

    QProcess program;
    QVERIFY(processOnly(program, environment, args));
    QCOMPARE(program.exitCode(), status);
    const QByteArray out = program.readAllStandardOutput();
    QCOMPARE(QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts), lines);
    const QByteArray err = program.readAllStandardError();
    if (status != 0) {
        QVERIFY(out.isEmpty());
        QVERIFY2(err.contains("Unable to render") && err.contains(QFileInfo(args.last()).fileName().toUtf8()), err.constData());
        QVERIFY2(err.contains(reason.toUtf8()), err.constData());
    }
    // nothing but the picture stays, which was written beside and moved
    // into place (and what the decoder told of its libraries and the lists
    // of formats, kept for the next start)
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QStringList cached = QDir(env.appCacheDir()).entryList(everything);
    QVERIFY(cached.removeAll(QStringLiteral("decoder-facts.json")) == 1);
    QVERIFY(cached.removeAll(QStringLiteral("fileformats-lists.bin")) == 1);
    QCOMPARE(cached, rendered.isValid() ? QStringList{QStringLiteral("tmpfile.jpg")} : QStringList());
    QCOMPARE(QDir(tmpDir.path()).entryList(everything), QStringList());

    QCOMPARE(QFileInfo::exists(tmp), rendered.isValid());
    if (rendered.isValid()) {
        const QImage img(tmp);
        const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
        QVERIFY2(qAbs(c.red() - rendered.red()) < 40 && qAbs(c.green() - rendered.green()) < 60
                     && qAbs(c.blue() - rendered.blue()) < 40,
                 qPrintable(c.name()));
    }
}

void TestProcessOnly::skippedPixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("args");
    for (const char *name : {"skipping.bmp", "skipping.bin"})
        QTest::newRow(name) << QString::fromLatin1(name) << QStringList();
    QTest::newRow("archive member") << QStringLiteral("skipping.zip") << QStringList{"--file-num", "0"};
}

// A BMP that names few of its pixels (its runs skip rows and end early),
// under its own name, another, or in an archive: the real program renders
// it, twice, from memory left dirty in other ways, to the same JPEG, the
// pixels it skips in its first colour (red); never is the file itself
// handed on.
void TestProcessOnly::skippedPixels()
{
    QFETCH(QString, name);
    QFETCH(QStringList, args);
    const QString file = path(name);
    if (name.endsWith(QLatin1String(".zip")))
        GYTest::makeArchive(file, {{QStringLiteral("skipping.bmp"), smallBmp(true)}});
    else
        GYTest::writeFile(file, smallBmp(true));

    QList<QByteArray> rendered;
    for (const quint8 pattern : {quint8(0x5a), quint8(0xa7)}) {
        GYTest::IsolatedEnvironment env;
        const QString tmp = env.appCacheDir() + QStringLiteral("/tmpfile.jpg");
        QProcess program;
        QVERIFY(processOnly(program, GYTest::withDirtyMemory(env.processEnvironment(), pattern), args + QStringList{file}));
        const QByteArray err = program.readAllStandardError();
        QVERIFY2(program.exitCode() == 0, err.constData());
        const QStringList lines = QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.contains(QStringLiteral("tmp path: ") + tmp), qPrintable(lines.join(QLatin1Char('|'))));
        rendered << GYTest::readFile(tmp);
    }
    QVERIFY(rendered.at(0) == rendered.at(1));

    const QImage img = QImage::fromData(rendered.at(0), "JPEG");
    QCOMPARE(img.size(), QSize(32, 32));
    // (rows from the bottom up: the two drawn at the bottom, the run six
    // rows up; the rows above, whole blocks of JPEG's, are never named)
    const auto near = [&img](int x, int y, const QColor &wanted) {
        const QColor c = img.pixelColor(x, y);
        return qAbs(c.red() - wanted.red()) < 40 && qAbs(c.green() - wanted.green()) < 40
               && qAbs(c.blue() - wanted.blue()) < 40;
    };
    for (const QPoint &skipped : {QPoint(2, 2), QPoint(16, 16), QPoint(28, 10), QPoint(20, 21)})
        QVERIFY2(near(skipped.x(), skipped.y(), Qt::red), qPrintable(img.pixelColor(skipped).name()));
    QVERIFY2(!near(16, 31, Qt::red), qPrintable(img.pixelColor(16, 31).name()));
}

void TestProcessOnly::missingPath_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("missing file") << QStringList{path("gone.png")};
    QTest::newRow("missing file, page number") << QStringList{"--file-num", "1", path("gone.pdf")};
    QTest::newRow("file URL of a missing file") << QStringList{"file://" + path("gone.png")};
    QTest::newRow("empty name") << QStringList{QString()};
    QTest::newRow("no file at all") << QStringList();
}

// Nothing to process is a failure, not a report.
void TestProcessOnly::missingPath()
{
    QFETCH(QStringList, args);
    GYTest::IsolatedEnvironment env;
    QProcess program;
    QVERIFY(processOnly(program, env.processEnvironment(), args));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray("\nNot sure how to process this file... exiting.\n\n"));
    QVERIFY(!QFileInfo::exists(env.appCacheDir() + QStringLiteral("/tmpfile.jpg")));
}

void TestProcessOnly::pastTheEnd_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("reason"); // on standard error

    // comic.zip holds three pictures, three.pdf three pages
    const QString member = QStringLiteral("Unable to render %1 - No member %2: the archive holds 3 (counted from 0)");
    for (const char *number : {"3", "99", "-1"}) {
        QTest::newRow(qPrintable(QStringLiteral("archive member %1").arg(QLatin1String(number))))
            << QStringList{"--file-num", number, path("comic.zip")} << member.arg(path("comic.zip"), QLatin1String(number));
    }
    for (const char *number : {"3", "99"}) {
        QTest::newRow(qPrintable(QStringLiteral("document page %1").arg(QLatin1String(number))))
            << QStringList{"--file-num", number, path("three.pdf")}
            << QStringLiteral("Unable to render %1::PDF::%2 - Unable to read page %1").arg(QLatin1String(number), path("three.pdf"));
    }
}

// A member or page that is not there is a failure that names it, never
// the report of another one.
void TestProcessOnly::pastTheEnd()
{
    QFETCH(QStringList, args);
    QFETCH(QString, reason);
    GYTest::IsolatedEnvironment env;
    QProcess program;
    QVERIFY(processOnly(program, env.processEnvironment(), args));
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QStringList lines = GYTest::logLines(program.readAllStandardError());
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.endsWith(reason); }),
             qPrintable(lines.join(QLatin1Char('\n'))));
    QVERIFY(!QFileInfo::exists(env.appCacheDir() + QStringLiteral("/tmpfile.jpg")));
}

void TestProcessOnly::failedWrite_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("how");    // "limit", "full" or "no folder"
    QTest::addColumn<QString>("reason"); // what the system says, on standard error

    // The file size limit holds for root too: writes past it fail.
    QTest::newRow("small picture, file size limit") << "noise-small.xyzzy" << "limit" << "File too large";
    QTest::newRow("large picture, file size limit") << "noise-large.xyzzy" << "limit" << "File too large";
    QTest::newRow("full file system") << "noise-small.xyzzy" << "full" << "No space left on device";
    QTest::newRow("cache folder below a file") << "noise-small.xyzzy" << "no folder" << "Not a directory";
}

// A rendering that cannot be written: status 1, the reason on standard
// error, no report, and no file at all where a consumer looks (not an empty
// or a cut one, nor the older rendering of another file).
void TestProcessOnly::failedWrite()
{
    QFETCH(QString, picture);
    QFETCH(QString, how);
    QFETCH(QString, reason);

    GYTest::IsolatedEnvironment env;
    QProcessEnvironment environment = env.processEnvironment();
    const QString file = path(picture);
    const auto run = [&](QProcess &program) {
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(GY_BINARY), {QStringLiteral("--process-only"), file});
        return program.waitForFinished(60000) && program.exitStatus() == QProcess::NormalExit;
    };

    // a first run that works: the rendering, and the facts and lists the
    // next start reads instead of writing them
    QString cache = env.appCacheDir();
    {
        QProcess first;
        QVERIFY(run(first));
        QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
        QVERIFY(QImageReader(cache + QStringLiteral("/tmpfile.jpg")).canRead());
        // what the second run will be asked to write is more than it may
        QVERIFY(QFileInfo(cache + QStringLiteral("/tmpfile.jpg")).size() > 2048);
    }

    QProcess program;
    std::unique_ptr<SmallFileSystem> small;
    QStringList leftAlone{QStringLiteral("decoder-facts.json"), QStringLiteral("fileformats-lists.bin")};
    if (how == QLatin1String("limit")) {
        program.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN); // a failed write, not a killed process
            const rlimit limit{1024, 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    } else if (how == QLatin1String("full")) {
        // the cache folder on a file system filled to the last byte
        QMap<QString, QByteArray> kept;
        for (const QString &name : std::as_const(leftAlone))
            kept.insert(name, GYTest::readFile(cache + QLatin1Char('/') + name));
        small = std::make_unique<SmallFileSystem>(cache);
        if (!small->mounted())
            GY_SKIP_UNAVAILABLE(QStringLiteral("a small tmpfs cannot be mounted without the privilege: ") + small->error());
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            GYTest::writeFile(cache + QLatin1Char('/') + it.key(), it.value());
        QFile filler(cache + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(512, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        leftAlone << QStringLiteral("filler");
    } else {
        GYTest::writeFile(env.root() + QStringLiteral("/plain-file"), "x");
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), env.root() + QStringLiteral("/plain-file/cache"));
        cache = env.root() + QStringLiteral("/plain-file/cache/Glimmora");
    }

    QVERIFY(run(program));
    const QByteArray err = program.readAllStandardError();
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    QVERIFY2(err.contains("Unable to write the rendered picture to " + QFile::encodeName(cache) + "/tmpfile.jpg")
                 && err.contains(reason.toUtf8()),
             err.constData());

    QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/tmpfile.jpg")));
    if (how != QLatin1String("no folder")) {
        // nor is anything left half-written beside it
        QStringList cached = QDir(cache).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &name : std::as_const(leftAlone))
            QVERIFY(cached.removeAll(name) == 1);
        QCOMPARE(cached, QStringList());
    }
}

void TestProcessOnly::inflatingDrawing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("svgz") << "inflates-1gib.svgz";
    QTest::newRow("gzip data named png") << "inflates-1gib.png";
}

// A file of 1 MB that inflates to 1 GiB: refused as too large (status 1),
// long before the decoder's time limit, with the program's memory small.
void TestProcessOnly::inflatingDrawing()
{
    QFETCH(QString, name);
    if (!QFileInfo::exists(path("inflates-1gib.svgz")))
        GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path(), QStringLiteral("inflates-1gib.svgz")});
    if (!QFileInfo::exists(path(name)))
        QVERIFY(QFile::copy(path("inflates-1gib.svgz"), path(name)));

    GYTest::IsolatedEnvironment env;
    // the decoder's time limit is 20 s
    const GYTest::WatchedRun run = GYTest::runWatchingMemory(
        QStringLiteral(GY_BINARY), {QStringLiteral("--process-only"), path(name)}, env.processEnvironment(), 20000);
    QVERIFY2(run.finished, qPrintable(QStringLiteral("still running after %1 ms").arg(run.ms)));
    QCOMPARE(run.status, QProcess::NormalExit);
    QCOMPARE(run.code, 1);
    QVERIFY(run.out.isEmpty());
    const QByteArray refusal = "Unable to render " + QFile::encodeName(path(name))
                               + " - Image too large: the drawing inflates to more than 64 MiB";
    QVERIFY2(run.err.contains(refusal), run.err.right(2000).constData());
    QVERIFY2(run.peakKiB < 1024 * 1024, qPrintable(QStringLiteral("peak %1 MiB").arg(run.peakKiB / 1024)));
    QVERIFY(!QFileInfo::exists(env.appCacheDir() + QStringLiteral("/tmpfile.jpg")));
}

void TestProcessOnly::refusedDrawing_data()
{
    QTest::addColumn<QByteArray>("drawing");
    QTest::addColumn<QString>("reason");
    const QString noSize = QStringLiteral("Error: the drawing has no size");
    QTest::newRow("nothing but the root") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>") << noSize;
    QTest::newRow("width and height of 0")
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"0\" height=\"0\"/>") << noSize;
    QTest::newRow("height of 0") << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"0\"/>")
                                 << noSize;
    // every library fails on it: the drawing reader's words, not those of
    // the last library that tried
    QTest::newRow("no drawing") << QByteArray("<svg this is not") << QStringLiteral("Error: invalid svg file");
}

// A drawing with nothing to show: a failure that says why, in the words of
// the drawing's own reader, not an empty picture (nor another library's
// reason).
void TestProcessOnly::refusedDrawing()
{
    QFETCH(QByteArray, drawing);
    QFETCH(QString, reason);
    const QString file = path(QStringLiteral("refused %1.svg").arg(QString::fromLatin1(QTest::currentDataTag())));
    GYTest::writeFile(file, drawing);
    GYTest::IsolatedEnvironment env;
    QProcess program;
    QVERIFY(processOnly(program, env.processEnvironment(), {file}));
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(program.exitCode() == 1, err.constData());
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    const QStringList lines = GYTest::logLines(err);
    const QString refusal = QStringLiteral("Unable to render %1 - %2").arg(file, reason);
    QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.endsWith(refusal); }),
             err.constData());
    QVERIFY(!QFileInfo::exists(env.appCacheDir() + QStringLiteral("/tmpfile.jpg")));
}

void TestProcessOnly::missingModule_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QColor>("rendered"); // invalid: the file cannot be rendered

    QTest::newRow("pdf page") << QStringList{"--file-num", "1", path("three.pdf")} << QColor();
    QTest::newRow("imagemagick only") << QStringList{path("old.pcx")} << QColor(0, 128, 0);
    QTest::newRow("raw photo") << QStringList{path("photo.dng")} << QColor(Qt::red);
}

// A decoder whose module for Qt PDF is missing (a broken installation):
// what needs it fails with an error that names the module, without a
// crash; every other file renders as before.
void TestProcessOnly::missingModule()
{
    QFETCH(QStringList, args);
    QFETCH(QColor, rendered);

    QString decoder = qEnvironmentVariable("GLIMMORA_DECODER");
    if (decoder.isEmpty())
        decoder = QFileInfo(QStringLiteral(GY_BINARY)).absolutePath() + QStringLiteral("/glimmora-decoder");
    const QDir built = QFileInfo(decoder).absoluteDir();
    const QStringList modules = built.entryList({QStringLiteral("libglimmora_decoder_*.so")}, QDir::Files);
    QVERIFY(modules.contains(QStringLiteral("libglimmora_decoder_pdf.so")));
    const QTemporaryDir installed;
    const QString copy = installed.filePath(QStringLiteral("glimmora-decoder"));
    QVERIFY(QFile::copy(decoder, copy));
    for (const QString &module : modules) {
        if (module != QLatin1String("libglimmora_decoder_pdf.so"))
            QVERIFY(QFile::copy(built.filePath(module), installed.filePath(module)));
    }

    GYTest::IsolatedEnvironment env;
    QProcessEnvironment environment = env.processEnvironment();
    environment.insert(QStringLiteral("GLIMMORA_DECODER"), copy);
    QProcess program;
    QVERIFY(processOnly(program, environment, args));
    const QByteArray err = program.readAllStandardError();
    // the decoder lived through it
    QVERIFY2(!err.contains("ended by signal") && !err.contains("Unable to decode the file"), err.constData());
    const QString tmp = env.appCacheDir() + QStringLiteral("/tmpfile.jpg");
    if (!rendered.isValid()) {
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(err.contains("The decoder cannot load its module for \"pdf\""), err.constData());
        QVERIFY(!QFileInfo::exists(tmp));
        return;
    }
    QCOMPARE(program.exitCode(), 0);
    const QImage img(tmp);
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    QVERIFY2(qAbs(c.red() - rendered.red()) < 40 && qAbs(c.green() - rendered.green()) < 60
                 && qAbs(c.blue() - rendered.blue()) < 40,
             qPrintable(c.name()));
}

void TestProcessOnly::turnedPhoto_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("format");
    for (const char *library : {"libvips", "devil"}) {
        for (const char *format : {"jpeg", "tiff"})
            QTest::addRow("%s, %s", library, format) << QString::fromLatin1(library) << QString::fromLatin1(format);
    }
}

// A photo whose orientation tag turns it clockwise, of a format the user
// has only libvips or DevIL read, is rendered upright.
void TestProcessOnly::turnedPhoto()
{
    QFETCH(QString, library);
    QFETCH(QString, format);

    GYTest::IsolatedEnvironment env;
    onlyLibraryReadsPhotos(env, library);
    if (QTest::currentTestFailed())
        return;

    const QString ending = format == QLatin1String("jpeg") ? QStringLiteral("jpg") : QStringLiteral("tif");
    const QString file = path(QStringLiteral("turned-%1.%2").arg(library, ending));
    QVERIFY(GYTest::fourColours().save(file, format.toLatin1().constData(), 95));
    GYTest::setExifOrientation(file, QStringLiteral("6"));

    QProcess program;
    QVERIFY(processOnly(program, env.processEnvironment(), {file}));
    QCOMPARE(program.exitCode(), 0);
    const QString tmp = env.appCacheDir() + QStringLiteral("/tmpfile.jpg");
    QVERIFY2(program.readAllStandardOutput().contains("tmp path: " + tmp.toUtf8()), program.readAllStandardError().constData());
    const QImage img(tmp);
    QCOMPARE(img.size(), QSize(32, 64));
    QCOMPARE(GYTest::cornerColours(img), QStringLiteral("blue red yellow green"));
}

void TestProcessOnly::onWhite_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("rendered");     // libjpeg writes up to 65,500 pixels a side
    QTest::addColumn<QString>("scaledFrom"); // the report's line; "": none
    QTest::addColumn<QString>("library");    // the one library that reads JPEG and TIFF; "": as built
    QTest::addColumn<QString>("member");     // the bytes are the only member of this name of a ZIP; "": none

    // (under an ending no list holds: Qt decodes it in the program itself)
    QTest::newRow("png") << "half.xyzzy" << halfTransparent(QSize(40, 30), "PNG") << QSize(40, 30) << QString()
                         << QString() << QString();
    QTest::newRow("png wider than a JPEG") << "wide.xyzzy" << halfTransparent(QSize(70000, 2), "PNG")
                                           << QSize(65500, 1) << "70000x2" << QString() << QString();
    QTest::newRow("png taller than a JPEG") << "tall.xyzzy" << halfTransparent(QSize(2, 70000), "PNG")
                                            << QSize(1, 65500) << "2x70000" << QString() << QString();
    // libvips, in the decoder process, as a user may have it read TIFF
    QTest::newRow("tiff wider than a JPEG, libvips") << "wide.tif" << halfTransparent(QSize(70000, 2), "TIFF")
                                                     << QSize(65500, 1) << "70000x2" << "libvips" << QString();
    // beyond the budget as well: Qt SVG, in the decoder process, would
    // draw it at millions of pixels across
    QTest::newRow("drawing wider than a JPEG")
        << "wide.svg"
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10000000\" height=\"100\">"
                      "<rect x=\"5000000\" width=\"5000000\" height=\"100\" fill=\"#ff0000\"/></svg>\n")
        << QSize(65500, 1) << "10000000x100" << QString() << QString();
    // drawn at the size it is asked for, its longer side fitted to the box
    QTest::newRow("drawing wider than a JPEG, in an archive")
        << "drawings.zip"
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"70000\" height=\"2\">"
                      "<rect x=\"35000\" width=\"35000\" height=\"2\" fill=\"#ff0000\"/></svg>\n")
        << QSize(65500, 1) << "70000x2" << QString() << "wide.svg";
}

// A picture rendered to JPEG: white where it is transparent, its colour
// elsewhere; at its own size, or, wider or taller than a JPEG holds,
// fitted within that, and the report says from which size.
void TestProcessOnly::onWhite()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, rendered);
    QFETCH(QString, scaledFrom);
    QFETCH(QString, library);
    QFETCH(QString, member);

    const QString file = path(name);
    if (member.isEmpty())
        GYTest::writeFile(file, bytes);
    else
        GYTest::makeArchive(file, {{member, bytes}});
    GYTest::IsolatedEnvironment env;
    if (!library.isEmpty())
        onlyLibraryReadsPhotos(env, library);
    if (QTest::currentTestFailed())
        return;
    QProcess program;
    QVERIFY(processOnly(program, env.processEnvironment(), {file}));
    const QByteArray err = program.readAllStandardError();
    QVERIFY2(program.exitCode() == 0, err.right(3000).constData());
    const QString tmp = env.appCacheDir() + QStringLiteral("/tmpfile.jpg");
    QStringList expected{"display mime: image/jpeg", "source mime: " + QMimeDatabase().mimeTypeForFile(file).name(),
                         "tmp path: " + tmp, "file name: " + name};
    if (!scaledFrom.isEmpty())
        expected << "scaled down from: " + scaledFrom;
    if (!member.isEmpty())
        expected << "file number: 0" << "file name (inside): " + member << "file count: 1";
    QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), expected);

    const QImage img(tmp);
    QCOMPARE(img.size(), rendered);
    // transparent first, red after, along the longer side
    const bool across = rendered.width() >= rendered.height();
    const auto at = [&](double along) {
        return across ? img.pixelColor(int(along * (img.width() - 1)), img.height() / 2)
                      : img.pixelColor(img.width() / 2, int(along * (img.height() - 1)));
    };
    for (const double along : {0.1, 0.4}) {
        const QColor c = at(along);
        QVERIFY2(c.red() > 240 && c.green() > 240 && c.blue() > 240, qPrintable(c.name()));
    }
    for (const double along : {0.6, 0.9}) {
        const QColor c = at(along);
        QVERIFY2(c.red() > 220 && c.green() < 40 && c.blue() < 40, qPrintable(c.name()));
    }
}

GY_TEST_MAIN(TestProcessOnly)

#include "tst_processonly.moc"

// Files on a share whose reads stop answering: from their middle (an
// archive, whose listing or member waits), past the head Qt's reader has
// read (a PNG), and from the first byte (a song and a text, whose very
// look waits). Each report ends within the load time limit and a margin
// with status 1 and the reason, while its read still waits: the run beside
// that read the file is left behind, and ends once the read returns.
void TestProcessOnly::stalledShare()
{
    QTemporaryDir dir;
    const QString song = dir.filePath(QStringLiteral("song.mp3"));
    GYTest::runFixtureScript(QStringLiteral("make_tagged_audio.py"), {song, QStringLiteral("--seconds"), QStringLiteral("5")});
    writeNoise(dir.filePath(QStringLiteral("big.png")), QSize(600, 600));
    writeNoise(dir.filePath(QStringLiteral("page.png")), QSize(300, 300));
    const QByteArray page = GYTest::readFile(dir.filePath(QStringLiteral("page.png")));
    GYTest::makeArchive(dir.filePath(QStringLiteral("comic.cbz")), {{QStringLiteral("p1.png"), page},
                                                                   {QStringLiteral("p2.png"), page},
                                                                   {QStringLiteral("p3.png"), page}});

    struct Case
    {
        QString name;
        QByteArray content;
        qint64 from;
    };
    const QByteArray comic = GYTest::readFile(dir.filePath(QStringLiteral("comic.cbz")));
    const QByteArray big = GYTest::readFile(dir.filePath(QStringLiteral("big.png")));
    const QList<Case> cases{
        {QStringLiteral("comic.cbz"), comic, comic.size() / 2},
        {QStringLiteral("big.png"), big, 200000},
        {QStringLiteral("song.mp3"), GYTest::readFile(song), 0},
        {QStringLiteral("notes.txt"), QByteArray("a line of a text on a share\n").repeated(4000), 0},
    };
    QVERIFY(big.size() > 400000);

    GYTest::IsolatedEnvironment env;
    // (the processes go after the shares have answered their reads)
    std::vector<std::unique_ptr<QProcess>> runs;
    std::vector<std::unique_ptr<GYTest::StallingFileSystem>> shares;
    // the hold outlasts the limit and margin with room to spare
    constexpr int holdMs = 150000;
    for (const Case &c : cases) {
        shares.push_back(std::make_unique<GYTest::StallingFileSystem>());
        GYTest::StallingFileSystem &share = *shares.back();
        if (!share.problem().isEmpty())
            GY_SKIP_UNAVAILABLE(share.problem());
        const QString file = share.addFile(c.name, c.content);
        share.holdReadsFrom(c.from, holdMs);
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->setProcessEnvironment(env.processEnvironment());
        runs.back()->start(QStringLiteral(GY_BINARY), {QStringLiteral("--process-only"), file});
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        QProcess &run = *runs[i];
        const QString name = cases.at(int(i)).name;
        QVERIFY2(run.waitForFinished(120000), qPrintable(name + QStringLiteral(" still waits")));
        const QByteArray err = run.readAllStandardError();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 1,
                 qPrintable(QStringLiteral("%1: status %2\n").arg(name).arg(run.exitCode()) + QString::fromUtf8(err)));
        QVERIFY2(err.contains("Unable to render") && err.contains(name.toUtf8())
                     && err.contains("takes too long, it is left behind"),
                 err.constData());
        QCOMPARE(run.readAllStandardOutput(), QByteArray());
        // ended while the read still waits
        QVERIFY2(shares[i]->heldNow() > 0, qPrintable(name));
    }
    for (const auto &share : shares)
        share->release();
}
