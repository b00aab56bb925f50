/*
 * Checks how GYCScriptsImages sorts files into the kinds the image area shows, through
 * GYTest::kindOf. It also covers the motion photo codes, the answers for web addresses, page and
 * member paths and missing files, the page tests, and that Exiv2 errors stay below warning level.
 * initTestCase fills m_dir with small files, many of them with content that goes against their
 * ending, so the rows show which of the two decides. textInside writes its own files, with
 * ImageMagick where a writer is named, and loads the pictures through GYCLoadFile to prove they
 * decode. motionPhoto uses a fresh folder for each row.
 */
#include "files/gyc_decoderclient.h"
#include "files/gyc_loadfile.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsimages.h"

#include "gytesthelper.h"

#include <QDir>

namespace {

// The equirectangular panorama mark, as XMP attributes for setXmpAttributes.
const char *gpano = "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" GPano:ProjectionType=\"equirectangular\"";
// The two camera marks; motionPhoto_data expects code 2 for this one and 3 for the next.
const char *motion = "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" GCamera:MotionPhoto=\"1\"";
const char *micro = "xmlns:GCamera=\"http://ns.google.com/photos/1.0/camera/\" GCamera:MicroVideo=\"1\"";

using GYTest::kindOf;

} // namespace

class TestScriptsImages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void kinds_data();
    void kinds();
    void textInside_data();
    void textInside();
    void motionPhoto_data();
    void motionPhoto();
    void notPlainFiles();
    void localPages();
    void exiv2Errors();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestScriptsImages::initTestCase()
{
    // The pictures here are small and sound: only a slow, busy machine
    // makes their decode take long, which is no reason to give up on one.
    GYCDecoderClient::get().setTimeLimit(120000);
    // One frame gives a still picture and two give an animation, as kinds_data expects.
    GYTest::makeGif(path("one.gif"), 1);
    GYTest::makeGif(path("two.gif"), 2);
    GYTest::makeImage(path("plain.jpg"));
    GYTest::makeImage(path("pano.jpg"));
    GYTest::setXmpAttributes(path("pano.jpg"), QString::fromLatin1(gpano));
    // The same panorama tag with another projection: only "equirectangular" makes a sphere.
    GYTest::makeImage(path("almost.jpg"));
    GYTest::setXmpAttributes(path("almost.jpg"),
                             QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" GPano:ProjectionType=\"cylindrical\""));
    GYTest::makeImage(path("picture.png"));
    // The upper-case endings check that the case of the ending does not change the kind.
    GYTest::writeFile(path("BOOK.EPUB"), "PK\x03\x04");
    GYTest::writeFile(path("COMIC.CBZ"), "PK\x03\x04");
    GYTest::writeFile(path("archive.zip"), "PK\x03\x04");
    // (gzip's signature: what is plain text is no compressed drawing)
    GYTest::writeFile(path("ICON.SVGZ"), QByteArray("\x1f\x8b\x08\x00", 4));
    GYTest::writeFile(path("drawing.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    GYTest::writeFile(path("notes.md"), "# Notes\n\nSome *text*.\n");
    GYTest::writeFile(path("data.json"), "{\"a\": 1}\n");
    GYTest::writeFile(path("script.noext"), "#!/bin/sh\necho hi\n");
    GYTest::writeFile(path("build.log"), "12:00:01 started\n");
    GYTest::writeFile(path("tool.xyzzy"), "#!/usr/bin/env python3\nprint('hello')\n");
    GYTest::writeFile(path("doc.pdf"), "%PDF-1.4\n");
    GYTest::writeFile(path("DOC.PDF"), "%PDF-1.4\n");
    // These files are empty, so their kinds in kinds_data come without any content to go by; the
    // ".mts" file comes out a picture.
    GYTest::writeFile(path("film.mp4"), "");
    GYTest::writeFile(path("film.mts"), "");
    GYTest::writeFile(path("song.mp3"), "");
    GYTest::writeFile(path("SONG.OGG"), "");
    GYTest::writeFile(path("page.htm"), "<html></html>");

    // content against the ending: two lines of text under the endings of
    // formats with a viewer of their own, and the formats under the
    // endings of texts
    const QByteArray text = "Two lines of text,\nno format's signature.\n";
    // The expected kind for each of these is "txt", although each ending otherwise belongs to a
    // viewer of its own.
    for (const char *name : {"text.ps", "text.eps", "text.pdf", "text.svg", "text.svgz", "text.zip", "text.cbz",
                             "text.epub", "text.mp3", "text.ogg", "text.mp4", "text.ts"})
        GYTest::writeFile(path(QLatin1String(name)), text);
    // A 6 by 4 red PNG held in memory and written under four text endings.
    const QByteArray png = GYTest::pngBytes(QSize(6, 4), Qt::red);
    for (const char *name : {"png.txt", "png.md", "png.html", "png.xml"})
        GYTest::writeFile(path(QLatin1String(name)), png);
    // A real PDF and a real archive, both under text endings.
    GYTest::makeColouredPdf(path("pdf.md"), {Qt::red});
    GYTest::makeArchive(path("zip.log"), {{QStringLiteral("p1.png"), png}});
    // (ImageMagick writes by the ending)
    QVERIFY(QFile::copy(path("one.gif"), path("gif.csv")));
    // The two-frame copy should come out as an animation despite its ".json" ending.
    QVERIFY(QFile::copy(path("two.gif"), path("gif2.json")));
    // an MPEG audio frame's head after an ID3 tag
    GYTest::writeFile(path("mp3.txt"), QByteArray("ID3\x03\x00\x00\x00\x00\x00\x00\xff\xfb\x90\x64\x00\x00\x00\x00", 18));
    // texts all the same: UTF-8 with zero bytes among it, UTF-16 without
    // a mark, nothing at all, PostScript and SVG that bear their signatures
    GYTest::writeFile(path("zeros.log"), QByteArray("started\x00\x00\nd\xc3\xa9j\xc3\xa0 done\n", 22));
    const QString utf16 = QStringLiteral("Two lines,\nno mark.\n");
    // The raw UTF-16 code units, two bytes each, in the machine's byte order and with no byte
    // order mark.
    GYTest::writeFile(path("utf16.txt"), QByteArray(reinterpret_cast<const char *>(utf16.utf16()), utf16.size() * 2));
    GYTest::writeFile(path("empty.txt"), "");
    GYTest::writeFile(path("page.ps"), "%!PS-Adobe-3.0\n/Times findfont 12 scalefont setfont\nshowpage\n");
    // 300 bytes of comment push the svg element past the start of the file.
    GYTest::writeFile(path("late.svg"), "<!-- " + QByteArray(300, 'x') + " -->\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
}

void TestScriptsImages::kinds_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");

    QTest::newRow("one-frame gif") << path("one.gif") << "img";
    QTest::newRow("two-frame gif") << path("two.gif") << "ani";
    QTest::newRow("jpeg") << path("plain.jpg") << "img";
    QTest::newRow("equirectangular jpeg") << path("pano.jpg") << "sph";
    QTest::newRow("other projection") << path("almost.jpg") << "img";
    QTest::newRow("png") << path("picture.png") << "img";
    QTest::newRow("upper-case epub") << path("BOOK.EPUB") << "bok";
    QTest::newRow("upper-case cbz") << path("COMIC.CBZ") << "arc";
    QTest::newRow("zip") << path("archive.zip") << "arc";
    QTest::newRow("upper-case svgz") << path("ICON.SVGZ") << "svg";
    QTest::newRow("svg") << path("drawing.svg") << "svg";
    QTest::newRow("markdown") << path("notes.md") << "txt";
    QTest::newRow("json") << path("data.json") << "txt";
    QTest::newRow("script by content") << path("script.noext") << "txt";
    QTest::newRow("log") << path("build.log") << "txt";
    QTest::newRow("text type by content, unlisted ending") << path("tool.xyzzy") << "txt";
    QTest::newRow("pdf") << path("doc.pdf") << "doc";
    QTest::newRow("upper-case pdf") << path("DOC.PDF") << "doc";
    QTest::newRow("mp4") << path("film.mp4") << "vid";
    // An empty ".mts" file is a picture, whereas two lines of text under ".ts" are text, as a row
    // below shows.
    QTest::newRow("transport stream has no player") << path("film.mts") << "img";
    QTest::newRow("mp3") << path("song.mp3") << "aud";
    QTest::newRow("upper-case ogg") << path("SONG.OGG") << "aud";
    QTest::newRow("local page") << path("page.htm") << "url";
    // A web address is a page, whatever its path ends in.
    QTest::newRow("web address") << "https://example.com/a/b.pdf" << "url";
    // Page and member paths take the kind of the document or archive they point into.
    QTest::newRow("page path") << "3::PDF::" + path("doc.pdf") << "doc";
    QTest::newRow("member path") << "p.jpg::ARC::" + path("COMIC.CBZ") << "arc";

    // text that bears no signature, under the ending of a format whose
    // viewer never shows text
    for (const char *name : {"text.ps", "text.eps", "text.pdf", "text.svg", "text.svgz", "text.zip", "text.cbz",
                             "text.epub", "text.mp3", "text.ogg", "text.mp4", "text.ts"})
        QTest::newRow(name) << path(QLatin1String(name)) << "txt";
    // formats under a text's ending go where their content belongs
    QTest::newRow("png.txt") << path("png.txt") << "img";
    QTest::newRow("png.md") << path("png.md") << "img";
    QTest::newRow("png.html") << path("png.html") << "img";
    QTest::newRow("png.xml") << path("png.xml") << "img";
    QTest::newRow("pdf.md") << path("pdf.md") << "doc";
    QTest::newRow("zip.log") << path("zip.log") << "arc";
    // A one-frame GIF is a picture and a two-frame one an animation, whatever the ending.
    QTest::newRow("gif.csv") << path("gif.csv") << "img";
    QTest::newRow("gif2.json") << path("gif2.json") << "ani";
    // The MPEG frame behind the ID3 tag makes the file audio despite its ".txt" ending.
    QTest::newRow("mp3.txt") << path("mp3.txt") << "aud";
    // texts whatever their bytes, and formats that bear their signature
    QTest::newRow("zeros.log") << path("zeros.log") << "txt";
    QTest::newRow("utf16.txt") << path("utf16.txt") << "txt";
    // An empty file named ".txt" counts as text.
    QTest::newRow("empty.txt") << path("empty.txt") << "txt";
    // With the PostScript signature the file is a document, whereas text.ps without it is text.
    QTest::newRow("page.ps") << path("page.ps") << "doc";
    // The root element is still found after the 300-byte comment.
    QTest::newRow("late.svg") << path("late.svg") << "svg";
}

void TestScriptsImages::kinds()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    QCOMPARE(kindOf(file), kind);
}

void TestScriptsImages::textInside_data()
{
    // the file's name; ImageMagick's writer of a 12 x 8 picture ("" for
    // the content given); the kind the image area picks
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("writer");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("kind");

    // scripts and sources whose types are no "text/" type, but text/plain
    // underneath
    QTest::newRow("perl script") << "tool.pl" << "" << QByteArray("#!/usr/bin/perl\nuse strict;\nprint \"hello\\n\";\n")
                                 << "txt";
    QTest::newRow("perl module") << "Module.pm" << ""
                                 << QByteArray("package Module;\nuse strict;\n\nsub new { return bless {}, shift }\n\n1;\n")
                                 << "txt";
    // With no ending, only the first line is there to go by.
    QTest::newRow("perl without ending") << "runme" << "" << QByteArray("#!/usr/bin/perl\nprint \"hello\\n\";\n") << "txt";
    QTest::newRow("awk") << "sum.awk" << "" << QByteArray("{ s += $1 }\nEND { print s }\n") << "txt";
    QTest::newRow("m4") << "macros.m4" << "" << QByteArray("define(`GREETING', `hello')dnl\nGREETING\n") << "txt";

    // pictures whose files are text, or begin with a text header: their
    // ending keeps them pictures, and they decode
    for (const char *ending : {"hdr", "rgbe", "rad"})
        QTest::newRow(ending) << QStringLiteral("picture.") + ending << "HDR" << QByteArray() << "img";
    QTest::newRow("miff") << "picture.miff" << "MIFF" << QByteArray() << "img";
    for (const char *ending : {"cals", "ct1", "ct2", "ct3", "ct4", "c4", "cal", "nif"})
        QTest::newRow(ending) << QStringLiteral("picture.") + ending << "CALS" << QByteArray() << "img";
    QTest::newRow("vic") << "picture.vic" << "VICAR" << QByteArray() << "img";
    QTest::newRow("vicar") << "picture.vicar" << "VICAR" << QByteArray() << "img";
    QTest::newRow("pgx") << "picture.pgx" << "PGX" << QByteArray() << "img";
    // Drawing commands in plain text; under ".mvg" they still decode as a 12 by 8 picture.
    QTest::newRow("mvg") << "picture.mvg" << "" << QByteArray("viewbox 0 0 12 8\nfill orange\nrectangle 0 0 11 7\n") << "img";
    QTest::newRow("rs") << "picture.rs" << "SUN" << QByteArray() << "img";
    QTest::newRow("xbm") << "picture.xbm" << "XBM" << QByteArray() << "img";
    QTest::newRow("bm") << "picture.bm" << "XBM" << QByteArray() << "img";
    QTest::newRow("xpm") << "picture.xpm" << "XPM" << QByteArray() << "img";
    // the ending of Perl modules too: the content tells
    QTest::newRow("pm") << "picture.pm" << "XPM" << QByteArray() << "img";
    QTest::newRow("sixel") << "picture.sixel" << "SIXEL" << QByteArray() << "img";
    // An SVG is text too, but it stays a drawing, "svg".
    QTest::newRow("svg") << "picture.svg" << ""
                         << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12\" height=\"8\">"
                                       "<rect width=\"12\" height=\"8\" fill=\"orange\"/></svg>\n")
                         << "svg";
}

// A file is text when its MIME type is text/plain underneath, whatever
// its type is called; a picture whose file is text stays a picture. Both
// are files the program shows.
void TestScriptsImages::textInside()
{
    QFETCH(QString, name);
    QFETCH(QString, writer);
    QFETCH(QByteArray, content);
    QFETCH(QString, kind);
    const QString file = path(name);
    // An empty writer means the row's content is written as it is.
    if (writer.isEmpty()) {
        GYTest::writeFile(file, content);
    } else {
        GY_REQUIRE_TOOL(QStringLiteral("/usr/bin/convert"), QStringLiteral("imagemagick"));
        QProcess convert;
        // "WRITER:file" makes ImageMagick write that format whatever the file is called, and
        // "xc:orange" is a plain orange canvas of 12 by 8.
        convert.start(QStringLiteral("/usr/bin/convert"), {QStringLiteral("-size"), QStringLiteral("12x8"),
                                                           QStringLiteral("xc:orange"), writer + QLatin1Char(':') + file});
        // convert gets two minutes and has to exit with 0.
        QVERIFY(convert.waitForFinished(120000) && convert.exitCode() == 0);
    }

    QCOMPARE(kindOf(file), kind);
    // Text or picture, the file is one the program shows.
    QVERIFY(GYCScriptsFilesPaths::get().isFileSupported(file));
    // A text file needs no decoding.
    if (kind == QLatin1String("txt"))
        return;
    QSize size;
    QImage img;
    const QString error = GYCLoadFile::get().load(file, QSize(-1, -1), size, img);
    // The returned error text is the failure message.
    QVERIFY2(!img.isNull(), qPrintable(error));
    // The decoded picture has the size convert was given.
    QCOMPARE(img.size(), QSize(12, 8));
}

void TestScriptsImages::motionPhoto_data()
{
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QStringList>("beside");
    QTest::addColumn<QString>("xmp");
    QTest::addColumn<int>("code");

    // The codes expected: 0 when nothing is found, 1 for a ".mov" beside the photo with the same
    // base name, 2 for the MotionPhoto mark and 3 for the MicroVideo mark.
    QTest::newRow("plain") << "a.jpg" << QStringList() << QString() << 0;
    // The photo's own ending may be in capitals, while the ".mov" has to be in lower case, as the
    // next row shows.
    QTest::newRow("sidecar") << "photo.JPG" << QStringList({"photo.mov"}) << QString() << 1;
    QTest::newRow("sidecar in capitals is not looked for") << "other.jpg" << QStringList({"other.MOV"}) << QString() << 0;
    // The base name ends at the first dot: "IMG.20240101.jpg" pairs with "IMG.mov".
    QTest::newRow("base name up to the first dot") << "IMG.20240101.jpg" << QStringList({"IMG.mov"}) << QString() << 1;
    QTest::newRow("motion photo") << "mp.jpg" << QStringList() << QString::fromLatin1(motion) << 2;
    QTest::newRow("micro video") << "mv.jpeg" << QStringList() << QString::fromLatin1(micro) << 3;
    QTest::newRow("capital suffix with xmp") << "MP2.JPG" << QStringList() << QString::fromLatin1(motion) << 2;
    // A PNG gives 0, with either a mark or a companion file.
    QTest::newRow("png with motion xmp") << "mp.png" << QStringList() << QString::fromLatin1(motion) << 0;
    QTest::newRow("png with sidecar") << "side.png" << QStringList({"side.mov"}) << QString() << 0;
}

void TestScriptsImages::motionPhoto()
{
    QFETCH(QString, photo);
    QFETCH(QStringList, beside);
    QFETCH(QString, xmp);
    QFETCH(int, code);

    // Each row gets its own folder, so a ".mov" from one row cannot pair with the photo of
    // another.
    QTemporaryDir dir;
    const QString file = dir.filePath(photo);
    // PNG for names ending in "png", and JPEG for the rest, including the one ending in capital
    // "JPG".
    GYTest::makeImage(file, QSize(8, 8), photo.endsWith(QLatin1String("png")) ? "png" : "jpeg");
    if (!xmp.isEmpty())
        GYTest::setXmpAttributes(file, xmp);
    for (const QString &name : beside)
        GYTest::writeFile(dir.filePath(name), "moov");
    QCOMPARE(GYCScriptsImages::get().isMotionPhoto(file), code);
}

void TestScriptsImages::notPlainFiles()
{
    GYCScriptsImages &images = GYCScriptsImages::get();
    const QString url = QStringLiteral("https://example.com/a/b.pdf");
    const QString page = QStringLiteral("3::PDF::") + path("doc.pdf");
    const QString member = QStringLiteral("p.jpg::ARC::") + path("COMIC.CBZ");
    const QString missing = path("missing.cbz");

    // None of the four is a video, an animation or a local page.
    for (const QString &text : {url, page, member, missing}) {
        QVERIFY(!images.isMpvVideo(text));
        QVERIFY(!images.isItAnimated(text));
        QVERIFY(!images.isLocalURL(text));
    }
    // A web address ending in ".pdf" and a page path both count as PDF documents.
    QVERIFY(images.isPDFDocument(url));
    QVERIFY(images.isPDFDocument(page));
    QVERIFY(images.isArchive(member) && images.isComicBook(member));
    // For a missing ".cbz" the answer comes from the name alone.
    QVERIFY(images.isArchive(missing) && images.isComicBook(missing));
    // Page and member paths are not web addresses.
    QVERIFY(!images.isURL(page) && !images.isURL(member));

    // nothing is read of a file that is not there
    QTest::failOnWarning(QRegularExpression(QStringLiteral("ERROR reading exiv data")));
    QCOMPARE(images.isMotionPhoto(path("gone.jpg")), 0);
    // A web address gives 0 too, though it ends in ".jpg".
    QCOMPARE(images.isMotionPhoto(url + QStringLiteral(".jpg")), 0);
}

void TestScriptsImages::localPages()
{
    GYCScriptsImages &images = GYCScriptsImages::get();
    // Only lower-case schemes count: "HTTP" and ftp do not.
    QVERIFY(images.isURL(QStringLiteral("http://a")));
    QVERIFY(!images.isURL(QStringLiteral("HTTP://a")));
    QVERIFY(!images.isURL(QStringLiteral("ftp://a/b")));
    // Local pages ending in ".xhtml" and ".htm" count, as plain paths or after "file:"; ".HTM" in
    // capitals does not.
    QVERIFY(images.isLocalURL(QStringLiteral("/x/page.xhtml")));
    QVERIFY(images.isLocalURL(QStringLiteral("file:/x/page.htm")));
    QVERIFY(!images.isLocalURL(QStringLiteral("/x/page.HTM")));
    // An https page is a web address, not a local page.
    QVERIFY(!images.isLocalURL(QStringLiteral("https://x/page.html")));
    QVERIFY(images.isURL(QStringLiteral("https://x/page.html")));
}

void TestScriptsImages::exiv2Errors()
{
    // a file Exiv2 does not know is logged as debug only: no warning here
    GYTest::writeFile(path("text.jpg"), QByteArray("not a jpeg at all\n").repeated(200));
    // From here on, any warning at all fails the test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
    // The file is neither a sphere nor a motion photo, and nothing is logged above debug.
    QVERIFY(!GYCScriptsImages::get().isPhotoSphere(path("text.jpg")));
    QCOMPARE(GYCScriptsImages::get().isMotionPhoto(path("text.jpg")), 0);
}

GY_TEST_MAIN(TestScriptsImages)

#include "tst_gyc_scriptsimages.moc"
