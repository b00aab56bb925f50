#include "files/gyc_decoderclient.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_providerfull.h"
#include "files/plugins/gyc_loadfile_qt.h"
#include "files/plugins/gyc_loadfile_qtpdf.h"
#include "gyc_startup.h"
#include "other/gyc_specialactions.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsconfig.h"

#include "gytesthelper.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>

#include <Magick++.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QScopeGuard>
#include <QUrl>

#include <atomic>
#include <optional>

#include <signal.h>

namespace {

// Counts how often a loader really decoded: every loader logs its
// arguments when it starts, every request to the decoder process is logged.
std::atomic<int> decodes{0};
QtMessageHandler previousHandler = nullptr;
// The loaders that ran, in order, while a LoaderRecording lives: the class
// of one in this process (the function that logged its arguments), the
// decoder's name of the loader for a request to the decoder process
// ("decoder runs pdf on ...").
QMutex loadersMutex;
std::optional<QStringList> loadersRun;

void countingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const bool here = message.startsWith(QLatin1String("args: filename ="));
    const bool decoder = message.startsWith(QLatin1String("decoder runs "));
    if (here || decoder) {
        ++decodes;
        static const QRegularExpression loaderClass(QStringLiteral("GYCLoadFile\\w*(?=::load\\()"));
        QMutexLocker lock(&loadersMutex);
        if (loadersRun) {
            loadersRun->append(here ? loaderClass.match(QLatin1String(context.function)).captured()
                                    : message.section(QLatin1Char(' '), 2, 2));
        }
    }
    if (type != QtDebugMsg)
        previousHandler(type, context, message);
}

// Records the loaders that run while it lives.
class LoaderRecording
{
public:
    LoaderRecording()
    {
        QMutexLocker lock(&loadersMutex);
        loadersRun = QStringList();
    }
    ~LoaderRecording()
    {
        QMutexLocker lock(&loadersMutex);
        loadersRun.reset();
    }
    QStringList loaders() const
    {
        QMutexLocker lock(&loadersMutex);
        return *loadersRun;
    }
    // the first loader asked of the decoder process, "" for none
    QString firstOfDecoder() const
    {
        for (const QString &loader : loaders()) {
            if (!loader.startsWith(QLatin1String("GYCLoadFile")))
                return loader;
        }
        return {};
    }
};

// A true-colour TGA of 300x200, red above and green below, written by hand:
// the 18-byte header, the rows from the bottom up (the usual origin) or
// from the top down (bit 5 of the image descriptor), run-length coded
// (type 10) or not (type 2). Qt's reader takes an uncompressed file only
// when it ends in the TGA 2.0 footer.
QByteArray redOverGreenTga(bool runLength, bool topDown, bool footer)
{
    constexpr int width = 300;
    constexpr int height = 200;
    QByteArray tga;
    QDataStream stream(&tga, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // no id, no colour map; x and y origin 0; 24 bits a pixel
    stream << quint8(0) << quint8(0) << quint8(runLength ? 10 : 2) << quint16(0) << quint16(0) << quint8(0)
           << quint16(0) << quint16(0) << quint16(width) << quint16(height) << quint8(24)
           << quint8(topDown ? 0x20 : 0x00);
    for (int stored = 0; stored < height; ++stored) {
        const int y = topDown ? stored : height - 1 - stored;
        // blue, green, red
        const QByteArray pixel = y < height / 2 ? QByteArray("\x00\x00\xff", 3) : QByteArray("\x00\xff\x00", 3);
        if (!runLength) {
            tga += pixel.repeated(width);
            continue;
        }
        // packets of at most 128 repeats, a row never crossed
        for (int left = width; left > 0; left -= 128) {
            tga += char(0x80 | (qMin(left, 128) - 1));
            tga += pixel;
        }
    }
    if (footer)
        tga += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    return tga;
}

// Whether img, 300x200, shows red above and green below, as the TGA above.
bool isRedOverGreen(const QImage &img)
{
    if (img.size() != QSize(300, 200))
        return false;
    for (const int y : {0, 50, 99})
        if (img.pixelColor(150, y).rgb() != qRgb(255, 0, 0))
            return false;
    for (const int y : {100, 150, 199})
        if (img.pixelColor(150, y).rgb() != qRgb(0, 255, 0))
            return false;
    return true;
}

// A file name of the current data row, for one of its own.
QString tagFileName(const QString &ending)
{
    return QString::fromLatin1(QTest::currentDataTag()).remove(QLatin1Char(',')).replace(QLatin1Char(' '), QLatin1Char('_'))
           + ending;
}

// Lets only `library` read JPEG and TIFF (or the formats of the rows
// given), as a user does in the format database, and has the lists read
// again; puts the rows back when it goes.
class OnlyLibraryReads
{
public:
    explicit OnlyLibraryReads(const QString &library,
                              const QList<int> &rows = {GYTest::jpegFormatRow, GYTest::tiffFormatRow})
        : m_before(GYTest::onlyLibraryReads(GYCConfigFiles::get().getFileFormatsDb(), library, rows))
    {
        GYCFileFormats::get().readFromDatabase();
    }
    ~OnlyLibraryReads()
    {
        GYTest::restoreLibraries(GYCConfigFiles::get().getFileFormatsDb(), m_before);
        GYCFileFormats::get().readFromDatabase();
    }

private:
    const QHash<int, QList<int>> m_before;
};

// The format database's rows for BMP and TGA, by uniqueid.
constexpr int bmpFormatRow = 20091;
constexpr int tgaFormatRow = 20735;

// The pictures whose pixels point past their colour map: 64 x 64, each
// column of one index, (x * 4) for 8 bits a pixel, x for fewer, modulo
// the indices the bits can name.
constexpr int pastMapSide = 64;

int indexAt(int x, int bits)
{
    return (bits == 8 ? x * 4 : x) % (1 << bits);
}

// The colour of a map's entry.
QRgb mapColour(int index)
{
    return qRgb(index * 2, 255 - index * 2, 128);
}

// A colour-mapped TGA (type 1, or 9 run-length coded) of 8 bits a pixel
// whose map holds 106 colours of 24 bits (or of 16: RGB555), its rows from
// the top down. Or a map of another length, which the header says starts
// at another index, and pixels of 16 bits.
QByteArray tgaPointingPastItsMap(bool runLength, int mapBits = 24, int entries = 106, int first = 0,
                                 int pixelBits = 8)
{
    QByteArray tga;
    QDataStream stream(&tga, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // no id; origin 0, 0
    stream << quint8(0) << quint8(1) << quint8(runLength ? 9 : 1) << quint16(first) << quint16(entries)
           << quint8(mapBits) << quint16(0) << quint16(0) << quint16(pastMapSide) << quint16(pastMapSide)
           << quint8(pixelBits) << quint8(0x20);
    for (int i = 0; i < entries; ++i) {
        const QRgb colour = mapColour(i);
        if (mapBits == 16)
            stream << quint16((qRed(colour) >> 3) << 10 | (qGreen(colour) >> 3) << 5 | qBlue(colour) >> 3);
        else
            stream << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour));
    }
    for (int y = 0; y < pastMapSide; ++y) {
        // a row is one raw packet of its 64 pixels
        if (runLength)
            stream << quint8(pastMapSide - 1);
        for (int x = 0; x < pastMapSide; ++x) {
            if (pixelBits == 16)
                stream << quint16(first + indexAt(x, 8));
            else
                stream << quint8(indexAt(x, 8));
        }
    }
    return tga;
}

// A 4-bit BMP of 32 x 32 that ends right after its palette of 16 colours,
// where its pixels should start; its count of colours as given.
QByteArray bmpWithoutItsPixels(quint32 colours)
{
    QByteArray bmp;
    QDataStream stream(&bmp, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    constexpr quint32 pixelsAt = 14 + 40 + 16 * 4;
    stream.writeRawData("BM", 2);
    stream << pixelsAt << quint32(0) << pixelsAt;
    stream << quint32(40) << qint32(32) << qint32(32) << quint16(1) << quint16(4) << quint32(0) << quint32(32 * 16)
           << qint32(2835) << qint32(2835) << colours << quint32(0);
    for (int i = 0; i < 16; ++i)
        stream << quint8(qBlue(mapColour(i))) << quint8(qGreen(mapColour(i))) << quint8(qRed(mapColour(i))) << quint8(0);
    return bmp;
}

// The BMP with another count of the colours in its palette than it holds.
QByteArray withColourCount(QByteArray bmp, quint32 colours)
{
    QDataStream stream(&bmp, QIODevice::ReadWrite);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.device()->seek(14 + 32);
    stream << colours << colours;
    return bmp;
}

// A BMP of 1, 4 or 8 bits a pixel whose palette holds fewer colours than
// its pixels name (1, 6 and 106), uncompressed or run-length coded (RLE4,
// RLE8: a pair for each pixel, or each two).
QByteArray bmpPointingPastItsPalette(int bits, bool runLength)
{
    const int entries = bits == 8 ? 106 : bits == 4 ? 6 : 1;
    QByteArray pixels;
    for (int y = 0; y < pastMapSide; ++y) {
        QByteArray row;
        if (runLength && bits == 8) {
            for (int x = 0; x < pastMapSide; ++x)
                row += QByteArray(1, char(1)) + char(indexAt(x, 8));
            row += QByteArray(2, '\0'); // end of the row
        } else if (runLength) {
            for (int x = 0; x < pastMapSide; x += 2)
                row += QByteArray(1, char(2)) + char(indexAt(x, 4) << 4 | indexAt(x + 1, 4));
            row += QByteArray(2, '\0');
        } else {
            row = QByteArray(pastMapSide * bits / 8, '\0');
            for (int x = 0; x < pastMapSide; ++x)
                row[x * bits / 8] = char(row.at(x * bits / 8) | indexAt(x, bits) << (8 - bits - x * bits % 8));
            row += QByteArray(-row.size() & 3, '\0');
        }
        pixels += row;
    }
    if (runLength)
        pixels += QByteArray("\0\1", 2); // end of the picture

    const quint32 paletteBytes = entries * 4;
    const quint32 pixelsAt = 14 + 40 + paletteBytes;
    QByteArray bmp;
    QDataStream stream(&bmp, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.writeRawData("BM", 2);
    stream << quint32(pixelsAt + pixels.size()) << quint32(0) << pixelsAt;
    // rows from the bottom up; the colours used
    const quint32 compression = runLength ? (bits == 8 ? 1 : 2) : 0;
    stream << quint32(40) << qint32(pastMapSide) << qint32(pastMapSide) << quint16(1) << quint16(bits) << compression
           << quint32(pixels.size()) << qint32(2835) << qint32(2835) << quint32(entries) << quint32(entries);
    for (int i = 0; i < entries; ++i)
        stream << quint8(qBlue(mapColour(i))) << quint8(qGreen(mapColour(i))) << quint8(qRed(mapColour(i))) << quint8(0);
    stream.writeRawData(pixels.constData(), int(pixels.size()));
    return bmp;
}

// The indices of the pictures above: each column of one, as indexAt()
// gives it, as grey levels.
QImage columnIndices(int bits)
{
    QImage indices(pastMapSide, pastMapSide, QImage::Format_Grayscale8);
    for (int y = 0; y < pastMapSide; ++y) {
        for (int x = 0; x < pastMapSide; ++x)
            indices.scanLine(y)[x] = uchar(indexAt(x, bits));
    }
    return indices;
}

// A BMP of 8 bits a pixel, or 4, its palette, and its pixels (rows as
// given from the bottom up), the count of colours in its header as given.
QByteArray bmpOf(QSize size, int bits, quint32 compression, quint32 count, int entries, const QByteArray &pixels)
{
    const quint32 pixelsAt = 14 + 40 + entries * 4;
    QByteArray bmp;
    QDataStream stream(&bmp, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.writeRawData("BM", 2);
    stream << quint32(pixelsAt + pixels.size()) << quint32(0) << pixelsAt;
    stream << quint32(40) << qint32(size.width()) << qint32(size.height()) << quint16(1) << quint16(bits) << compression
           << quint32(pixels.size()) << qint32(2835) << qint32(2835) << count << count;
    for (int i = 0; i < entries; ++i)
        stream << quint8(qBlue(mapColour(i))) << quint8(qGreen(mapColour(i))) << quint8(qRed(mapColour(i))) << quint8(0);
    stream.writeRawData(pixels.constData(), int(pixels.size()));
    return bmp;
}

// A run-length coded BMP (RLE8, or RLE4) of 32 x 32 that names few of its
// pixels: two rows drawn (indices 1, then 2), a step of five columns and
// three rows, a run of ten pixels of index 3, and the end of the picture.
// Its palette holds 4 colours, which its header counts (or, for RLE4, not:
// it leaves them to where the pixels start). Its indices beside it, the
// pixels it skips at 0.
std::pair<QByteArray, QImage> bmpSkippingPixels(bool four)
{
    constexpr int side = 32;
    // a colour for one pixel (RLE8), for two (RLE4)
    const auto colour = [four](int index) { return char(four ? index << 4 | index : index); };
    QByteArray pixels;
    for (const int index : {1, 2})
        pixels += QByteArray(1, char(side)) + colour(index) + QByteArray(2, '\0');
    pixels += QByteArray("\0\2\5\3", 4);
    pixels += QByteArray(1, char(10)) + colour(3);
    pixels += QByteArray("\0\1", 2);

    QImage indices(side, side, QImage::Format_Grayscale8);
    indices.fill(0);
    for (int x = 0; x < side; ++x) {
        indices.scanLine(side - 1)[x] = 1;
        indices.scanLine(side - 2)[x] = 2;
    }
    for (int x = 5; x < 15; ++x)
        indices.scanLine(side - 1 - 5)[x] = 3;
    return {bmpOf(QSize(side, side), four ? 4 : 8, four ? 2 : 1, four ? 0 : 4, 4, pixels), indices};
}

// An uncompressed BMP of 8 bits a pixel, 64 x 64, whose palette holds 97
// colours, its count not given, while its pixels name all 256 indices,
// one after the other. Its indices beside it.
std::pair<QByteArray, QImage> bmpOfAShortPalette()
{
    constexpr int side = 64;
    QImage indices(side, side, QImage::Format_Grayscale8);
    QByteArray pixels;
    for (int y = side - 1; y >= 0; --y) {
        for (int x = 0; x < side; ++x) {
            indices.scanLine(y)[x] = uchar((y * side + x) % 256);
            pixels += char(indices.scanLine(y)[x]);
        }
    }
    return {bmpOf(QSize(side, side), 8, 0, 0, 97, pixels), indices};
}

// fourColours() as an uncompressed RGB TIFF written by hand, so that its
// orientation entry (6) can be of the type the format gives it (SHORT) or
// of another: as the ASCII text "6", which libtiff ignores.
QByteArray fourColoursTiff(bool orientationAsText)
{
    const QImage picture = GYTest::fourColours();
    constexpr quint16 shortType = 3;
    constexpr quint16 longType = 4;
    constexpr quint16 entries = 11;
    constexpr quint32 directoryAt = 8;
    constexpr quint32 bitsAt = directoryAt + 2 + entries * 12 + 4;
    constexpr quint32 pixelsAt = bitsAt + 3 * 2;
    QByteArray tiff;
    QDataStream stream(&tiff, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.writeRawData("II", 2);
    stream << quint16(42) << directoryAt << entries;
    const auto entry = [&stream](quint16 tag, quint16 type, quint32 count, quint32 value) {
        stream << tag << type << count;
        if (type == shortType && count == 1)
            stream << quint16(value) << quint16(0);
        else
            stream << value;
    };
    entry(256, shortType, 1, picture.width());
    entry(257, shortType, 1, picture.height());
    entry(258, shortType, 3, bitsAt);
    entry(259, shortType, 1, 1); // no compression
    entry(262, shortType, 1, 2); // RGB
    entry(273, longType, 1, pixelsAt);
    if (orientationAsText) {
        stream << quint16(274) << quint16(2) << quint32(2);
        stream.writeRawData("6\0\0\0", 4);
    } else {
        entry(274, shortType, 1, 6);
    }
    entry(277, shortType, 1, 3);
    entry(278, shortType, 1, picture.height());
    entry(279, longType, 1, picture.width() * picture.height() * 3);
    entry(284, shortType, 1, 1); // samples side by side
    stream << quint32(0) << quint16(8) << quint16(8) << quint16(8);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            stream << quint8(qRed(pixel)) << quint8(qGreen(pixel)) << quint8(qBlue(pixel));
        }
    }
    return tiff;
}

void writePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            writer.newPage();
        painter.fillRect(QRect(100, 100, 100, 100), Qt::black);
    }
    painter.end();
}

// What the window shows of file: the one loader that read it, its whole
// size and the colours of its corners.
void checkInWindow(const QString &file, const QString &loader, const QSize &shown, const QString &corners)
{
    const LoaderRecording recording;
    QSize size;
    const QImage img = GYCProviderFull().requestImage(QString::fromLatin1(QUrl::toPercentEncoding(file)), &size,
                                                      QSize(-1, -1));
    QCOMPARE(recording.loaders(), QStringList{loader});
    QCOMPARE(size, shown);
    QCOMPARE(img.size(), shown);
    QCOMPARE(GYTest::cornerColours(img), corners);
}

// The same of file as a member of archive.
void checkAsMember(const QString &file, const QString &archive, const QSize &shown, const QString &corners)
{
    QSize orig;
    QImage img;
    const QString member = QFileInfo(file).fileName() + QStringLiteral("::ARC::") + archive;
    QCOMPARE(GYCLoadFile::get().load(member, QSize(-1, -1), orig, img), QString());
    QCOMPARE(orig, shown);
    QCOMPARE(img.size(), shown);
    QCOMPARE(GYTest::cornerColours(img), corners);
}

} // namespace

class TestLoadFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fitSize_data();
    void fitSize();
    void cacheTable();
    void blankName();
    void unreadableFile();
    void suffixlessPngByContent();
    void withoutEndingByContent_data();
    void withoutEndingByContent();
    void pictureWithErrorText_data();
    void pictureWithErrorText();
    void qtLoader_data();
    void qtLoader();
    void exifOrientation_data();
    void exifOrientation();
    void tgaOrientation_data();
    void tgaOrientation();
    void tgaOrientationByLibrary_data();
    void tgaOrientationByLibrary();
    void greyTgaByLibrary_data();
    void greyTgaByLibrary();
    void indicesPastTheColourMap_data();
    void indicesPastTheColourMap();
    void tiffOrientationOfAnotherType_data();
    void tiffOrientationOfAnotherType();
    void hugeClaimFailsFast();
    void svgSizes_data();
    void svgSizes();
    void drawingFit_data();
    void drawingFit();
    void drawingAlignment_data();
    void drawingAlignment();
    void inflatingDrawings_data();
    void inflatingDrawings();
    void pdfPageSizeTable_data();
    void pdfPageSizeTable();
    void pdfLoader();
    void documentPages_data();
    void documentPages();
    void concurrentLoads();
    void decoderLoaderByEnding_data();
    void decoderLoaderByEnding();
    void readByAnotherLibrary_data();
    void readByAnotherLibrary();
    void extremeShapes_data();
    void extremeShapes();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLoadFile::initTestCase()
{
    previousHandler = qInstallMessageHandler(countingHandler);
    GYCScriptsConfig::setDebug(true);
    // the user's format database, as start-up puts it in place
    QVERIFY(GYCStartup::prepareFolders());
    QVERIFY(GYCStartup::prepareFormatDatabase());

    QVERIFY(GYTest::solidImage(QSize(64, 64), Qt::red).save(path("red.icns")));
    QVERIFY(GYTest::solidImage(QSize(100, 80), Qt::red).save(path("red.ppm")));
    QVERIFY(GYTest::solidImage(QSize(40, 30), Qt::red).save(path("red.png")));
    QVERIFY(GYTest::solidImage(QSize(20, 50), Qt::green).save(path("green.ppm")));
    QVERIFY(GYTest::solidImage(QSize(64, 64), Qt::blue).save(path("blue.jpg")));
    QVERIFY(GYTest::solidImage(QSize(4000, 3000), Qt::gray).save(path("big.jpg"), nullptr, 50));
    QVERIFY(GYTest::solidImage(QSize(33, 22), Qt::yellow).save(path("noending"), "png"));
    QVERIFY(GYTest::solidImage(QSize(30, 20), Qt::blue).save(path("jpeg_named_png.png"), "jpeg"));
    const QByteArray png = GYTest::readFile(path("red.png"));
    GYTest::writeFile(path("truncated.png"), png.left(png.size() / 2));
    GYTest::writeFile(path("drawing.svg"),
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\"><rect width=\"100\" height=\"50\" fill=\"red\"/></svg>");
    GYTest::writeFile(path("broken.svg"), "<svg this is not");
    // Qt's readers take any gzip data for a compressed drawing
    GYTest::writeFile(path("drawing_gzipped_named_png.png"),
                      GYTest::gzipped(GYTest::readFile(path("drawing.svg"))));
    writePdf(path("letter.pdf"), 3);
    GYTest::writeFile(path("broken.pdf"), "%PDF-1.4\nthis is not a document at all\n");

    // files without an ending, each of a kind that another loader reads
    QVERIFY(QFile::copy(path("noending"), path("png_without_ending")));
    QVERIFY(GYTest::solidImage(QSize(30, 20), Qt::blue).save(path("jpeg_without_ending"), "jpeg"));
    QVERIFY(GYTest::solidImage(QSize(26, 18), Qt::green).save(path("tiff_without_ending"), "tiff"));
    QVERIFY(QFile::copy(path("letter.pdf"), path("pdf_without_ending")));
    QVERIFY(QFile::copy(path("drawing.svg"), path("svg_without_ending")));
    GYTest::makeArchive(path("zip_without_ending"), {{QStringLiteral("page.png"), GYTest::pngBytes(QSize(24, 16), Qt::red)}});
    Magick::InitializeMagick(nullptr);
    Magick::Image psd(Magick::Geometry(28, 14), Magick::Color("green"));
    psd.magick("PSD");
    psd.write(path("psd_without_ending").toStdString());
}

void TestLoadFile::cleanupTestCase()
{
    GYCScriptsConfig::setDebug(false);
    qInstallMessageHandler(previousHandler);
}

void TestLoadFile::fitSize_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("no scaling") << QSize(4000, 3000) << QSize(-1, -1) << QSize(4000, 3000);
    QTest::newRow("down") << QSize(4000, 3000) << QSize(800, 600) << QSize(800, 600);
    QTest::newRow("down, taller") << QSize(1000, 2000) << QSize(800, 600) << QSize(300, 600);
    QTest::newRow("never up") << QSize(100, 50) << QSize(800, 600) << QSize(100, 50);
    QTest::newRow("width only") << QSize(4000, 3000) << QSize(800, -1) << QSize(800, 600);
    QTest::newRow("zero box") << QSize(400, 300) << QSize(0, 0) << QSize(400, 300);
    // a line of a picture keeps one pixel across
    QTest::newRow("wide line") << QSize(65535, 1) << QSize(800, 600) << QSize(800, 1);
    QTest::newRow("tall line") << QSize(1, 65535) << QSize(800, 600) << QSize(1, 600);
    QTest::newRow("wide strip") << QSize(20000, 3) << QSize(800, 600) << QSize(800, 1);
}

void TestLoadFile::fitSize()
{
    QFETCH(QSize, source);
    QFETCH(QSize, box);
    QFETCH(QSize, expected);
    QCOMPARE(GYCLoadHelpers::fitSize(source, box), expected);
}

void TestLoadFile::cacheTable()
{
    GYCLoadFile &loader = GYCLoadFile::get();
    const QString file = path("red.icns");
    struct Row
    {
        QSize request;
        bool touch;
        bool decodes;
        QSize expected;
    };
    // An ICNS icon is decoded whole (its reader cannot tell the size in
    // advance), so its full image is kept for the next request.
    const Row rows[] = {
        {QSize(32, 32), false, true, QSize(32, 32)},
        {QSize(20, 30), false, false, QSize(20, 20)},
        {QSize(500, 500), false, false, QSize(64, 64)},
        {QSize(-1, -1), false, true, QSize(64, 64)},
        {QSize(40, 40), false, false, QSize(40, 40)},
        {QSize(40, 40), true, true, QSize(40, 40)},
        {QSize(16, 16), false, false, QSize(16, 16)},
    };
    QDateTime when = QDateTime::fromSecsSinceEpoch(1600000000);
    GYTest::setModified(file, when);
    for (const Row &row : rows) {
        if (row.touch) {
            when = when.addSecs(60);
            GYTest::setModified(file, when);
        }
        const int before = decodes;
        QSize orig;
        QImage img;
        QCOMPARE(loader.load(file, row.request, orig, img), QString());
        QCOMPARE(img.size(), row.expected);
        QCOMPARE(orig, QSize(64, 64));
        QCOMPARE(decodes > before, row.decodes);
        QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::red));
    }

    // another file empties it; the first is decoded again afterwards
    QSize orig;
    QImage img;
    loader.load(path("green.ppm"), QSize(10, 10), orig, img);
    const int before = decodes;
    img = QImage();
    loader.load(file, QSize(10, 10), orig, img);
    QVERIFY(decodes > before);
    QCOMPARE(img.size(), QSize(10, 10));
}

void TestLoadFile::blankName()
{
    QSize orig(7, 7);
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(QStringLiteral("   "), QSize(10, 10), orig, img), QString());
    QVERIFY(img.isNull());
    QCOMPARE(orig, QSize(7, 7));
}

// A picture that cannot be opened is told with the system's reason, and
// no library is asked to read it. Root opens what the permission bits
// forbid: then a write-only attribute of the kernel's sysfs stands in,
// which no one can open for reading.
void TestLoadFile::unreadableFile()
{
    const QString own = path("forbidden.bin");
    GYTest::writeFile(own, GYTest::pngBytes(QSize(8, 8), Qt::red));
    QVERIFY(QFile::setPermissions(own, {}));
    QString locked;
    for (const QString &candidate : {own, QStringLiteral("/sys/bus/platform/uevent"), QStringLiteral("/sys/bus/cpu/uevent")}) {
        QFile file(candidate);
        if (QFileInfo(candidate).isFile() && !file.open(QIODevice::ReadOnly)) {
            locked = candidate;
            break;
        }
    }
    if (locked.isEmpty())
        GY_SKIP_UNAVAILABLE("no file here that this user cannot open for reading");
    const QString picture = path("locked.png");
    QVERIFY(QFile::link(locked, picture));

    const LoaderRecording recording;
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(picture, QSize(-1, -1), orig, img), QStringLiteral("Permission denied: ") + locked);
    QVERIFY(img.isNull());
    QCOMPARE(recording.loaders(), QStringList());
}

void TestLoadFile::suffixlessPngByContent()
{
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(path("noending"), QSize(-1, -1), orig, img), QString());
    QCOMPARE(img.size(), QSize(33, 22));
}

void TestLoadFile::withoutEndingByContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("loaders");
    QTest::addColumn<QSize>("size");
    const QSize page = GYCLoadFileQtPDF::pageRenderSize(QSizeF(612, 792), GYCLoadHelpers::screenResolution());
    const QString qt = QStringLiteral("GYCLoadFileQt");
    QTest::newRow("png: Qt") << "png_without_ending" << QStringList{qt} << QSize(33, 22);
    QTest::newRow("jpeg: Qt") << "jpeg_without_ending" << QStringList{qt} << QSize(30, 20);
    QTest::newRow("tiff: Qt") << "tiff_without_ending" << QStringList{qt} << QSize(26, 18);
    QTest::newRow("pdf: the PDF loader") << "pdf_without_ending" << QStringList{"pdf"}
                                         << page.scaled(100, 100, Qt::KeepAspectRatio);
    QTest::newRow("svg: Qt, drawn by the decoder") << "svg_without_ending" << QStringList{qt, "svg"} << QSize(100, 50);
    QTest::newRow("zip: the archive loader, its member by Qt")
        << "zip_without_ending" << QStringList{"GYCLoadFileArchive", qt} << QSize(24, 16);
    QTest::newRow("psd: ImageMagick") << "psd_without_ending" << QStringList{"magick"} << QSize(28, 14);
}

// A file without an ending goes to the loader its content calls for, not
// to the last resort that would read it as well.
void TestLoadFile::withoutEndingByContent()
{
    QFETCH(QString, name);
    QFETCH(QStringList, loaders);
    QFETCH(QSize, size);
    const LoaderRecording recording;
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(path(name), QSize(100, 100), orig, img), QString());
    QCOMPARE(img.size(), size);
    QCOMPARE(recording.loaders(), loaders);
}

void TestLoadFile::pictureWithErrorText_data()
{
    QTest::addColumn<QJsonObject>("libvips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("colour");
    // what the stand-in decoder's libvips says on its turn
    const QJsonObject picture{{"text", ""}, {"origSize", QJsonArray{4, 3}}, {"size", QJsonArray{4, 3}},
                              {"format", int(QImage::Format_ARGB32)}, {"bytesPerLine", 16}};
    QTest::newRow("libvips fails")
        << QJsonObject{{"answer", QJsonObject{{"text", "libvips cannot read it"}}}} << "libvips cannot read it"
        << qRgb(200, 0, 0);
    QTest::newRow("libvips decodes")
        << QJsonObject{{"answer", picture}, {"pixels", QJsonObject{{"bytes", 48}, {"argb", "ff0000c8"}}}} << ""
        << qRgb(0, 0, 200);
}

// A loader may give a picture together with an error text (a warning of
// its library): libvips then decodes the file again, and whatever it gives,
// the picture is shown. The decoder's libraries are played by a stand-in,
// ImageMagick's answer with a text as well as a picture.
void TestLoadFile::pictureWithErrorText()
{
    QFETCH(QJsonObject, libvips);
    QFETCH(QString, text);
    QFETCH(QRgb, colour);
    // an ending ImageMagick and then libvips read, and nothing before them
    const GYCFileFormats &formats = GYCFileFormats::get();
    const QString ending = QStringLiteral("fits");
    QVERIFY(formats.getAllFormatsMagick().contains(ending) && formats.getAllFormatsLibVips().contains(ending));
    for (const QStringList &before : {formats.getAllFormatsPoppler(), formats.getAllFormatsQt(), formats.getAllFormatsLibRaw(),
                                      formats.getAllFormatsLibArchive(), formats.getAllFormatsXCFTools()})
        QVERIFY(!before.contains(ending));
    const QString file = path(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('.') + ending);
    GYTest::writeFile(file, "SIMPLE  =                    T");

    const QJsonObject magick{{"answer", QJsonObject{{"text", "ImageMagick warns"}, {"origSize", QJsonArray{4, 3}},
                                                    {"size", QJsonArray{4, 3}}, {"format", int(QImage::Format_ARGB32)},
                                                    {"bytesPerLine", 16}}},
                             {"pixels", QJsonObject{{"bytes", 48}, {"argb", "ffc80000"}}}};
    const QString answers = path("answers.json");
    const QJsonObject others{{"answer", QJsonObject{{"text", "not asked for"}}}};
    GYTest::writeFile(answers, QJsonDocument(QJsonObject{{"magick", magick}, {"libvips", libvips}, {"*", others}}).toJson());
    QFile::remove(answers + QStringLiteral(".log"));
    GYCDecoderClient &client = GYCDecoderClient::get();
    const QByteArray real = qgetenv("GLIMMORA_DECODER");
    qputenv("GLIMMORA_DECODER", QFile::encodeName(GYTest::decoderStandIn(answers)));
    // the decoder of earlier tests goes: the request that finds it gone fails
    const auto stopDecoder = [&client] {
        if (client.processId() > 0) {
            ::kill(pid_t(client.processId()), SIGKILL);
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder failed to count the pages of")));
            client.pageCount(QStringLiteral("/nothing.pdf"));
        }
    };
    stopDecoder();
    const auto back = qScopeGuard([&] {
        qputenv("GLIMMORA_DECODER", real);
        stopDecoder();
    });

    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(file, QSize(-1, -1), orig, img), text);
    QCOMPARE(img.size(), QSize(4, 3));
    QCOMPARE(img.pixel(1, 1), colour);
    QStringList asked;
    for (const QByteArray &line : GYTest::readFile(answers + QStringLiteral(".log")).split('\n')) {
        if (!line.isEmpty())
            asked << QJsonDocument::fromJson(line).object().value("loaders").toArray().first().toString();
    }
    QCOMPARE(asked, QStringList({"magick", "libvips"}));

    // what the window's image provider shows
    QSize shownSize;
    const QImage shown = GYCProviderFull().requestImage(file, &shownSize, QSize(-1, -1));
    QCOMPARE(shown.size(), QSize(4, 3));
    QCOMPARE(shown.pixel(1, 1), colour);
}

void TestLoadFile::qtLoader_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("orig");
    QTest::addColumn<bool>("keepsFull");

    QTest::newRow("big jpeg, scaled read") << path("big.jpg") << QSize(800, 600) << QSize(800, 600) << QSize(4000, 3000) << false;
    QTest::newRow("jpeg data named png") << path("jpeg_named_png.png") << QSize(-1, -1) << QSize(30, 20) << QSize(30, 20) << false;
    QTest::newRow("ppm, scaled read") << path("green.ppm") << QSize(10, 10) << QSize(4, 10) << QSize(20, 50) << false;
    QTest::newRow("icns, whole decode") << path("red.icns") << QSize(50, 50) << QSize(50, 50) << QSize(64, 64) << true;
    QTest::newRow("svg enlarged") << path("drawing.svg") << QSize(800, 600) << QSize(800, 400) << QSize(100, 50) << false;
    QTest::newRow("svg at no scaling") << path("drawing.svg") << QSize(-1, -1) << QSize(100, 50) << QSize(100, 50) << false;
    QTest::newRow("svg in a tiny box") << path("drawing.svg") << QSize(5, 5) << QSize(100, 50) << QSize(100, 50) << false;
    QTest::newRow("svg 6x5") << path("drawing.svg") << QSize(6, 5) << QSize(6, 3) << QSize(100, 50) << false;
    QTest::newRow("compressed drawing named png")
        << path("drawing_gzipped_named_png.png") << QSize(800, 600) << QSize(800, 400) << QSize(100, 50) << false;
}

void TestLoadFile::qtLoader()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, orig);
    QFETCH(bool, keepsFull);

    QSize origSize;
    QImage img;
    QImage full;
    QCOMPARE(GYCLoadFileQt::load(file, request, origSize, img, full), QString());
    QCOMPARE(img.size(), expected);
    QCOMPARE(origSize, orig);
    QCOMPARE(!full.isNull(), keepsFull);
}

void TestLoadFile::exifOrientation_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("orientation");
    // the corners of the picture shown (see cornerColours)
    QTest::addColumn<QString>("corners");
    // the library's loader as the dispatch runs it
    QTest::addColumn<QString>("loader");

    // what each orientation makes of the stored picture (see fourColours)
    const char *const upright[] = {
        "red green blue yellow", // 1: as stored
        "green red yellow blue", // 2: mirrored
        "yellow blue green red", // 3: turned by half
        "blue yellow red green", // 4: upside down
        "red blue green yellow", // 5: its rows are its columns
        "blue red yellow green", // 6: turned clockwise
        "yellow green blue red", // 7: its rows are its columns, from the other corner
        "green yellow red blue", // 8: turned anticlockwise
    };
    // the column of each library in the format database, and its loader
    const std::pair<const char *, const char *> libraries[] = {
        {"qt", "GYCLoadFileQt"}, {"imagemagick", "magick"}, {"libvips", "libvips"}, {"devil", "devil"}};
    for (const auto &[library, loader] : libraries) {
        for (const char *format : {"jpeg", "tiff"}) {
            for (int orientation = 1; orientation <= 8; ++orientation) {
                QTest::addRow("%s, %s, orientation %d", library, format, orientation)
                    << QString::fromLatin1(library) << QString::fromLatin1(format) << orientation
                    << QString::fromLatin1(upright[orientation - 1]) << QString::fromLatin1(loader);
            }
        }
    }
}

// A JPEG or TIFF whose orientation tag turns it is shown upright, turned
// once, whichever library the format database lets read it: in the window,
// fitted into a box, and as a member of an archive.
void TestLoadFile::exifOrientation()
{
    QFETCH(QString, library);
    QFETCH(QString, format);
    QFETCH(int, orientation);
    QFETCH(QString, corners);
    QFETCH(QString, loader);

    const QString file = path(tagFileName(format == QLatin1String("jpeg") ? QStringLiteral(".jpg") : QStringLiteral(".tif")));
    const QImage picture = GYTest::fourColours();
    const QSize stored = picture.size();
    QVERIFY(picture.save(file, format.toLatin1().constData(), 95));
    GYTest::setExifOrientation(file, QString::number(orientation));
    const QString archive = file + QStringLiteral(".zip");
    GYTest::makeArchive(archive, {{QFileInfo(file).fileName(), GYTest::readFile(file)}});

    const OnlyLibraryReads switched(library);
    if (QTest::currentTestFailed())
        return;
    const QSize shown = orientation >= 5 ? stored.transposed() : stored;

    checkInWindow(file, loader, shown, corners);
    if (QTest::currentTestFailed())
        return;

    // fitted upright: 16 x 8 or 8 x 16, never the stored shape squeezed
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(file, QSize(16, 16), orig, img), QString());
    QCOMPARE(orig, shown);
    QCOMPARE(img.size(), shown.scaled(16, 16, Qt::KeepAspectRatio));
    QCOMPARE(GYTest::cornerColours(img), corners);

    checkAsMember(file, archive, shown, corners);
}

void TestLoadFile::tgaOrientation_data()
{
    QTest::addColumn<bool>("runLength");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<bool>("footer");
    // the library that gives the picture
    QTest::addColumn<QString>("loader");
    const QString qt = QStringLiteral("GYCLoadFileQt");
    const QString magick = QStringLiteral("magick");
    for (const bool footer : {false, true}) {
        for (const bool runLength : {false, true}) {
            for (const bool topDown : {false, true}) {
                const QByteArray tag = QByteArray(runLength ? "run-length" : "uncompressed")
                                       + (topDown ? ", top-left origin" : ", bottom-left origin")
                                       + (footer ? ", TGA 2.0 footer" : "");
                // Qt's reader refuses run-length coding, and a file without
                // the footer
                QTest::newRow(tag.constData()) << runLength << topDown << footer << (footer && !runLength ? qt : magick);
            }
        }
    }
}

// A TGA is shown upright, whichever the order of its rows and whichever
// library reads it.
void TestLoadFile::tgaOrientation()
{
    QFETCH(bool, runLength);
    QFETCH(bool, topDown);
    QFETCH(bool, footer);
    QFETCH(QString, loader);
    const QString file = path(tagFileName(QStringLiteral(".tga")));
    GYTest::writeFile(file, redOverGreenTga(runLength, topDown, footer));

    const LoaderRecording recording;
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(file, QSize(-1, -1), orig, img), QString());
    QVERIFY(!recording.loaders().isEmpty());
    QCOMPARE(recording.loaders().last(), loader);
    QCOMPARE(orig, QSize(300, 200));
    QVERIFY(isRedOverGreen(img));

    // another size, from what the library read
    QCOMPARE(GYCLoadFile::get().load(file, QSize(150, 100), orig, img), QString());
    QCOMPARE(img.size(), QSize(150, 100));
    QCOMPARE(img.pixelColor(75, 10).rgb(), qRgb(255, 0, 0));
    QCOMPARE(img.pixelColor(75, 90).rgb(), qRgb(0, 255, 0));
}

void TestLoadFile::tgaOrientationByLibrary_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<bool>("runLength");
    QTest::addColumn<bool>("topDown");
    // the libraries of the decoder process that read a TGA
    const GYCFileFormats &formats = GYCFileFormats::get();
    const std::pair<const char *, QStringList> libraries[] = {{"magick", formats.getAllFormatsMagick()},
                                                              {"devil", formats.getAllFormatsDevIL()}};
    for (const auto &[loader, endings] : libraries) {
        QVERIFY(endings.contains(QStringLiteral("tga")));
        for (const bool runLength : {false, true}) {
            for (const bool topDown : {false, true}) {
                const QByteArray tag = QByteArray(loader) + (runLength ? ", run-length" : ", uncompressed")
                                       + (topDown ? ", top-left origin" : ", bottom-left origin");
                QTest::newRow(tag.constData()) << QString::fromLatin1(loader) << runLength << topDown;
            }
        }
    }
}

// Each library of the decoder that reads a TGA gives it upright.
void TestLoadFile::tgaOrientationByLibrary()
{
    QFETCH(QString, loader);
    QFETCH(bool, runLength);
    QFETCH(bool, topDown);
    const QString file = path(tagFileName(QStringLiteral(".tga")));
    GYTest::writeFile(file, redOverGreenTga(runLength, topDown, false));

    QSize orig;
    QImage img;
    bool held = false;
    const QStringList codecs = loader == QLatin1String("magick") ? QStringList{QStringLiteral("TGA")} : QStringList();
    QCOMPARE(GYCDecoderClient::get().decode(file, QSize(-1, -1), {loader}, codecs, orig, img, held), QString());
    QCOMPARE(orig, QSize(300, 200));
    QVERIFY(isRedOverGreen(img));
}

void TestLoadFile::greyTgaByLibrary_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<bool>("refused");
    for (const bool cutShort : {false, true}) {
        const QByteArray kind = cutShort ? ", cut short" : "";
        QTest::newRow(QByteArray("magick" + kind).constData()) << QStringLiteral("magick") << cutShort << cutShort;
        // DevIL takes each byte for a pixel
        QTest::newRow(QByteArray("devil" + kind).constData()) << QStringLiteral("devil") << cutShort << true;
    }
}

// Each library of the decoder that reads a TGA shows a grey one of 16 bits
// a pixel (grey, then alpha) as grey with its alpha, or refuses it: never
// in other colours. One that ends halfway through its pixels is refused.
void TestLoadFile::greyTgaByLibrary()
{
    QFETCH(QString, loader);
    QFETCH(bool, cutShort);
    QFETCH(bool, refused);
    constexpr int width = 40;
    constexpr int height = 20;
    QByteArray tga;
    QDataStream stream(&tga, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    // grey (type 3), 16 bits a pixel of which 8 are alpha
    stream << quint8(0) << quint8(0) << quint8(3) << quint16(0) << quint16(0) << quint8(0) << quint16(0)
           << quint16(0) << quint16(width) << quint16(height) << quint8(16) << quint8(8);
    tga += QByteArray("\x40\x80", 2).repeated(cutShort ? width * height / 2 : width * height);
    const QString file = path(tagFileName(QStringLiteral(".tga")));
    GYTest::writeFile(file, tga);

    QSize orig;
    QImage img;
    bool held = false;
    const QStringList codecs = loader == QLatin1String("magick") ? QStringList{QStringLiteral("TGA")} : QStringList();
    const QString text = GYCDecoderClient::get().decode(file, QSize(-1, -1), {loader}, codecs, orig, img, held);
    if (refused) {
        QVERIFY2(img.isNull(), qPrintable(QColor::fromRgba(img.pixel(0, 0)).name(QColor::HexArgb)));
        QVERIFY(!text.isEmpty());
        return;
    }
    QCOMPARE(text, QString());
    QCOMPARE(img.size(), QSize(width, height));
    for (const QPoint &at : {QPoint(0, 0), QPoint(width / 2, height / 2), QPoint(width - 1, height - 1)})
        QCOMPARE(QColor::fromRgba(img.pixel(at)).name(QColor::HexArgb), QStringLiteral("#80404040"));
}

void TestLoadFile::indicesPastTheColourMap_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("ending");
    // its indices as grey levels
    QTest::addColumn<QImage>("indices");
    QTest::addColumn<int>("entries");
    // the one library the format database lets read BMP, "" for all it names
    QTest::addColumn<QString>("library");
    // the loader that gives the answer
    QTest::addColumn<QString>("loader");
    // refused, or the picture with what lies past its map in one colour
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QRgb>("past");
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    const QRgb transparent = qRgba(0, 0, 0, 0);

    // Qt's reader takes no colour-mapped TGA, ImageMagick refuses it, and
    // DevIL comes last
    QTest::newRow("TGA") << tgaPointingPastItsMap(false) << "tga" << columnIndices(8) << 106 << QString() << "devil" << false
                         << black;
    QTest::newRow("TGA, run-length") << tgaPointingPastItsMap(true) << "tga" << columnIndices(8) << 106 << QString() << "devil"
                                     << false << black;
    // DevIL sets the first entry alone of a map of 16 bits an entry
    QTest::newRow("TGA, map of 16 bits") << tgaPointingPastItsMap(false, 16) << "tga" << columnIndices(8) << 106 << QString()
                                         << "devil" << true << black;
    // what the file does not hold, which DevIL reads without a check
    QTest::newRow("TGA, pixels of 16 bits into a map of 257 from 250, DevIL only")
        << tgaPointingPastItsMap(false, 24, 257, 250, 16) << "tga" << columnIndices(16) << 257 << "devil" << "devil" << true << black;
    QTest::newRow("TGA, a map of no entries from 250")
        << tgaPointingPastItsMap(false, 24, 0, 250) << "tga" << columnIndices(8) << 0 << QString() << "devil" << true << black;
    QTest::newRow("TGA, cut in its pixels") << tgaPointingPastItsMap(false).chopped(1000) << "tga" << columnIndices(8) << 106
                                            << QString() << "devil" << true << black;
    QTest::newRow("TGA, run-length, cut in its packets") << tgaPointingPastItsMap(true).chopped(1000) << "tga" << columnIndices(8)
                                                         << 106 << QString() << "devil" << true << black;
    QTest::newRow("BMP without its pixels") << bmpWithoutItsPixels(16) << "bmp" << columnIndices(4) << 16 << QString() << "devil"
                                            << true << black;
    QTest::newRow("BMP without its pixels, its count of colours damaged")
        << bmpWithoutItsPixels(0x80000010) << "bmp" << columnIndices(4) << 16 << QString() << "devil" << true << black;
    // (Qt's reader shows what a BMP cut short lacks as whatever lay in
    // memory)
    QTest::newRow("BMP, RLE8, cut in its runs") << bmpPointingPastItsPalette(8, true).chopped(3000) << "bmp" << columnIndices(8)
                                                << 106 << QString() << "devil" << true << black;
    QTest::newRow("BMP, 8 bits, cut in its pixels") << bmpPointingPastItsPalette(8, false).chopped(2000) << "bmp" << columnIndices(8)
                                                    << 106 << QString() << "devil" << true << black;
    for (const quint32 colours : {257u, 287u}) {
        QTest::addRow("BMP, RLE8, a palette of %u declared", colours)
            << withColourCount(bmpPointingPastItsPalette(8, true), colours) << "bmp" << columnIndices(8) << 106 << QString() << "devil"
            << true << black;
    }
    struct Bmp
    {
        const char *tag;
        int bits;
        bool runLength;
        int entries;
    };
    const Bmp bmps[] = {{"8 bits", 8, false, 106}, {"RLE8", 8, true, 106}, {"4 bits", 4, false, 6},
                        {"RLE4", 4, true, 6},      {"1 bit", 1, false, 1}};
    for (const Bmp &bmp : bmps) {
        const QByteArray content = bmpPointingPastItsPalette(bmp.bits, bmp.runLength);
        // Qt's reader, first for BMP, shows those pixels transparent (white
        // in a picture of a single bit a pixel)
        QTest::addRow("BMP, %s", bmp.tag) << content << "bmp" << columnIndices(bmp.bits) << bmp.entries << QString()
                                          << "GYCLoadFileQt" << false << (bmp.bits == 1 ? white : transparent);
        QTest::addRow("BMP, %s, DevIL only", bmp.tag)
            << content << "bmp" << columnIndices(bmp.bits) << bmp.entries << "devil" << "devil" << false << black;
        // ImageMagick refuses the picture, but one of a single bit a
        // pixel, which it shows in its first colour
        QTest::addRow("BMP, %s, ImageMagick only", bmp.tag)
            << content << "bmp" << columnIndices(bmp.bits) << bmp.entries << "imagemagick" << "magick" << (bmp.bits != 1)
            << mapColour(0);
    }
    // Pixels the file skips, and a palette shorter than its bits can name
    // whose length is not given (Qt's reader would take the pixels for the
    // rest of it, and leave them unset): the first colour, and what lies
    // past the palette in one colour, whichever library reads them. (DevIL
    // takes the 16 colours of a palette of 4 bits a pixel whatever comes
    // after, and the file ends before its runs do.)
    struct Skipping
    {
        const char *tag;
        std::pair<QByteArray, QImage> bmp;
        int entries;
        bool refusedByDevil;
    };
    const Skipping skipping[] = {
        {"BMP, RLE8, rows skipped and ended early", bmpSkippingPixels(false), 4, false},
        {"BMP, RLE4, rows skipped and ended early, its count not given", bmpSkippingPixels(true), 4, true},
        {"BMP, 8 bits, 97 colours, its count not given", bmpOfAShortPalette(), 97, false},
    };
    for (const auto &[tag, bmp, entries, refusedByDevil] : skipping) {
        QTest::addRow("%s", tag) << bmp.first << "bmp" << bmp.second << entries << QString() << "GYCLoadFileQt" << false
                                 << transparent;
        QTest::addRow("%s, DevIL only", tag)
            << bmp.first << "bmp" << bmp.second << entries << "devil" << "devil" << refusedByDevil << black;
    }
}

// A colour-mapped picture whose pixels point past its map gives the same
// every time, whatever the decoder read before, read itself or as a member
// of an archive: the picture with those pixels in one colour, or a
// refusal.
void TestLoadFile::indicesPastTheColourMap()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, ending);
    QFETCH(QImage, indices);
    QFETCH(int, entries);
    QFETCH(QString, library);
    QFETCH(QString, loader);
    QFETCH(bool, refused);
    QFETCH(QRgb, past);

    const QString file = path(tagFileName(QLatin1Char('.') + ending));
    GYTest::writeFile(file, content);
    const QString archive = file + QStringLiteral(".zip");
    GYTest::makeArchive(archive, {{QFileInfo(file).fileName(), content}});
    const QString member = QFileInfo(file).fileName() + QStringLiteral("::ARC::") + archive;
    // pictures of their own colour that only DevIL reads, read in between,
    // leave their pixels in the decoder's memory
    const QString red = path(QStringLiteral("between_red.lbm"));
    const QString blue = path(QStringLiteral("between_blue.lbm"));
    if (!QFile::exists(red)) {
        GYTest::makeIlbm(red, QSize(320, 240), Qt::red);
        GYTest::makeIlbm(blue, QSize(320, 240), Qt::blue);
    }

    std::optional<OnlyLibraryReads> switched;
    if (!library.isEmpty())
        switched.emplace(library, QList<int>{ending == QLatin1String("tga") ? tgaFormatRow : bmpFormatRow});
    if (QTest::currentTestFailed())
        return;

    struct Outcome
    {
        QString name;
        QString text;
        QImage img;
    };
    // what this process frees, allocated again by a reader here, is dirty
    // with another pattern before each decode
    char dirt = char(0x5a);
    const auto dirty = [&dirt] { GYTest::leaveBytesInMemory(dirt = char(dirt + 0x3b)); };
    QList<Outcome> outcomes;
    for (const QString &name : {file, red, member, blue, file}) {
        const LoaderRecording recording;
        QSize orig;
        QImage img;
        dirty();
        const QString text = GYCLoadFile::get().load(name, QSize(-1, -1), orig, img);
        if (name == red || name == blue) {
            QCOMPARE(text, QString());
            continue;
        }
        QVERIFY2(recording.loaders().contains(loader), qPrintable(recording.loaders().join(QLatin1Char(' '))));
        outcomes.append({name, text, img.isNull() ? QImage() : img.convertToFormat(QImage::Format_ARGB32)});
    }

    // (a member's refusal is told in the words of the last library that
    // tried the archive's address)
    for (const Outcome &outcome : std::as_const(outcomes)) {
        QCOMPARE(outcome.img, outcomes.first().img);
        QCOMPARE(outcome.text.isEmpty(), !refused);
        if (outcome.name == file)
            QCOMPARE(outcome.text, outcomes.first().text);
    }
    const Outcome &outcome = outcomes.first();
    if (refused) {
        QVERIFY(outcome.img.isNull());
        return;
    }
    QCOMPARE(outcome.text, QString());
    QCOMPARE(outcome.img.size(), indices.size());
    for (int y = 0; y < indices.height(); ++y) {
        for (int x = 0; x < indices.width(); ++x) {
            const int index = indices.constScanLine(y)[x];
            QCOMPARE(outcome.img.pixel(x, y), index < entries ? mapColour(index) : past);
        }
    }

    // Through --process-only, under its own name, under another and as a
    // member, each twice, other pictures decoded in between: the same JPEG
    // each time, of the picture as shown, on white where it is transparent;
    // or the file itself, where Qt's reader alone reads it as shown.
    QImage onWhite(outcome.img.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, outcome.img);
    const QString jpeg = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/tmpfile.jpg");
    const QString other = path(tagFileName(QStringLiteral(".bin")));
    GYTest::writeFile(other, content);
    QList<QByteArray> rendered;
    for (const QString &source : {file, other, archive}) {
        for (const QString &between : {red, blue}) {
            dirty();
            QVERIFY(GYCSpecialActions::processOnly(source, 0));
            if (QFileInfo::exists(jpeg)) {
                rendered << GYTest::readFile(jpeg);
            } else {
                QCOMPARE(source, file);
                dirty();
                QCOMPARE(QImage(file).convertToFormat(QImage::Format_ARGB32), outcome.img);
            }
            QSize orig;
            QImage img;
            QCOMPARE(GYCLoadFile::get().load(between, QSize(-1, -1), orig, img), QString());
        }
    }
    QVERIFY(rendered.size() >= 4);
    for (const QByteArray &again : std::as_const(rendered))
        QVERIFY(again == rendered.first());
    const QImage written = QImage::fromData(rendered.at(0), "JPEG").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(written.size(), onWhite.size());
    // (compared with the same picture through JPEG: the loss is large
    // between columns of their own colour)
    QByteArray expectedJpeg;
    QBuffer buffer(&expectedJpeg);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && onWhite.save(&buffer, "JPEG"));
    const QImage expected = QImage::fromData(expectedJpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
    qint64 difference = 0;
    for (int y = 0; y < written.height(); ++y) {
        for (int x = 0; x < written.width(); ++x) {
            const QRgb got = written.pixel(x, y);
            const QRgb wanted = expected.pixel(x, y);
            difference += qAbs(qRed(got) - qRed(wanted)) + qAbs(qGreen(got) - qGreen(wanted))
                          + qAbs(qBlue(got) - qBlue(wanted));
        }
    }
    QVERIFY2(difference / (qint64(written.width()) * written.height() * 3) < 4, qPrintable(QString::number(difference)));
}

void TestLoadFile::tiffOrientationOfAnotherType_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<QString>("corners");
    QTest::addColumn<QString>("loader");
    const std::pair<const char *, const char *> libraries[] = {
        {"qt", "GYCLoadFileQt"}, {"imagemagick", "magick"}, {"libvips", "libvips"}, {"devil", "devil"}};
    for (const auto &[library, loader] : libraries) {
        // libtiff leaves the entry aside: the picture as stored
        QTest::addRow("%s, orientation as text", library)
            << QString::fromLatin1(library) << true << "red green blue yellow" << QString::fromLatin1(loader);
        // turned clockwise
        QTest::addRow("%s, orientation as a number", library)
            << QString::fromLatin1(library) << false << "blue red yellow green" << QString::fromLatin1(loader);
    }
}

// A TIFF whose orientation entry is of a type the format does not give it
// is shown as libtiff reads it, whichever library reads it: every one of
// them reads the file through libtiff.
void TestLoadFile::tiffOrientationOfAnotherType()
{
    QFETCH(QString, library);
    QFETCH(bool, asText);
    QFETCH(QString, corners);
    QFETCH(QString, loader);

    const QString file = path(tagFileName(QStringLiteral(".tif")));
    const QByteArray tiff = fourColoursTiff(asText);
    GYTest::writeFile(file, tiff);
    const QString archive = file + QStringLiteral(".zip");
    GYTest::makeArchive(archive, {{QFileInfo(file).fileName(), tiff}});

    const OnlyLibraryReads switched(library);
    if (QTest::currentTestFailed())
        return;
    const QSize stored = GYTest::fourColours().size();
    const QSize shown = asText ? stored : stored.transposed();

    checkInWindow(file, loader, shown, corners);
    if (QTest::currentTestFailed())
        return;
    checkAsMember(file, archive, shown, corners);
}

void TestLoadFile::hugeClaimFailsFast()
{
    GYTest::writeFile(path("claims_60000x60000.png"), GYTest::pngClaiming(60000, 60000));
    QSize orig;
    QImage img;
    QImage full;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("too large")));
    const QString text = GYCLoadFileQt::load(path("claims_60000x60000.png"), QSize(800, 600), orig, img, full);
    QVERIFY(text.contains(QLatin1String("too large")));
    QVERIFY(img.isNull() && full.isNull());

    // truncated: the reader's own error text
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(".")));
    const QString truncated = GYCLoadFileQt::load(path("truncated.png"), QSize(-1, -1), orig, img, full);
    QVERIFY(!truncated.isEmpty());
    QVERIFY(img.isNull());
}

void TestLoadFile::svgSizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("ok");
    QTest::newRow("valid") << path("drawing.svg") << true;
    QTest::newRow("broken") << path("broken.svg") << false;
}

void TestLoadFile::svgSizes()
{
    QFETCH(QString, file);
    QFETCH(bool, ok);
    QSize orig;
    QImage img;
    QImage full;
    // (drawn, and warned about, by the decoder process)
    const QString text = GYCLoadFileQt::load(file, QSize(200, 200), orig, img, full);
    QCOMPARE(text.isEmpty(), ok);
    QCOMPARE(img.isNull(), !ok);
    if (!ok)
        QCOMPARE(text, QStringLiteral("Error: invalid svg file"));
}

void TestLoadFile::drawingFit_data()
{
    QTest::addColumn<QString>("size");    // the root's width and height
    QTest::addColumn<QString>("viewBox"); // "" for none
    QTest::addColumn<QSizeF>("user");     // the drawing's own units: its viewBox, or its size
    QTest::addColumn<bool>("stretched");  // preserveAspectRatio="none"
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("natural");
    QTest::addColumn<QSize>("picture");

    const QString wide = QStringLiteral("width=\"200\" height=\"100\"");
    const QString square = QStringLiteral("width=\"100\" height=\"100\"");
    const QSize natural(-1, -1);
    const QSize box(300, 300);
    QTest::newRow("viewBox of the size's aspect") << wide << "0 0 200 100" << QSizeF(200, 100) << false << natural
                                                  << QSize(200, 100) << QSize(200, 100);
    QTest::newRow("viewBox wider than the size") << square << "0 0 200 100" << QSizeF(200, 100) << false << natural
                                                 << QSize(100, 100) << QSize(100, 100);
    QTest::newRow("viewBox taller than the size") << wide << "0 0 100 100" << QSizeF(100, 100) << false << natural
                                                  << QSize(200, 100) << QSize(200, 100);
    QTest::newRow("viewBox of the size's aspect, in a box") << wide << "0 0 200 100" << QSizeF(200, 100) << false << box
                                                            << QSize(200, 100) << QSize(300, 150);
    QTest::newRow("viewBox wider than the size, in a box") << square << "0 0 200 100" << QSizeF(200, 100) << false << box
                                                           << QSize(100, 100) << QSize(300, 300);
    QTest::newRow("viewBox taller than the size, in a box") << wide << "0 0 100 100" << QSizeF(100, 100) << false << box
                                                            << QSize(200, 100) << QSize(300, 150);
    QTest::newRow("size in percent of the viewBox") << "width=\"50%\" height=\"100%\"" << "0 0 30 20" << QSizeF(30, 20)
                                                    << false << natural << QSize(15, 20) << QSize(15, 20);
    QTest::newRow("stretched as the drawing asks") << wide << "0 0 100 100" << QSizeF(100, 100) << true << natural
                                                   << QSize(200, 100) << QSize(200, 100);
    // fractions rounded, not cut off
    const QString fraction = QStringLiteral("width=\"15.9\" height=\"16\"");
    QTest::newRow("fractional width") << fraction << "" << QSizeF(15.9, 16) << false << natural << QSize(16, 16)
                                      << QSize(16, 16);
    QTest::newRow("fractional width, in a box") << fraction << "" << QSizeF(15.9, 16) << false << QSize(390, 390)
                                                << QSize(16, 16) << QSize(390, 390);
    QTest::newRow("icon of 15.999999 with its viewBox") << "width=\"15.999999\" height=\"16\"" << "0 0 16 16"
                                                        << QSizeF(16, 16) << false << natural << QSize(16, 16)
                                                        << QSize(16, 16);
    // 90 pixels to the inch, as Qt SVG counts
    QTest::newRow("fractional inches") << "width=\"0.995in\" height=\"1in\"" << "" << QSizeF(89.55, 90) << false
                                       << natural << QSize(90, 90) << QSize(90, 90);
}

// A blue circle in the middle of the drawing's own units, through the
// window's image provider (and the decoder process): the drawing is as
// large as its size says, rounded, and its viewBox sits whole and centred
// in the picture, the circle round, unless the drawing asks to stretch it.
void TestLoadFile::drawingFit()
{
    QFETCH(QString, size);
    QFETCH(QString, viewBox);
    QFETCH(QSizeF, user);
    QFETCH(bool, stretched);
    QFETCH(QSize, request);
    QFETCH(QSize, natural);
    QFETCH(QSize, picture);

    const double radius = 0.45 * qMin(user.width(), user.height());
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" %1").arg(size);
    if (!viewBox.isEmpty())
        svg += QStringLiteral(" viewBox=\"%1\"").arg(viewBox);
    if (stretched)
        svg += QStringLiteral(" preserveAspectRatio=\"none\"");
    svg += QStringLiteral("><circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"#0000ff\"/></svg>")
               .arg(user.width() / 2)
               .arg(user.height() / 2)
               .arg(radius);
    const QString file = path(QStringLiteral("fit %1.svg").arg(QString::fromLatin1(QTest::currentDataTag())));
    GYTest::writeFile(file, svg.toUtf8());

    QSize shownSize;
    const QImage shown = GYCProviderFull().requestImage(file, &shownSize, request);
    QCOMPARE(shownSize, natural);
    QCOMPARE(shown.size(), picture);

    QRect circle;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c = shown.pixelColor(x, y);
            if (c.alpha() >= 128 && c.blue() >= 128)
                circle |= QRect(x, y, 1, 1);
        }
    }
    const double scaleX = shown.width() / user.width();
    const double scaleY = shown.height() / user.height();
    const QSizeF expected = stretched ? QSizeF(2 * radius * scaleX, 2 * radius * scaleY)
                                      : QSizeF(2, 2) * radius * qMin(scaleX, scaleY);
    const QString found = QStringLiteral("circle at %1,%2 %3x%4, expected %5x%6 in the middle of %7x%8")
                              .arg(circle.x()).arg(circle.y()).arg(circle.width()).arg(circle.height())
                              .arg(expected.width()).arg(expected.height()).arg(shown.width()).arg(shown.height());
    const auto near = [](double a, double b) { return qAbs(a - b) <= qMax(2.0, 0.01 * b); };
    QVERIFY2(near(circle.width(), expected.width()) && near(circle.height(), expected.height()), qPrintable(found));
    QVERIFY2(near(circle.x() + circle.width() / 2.0, shown.width() / 2.0)
                 && near(circle.y() + circle.height() / 2.0, shown.height() / 2.0),
             qPrintable(found));
}

void TestLoadFile::drawingAlignment_data()
{
    QTest::addColumn<QString>("preserveAspectRatio");
    QTest::addColumn<QPoint>("wide"); // where the circle lands in the wide picture (150x100)
    QTest::addColumn<QPoint>("tall"); // and in the tall one (100x150)
    QTest::addColumn<int>("radius");  // its radius in pixels in both

    // "meet" leaves room across a wide picture and down a tall one, and
    // the x (y) alignment places the viewBox in it; "slice" overflows down
    // a wide picture and across a tall one, and the y (x) alignment picks
    // the part shown.
    const char *const positions[] = {"Min", "Mid", "Max"};
    const int meetOffset[] = {50, 75, 100};
    const int sliceOffset[] = {75, 50, 25};
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const QString align = QStringLiteral("x%1Y%2").arg(QLatin1String(positions[x]), QLatin1String(positions[y]));
            QTest::newRow(qPrintable(align + QStringLiteral(" meet"))) << align + QStringLiteral(" meet")
                                                                         << QPoint(meetOffset[x], 50)
                                                                         << QPoint(50, meetOffset[y]) << 10;
            QTest::newRow(qPrintable(align + QStringLiteral(" slice"))) << align + QStringLiteral(" slice")
                                                                          << QPoint(75, sliceOffset[y])
                                                                          << QPoint(sliceOffset[x], 75) << 15;
        }
    }
    QTest::newRow("alignment alone meets") << "xMaxYMin" << QPoint(100, 50) << QPoint(50, 50) << 10;
    QTest::newRow("defer is ignored") << "defer xMinYMax slice" << QPoint(75, 25) << QPoint(75, 75) << 15;
    QTest::newRow("none said: the middle, whole") << "" << QPoint(75, 50) << QPoint(50, 75) << 10;
    QTest::newRow("not valid: the middle, whole") << "xMinYMin cut" << QPoint(75, 50) << QPoint(50, 75) << 10;
}

// A small blue circle in the middle of a square viewBox (which does not
// start at 0,0), drawn into a wide and into a tall picture through the
// window's image provider (and the decoder process): the circle lands
// where the drawing's preserveAspectRatio puts the viewBox, and nowhere
// else it could have gone, as large as the viewBox's scale makes it
// (sliced, the viewBox is scaled to cover the picture; the circle stays
// whole in it).
void TestLoadFile::drawingAlignment()
{
    QFETCH(QString, preserveAspectRatio);
    QFETCH(QPoint, wide);
    QFETCH(QPoint, tall);
    QFETCH(int, radius);

    const QString fit = preserveAspectRatio.isEmpty()
                            ? QString()
                            : QStringLiteral(" preserveAspectRatio=\"%1\"").arg(preserveAspectRatio);
    const struct
    {
        QSize size;
        QPoint circle;
        QList<QPoint> spots; // where it could go, by the alignment
    } pictures[] = {
        {QSize(150, 100), wide, {QPoint(50, 50), QPoint(75, 50), QPoint(100, 50), QPoint(75, 75), QPoint(75, 25)}},
        {QSize(100, 150), tall, {QPoint(50, 50), QPoint(50, 75), QPoint(50, 100), QPoint(75, 75), QPoint(25, 75)}},
    };
    for (const auto &picture : pictures) {
        const QString file = path(QStringLiteral("aligned %1 %2x%3.svg")
                                      .arg(QString::fromLatin1(QTest::currentDataTag()))
                                      .arg(picture.size.width())
                                      .arg(picture.size.height()));
        GYTest::writeFile(file, QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" "
                                               "viewBox=\"10 20 100 100\"%3><circle cx=\"60\" cy=\"70\" r=\"10\" "
                                               "fill=\"#0000ff\"/></svg>")
                                    .arg(picture.size.width())
                                    .arg(picture.size.height())
                                    .arg(fit)
                                    .toUtf8());
        QSize shownSize;
        const QImage shown = GYCProviderFull().requestImage(file, &shownSize, QSize(-1, -1));
        QCOMPARE(shown.size(), picture.size);
        const auto blueAt = [&shown](const QPoint &at) {
            const QColor c = shown.pixelColor(at);
            return c.alpha() >= 128 && c.blue() >= 128 && c.red() < 128;
        };
        QVERIFY(picture.spots.contains(picture.circle));
        for (const QPoint &spot : picture.spots) {
            const QColor c = shown.pixelColor(spot);
            QVERIFY2(blueAt(spot) == (spot == picture.circle),
                     qPrintable(QStringLiteral("%1x%2: %3 at %4,%5")
                                    .arg(picture.size.width())
                                    .arg(picture.size.height())
                                    .arg(c.name(QColor::HexArgb))
                                    .arg(spot.x())
                                    .arg(spot.y())));
        }
        int bluePixels = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x)
                bluePixels += blueAt(QPoint(x, y));
        }
        const double area = M_PI * radius * radius;
        QVERIFY2(qAbs(bluePixels - area) < 0.15 * area,
                 qPrintable(QStringLiteral("%1 pixels of the circle, not about %2").arg(bluePixels).arg(qRound(area))));
    }
}

void TestLoadFile::inflatingDrawings_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("svgz") << "inflates-1gib.svgz";
    QTest::newRow("gzip data named png") << "inflates-1gib.png";
    QTest::newRow("gzip data named jpg") << "inflates-1gib.jpg";
}

// A small file that inflates to 1 GiB, under the name of a drawing or of a
// picture Qt reads: refused as too large by the dispatch, and this process
// never holds the inflated drawing.
void TestLoadFile::inflatingDrawings()
{
    QFETCH(QString, name);
    const QString bomb = path("inflates-1gib.svgz");
    if (!QFileInfo::exists(bomb))
        GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path(), QFileInfo(bomb).fileName()});
    if (!QFileInfo::exists(path(name)))
        QVERIFY(QFile::copy(bomb, path(name)));

    const qint64 before = GYTest::peakMemoryKiB(QCoreApplication::applicationPid());
    QSize orig;
    QImage img;
    const QString text = GYCLoadFile::get().load(path(name), QSize(800, 600), orig, img);
    QCOMPARE(text, QStringLiteral("Image too large: the drawing inflates to more than 64 MiB"));
    QVERIFY(img.isNull());
    const qint64 grown = GYTest::peakMemoryKiB(QCoreApplication::applicationPid()) - before;
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
}

void TestLoadFile::pdfPageSizeTable_data()
{
    QTest::addColumn<QSizeF>("points");
    QTest::addColumn<double>("dpi");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("letter at 96") << QSizeF(612, 792) << 96.0 << QSize(1133, 1466);
    QTest::newRow("a4 at 96") << QSizeF(595, 842) << 96.0 << QSize(1101, 1559);
    QTest::newRow("letter at 72") << QSizeF(612, 792) << 72.0 << QSize(850, 1100);
}

void TestLoadFile::pdfPageSizeTable()
{
    QFETCH(QSizeF, points);
    QFETCH(double, dpi);
    QFETCH(QSize, expected);
    const QSize natural = GYCLoadFileQtPDF::pageRenderSize(points, dpi);
    QCOMPARE(natural, expected);
    if (dpi == 96.0) {
        QCOMPARE(natural.scaled(800, 600, Qt::KeepAspectRatio).height(), 600);
    }
}

void TestLoadFile::pdfLoader()
{
    const double dpi = GYCLoadHelpers::screenResolution();
    QVERIFY(dpi > 0);
    const QSize natural = GYCLoadFileQtPDF::pageRenderSize(QSizeF(612, 792), dpi);

    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFileQtPDF::load(path("letter.pdf"), QSize(-1, -1), orig, img, GYCLoadHelpers::screenResolution()), QString());
    QCOMPARE(img.size(), natural);
    // the page is paper: white where nothing is drawn
    QCOMPARE(img.pixelColor(img.width() - 5, img.height() - 5), QColor(Qt::white));

    QCOMPARE(GYCLoadFileQtPDF::load(QStringLiteral("2::PDF::") + path("letter.pdf"), QSize(2000, 2000), orig, img, GYCLoadHelpers::screenResolution()), QString());
    QCOMPARE(img.size(), natural.scaled(2000, 2000, Qt::KeepAspectRatio));
    QCOMPARE(GYCLoadFileQtPDF::load(QStringLiteral("x::PDF::") + path("letter.pdf"), QSize(800, 600), orig, img, GYCLoadHelpers::screenResolution()), QString());
    QCOMPARE(img.size(), natural.scaled(800, 600, Qt::KeepAspectRatio));
    // the page's own size, whatever size it is drawn at
    QCOMPARE(orig, natural);

    img = QImage();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Unable to read page 7")));
    QCOMPARE(GYCLoadFileQtPDF::load(QStringLiteral("7::PDF::") + path("letter.pdf"), QSize(800, 600), orig, img, GYCLoadHelpers::screenResolution()),
             QStringLiteral("Unable to read page 7"));
    QVERIFY(img.isNull());
    QTest::ignoreMessage(QtWarningMsg, "Error occured loading PDF");
    QCOMPARE(GYCLoadFileQtPDF::load(path("missing.pdf"), QSize(800, 600), orig, img, GYCLoadHelpers::screenResolution()), QStringLiteral("Error occured loading PDF"));

    // through the dispatch, by the document's suffix, never cached
    const int before = decodes;
    QCOMPARE(GYCLoadFile::get().load(QStringLiteral("1::PDF::") + path("letter.pdf"), QSize(400, 400), orig, img), QString());
    img = QImage();
    QCOMPARE(GYCLoadFile::get().load(QStringLiteral("1::PDF::") + path("letter.pdf"), QSize(300, 300), orig, img), QString());
    QCOMPARE(decodes - before, 2);
    QCOMPARE(img.size(), natural.scaled(300, 300, Qt::KeepAspectRatio));
}

void TestLoadFile::documentPages_data()
{
    QTest::addColumn<QString>("page");     // a document page path, of a file in the test folder
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");       // of the picture; invalid for none
    QTest::addColumn<QStringList>("loaders");

    const QSize natural = GYCLoadFileQtPDF::pageRenderSize(QSizeF(612, 792), GYCLoadHelpers::screenResolution());
    // a side of 0 or less is not bounded, as for an image provider
    QTest::newRow("empty request: natural size") << "1::PDF::letter.pdf" << QSize(0, 0) << QString() << natural
                                                 << QStringList{"pdf"};
    QTest::newRow("width only") << "1::PDF::letter.pdf" << QSize(300, 0) << QString()
                                << natural.scaled(300, 100000, Qt::KeepAspectRatio) << QStringList{"pdf"};
    // Qt PDF's answer is the last word on a page of a PDF: no other
    // library reads such an address
    QTest::newRow("page past the end") << "7::PDF::letter.pdf" << QSize(400, 400) << "Unable to read page 7" << QSize()
                                       << QStringList{"pdf"};
    QTest::newRow("no document") << "0::PDF::broken.pdf" << QSize(400, 400) << "Error occured loading PDF" << QSize()
                                 << QStringList{"pdf"};
}

// A page of a document through the dispatch, as the window asks for it.
void TestLoadFile::documentPages()
{
    QFETCH(QString, page);
    QFETCH(QSize, request);
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(QStringList, loaders);

    const qsizetype marker = page.indexOf(QLatin1String("::PDF::")) + 7;
    const QString name = page.left(marker) + path(page.mid(marker));
    const LoaderRecording recording;
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(name, request, orig, img), text);
    QCOMPARE(img.size(), size.isValid() ? size : QSize(0, 0));
    QCOMPARE(recording.loaders(), loaders);
}

void TestLoadFile::concurrentLoads()
{
    struct Fixture
    {
        QString file;
        QSize request;
        QSize expected;
        QColor colour;
    };
    const QList<Fixture> fixtures = {
        {path("red.png"), QSize(20, 20), QSize(20, 15), Qt::red},
        {path("green.ppm"), QSize(-1, -1), QSize(20, 50), Qt::green},
        {path("blue.jpg"), QSize(32, 32), QSize(32, 32), Qt::blue},
        {path("red.ppm"), QSize(25, 25), QSize(25, 20), Qt::red},
    };
    std::atomic<int> wrong{0};
    GYTest::runConcurrently(4, [&fixtures, &wrong](int t) {
        for (int i = 0; i < 40; ++i) {
            const Fixture &f = fixtures.at((t + i) % fixtures.size());
            QSize orig;
            QImage img;
            GYCLoadFile::get().load(f.file, f.request, orig, img);
            const QColor c = img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
            const bool colourOk = qAbs(c.red() - f.colour.red()) < 40 && qAbs(c.green() - f.colour.green()) < 40
                                  && qAbs(c.blue() - f.colour.blue()) < 40;
            if (img.size() != f.expected || !colourOk)
                ++wrong;
        }
    });
    QCOMPARE(wrong.load(), 0);
}

void TestLoadFile::decoderLoaderByEnding_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("loader"); // "": none of the decoder's

    QTest::newRow("Qt's") << "ahead.png" << "";
    QTest::newRow("Qt's, no ending") << "ahead" << "";
    QTest::newRow("drawing") << "ahead.svg" << "svg";
    QTest::newRow("document") << "ahead.pdf" << "pdf";
    QTest::newRow("raw photo") << "ahead.dng" << "raw";
    QTest::newRow("ImageMagick only") << "ahead.pam" << "magick";
    QTest::newRow("HEIF, libvips before ImageMagick") << "ahead.heic" << "libvips";
    QTest::newRow("DevIL only") << "ahead.lbm" << "devil";
}

// The loader that start-up has the decoder prepare for a file, told by
// its ending alone, is the one the load then asks the decoder for first.
void TestLoadFile::decoderLoaderByEnding()
{
    QFETCH(QString, name);
    QFETCH(QString, loader);

    const QString file = path(name);
    const QString suffix = QFileInfo(name).suffix();
    if (suffix.isEmpty() || suffix == QLatin1String("png")) {
        QVERIFY(GYTest::solidImage(QSize(40, 30), Qt::red).save(file, "png"));
    } else if (suffix == QLatin1String("svg")) {
        GYTest::writeFile(file, GYTest::svgDrawing(QSize(40, 30), Qt::red));
    } else if (suffix == QLatin1String("pdf")) {
        writePdf(file, 1);
    } else if (suffix == QLatin1String("dng")) {
        GYTest::makeDng(file, {QStringLiteral("--raw"), QStringLiteral("64x48")});
    } else if (suffix == QLatin1String("pam")) {
        GYTest::writeFile(file, GYTest::pamPicture(QSize(4, 3), Qt::red));
    } else if (suffix == QLatin1String("heic")) {
        GYTest::makeHeif(file, GYTest::solidImage(QSize(40, 30), Qt::red));
    } else {
        GYTest::makeIlbm(file, QSize(32, 20), Qt::red);
    }

    QCOMPARE(GYCLoadFile::decoderLoaderFor(file), loader);
    const LoaderRecording recording;
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(file, QSize(40, 40), orig, img), QString());
    QVERIFY(!img.isNull());
    QCOMPARE(recording.firstOfDecoder(), loader);
}

void TestLoadFile::readByAnotherLibrary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("loaders"); // all that run, in order

    // JPEG XL is listed for Qt and ImageMagick, which have no reader for it
    // here; the PIC of Softimage for Qt alone (ImageMagick knows other
    // pictures by that ending, and fails on it).
    QTest::newRow("JPEG XL: libvips") << "orange.jxl" << QSize(24, 16) << QStringList{"libvips"};
    QTest::newRow("Softimage PIC: DevIL") << "orange.pic" << QSize(20, 10) << QStringList{"magick", "devil"};
}

// A format none of whose listed libraries reads it on this system is read,
// in the decoder process, by another of the program's libraries that does.
void TestLoadFile::readByAnotherLibrary()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QStringList, loaders);

    const QColor orange(255, 128, 0);
    const QString file = path(name);
    if (name.endsWith(QLatin1String(".jxl")))
        GYTest::makeJxl(file, size, orange);
    else
        GYTest::writeFile(file, GYTest::softimagePic(size, orange));

    const LoaderRecording recording;
    QSize orig;
    QImage img;
    QCOMPARE(GYCLoadFile::get().load(file, QSize(-1, -1), orig, img), QString());
    QCOMPARE(recording.loaders(), loaders);
    QCOMPARE(orig, size);
    QCOMPARE(img.size(), size);
    for (const QPoint &at : {QPoint(0, 0), QPoint(size.width() / 2, size.height() / 2),
                             QPoint(size.width() - 1, size.height() - 1)})
        QCOMPARE(img.pixelColor(at), orange);

    // and fitted into a smaller box
    img = QImage();
    QCOMPARE(GYCLoadFile::get().load(file, QSize(10, 10), orig, img), QString());
    QCOMPARE(img.size(), size.scaled(10, 10, Qt::KeepAspectRatio));
    QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), orange);
}

void TestLoadFile::extremeShapes_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("box");
    QTest::addColumn<QSize>("fitted");

    // every library of the program that reads such a GIF at all here
    // (ImageMagick's policy refuses a side above 16K pixels; DevIL hands its
    // picture over as a PPM, which Qt reads up to 32767 pixels on a side)
    for (const char *loader : {"qt", "libvips"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, 65535 x 1").arg(QLatin1String(loader))))
            << QString::fromLatin1(loader) << "line-65535x1.gif" << QSize(65535, 1) << QSize(800, 600) << QSize(800, 1);
        QTest::newRow(qPrintable(QStringLiteral("%1, 1 x 65535").arg(QLatin1String(loader))))
            << QString::fromLatin1(loader) << "line-1x65535.gif" << QSize(1, 65535) << QSize(800, 600) << QSize(1, 600);
    }
}

// A picture of extreme shape is fitted with one pixel across, by each
// library, as it decodes at its full size.
void TestLoadFile::extremeShapes()
{
    QFETCH(QString, loader);
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QSize, box);
    QFETCH(QSize, fitted);
    const QString file = path(name);
    if (!QFileInfo::exists(file))
        GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path(), name});

    for (const QSize &request : {QSize(-1, -1), box}) {
        QSize orig;
        QImage img;
        QString text;
        if (loader == QLatin1String("qt")) {
            QImage full;
            text = GYCLoadFileQt::load(file, request, orig, img, full);
        } else {
            bool held = false;
            text = GYCDecoderClient::get().decode(file, request, {loader}, {}, orig, img, held);
        }
        QCOMPARE(text, QString());
        QCOMPARE(orig, size);
        QCOMPARE(img.size(), request == box ? fitted : size);
        QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::red));
    }
}

GY_TEST_MAIN(TestLoadFile)

#include "tst_gyc_loadfile.moc"
