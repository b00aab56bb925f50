/*
 * Tests the ImageMagick route for loading pictures, both through GYTest::magickLoad on its own and
 * through the full GYCLoadFile dispatch. initTestCase builds every fixture in a temporary folder
 * first, and makePages builds the many-page files on first use. The tests cover how coder names
 * are picked from a file ending and a MIME type, which coders the policy refuses, and that neither
 * a script nor a coder-named ending chooses a coder. They also cover scaling into a box, failure
 * reports, colour profiles, deep and linear formats, colour models, temporary files and
 * single-page reads. m_proPhotoExpected, computed once from a Qt-read PNG, is the reference colour
 * for every profiled case.
 */
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "files/gyc_providerfull.h"
#include "files/plugins/gyc_loadfile_magick.h"
#include "gyc_imagelibraries.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsother.h"

#include "gytesthelper.h"

#include <QColorSpace>
#include <QDataStream>
#include <QImageReader>
#include <QUrl>


namespace {

// The warnings a call logged.
QStringList warnings;
// Holds the handler that was in place before collectingHandler, so that it can be put back and so
// that messages other than warnings still reach it; it must be set before collectingHandler is
// installed.
QtMessageHandler previousHandler = nullptr;

// Gathers warnings into the list, drops debug messages, and forwards everything else (info,
// critical, fatal) to the earlier handler.
void collectingHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg)
        warnings << message;
    else if (type != QtDebugMsg)
        previousHandler(type, context, message);
}

// Splits on commas with empty parts kept, so a trailing comma adds an empty last entry:
// "PNG,PNG8," gives PNG, PNG8 and "".
QStringList list(const char *names)
{
    return QString::fromLatin1(names).split(QLatin1Char(','));
}

// Samples the pixel at integer half of each side; for 400x300 that is (200, 150).
QColor centre(const QImage &img)
{
    return img.pixelColor(img.width() / 2, img.height() / 2);
}

// "" when the colours differ by at most `tolerance` in every 8-bit channel.
QString colourDifference(const QColor &actual, const QColor &expected, int tolerance)
{
    // Alpha is ignored and the bound is inclusive: #c83c28 against #c93e28 differs by 1, 2 and 0,
    // so it passes at tolerance 2.
    if (qAbs(actual.red() - expected.red()) <= tolerance && qAbs(actual.green() - expected.green()) <= tolerance
        && qAbs(actual.blue() - expected.blue()) <= tolerance)
        return QString();
    // The text is what QVERIFY2 prints on failure, such as "#c93e30, expected #c83c28".
    return actual.name() + QStringLiteral(", expected ") + expected.name();
}

// One colour in ImageMagick, channels from 0 to 1, written as 8 bits a
// sample unless another depth is given.
void writeMagick(const QString &path, const QSize &size, double r, double g, double b, size_t depth = 8,
                 const QByteArray &icc = {})
{
    // Fills the whole geometry with one colour; ColorRGB takes its channels as fractions of full
    // scale.
    Magick::Image image(Magick::Geometry(size_t(size.width()), size_t(size.height())), Magick::ColorRGB(r, g, b));
    // Sets the bits per sample stored in the written file, so 16 and 32 produce the deep fixtures.
    image.depth(depth);
    if (!icc.isEmpty())
        image.iccColorProfile(Magick::Blob(icc.constData(), size_t(icc.size())));
    // ImageMagick picks the output format from the path's ending.
    image.write(path.toStdString());
}

// A portable float map of one colour: three little-endian floats a pixel,
// as the negative scale says.
QByteArray pfmBytes(const QSize &size, float r, float g, float b)
{
    // "PF" marks three channels, then width, height and the scale; a negative scale means
    // little-endian samples.
    QByteArray data = QStringLiteral("PF\n%1 %2\n-1.0\n").arg(size.width()).arg(size.height()).toLatin1();
    // Append mode makes the floats follow the header instead of overwriting it.
    QDataStream out(&data, QIODevice::Append);
    out.setByteOrder(QDataStream::LittleEndian);
    // Without single precision, QDataStream would write each float as an 8-byte double and the
    // file would no longer be PFM.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // One RGB triple per pixel; 400x300 gives 120000 triples, or 1440000 bytes after the header.
    for (int i = 0; i < size.width() * size.height(); ++i)
        out << r << g << b;
    return data;
}

// A Radiance picture with every pixel stored flat as the same four bytes:
// three mantissas and their shared exponent (+128).
QByteArray hdrBytes(const QSize &size, const QByteArray &rgbe)
{
    // The resolution line gives rows before columns ("-Y 300 +X 400"), and the pixel data after it
    // is not run-length encoded; 400x300 pixels make 480000 bytes.
    return QStringLiteral("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %1 +X %2\n")
               .arg(size.height())
               .arg(size.width())
               .toLatin1()
           + rgbe.repeated(size.width() * size.height());
}

// Sets the transfer characteristic of the first image element of a DPX file
// (byte 801 of its fixed header: 2 linear, 6 ITU-R 709).
void setDpxTransfer(const QString &path, char transfer)
{
    QByteArray data = GYTest::readFile(path);
    // On failure QVERIFY returns from this helper only, without writing, and initTestCase goes on.
    // A size over 2048 also keeps index 801 in range.
    QVERIFY(data.size() > 2048 && data.startsWith("SDPX"));
    data[801] = transfer;
    GYTest::writeFile(path, data);
}

} // namespace

// A QtTest case: its private slots run in declared order, with initTestCase first, and each *_data
// slot supplies the rows for the slot of the same name.
class TestLoadFileMagick : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all the others and writes every fixture except the many-page ones.
    void initTestCase();
    void candidates_data();
    void candidates();
    void securityPolicy_data();
    void securityPolicy();
    void scriptIsNotRun();
    void endingIsNoCoder_data();
    void endingIsNoCoder();
    void sizes_data();
    void sizes();
    void unreadable();
    void colourProfile_data();
    void colourProfile();
    void colourProfileThroughProvider();
    void deepAndLinear_data();
    void deepAndLinear();
    void refusedByQt();
    void colourModels_data();
    void colourModels();
    void temporaryFiles();
    void pages_data();
    void pages();

private:
    // Documents and animations of several pages, made on first use.
    void makePages();

    // The ProPhoto fixtures' colour read by Qt from a PNG and converted to
    // sRGB, as every other profiled image is shown.
    QColor m_proPhotoExpected;
    // Keeps makePages from rebuilding its files for each row of pages; it is set only once
    // everything has been built.
    bool m_pagesMade = false;
    // Every fixture lives in m_dir, which QTemporaryDir deletes when the test object goes.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLoadFileMagick::initTestCase()
{
    // Runs before any Magick object in this file is made.
    gycInitImageLibraries();
    // Qt::darkGreen is #008000, so sizes expects green near 128 with red and blue near 0.
    const QImage image = GYTest::solidImage(QSize(640, 480), Qt::darkGreen);
    // The brackets and "%d" in these names are what the sizes rows check are not read as frame
    // syntax.
    for (const char *name : {"plain.png", "with [brackets].png", "50%d.png"})
        QVERIFY(image.save(path(QString::fromUtf8(name)), "png"));
    GYTest::makeXcf(path("layer.xcf"), QSize(640, 480), Qt::darkGreen);
    // 2000 bytes with no known format and an unknown ending, for unreadable.
    GYTest::writeFile(path("junk.qqq"), QByteArray(2000, 'q'));
    // endings that are names of ImageMagick's coders, on files of other content
    for (const char *name : {"notes.text", "notes.logo", "notes.rose"})
        GYTest::writeFile(path(QString::fromLatin1(name)), "hello world\n");
    // Zero bytes under a coder-named ending, which is one of the endingIsNoCoder rows.
    GYTest::writeFile(path("empty.text"), {});
    // A pure blue 24x16 PCX; copied below under the endings "text" and "qqq" so that only the
    // content can say it is a picture.
    writeMagick(path("picture.pcx"), QSize(24, 16), 0.0, 0.0, 1.0);
    for (const char *name : {"picture.text", "picture.qqq"})
        QVERIFY(QFile::copy(path("picture.pcx"), path(QString::fromLatin1(name))));

    // #c83c28 in ProPhoto RGB, which is far outside sRGB
    const QByteArray proPhoto = GYTest::proPhotoProfile();
    // The same 400x300 colour with the ProPhoto profile embedded, written as PSD and as TIFF.
    for (const char *name : {"prophoto.psd", "prophoto.tif"})
        writeMagick(path(name), QSize(400, 300), 200 / 255.0, 60 / 255.0, 40 / 255.0, 8, proPhoto);
    // the profile, not the label, says what the pixels are
    GYTest::writeFile(path("prophoto.icc"), proPhoto);
    // The argument list is split on spaces, and the two paths are appended afterwards, so a space
    // inside a path stays intact. convert draws the colour labelled as linear RGB and then applies
    // the profile file.
    const QStringList linearLabel = QStringLiteral("-size 400x300 xc:rgb(200,60,40) -depth 8 -set colorspace RGB -profile")
                                        .split(QLatin1Char(' '))
                                    << path("prophoto.icc") << path("prophoto-linear-label.miff");
    // QProcess::execute returns the exit code; anything but 0 means the labelled fixture was not
    // made.
    QCOMPARE(QProcess::execute(QStringLiteral("/usr/bin/convert"), linearLabel), 0);
    // A Qt-written PNG carries the same profile and serves as the reference read by Qt rather than
    // by ImageMagick.
    QImage png = GYTest::solidImage(QSize(40, 30), QColor(200, 60, 40));
    png.setColorSpace(QColorSpace::fromIccProfile(proPhoto));
    QVERIFY(png.save(path("prophoto.png")));
    QImage expected(path("prophoto.png"));
    // Converts expected in place by its embedded profile; it must succeed, or the reference colour
    // is meaningless.
    QVERIFY(GYCScriptsOther::get().applyEmbeddedColorProfile(expected));
    m_proPhotoExpected = centre(expected);
    // Requires the reference to move more than 20 from the raw (200, 60, 40) in some channel, so a
    // loader that ignored the profile could not match it.
    QVERIFY2(!colourDifference(m_proPhotoExpected, QColor(200, 60, 40), 20).isEmpty(),
             qPrintable(m_proPhotoExpected.name()));

    // sRGB #ff8000, given as linear light where the format holds that:
    // (1.0, 0.2158, 0.0)
    const QSize size(400, 300);
    // 32 bits a sample, holding the gamma-coded sRGB value 128/255 instead of the linear 0.2158.
    writeMagick(path("deep.miff"), size, 1.0, 128 / 255.0, 0.0, 32);
    GYTest::writeFile(path("orange.pfm"), pfmBytes(size, 1.0f, 0.2158f, 0.0f));
    // red 1.0 is 0.5 * 2^1: mantissas 128 and 0.2158 * 128 (28), exponent 1
    GYTest::writeFile(path("orange.hdr"), hdrBytes(size, QByteArray("\x80\x1c\x00\x81", 4)));
    // ImageMagick writes EXR and DPX samples as it holds them
    writeMagick(path("orange.exr"), size, 1.0, 0.2158, 0.0, 16);
    // A 16-bit DPX with linear samples, marked linear below; video.dpx holds the gamma-coded value
    // and is marked as ITU-R 709.
    writeMagick(path("linear.dpx"), size, 1.0, 0.2158, 0.0, 16);
    setDpxTransfer(path("linear.dpx"), 2);
    writeMagick(path("video.dpx"), size, 1.0, 128 / 255.0, 0.0, 16);
    setDpxTransfer(path("video.dpx"), 6);
}

// Each row gives an ending, a MIME type and the coder names expected, in order and always ending
// in an empty entry.
void TestLoadFileMagick::candidates_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("mime");
    QTest::addColumn<QStringList>("expected");

    const QStringList jpeg = list("JPEG,JPE,JPG,JPS,PJPEG");
    // The MIME list names the same coders as the ending, so nothing is added before the empty
    // entry.
    QTest::newRow("ending with codecs") << "jpg" << "image/jpeg" << jpeg + QStringList{""};
    QTest::newRow("ending in upper case") << "JPG" << "" << jpeg + QStringList{""};
    // Coders from the ending come first, then those from the MIME type that are not already
    // listed, then the empty entry.
    QTest::newRow("MIME codecs not named yet") << "jpg" << "image/png" << jpeg + list("PNG,PNG8,");
    QTest::newRow("no ending") << "" << "image/png" << list("PNG,PNG8,");
    // an ending the database does not name is no coder's name, also where
    // ImageMagick has a coder of that name
    QTest::newRow("ending without entry") << "xyz" << "image/png" << list("PNG,PNG8,");
    // Neither table knows "xyz" or the MIME type, so only the empty entry is left.
    QTest::newRow("nothing known") << "xyz" << "application/octet-stream" << QStringList{""};
    QTest::newRow("coder's name as ending") << "text" << "text/plain" << QStringList{""};
    QTest::newRow("coder's name as ending, upper case") << "LOGO" << "" << QStringList{""};
    // "x" maps to AVS, and the ending itself is not added as the coder X.
    QTest::newRow("entry without the ending itself") << "x" << "" << list("AVS,");
    QTest::newRow("script ending") << "msl" << "application/xml" << QStringList{""};
    QTest::newRow("script ending, any case") << "Msl" << "" << QStringList{""};
    QTest::newRow("deleting coder") << "ephemeral" << "" << QStringList{""};
    QTest::newRow("network coder") << "https" << "" << QStringList{""};
    QTest::newRow("X server") << "screenshot" << "" << QStringList{""};
    // The ending gives URL and PNG, and the MIME type gives MSL, TIFF and X; URL, MSL and X are
    // dropped, leaving PNG, TIFF and the empty entry.
    QTest::newRow("denied names inside entries") << "odd" << "text/odd" << list("PNG,TIFF,");
}

// Fixed tables are passed in place of the real format database, so the expected lists do not
// depend on the installed system.
void TestLoadFileMagick::candidates()
{
    QFETCH(QString, suffix);
    QFETCH(QString, mime);
    QFETCH(QStringList, expected);

    const QVariantMap byEnding = {
        {"jpg", list("JPEG,JPE,JPG,JPS,PJPEG")},
        {"x", list("AVS")},
        {"odd", list("URL,PNG")},
    };
    const QVariantMap byMime = {
        {"image/jpeg", list("JPEG,JPE,JPG,JPS,PJPEG")},
        {"image/png", list("PNG,PNG8")},
        {"text/odd", list("MSL,TIFF,X")},
    };
    QCOMPARE(GYCLoadFileMagick::candidates(suffix, mime, byEnding, byMime), expected);
}

void TestLoadFileMagick::securityPolicy_data()
{
    QTest::addColumn<QString>("coder");
    QTest::addColumn<bool>("allowed");
    // The lower-case "msl" row shows that the refusal does not depend on case.
    for (const char *coder : {"MSL", "EPHEMERAL", "URL", "HTTP", "HTTPS", "FTP", "X", "SCREENSHOT", "msl"})
        QTest::newRow(coder) << coder << false;
    // what the format database names stays readable
    for (const char *coder : {"PNG", "XCF", "MVG", "AVS", "TGA"})
        QTest::newRow(coder) << coder << true;
}

void TestLoadFileMagick::securityPolicy()
{
    QFETCH(QString, coder);
    QFETCH(bool, allowed);
    QCOMPARE(GYCMagick::readAllowed(coder), allowed);
}

void TestLoadFileMagick::scriptIsNotRun()
{
    // Run, this script would copy the PNG to the target (or, in this
    // ImageMagick, crash).
    const QString target = path("written-by-script.png");
    // An MSL script that reads plain.png and writes target; the paths are embedded as UTF-8.
    const QByteArray script = "<image>\n<read filename=\"" + path("plain.png").toUtf8() + "\"/>\n<write filename=\""
                              + target.toUtf8() + "\"/>\n</image>\n";
    GYTest::writeFile(path("evil.msl"), script);
    // The same script behind an XML declaration, so both the bare and the declared forms are
    // tried.
    GYTest::writeFile(path("evil-declared.msl"), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + script);

    for (const char *name : {"evil.msl", "evil-declared.msl"}) {
        QSize orig;
        QImage img;
        Magick::Image magickImg;
        // The returned text and image do not matter here; only the absence of target is checked.
        GYTest::magickLoad(path(QString::fromLatin1(name)), QSize(-1, -1), orig, img, magickImg);
        QVERIFY(!QFileInfo::exists(target));
        // the whole dispatch, ImageMagick's last resort included
        GYCLoadFile::get().load(path(QString::fromLatin1(name)), QSize(-1, -1), orig, img);
        QVERIFY(!QFileInfo::exists(target));
    }
}

void TestLoadFileMagick::endingIsNoCoder_data()
{
    QTest::addColumn<QString>("file");
    // An invalid size means an error text is expected and no picture.
    QTest::addColumn<QSize>("expected"); // invalid: an error text and no picture

    // TEXT aborts the process on these; LOGO and ROSE are built-in pictures
    QTest::newRow("text") << path("notes.text") << QSize();
    QTest::newRow("empty text") << path("empty.text") << QSize();
    QTest::newRow("logo") << path("notes.logo") << QSize();
    QTest::newRow("rose") << path("notes.rose") << QSize();
    // the content alone chooses
    QTest::newRow("picture named text") << path("picture.text") << QSize(24, 16);
    QTest::newRow("picture, unknown ending") << path("picture.qqq") << QSize(24, 16);
}

void TestLoadFileMagick::endingIsNoCoder()
{
    QFETCH(QString, file);
    QFETCH(QSize, expected);

    QSize orig;
    QImage img;
    Magick::Image magickImg;
    const QString text = GYTest::magickLoad(file, QSize(-1, -1), orig, img, magickImg);
    // The text is empty exactly when a picture is expected.
    QCOMPARE(text.isEmpty(), expected.isValid());
    // A null image is compared as an invalid size, so failure rows expect QSize().
    QCOMPARE(img.isNull() ? QSize() : img.size(), expected);

    // the whole dispatch, ImageMagick's last resort included
    img = QImage();
    const QString dispatched = GYCLoadFile::get().load(file, QSize(-1, -1), orig, img);
    QCOMPARE(img.isNull() ? QSize() : img.size(), expected);
    // The picture fixtures are copies of the blue PCX.
    if (expected.isValid())
        QCOMPARE(centre(img), QColor(Qt::blue));
    else
        QVERIFY(!dispatched.isEmpty());
}

// The picture keeps its 4:3 shape inside the box and is never enlarged: 640x480 fits into 200x200
// as 200x150, and into 800x600 unchanged.
void TestLoadFileMagick::sizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("thumbnail") << path("plain.png") << QSize(200, 200) << QSize(200, 150);
    QTest::newRow("scale") << path("plain.png") << QSize(400, 400) << QSize(400, 300);
    QTest::newRow("fits already") << path("plain.png") << QSize(800, 600) << QSize(640, 480);
    QTest::newRow("no scaling") << path("plain.png") << QSize(-1, -1) << QSize(640, 480);
    QTest::newRow("gimp image") << path("layer.xcf") << QSize(320, 320) << QSize(320, 240);
    // names ImageMagick could take for a frame selection or a frame number pattern
    QTest::newRow("brackets in the name") << path("with [brackets].png") << QSize(-1, -1) << QSize(640, 480);
    QTest::newRow("frame pattern in the name") << path("50%d.png") << QSize(-1, -1) << QSize(640, 480);
}

void TestLoadFileMagick::sizes()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);

    QSize orig;
    QImage img;
    Magick::Image magickImg;
    // An empty text means the load succeeded.
    QCOMPARE(GYTest::magickLoad(file, request, orig, img, magickImg), QString());
    QCOMPARE(img.size(), expected);
    // orig always reports the size as read, not the size handed out.
    QCOMPARE(orig, QSize(640, 480));
    // the cache gets the image as read, whatever was handed out
    QCOMPARE(QSize(int(magickImg.columns()), int(magickImg.rows())), QSize(640, 480));
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    // Allows up to 7 of drift around Qt::darkGreen's 128 in green and 0 in red and blue.
    QVERIFY2(qAbs(c.green() - 128) < 8 && c.red() < 8 && c.blue() < 8, qPrintable(c.name()));
}

void TestLoadFileMagick::unreadable()
{
    // Computed with empty tables, this is the list the warning count below expects magickLoad to
    // try for this file.
    const QStringList codecs = GYCLoadFileMagick::candidates(
        QStringLiteral("qqq"), QMimeDatabase().mimeTypeForFile(path("junk.qqq")).name(), {}, {});
    warnings.clear();
    // Warnings from the load are collected from here until the handler is put back.
    previousHandler = qInstallMessageHandler(collectingHandler);
    // Preset to 7x7 so the check below shows a failed load leaves orig untouched.
    QSize orig(7, 7);
    QImage img;
    Magick::Image magickImg;
    const QString text = GYTest::magickLoad(path("junk.qqq"), QSize(100, 100), orig, img, magickImg);
    // Restored before any check, so a failing check returns with the usual handler already in
    // place.
    qInstallMessageHandler(previousHandler);

    QCOMPARE(text, QStringLiteral("Failed to read image"));
    QVERIFY(img.isNull());
    QVERIFY(!magickImg.isValid());
    QCOMPARE(orig, QSize(7, 7));
    // one warning for each codec tried, then the verdict
    QCOMPARE(warnings.size(), codecs.size() + 1);
    QCOMPARE(warnings.last(), text);
}

// The 400x300 fixtures keep 4:3 when scaled, so 100x100 gives 100x75 and 320x320 gives 320x240.
void TestLoadFileMagick::colourProfile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");

    QTest::newRow("psd") << path("prophoto.psd") << QSize(-1, -1) << QSize(400, 300);
    QTest::newRow("psd thumbnail") << path("prophoto.psd") << QSize(100, 100) << QSize(100, 75);
    QTest::newRow("tiff") << path("prophoto.tif") << QSize(-1, -1) << QSize(400, 300);
    QTest::newRow("tiff scaled") << path("prophoto.tif") << QSize(320, 320) << QSize(320, 240);
    QTest::newRow("labelled linear") << path("prophoto-linear-label.miff") << QSize(-1, -1) << QSize(400, 300);
}

void TestLoadFileMagick::colourProfile()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);

    QSize orig;
    QImage img;
    Magick::Image magickImg;
    QCOMPARE(GYTest::magickLoad(file, request, orig, img, magickImg), QString());
    QCOMPARE(img.size(), expected);
    // The loaded image carries its profile; converting it must give the Qt reference within 2.
    QVERIFY(GYCScriptsOther::get().applyEmbeddedColorProfile(img));
    const QString difference = colourDifference(centre(img), m_proPhotoExpected, 2);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestLoadFileMagick::colourProfileThroughProvider()
{
    // the second size comes from the dispatch's cached ImageMagick image
    GYCProviderFull provider;
    // The provider takes the path percent-encoded, with slashes and spaces escaped.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(path("prophoto.psd")));
    for (const QSize &request : {QSize(320, 320), QSize(100, 100)}) {
        QSize size;
        const QImage img = provider.requestImage(id, &size, request);
        // size reports the full 400x300 for both requests.
        QCOMPARE(size, QSize(400, 300));
        // Both boxes are square and the picture is wider than tall, so the width fills the box:
        // 320x240, then 100x75.
        QCOMPARE(img.width(), request.width());
        const QString difference = colourDifference(centre(img), m_proPhotoExpected, 2);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void TestLoadFileMagick::deepAndLinear_data()
{
    QTest::addColumn<QString>("file");

    QTest::newRow("32-bit miff") << path("deep.miff");
    QTest::newRow("pfm") << path("orange.pfm");
    QTest::newRow("radiance") << path("orange.hdr");
    QTest::newRow("openexr") << path("orange.exr");
    QTest::newRow("dpx, linear") << path("linear.dpx");
    QTest::newRow("dpx, video") << path("video.dpx");
}

void TestLoadFileMagick::deepAndLinear()
{
    QFETCH(QString, file);
    // The 8-bit sRGB form of the orange every fixture holds, whether gamma-coded or linear.
    const QColor orange(0xff, 0x80, 0x00);

    QSize orig;
    QImage img;
    Magick::Image magickImg;
    // The 400x300 fixtures fit into 100x100 as 100x75.
    QCOMPARE(GYTest::magickLoad(file, QSize(100, 100), orig, img, magickImg), QString());
    QCOMPARE(img.size(), QSize(100, 75));
    QString difference = colourDifference(centre(img), orange, 3);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // the dispatch at full size, then at another size from its cache
    for (const QSize &request : {QSize(-1, -1), QSize(320, 320)}) {
        img = QImage();
        QCOMPARE(GYCLoadFile::get().load(file, request, orig, img), QString());
        // A request of (-1, -1) means no scaling, so 400x300; 320x320 gives 320x240.
        QCOMPARE(img.size(), request.width() == -1 ? QSize(400, 300) : QSize(320, 240));
        difference = colourDifference(centre(img), orange, 3);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }
}

void TestLoadFileMagick::refusedByQt()
{
    // Qt's allocation limit stands for anything that keeps Qt from reading
    // the transfer
    const int limit = QImageReader::allocationLimit();
    // The limit is in megabytes; a 1000x1000 picture at 4 bytes a pixel needs 4000000 bytes, well
    // over 1 MB.
    QImageReader::setAllocationLimit(1);
    Magick::Image image(Magick::Geometry(1000, 1000), Magick::ColorRGB(1.0, 0.0, 0.0));
    // Starts non-null so the check shows that toQImage clears the target when it fails.
    QImage img(8, 8, QImage::Format_RGB32);
    const QString text = GYCMagick::toQImage(image, img);
    // Put back before the checks, so a failing check cannot leave the limit at 1 MB for later
    // tests.
    QImageReader::setAllocationLimit(limit);
    QVERIFY(!text.isEmpty());
    QVERIFY(img.isNull());
}

void TestLoadFileMagick::colourModels_data()
{
    QTest::addColumn<QString>("file");
    // Stored as int so the column needs only a built-in meta type.
    QTest::addColumn<int>("colourSpace"); // MagickCore::ColorspaceType
    QTest::addColumn<QColor>("expected");

    const QColor orange(255, 128, 0);
    QTest::newRow("cmyk") << "orange-cmyk.miff" << int(MagickCore::CMYKColorspace) << orange;
    QTest::newRow("cmyk tiff") << "orange-cmyk.tif" << int(MagickCore::CMYKColorspace) << orange;
    QTest::newRow("lab") << "orange-lab.miff" << int(MagickCore::LabColorspace) << orange;
    QTest::newRow("ycbcr") << "orange-ycbcr.miff" << int(MagickCore::YCbCrColorspace) << orange;
    QTest::newRow("grey") << "grey.miff" << int(MagickCore::GRAYColorspace) << QColor(128, 128, 128);
    QTest::newRow("linear grey") << "grey-linear.miff" << int(MagickCore::LinearGRAYColorspace)
                                 << QColor(128, 128, 128);
}

// Whatever colour model ImageMagick holds a picture in, Qt gets its sRGB
// colours.
void TestLoadFileMagick::colourModels()
{
    QFETCH(QString, file);
    QFETCH(int, colourSpace);
    QFETCH(QColor, expected);

    // The colour is given by its #rrggbb name, so "#ff8000" for the orange rows.
    Magick::Image image(Magick::Geometry(40, 30), Magick::Color(expected.name().toStdString()));
    // Converts the picture into the row's colour model before it is written.
    image.colorSpace(MagickCore::ColorspaceType(colourSpace));
    image.write(path(file).toStdString());
    Magick::Image check(path(file).toStdString());
    // Confirms the file really holds the model, so the load below is not just reading RGB.
    QCOMPARE(int(check.colorSpace()), colourSpace);

    QSize orig;
    QImage img;
    Magick::Image magickImg;
    QCOMPARE(GYTest::magickLoad(path(file), QSize(-1, -1), orig, img, magickImg), QString());
    QCOMPARE(img.size(), QSize(40, 30));
    const QString difference = colourDifference(centre(img), expected, 3);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // the image kept for other sizes is as read
    QCOMPARE(int(magickImg.colorSpace()), colourSpace);
}

void TestLoadFileMagick::temporaryFiles()
{
    // ImageMagick reads SVG through a delegate it hands a link to the file,
    // and through a temporary MVG file
    GYTest::writeFile(path("red.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"30\">"
                                       "<rect width=\"40\" height=\"30\" fill=\"#ff0000\"/></svg>\n");
    // (the built-in format database's copy has its place in TMPDIR)
    GYCFileFormats::get();
    QTemporaryDir tmp;
    const QByteArray previous = qgetenv("TMPDIR");
    // encodeName turns the path into the bytes the file system expects.
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    QSize orig;
    QImage img;
    Magick::Image magickImg;
    const QString text = GYTest::magickLoad(path("red.svg"), QSize(-1, -1), orig, img, magickImg);
    // Restored before the checks, so a failing check cannot leave TMPDIR pointing at a folder
    // about to be deleted.
    qputenv("TMPDIR", previous);

    QCOMPARE(text, QString());
    QCOMPARE(centre(img), QColor(Qt::red));
    // Hidden and system entries are listed too, so no leftover file of any kind passes.
    QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
    // The decoder's own temporary folder sits directly in the cache folder, exists, and has mode
    // 0700, readable only by its owner.
    const QString folder = gycDecoderTemporaryFolder();
    QCOMPARE(QFileInfo(folder).absolutePath(), GYCConfigFiles::get().getCacheDir());
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(GYTest::modeOf(folder) & 0777, mode_t(0700));
}

void TestLoadFileMagick::makePages()
{
    // A second row returns at once; if an earlier build failed, the flag is still false and
    // building is tried again.
    if (m_pagesMade)
        return;
    // a page beyond any budget and beyond ImageMagick's limits between the
    // others: read with them, it takes every page down
    const QList<QPair<const char *, QList<GYTest::DjvuPage>>> documents = {
        {"pages.djvu",
         {{QSize(64, 48), QColor(Qt::red)}, {QSize(40, 80), QColor(Qt::blue)}, {QSize(30000, 30000)},
          {QSize(30, 30), QColor(Qt::green)}}},
        {"claims.djvu", {{QSize(64, 48), QColor(Qt::red)}, {QSize(16000, 16000)}}},
        {"single.djvu", {{QSize(50, 20), QColor(Qt::blue)}}},
        {"brown.djvu", {{QSize(40, 30), QColor(128, 64, 32)}}},
    };
    for (const auto &document : documents) {
        GYTest::makeDjvu(path(QLatin1String(document.first)), document.second);
        // Stops at the first document that could not be made, leaving m_pagesMade false.
        if (QTest::currentTestFailed())
            return;
    }
    // a name ImageMagick cannot add a page selection to
    QVERIFY(QFile::copy(path("pages.djvu"), path("scan]")));

    // Three 24x16 pages in red, blue and lime; lime is #00ff00, the same as Qt::green, which is
    // what the third-page row expects.
    std::vector<Magick::Image> pages;
    for (const char *colour : {"red", "blue", "lime"})
        pages.emplace_back(Magick::Geometry(24, 16), Magick::Color(colour));
    Magick::writeImages(pages.begin(), pages.end(), path("pages.tif").toStdString());
    // Three frames of 20x10, whose colours GYTest::gifFrameColour gives.
    GYTest::makeGif(path("frames.gif"), 3, QSize(20, 10));
    // Set last, so it means every page fixture exists.
    m_pagesMade = true;
}

void TestLoadFileMagick::pages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("shown"); // invalid: no picture
    QTest::addColumn<QColor>("colour");
    // When false, only magickLoad is checked.
    QTest::addColumn<bool>("dispatch"); // ImageMagick is the only library for it

    const QSize full(-1, -1);
    const QString failed = QStringLiteral("Failed to read image");
    // Names of the form "N::PDF::file" pick page N counting from 0, so 1 is the blue second page
    // and 3 the green fourth.
    QTest::newRow("first of many pages") << "pages.djvu" << full << "" << QSize(64, 48) << QColor(Qt::red) << true;
    QTest::newRow("first of many pages, in a box")
        << "pages.djvu" << QSize(32, 32) << "" << QSize(32, 24) << QColor(Qt::red) << true;
    QTest::newRow("first page named") << "0::PDF::pages.djvu" << full << "" << QSize(64, 48) << QColor(Qt::red) << true;
    QTest::newRow("second page named") << "1::PDF::pages.djvu" << full << "" << QSize(40, 80) << QColor(Qt::blue)
                                       << true;
    // The fourth page is 30x30, so a 20x20 box gives 20x20, even though it follows the 30000x30000
    // page.
    QTest::newRow("page after a huge one") << "3::PDF::pages.djvu" << QSize(20, 20) << "" << QSize(20, 20)
                                           << QColor(Qt::green) << true;
    QTest::newRow("one page") << "single.djvu" << full << "" << QSize(50, 20) << QColor(Qt::blue) << true;
    // colour as DjVu holds it (gamma-coded), no brighter
    QTest::newRow("colour of the page") << "brown.djvu" << full << "" << QSize(40, 30) << QColor(128, 64, 32) << true;
    QTest::newRow("name ending in a bracket") << "scan]" << full << "" << QSize(64, 48) << QColor(Qt::red) << true;
    // pages.djvu has four pages, so index 9 fails with the general read error.
    QTest::newRow("page past the end") << "9::PDF::pages.djvu" << full << failed << QSize() << QColor() << true;
    // The second page of claims.djvu is 16000x16000, and the error text is the one tooLargeText
    // builds for that size.
    QTest::newRow("page beyond the budget")
        << "1::PDF::claims.djvu" << full << GYCLoadHelpers::tooLargeText(QSize(16000, 16000)) << QSize() << QColor()
        << true;
    // A non-numeric index is reported with the whole name, prefix included.
    QTest::newRow("no page number") << "x::PDF::pages.djvu" << full
                                    << "Unable to read page of x::PDF::" + path("pages.djvu") << QSize() << QColor()
                                    << false;
    // coders that read the pages before the one named
    QTest::newRow("tiff, first page") << "pages.tif" << full << "" << QSize(24, 16) << QColor(Qt::red) << false;
    QTest::newRow("tiff, third page") << "2::PDF::pages.tif" << full << "" << QSize(24, 16) << QColor(Qt::green)
                                      << false;
    QTest::newRow("gif, second frame") << "1::PDF::frames.gif" << full << "" << QSize(20, 10)
                                       << GYTest::gifFrameColour(1, 3) << false;
}

// Of a file of many pages only the page shown is read: the first, or the
// one named, whatever the other pages are.
void TestLoadFileMagick::pages()
{
    QFETCH(QString, name);
    QFETCH(QSize, request);
    QFETCH(QString, text);
    QFETCH(QSize, shown);
    QFETCH(QColor, colour);
    QFETCH(bool, dispatch);

    // A failed build leaves nothing to test, so the row stops here.
    makePages();
    if (QTest::currentTestFailed())
        return;
    // 7 is the length of "::PDF::"; the prefix is kept and only the file name after it goes into
    // the test folder, so "1::PDF::pages.djvu" becomes "1::PDF::" followed by the full path.
    const qsizetype marker = name.indexOf(QLatin1String("::PDF::"));
    const QString file = marker < 0 ? path(name) : name.left(marker + 7) + path(name.mid(marker + 7));

    QSize orig;
    QImage img;
    Magick::Image magickImg;
    // The text must match exactly: empty on success, or the expected error.
    QCOMPARE(GYTest::magickLoad(file, request, orig, img, magickImg), text);
    QCOMPARE(img.isNull() ? QSize() : img.size(), shown);
    // Failure rows end once the absence of a picture is checked.
    if (!shown.isValid())
        return;
    // (DjVu's wavelets move a pure colour a little)
    QString difference = colourDifference(centre(img), colour, 40);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // that page alone is held
    QCOMPARE(QSize(int(magickImg.columns()), int(magickImg.rows())), orig);
    // Every small page is under 100 each way, so this fails if the huge page or the whole document
    // were held.
    QVERIFY(!orig.isEmpty() && orig.width() < 100 && orig.height() < 100);

    if (!dispatch)
        return;
    // the whole dispatch, through the decoder process
    img = QImage();
    // Returns the same text as magickLoad, with the page read in the decoder process.
    QCOMPARE(GYCLoadFile::get().load(file, request, orig, img), text);
    QCOMPARE(img.size(), shown);
    difference = colourDifference(centre(img), colour, 40);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

GY_TEST_MAIN(TestLoadFileMagick)

#include "tst_gyc_loadfile_magick.moc"
