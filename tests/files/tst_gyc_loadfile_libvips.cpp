// GLib's headers use the name "signals": libvips comes before anything of Qt.
#include <vips/vips.h>

#include "files/plugins/gyc_loadfile_freeimage.h"
#include "files/plugins/gyc_loadfile_libvips.h"
#include "files/plugins/gyc_loadfile_poppler.h"
#include "files/plugins/gyc_loadfile_resvg.h"

#include "gytesthelper.h"

#include <QDataStream>

namespace {

// sRGB #ff8000 in linear light
constexpr float orange[3] = {1.0f, 0.2158f, 0.0f};

// A Portable Float Map of one colour (three samples, or one for grey),
// little-endian as its negative scale says.
QByteArray pfmBytes(const QSize &size, const QList<float> &colour)
{
    // Writes the header "PF" for three samples a pixel or "Pf" for one, then width, height and a
    // scale of -1.0, whose minus sign marks the samples as little-endian; a 4x3 orange map begins
    // "PF\n4 3\n-1.0\n".
    QByteArray bytes = QStringLiteral("%1\n%2 %3\n-1.0\n")
                           .arg(colour.size() == 1 ? QStringLiteral("Pf") : QStringLiteral("PF"))
                           .arg(size.width())
                           .arg(size.height())
                           .toLatin1();
    // Append mode puts the samples after the header text already in bytes; a plain write device
    // would start at offset 0 and overwrite it.
    QDataStream out(&bytes, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    // Without this, QDataStream writes each float as an eight-byte double, while the map holds
    // four-byte samples.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // Every pixel gets the same samples in order, so a 4x3 colour map has 12 * 3 * 4 = 144 bytes
    // after its header.
    for (int pixel = 0; pixel < size.width() * size.height(); ++pixel) {
        for (const float sample : colour)
            out << sample;
    }
    return bytes;
}

// A Radiance picture of one colour in shared-exponent form; narrower than
// eight pixels, its rows are stored flat.
QByteArray radianceBytes(const QSize &size, const QByteArray &rgbe)
{
    // The resolution line names the height first: "-Y 3 +X 4" is three rows, read top to bottom,
    // of four pixels read left to right.
    QByteArray bytes = QStringLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %1 +X %2\n")
                           .arg(size.height())
                           .arg(size.width())
                           .toLatin1();
    // Each pixel is the same four bytes, with no run coding, so a 4x3 picture has 48 bytes after
    // the header.
    return bytes + rgbe.repeated(size.width() * size.height());
}

// A float TIFF of one colour with alpha, from libvips's own writer.
void writeFloatTiff(const QString &path, const float (&rgba)[4])
{
    // The four floats are copied into a 1x1 image of four float bands, so the caller's array need
    // not outlive it.
    VipsImage *pixel = vips_image_new_from_memory_copy(rgba, sizeof rgba, 1, 1, 4, VIPS_FORMAT_FLOAT);
    QVERIFY(pixel);
    VipsImage *image = nullptr;
    // Tiles the one pixel 6 across and 4 down into a 6x4 image; if that fails, the save is skipped
    // and image may stay null.
    const bool made = vips_replicate(pixel, &image, 6, 4, nullptr) == 0
                      && vips_tiffsave(image, QFile::encodeName(path).constData(), nullptr) == 0;
    // Both references are dropped before QVERIFY2, which returns from the function on failure and
    // would otherwise leave them held.
    g_object_unref(pixel);
    if (image)
        g_object_unref(image);
    // On failure, libvips's own error text becomes the test's message.
    QVERIFY2(made, vips_error_buffer());
}

// A picture with detail, so that most of a compressed file is pixel data.
QImage noisyImage(const QSize &size)
{
    // Each channel mixes x and y differently, so neighbouring pixels differ and compression cannot
    // shrink the pixel data much.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x ^ y) % 256));
    }
    return image;
}

// Every channel within `tolerance` 8-bit steps (0: the same 16-bit values).
bool near(const QColor &actual, const QColor &expected, int tolerance)
{
    const QRgba64 a = actual.rgba64();
    const QRgba64 e = expected.rgba64();
    // One 8-bit step is 257 in 16 bits, since 255 * 257 = 65535; a tolerance of 2 allows 514 per
    // channel, alpha included.
    const int limit = tolerance * 257;
    return qAbs(a.red() - e.red()) <= limit && qAbs(a.green() - e.green()) <= limit
           && qAbs(a.blue() - e.blue()) <= limit && qAbs(a.alpha() - e.alpha()) <= limit;
}

} // namespace

// Checks GYCLoadFileLibVips::load for scaling, refusals, colour of float and 16-bit sources and
// cut files, each time also checking libvips's error buffer is left empty, and checks what the
// FreeImage, Poppler and resvg loaders return in this build.
class TestLoadFileLibVips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizes_data();
    void sizes();
    void failures_data();
    void failures();
    void colours_data();
    void colours();
    void truncated_data();
    void truncated();
    void unsupportedLibraries();

private:
    // Every fixture lives in m_dir, which QTemporaryDir removes with its contents when the test
    // object goes.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLoadFileLibVips::initTestCase()
{
    GYTest::makeImage(path("big.png"), QSize(4000, 3000));
    // as a load option list this would ask for the second page
    GYTest::makeImage(path("name[page=1].png"), QSize(300, 200));
    // A small file whose header claims 60000x60000 pixels, for the refusal in failures().
    GYTest::writeFile(path("bomb.png"), GYTest::pngClaiming(60000, 60000));
    GYTest::writeFile(path("text.png"), "not an image at all");

    // Four pixels wide is below the eight from which Radiance rows are run-coded, so radianceBytes
    // may store them flat.
    const QSize small(4, 3);
    GYTest::writeFile(path("orange.pfm"), pfmBytes(small, {orange[0], orange[1], orange[2]}));
    GYTest::writeFile(path("grey.pfm"), pfmBytes(small, {orange[1]}));
    // 1.0 is 128 * 2^(129 - 136), 0.2158 rounds down to 27 steps of it
    GYTest::writeFile(path("orange.hdr"), radianceBytes(small, QByteArray::fromHex("801b0081")));
    // An alpha of 0.5 is expected back as 0x80 in colours().
    writeFloatTiff(path("orange.tif"), {orange[0], orange[1], orange[2], 0.5f});
    // None of these three values is a multiple of 257 (0x1234 is 4660, about 18.1 steps), so any
    // pass through 8 bits would change them.
    QImage deep(small, QImage::Format_RGBX64);
    deep.fill(QColor::fromRgba64(0x1234, 0x8765, 0xfedc));
    QVERIFY(deep.save(path("deep.png")));

    // For each format, saves a full 400x300 picture and a copy cut to its first half as cut.png or
    // cut.jpg.
    for (const char *format : {"png", "jpg"}) {
        const QString name = QStringLiteral("noisy.") + QLatin1String(format);
        QVERIFY(noisyImage(QSize(400, 300)).save(path(name), format));
        const QByteArray bytes = GYTest::readFile(path(name));
        GYTest::writeFile(path(QStringLiteral("cut.") + QLatin1String(format)), bytes.left(bytes.size() / 2));
    }
    // one tile, cut a few bytes into its pixel data
    QVERIFY(noisyImage(QSize(64, 64)).save(path("small.png"), "PNG"));
    const QByteArray bytes = GYTest::readFile(path("small.png"));
    QVERIFY(bytes.indexOf("IDAT") > 0);
    // The cut keeps everything up to the start of "IDAT" plus 24 bytes: the chunk's four-byte type
    // and 20 bytes of its data.
    GYTest::writeFile(path("cut-early.png"), bytes.left(bytes.indexOf("IDAT") + 24));
}

void TestLoadFileLibVips::sizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("orig");

    // 4000x3000 fitted into 1000x1000 keeps its shape: a scale of 0.25 gives 1000x750.
    QTest::newRow("fitted") << path("big.png") << QSize(1000, 1000) << QSize(1000, 750) << QSize(4000, 3000);
    QTest::newRow("no scaling") << path("big.png") << QSize(-1, -1) << QSize(4000, 3000) << QSize(4000, 3000);
    QTest::newRow("never enlarged") << path("big.png") << QSize(8000, 8000) << QSize(4000, 3000) << QSize(4000, 3000);
    QTest::newRow("brackets are part of the name") << path("name[page=1].png") << QSize(-1, -1) << QSize(300, 200)
                                                   << QSize(300, 200);
}

void TestLoadFileLibVips::sizes()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, orig);

    QSize origSize;
    QImage img;
    QImage fullImg;
    // fullImg is expected to stay null for these files.
    QCOMPARE(GYCLoadFileLibVips::load(file, request, origSize, img, fullImg), QString());
    QCOMPARE(img.size(), expected);
    QCOMPARE(origSize, orig);
    QVERIFY(fullImg.isNull());
    // The centre pixel must still read as dark cyan at every size, scaled or not.
    QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::darkCyan));
}

void TestLoadFileLibVips::failures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    // refused on its header's word, before a single pixel is decoded
    QTest::newRow("bomb") << path("bomb.png") << "Image too large: 60000x60000 pixels";
    // An unreadable file and a missing one give the same text.
    QTest::newRow("not an image") << path("text.png") << "vips_image_new_from_file: failed to load image from file";
    QTest::newRow("missing") << path("missing.png") << "vips_image_new_from_file: failed to load image from file";
}

void TestLoadFileLibVips::failures()
{
    QFETCH(QString, file);
    QFETCH(QString, text);

    QSize origSize;
    QImage img;
    QImage fullImg;
    QCOMPARE(GYCLoadFileLibVips::load(file, QSize(800, 600), origSize, img, fullImg), text);
    QVERIFY(img.isNull());
    QVERIFY(fullImg.isNull());
    // nothing left behind for the next caller
    QCOMPARE(QString::fromUtf8(vips_error_buffer()), QString());
}

void TestLoadFileLibVips::unsupportedLibraries()
{
    // The 3x3 images and the 7x7 size are markers, to see exactly what each loader writes into its
    // outputs.
    const QImage untouched(3, 3, QImage::Format_RGB32);
    QSize orig(7, 7);
    QImage img = untouched;
    QImage fullImg = untouched;

    QTest::ignoreMessage(QtWarningMsg, "Failed to load image, FreeImage not supported by this build of Glimmora!");
    QCOMPARE(GYCLoadFileFreeImage::load(path("big.png"), QSize(100, 100), orig, img, fullImg),
             QStringLiteral("Failed to load image, FreeImage not supported by this build of Glimmora!"));
    // FreeImage sets the original size to (-1, -1) but leaves both images as they were.
    QCOMPARE(orig, QSize(-1, -1));
    QVERIFY(img == untouched && fullImg == untouched);

    orig = QSize(7, 7);
    QTest::ignoreMessage(QtWarningMsg, "Failed to load image, Poppler not supported by this build of Glimmora!");
    QCOMPARE(GYCLoadFilePoppler::load(path("big.png"), QSize(100, 100), orig, img),
             QStringLiteral("Failed to load image, Poppler not supported by this build of Glimmora!"));
    QCOMPARE(orig, QSize(-1, -1));
    QVERIFY(img == untouched);

    orig = QSize(7, 7);
    // resvg returns an empty string with no warning and touches neither output, so an empty result
    // here does not mean a picture was made.
    QCOMPARE(GYCLoadFileResvg::load(path("big.png"), QSize(100, 100), orig, img), QString());
    QCOMPARE(orig, QSize(7, 7));
    QVERIFY(img == untouched);
}

void TestLoadFileLibVips::colours_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("tolerance");

    // Float sources pass through conversion to sRGB, so two 8-bit steps are allowed per channel.
    QTest::newRow("float colour") << path("orange.pfm") << QColor(0xff, 0x80, 0x00) << 2;
    QTest::newRow("float grey") << path("grey.pfm") << QColor(0x80, 0x80, 0x80) << 2;
    // a zero is read as half a step: blue 1/512 of red, 13 in sRGB
    QTest::newRow("shared exponent") << path("orange.hdr") << QColor(0xff, 0x80, 0x0d) << 2;
    QTest::newRow("float with alpha") << path("orange.tif") << QColor(0xff, 0x80, 0x00, 0x80) << 2;
    // A tolerance of 0 demands the same 16-bit values, proving nothing was narrowed to 8 bits.
    QTest::newRow("16 bits kept") << path("deep.png") << QColor::fromRgba64(0x1234, 0x8765, 0xfedc) << 0;
}

void TestLoadFileLibVips::colours()
{
    QFETCH(QString, file);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);

    QSize origSize;
    QImage img;
    QImage fullImg;
    QCOMPARE(GYCLoadFileLibVips::load(file, QSize(-1, -1), origSize, img, fullImg), QString());
    QVERIFY(!img.isNull());
    // With no size requested, the picture is shown at the size the file declares.
    QCOMPARE(img.size(), origSize);
    const QColor actual = img.pixelColor(img.width() / 2, img.height() / 2);
    // On failure, both colours are shown as #AARRGGBB.
    QVERIFY2(near(actual, expected, tolerance),
             qPrintable(QStringLiteral("%1 instead of %2").arg(actual.name(QColor::HexArgb), expected.name(QColor::HexArgb))));
}

void TestLoadFileLibVips::truncated_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("complete");
    // libvips now and then finishes a write whose one tile failed: tried
    // often enough that such a write shows
    QTest::addColumn<int>("tries");

    // Whole files and half files are tried once; the early-cut PNG is tried 60 times, per the
    // comment above.
    QTest::newRow("PNG") << path("noisy.png") << true << 1;
    QTest::newRow("PNG, cut in half") << path("cut.png") << false << 1;
    QTest::newRow("JPEG") << path("noisy.jpg") << true << 1;
    QTest::newRow("JPEG, cut in half") << path("cut.jpg") << false << 1;
    QTest::newRow("PNG of one tile, cut early") << path("cut-early.png") << false << 60;
}

void TestLoadFileLibVips::truncated()
{
    QFETCH(QString, file);
    QFETCH(bool, complete);
    QFETCH(int, tries);

    // Each try starts with fresh outputs, so no earlier result can mask a later one.
    for (int i = 0; i < tries; ++i) {
        QSize origSize;
        QImage img;
        QImage fullImg;
        const QString text = GYCLoadFileLibVips::load(file, QSize(-1, -1), origSize, img, fullImg);
        if (complete) {
            QCOMPARE(text, QString());
            QCOMPARE(img.size(), QSize(400, 300));
        } else {
            // trimmed() keeps a message of only whitespace from passing as an error.
            QVERIFY2(!text.trimmed().isEmpty(),
                     qPrintable(QStringLiteral("a broken file is an error, not a picture (try %1)").arg(i + 1)));
            QVERIFY(img.isNull());
        }
        // Success or failure, the error buffer must be empty after each try.
        QCOMPARE(QString::fromUtf8(vips_error_buffer()), QString());
    }
}

GY_TEST_MAIN(TestLoadFileLibVips)

#include "tst_gyc_loadfile_libvips.moc"
