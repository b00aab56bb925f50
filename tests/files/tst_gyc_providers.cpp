#include "files/gyc_providerfull.h"
#include "files/gyc_providersvg.h"

#include "gytesthelper.h"

#include <Magick++.h>

#include <QBuffer>
#include <QDataStream>
#include <QUrl>

namespace {

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// The pictures below are of two halves, each of one colour: left and right.
constexpr QSize halvesSize(40, 20);

// How a run-length coded TGA below keeps its pixels: a packet that repeats
// one pixel for each half of a row, or packets of 128 pixels (the most a
// packet holds) as they are, which run on across the ends of rows.
enum class Packets { RepeatedEachHalf, LiteralAcrossRows };

// A TGA of two halves, written by hand: the 18-byte header, then each pixel
// as the file's depth stores it (`pixel` gives the bytes of the left or the
// right half), in the order of rows and of columns the descriptor names;
// run-length coded (image types 9 to 11) in the packets asked for.
// Ends in the TGA 2.0 footer when asked.
QByteArray halvesTga(int type, int depth, int descriptor, const QByteArray &left, const QByteArray &right,
                     bool footer = false, Packets packets = Packets::RepeatedEachHalf)
{
    const int width = halvesSize.width();
    const int height = halvesSize.height();
    QByteArray tga;
    QDataStream stream(&tga, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << quint8(0) << quint8(0) << quint8(type) << quint16(0) << quint16(0) << quint8(0) << quint16(0)
           << quint16(0) << quint16(width) << quint16(height) << quint8(depth) << quint8(descriptor);
    const bool rightToLeft = (descriptor & 0x10) != 0;
    // a row is the same from top to bottom: the order of rows shows in none
    QByteArray row;
    for (int stored = 0; stored < width; ++stored) {
        const int x = rightToLeft ? width - 1 - stored : stored;
        row += x < width / 2 ? left : right;
    }
    if (type < 9) {
        tga += row.repeated(height);
    } else if (packets == Packets::LiteralAcrossRows) {
        // (each packet but the last holds more than three rows)
        const QByteArray all = row.repeated(height);
        const qsizetype packet = 128 * left.size();
        for (qsizetype at = 0; at < all.size(); at += packet) {
            const QByteArray literal = all.mid(at, packet);
            tga += char(literal.size() / left.size() - 1);
            tga += literal;
        }
    } else {
        // a packet for each half of each row
        const QList<QByteArray> halves = rightToLeft ? QList<QByteArray>{right, left} : QList<QByteArray>{left, right};
        for (int y = 0; y < height; ++y) {
            for (const QByteArray &pixel : halves) {
                tga += char(0x80 | (width / 2 - 1));
                tga += pixel;
            }
        }
    }
    if (footer)
        tga += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
    return tga;
}

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result += char(value);
    return result;
}

// A picture of two halves in one of ImageMagick's formats (MIFF, PSD).
void writeHalvesWithMagick(const QString &path, const char *format, QRgb left, QRgb right)
{
    QImage halves(halvesSize, QImage::Format_RGBA8888);
    for (int x = 0; x < halves.width(); ++x) {
        const QRgb colour = x < halves.width() / 2 ? left : right;
        for (int y = 0; y < halves.height(); ++y)
            halves.setPixelColor(x, y, QColor::fromRgba(colour));
    }
    Magick::Image image(size_t(halves.width()), size_t(halves.height()), "RGBA", Magick::CharPixel,
                        halves.constBits());
    image.magick(format);
    image.write(path.toStdString());
}

// A device-independent bitmap of 32 bits a pixel as an icon entry holds
// it: the header with twice the height, the pixels from the bottom row up,
// then the mask of one bit a pixel (all clear: the alpha decides).
QByteArray iconBitmap(const QImage &picture)
{
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    QByteArray dib;
    QDataStream stream(&dib, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    const int maskLine = (argb.width() + 31) / 32 * 4;
    stream << quint32(40) << qint32(argb.width()) << qint32(2 * argb.height()) << quint16(1) << quint16(32)
           << quint32(0) << quint32(argb.width() * argb.height() * 4 + maskLine * argb.height()) << qint32(0)
           << qint32(0) << quint32(0) << quint32(0);
    for (int y = argb.height() - 1; y >= 0; --y) {
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb pixel = argb.pixel(x, y);
            stream << quint8(qBlue(pixel)) << quint8(qGreen(pixel)) << quint8(qRed(pixel)) << quint8(qAlpha(pixel));
        }
    }
    dib += QByteArray(maskLine * argb.height(), '\0');
    return dib;
}

// An icon file of the entries given, in their order: each a bitmap, or a
// PNG where asked (as icons of 256 pixels keep theirs).
QByteArray iconFile(const QList<std::pair<QImage, bool>> &entries)
{
    QList<QByteArray> data;
    for (const auto &[picture, png] : entries) {
        QByteArray entry;
        if (png) {
            QBuffer buffer(&entry);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG");
        } else {
            entry = iconBitmap(picture);
        }
        data << entry;
    }
    QByteArray ico;
    QDataStream stream(&ico, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream << quint16(0) << quint16(1) << quint16(entries.size());
    quint32 offset = 6 + 16 * quint32(entries.size());
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QSize size = entries.at(i).first.size();
        stream << quint8(size.width() % 256) << quint8(size.height() % 256) << quint8(0) << quint8(0) << quint16(1)
               << quint16(32) << quint32(data.at(i).size()) << offset;
        offset += quint32(data.at(i).size());
    }
    for (const QByteArray &entry : data)
        ico += entry;
    return ico;
}

} // namespace

class TestProviders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void full_data();
    void full();
    void fullMissingFiles();
    void picturesAsStored_data();
    void picturesAsStored();
    void svg_data();
    void svg();
    void svgInvalid();
    void interfaceIcons_data();
    void interfaceIcons();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestProviders::initTestCase()
{
    const QImage image = GYTest::solidImage(QSize(400, 200), Qt::darkGreen);
    QVERIFY(image.save(path("wide.png")));
    QVERIFY(image.save(path(QString::fromUtf8("Grüße mit Blanks #1.png"))));
    GYTest::writeFile(path("icon.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><circle cx=\"12\" cy=\"12\" r=\"10\"/></svg>");
    GYTest::makePdf(path("doc.pdf"), 2);
    // a JPEG under a HEIF name, shown a quarter turned
    QVERIFY(image.save(path("jpeg_named_heic.heic"), "JPEG"));
    GYTest::setExifOrientation(path("jpeg_named_heic.heic"), QStringLiteral("6"));
}

void TestProviders::full_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("source");

    QTest::newRow("no source size") << encoded(path("wide.png")) << QSize(-1, -1) << QSize(400, 200) << QSize(400, 200);
    QTest::newRow("fitted") << encoded(path("wide.png")) << QSize(100, 100) << QSize(100, 50) << QSize(400, 200);
    QTest::newRow("blanks and umlauts") << encoded(path(QString::fromUtf8("Grüße mit Blanks #1.png"))) << QSize(200, 200)
                                        << QSize(200, 100) << QSize(400, 200);
    QTest::newRow("file url") << encoded("file://" + path("wide.png")) << QSize(40, 40) << QSize(40, 20) << QSize(400, 200);
    QTest::newRow("rotated 90") << encoded("90:::" + path("wide.png")) << QSize(100, 300) << QSize(100, 200) << QSize(300, 150);
    QTest::newRow("JPEG named HEIC, EXIF orientation 6") << encoded(path("jpeg_named_heic.heic")) << QSize(-1, -1)
                                                        << QSize(200, 400) << QSize(200, 400);
    QTest::newRow("2x2 is never fitted by the provider") << encoded(path("wide.png")) << QSize(2, 2) << QSize(2, 1)
                                                        << QSize(400, 200);
}

void TestProviders::full()
{
    QFETCH(QString, id);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, source);

    GYCProviderFull provider;
    QSize size;
    const QImage img = provider.requestImage(id, &size, request);
    QCOMPARE(img.size(), expected);
    if (!id.startsWith(QLatin1String("90"))) {
        QCOMPARE(size, source);
        // and it is told for the address afterwards
        QCOMPARE(GYCProviderFull::fullSize(QStringLiteral("image://full/") + id), source);
    }
}

void TestProviders::fullMissingFiles()
{
    GYCProviderFull provider;
    QSize size(-7, -7);

    // the page of an existing document loads although no file has its name
    QImage page = provider.requestImage(encoded("1::PDF::" + path("doc.pdf")), &size, QSize(100, 100));
    QVERIFY(!page.isNull());
    QVERIFY(page.width() <= 100 && page.height() == 100);

    // a page of a missing document, a missing file: two warnings, nothing else
    for (const QString &missing : {QString("0::PDF::" + path("gone.pdf")), path("gone.png")}) {
        size = QSize(-7, -7);
        QTest::ignoreMessage(QtWarningMsg, "ERROR: \"File failed to load, it does not exist!\"");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Filename: ")));
        QVERIFY(provider.requestImage(encoded(missing), &size, QSize(100, 100)).isNull());
        QCOMPARE(size, QSize(-7, -7));
        QVERIFY(!GYCProviderFull::fullSize(QStringLiteral("image://full/") + encoded(missing)).isValid());
    }

    // a text before ":::" that is no number is part of the name
    QVERIFY(GYTest::readFile(path("wide.png")).size() > 0);
    QVERIFY(QFile::copy(path("wide.png"), path("a:::b.png")));
    QVERIFY(!provider.requestImage(encoded(path("a:::b.png")), &size, QSize(50, 50)).isNull());
}

void TestProviders::picturesAsStored_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("source");
    // the colour of the left half and of the right half; where the alpha
    // is 0, only that counts
    QTest::addColumn<QRgb>("left");
    QTest::addColumn<QRgb>("right");

    const QRgb clear = qRgba(0, 0, 0, 0);
    const QRgb red = qRgb(255, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);
    const auto row = [this](const char *tag, const QString &file, const QSize &source, QRgb left, QRgb right) {
        QTest::newRow(tag) << path(file) << source << left << right;
    };

    // alpha in formats that ImageMagick reads
    writeHalvesWithMagick(path("halves.miff"), "MIFF", qRgba(0, 0, 255, 0), red);
    row("MIFF, left half transparent", "halves.miff", halvesSize, clear, red);
    writeHalvesWithMagick(path("halves.psd"), "PSD", qRgba(0, 0, 255, 0), qRgba(0, 255, 0, 128));
    row("PSD, left half transparent, right half translucent", "halves.psd", halvesSize, clear, qRgba(0, 255, 0, 128));
    // and in HEIF and AVIF, whose alpha is a picture of its own in the file
    QImage heifHalves(halvesSize, QImage::Format_ARGB32);
    for (int x = 0; x < heifHalves.width(); ++x) {
        for (int y = 0; y < heifHalves.height(); ++y)
            heifHalves.setPixel(x, y, x < heifHalves.width() / 2 ? qRgba(0, 0, 255, 0) : red);
    }
    for (const char *file : {"halves.heic", "halves.avif"}) {
        GYTest::makeHeif(path(file), heifHalves);
        row(qPrintable(QStringLiteral("%1, left half transparent").arg(QString::fromLatin1(file).mid(7).toUpper())), file,
            halvesSize, clear, red);
    }
    // (blue, green, red, alpha; without the footer Qt's reader leaves it)
    GYTest::writeFile(path("argb.tga"), halvesTga(2, 32, 8, bytes({255, 0, 0, 0}), bytes({0, 0, 255, 128})));
    row("TGA of 32 bits, left half transparent, right half translucent", "argb.tga", halvesSize, clear,
        qRgba(255, 0, 0, 128));

    // grey TGAs (image types 3 and 11): 8 bits a pixel, or 16 of grey and
    // alpha (the descriptor names 8 alpha bits; where it names none, the
    // second byte is unused)
    const QRgb dark = qRgb(64, 64, 64);
    const QRgb light = qRgb(200, 200, 200);
    const QRgb lightHalf = qRgba(200, 200, 200, 128);
    GYTest::writeFile(path("grey8.tga"), halvesTga(3, 8, 0, bytes({64}), bytes({200})));
    row("grey TGA of 8 bits", "grey8.tga", halvesSize, dark, light);
    GYTest::writeFile(path("grey8_rle_rtl.tga"), halvesTga(11, 8, 0x10, bytes({64}), bytes({200})));
    row("grey TGA of 8 bits, run-length, right to left", "grey8_rle_rtl.tga", halvesSize, dark, light);
    GYTest::writeFile(path("grey16.tga"), halvesTga(3, 16, 8, bytes({64, 255}), bytes({200, 128})));
    row("grey TGA of 16 bits", "grey16.tga", halvesSize, dark, lightHalf);
    GYTest::writeFile(path("grey16_rle.tga"), halvesTga(11, 16, 8, bytes({64, 255}), bytes({200, 128})));
    row("grey TGA of 16 bits, run-length", "grey16_rle.tga", halvesSize, dark, lightHalf);
    GYTest::writeFile(path("grey16_rtl_topdown.tga"), halvesTga(3, 16, 0x38, bytes({64, 255}), bytes({200, 0})));
    row("grey TGA of 16 bits, right to left, top down", "grey16_rtl_topdown.tga", halvesSize, dark, clear);
    GYTest::writeFile(path("grey16_rle_rtl.tga"), halvesTga(11, 16, 0x18, bytes({64, 255}), bytes({200, 128})));
    row("grey TGA of 16 bits, run-length, right to left", "grey16_rle_rtl.tga", halvesSize, dark, lightHalf);
    GYTest::writeFile(path("grey16_rle_across_rows.tga"),
                      halvesTga(11, 16, 8, bytes({64, 255}), bytes({200, 128}), false, Packets::LiteralAcrossRows));
    row("grey TGA of 16 bits, run-length, packets across rows", "grey16_rle_across_rows.tga", halvesSize, dark,
        lightHalf);
    // (no alpha bits, and 0 in the unused byte)
    GYTest::writeFile(path("grey16_no_alpha.tga"), halvesTga(3, 16, 0, bytes({64, 0}), bytes({200, 0})));
    row("grey TGA of 16 bits without alpha", "grey16_no_alpha.tga", halvesSize, dark, light);

    // true colour from right to left, for Qt's reader (which takes a file
    // with the footer) and for ImageMagick
    GYTest::writeFile(path("rtl_footer.tga"), halvesTga(2, 24, 0x10, bytes({0, 0, 255}), bytes({255, 0, 0}), true));
    row("TGA of 24 bits, right to left, TGA 2.0 footer", "rtl_footer.tga", halvesSize, red, blue);
    GYTest::writeFile(path("rtl.tga"), halvesTga(2, 24, 0x10, bytes({0, 0, 255}), bytes({255, 0, 0})));
    row("TGA of 24 bits, right to left", "rtl.tga", halvesSize, red, blue);

    // icon files: the largest entry, wherever it is
    QImage halves(128, 128, QImage::Format_ARGB32);
    halves.fill(Qt::transparent);
    for (int y = 0; y < halves.height(); ++y) {
        for (int x = 0; x < halves.width() / 2; ++x)
            halves.setPixel(x, y, red);
    }
    const auto solid = [](int side) { return GYTest::solidImage(QSize(side, side), Qt::blue); };
    GYTest::writeFile(path("icons.ico"), iconFile({{solid(48), false}, {solid(16), false}, {solid(32), false}, {halves, true}}));
    row("ICO of 48, 16, 32 and 128 pixels (PNG)", "icons.ico", QSize(128, 128), red, clear);
    GYTest::writeFile(path("bitmaps.ico"), iconFile({{solid(32), false}, {halves, false}, {solid(64), false}}));
    row("ICO of 32, 128 and 64 pixels", "bitmaps.ico", QSize(128, 128), red, clear);
}

// Pictures are shown as their files hold them, through the decoder process
// where their library runs there: alpha kept, grey as grey, each row in
// its order, an icon file's largest picture. At full size, and at half of
// it from what the library read.
void TestProviders::picturesAsStored()
{
    QFETCH(QString, file);
    QFETCH(QSize, source);
    QFETCH(QRgb, left);
    QFETCH(QRgb, right);

    const auto matches = [](QRgb shown, QRgb wanted) {
        if (qAlpha(wanted) == 0)
            return qAlpha(shown) == 0;
        return qAbs(qRed(shown) - qRed(wanted)) <= 2 && qAbs(qGreen(shown) - qGreen(wanted)) <= 2
               && qAbs(qBlue(shown) - qBlue(wanted)) <= 2 && qAbs(qAlpha(shown) - qAlpha(wanted)) <= 2;
    };
    const auto name = [](QRgb colour) { return QColor::fromRgba(colour).name(QColor::HexArgb); };

    GYCProviderFull provider;
    for (const QSize &request : {QSize(-1, -1), source / 2}) {
        QSize size;
        const QImage img = provider.requestImage(encoded(file), &size, request);
        QCOMPARE(size, source);
        QCOMPARE(img.size(), request.isValid() ? request : source);
        // (the colour, whatever the format keeps: premultiplied or not)
        const QRgb shownLeft = img.pixelColor(img.width() / 4, img.height() / 2).rgba();
        const QRgb shownRight = img.pixelColor(img.width() * 3 / 4, img.height() / 2).rgba();
        QVERIFY2(matches(shownLeft, left) && matches(shownRight, right),
                 qPrintable(QStringLiteral("at %1x%2: %3 and %4, not %5 and %6")
                                .arg(img.width())
                                .arg(img.height())
                                .arg(name(shownLeft), name(shownRight), name(left), name(right))));
    }
}

void TestProviders::svg_data()
{
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("48x30") << QSize(48, 30) << QSize(30, 30);
    QTest::newRow("12x12") << QSize(12, 12) << QSize(12, 12);
    QTest::newRow("no size") << QSize(-1, -1) << QSize(24, 24);
    QTest::newRow("width 1") << QSize(1, 300) << QSize(24, 24);
    QTest::newRow("enlarged") << QSize(96, 200) << QSize(96, 96);
}

void TestProviders::svg()
{
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    GYCProviderSVG provider;
    QSize size;
    const QImage img = provider.requestImage(path("icon.svg"), &size, request);
    QCOMPARE(img.size(), expected);
    QCOMPARE(size, QSize(24, 24));
    QCOMPARE(img.format(), QImage::Format_ARGB32);
    QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
    QVERIFY(img.pixelColor(img.width() / 2, img.height() / 2).alpha() > 0);
}

void TestProviders::svgInvalid()
{
    GYCProviderSVG provider;
    QSize size(-5, -5);
    // (0, 0): a transparent pixel at once, nothing read
    const QImage empty = provider.requestImage(QStringLiteral(":/nothing-here.svg"), &size, QSize(0, 0));
    QCOMPARE(empty.size(), QSize(1, 1));
    QCOMPARE(empty.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(size, QSize(-5, -5));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error: invalid svg file: \":/nothing-here.svg\"")));
    QVERIFY(provider.requestImage(QStringLiteral(":/nothing-here.svg"), &size, QSize(20, 20)).isNull());
}

void TestProviders::interfaceIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");

    // the glyphs are white, the cancel cross red; the logos have colours of
    // their own (an invalid colour: not checked)
    for (const char *name : {"about", "backwards", "checkmark", "download", "errorimage", "exit", "external", "first",
                             "forwards", "help", "info", "last", "musicnote", "open", "pause", "play", "reload",
                             "rotateleft", "rotateright", "settings", "textedit", "volume_high", "volume_medium",
                             "volume_low", "volume_mute", "magicwand", "magnifyingglass", "font-plus", "font-minus"})
        QTest::newRow(name) << QString::fromLatin1(name) << QColor(Qt::white);
    QTest::newRow("redx") << QStringLiteral("redx") << QColor(Qt::red);
    QTest::newRow("logo") << QStringLiteral("logo") << QColor();
    QTest::newRow("logo_full") << QStringLiteral("logo_full") << QColor();
}

// Every built-in icon renders square at the size the buttons draw it, as a
// glyph of its colour on a transparent ground.
void TestProviders::interfaceIcons()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);

    GYCProviderSVG provider;
    QSize size;
    const QImage img = provider.requestImage(QStringLiteral(":/") + name + QStringLiteral(".svg"), &size, QSize(19, 19));
    QCOMPARE(img.size(), QSize(19, 19));
    QVERIFY(size.width() == size.height() && size.width() >= 19);

    int drawn = 0;
    int clear = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor pixel = img.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                ++clear;
                continue;
            }
            ++drawn;
            if (colour.isValid() && pixel.alpha() > 128)
                QVERIFY2(qAbs(pixel.red() - colour.red()) < 8 && qAbs(pixel.green() - colour.green()) < 8
                             && qAbs(pixel.blue() - colour.blue()) < 8,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
        }
    }
    // a glyph, not a filled square and not nothing
    QVERIFY2(drawn > 19 && clear > 19, qPrintable(QStringLiteral("drawn %1, clear %2").arg(drawn).arg(clear)));
}

GY_TEST_MAIN(TestProviders)

#include "tst_gyc_providers.moc"
