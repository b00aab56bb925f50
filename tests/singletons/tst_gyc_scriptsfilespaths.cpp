/*
 * Checks the path helpers of GYCScriptsFilesPaths. These cover cleaning plain paths, file URLs and
 * web addresses; whether a path names something the program can show or that exists; name parts;
 * percent encoding; writing a picture as JPEG into the cache; and removing temporary folders
 * there. initTestCase builds the files the data rows name through path(): a chain of symbolic
 * links, pictures under wrong or missing endings, text under unlisted endings, and short files
 * that begin with a format's signature. The last three slots work in the cache folder from
 * GYCConfigFiles.
 */
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsfilespaths.h"

#include "gytesthelper.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

class TestFilesPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanPath_data();
    void cleanPath();
    void cleanPathWindows();
    void isFileSupported_data();
    void isFileSupported();
    void shownKindsAreSupported_data();
    void shownKindsAreSupported();
    void fileExists();
    void nameParts();
    void percentEncoding();
    void saveImageToTempFile();
    void transparencyOnWhite_data();
    void transparencyOnWhite();
    void deleteTemporaryFiles();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestFilesPaths::initTestCase()
{
    // saveImageToTempFile and deleteTemporaryFiles write into this folder, so it has to exist
    // first.
    QVERIFY(QDir().mkpath(GYCConfigFiles::get().getCacheDir()));
    GYTest::writeFile(path("target.txt"), "hello\n");
    // link.txt points at target.txt and linktolink.txt at link.txt, giving the two levels
    // cleanPath is tested on; dangling.txt points at a name that is never created.
    QVERIFY(QFile::link(path("target.txt"), path("link.txt")));
    QVERIFY(QFile::link(path("link.txt"), path("linktolink.txt")));
    QVERIFY(QFile::link(path("nothing.txt"), path("dangling.txt")));
    GYTest::makeImage(path("image.png"));
    GYTest::makeImage(path("My File.png"));
    GYTest::writeFile(path("page.htm"), "<html><body>hello</body></html>\n");
    GYTest::writeFile(path("page.xhtml"), "<html xmlns=\"http://www.w3.org/1999/xhtml\"/>\n");
    // The same PNG under an upper-case ending, under no ending and under an ending no format uses,
    // so only the content can make them pictures.
    GYTest::makeImage(path("UPPER.PNG"), QSize(4, 4), "png");
    GYTest::makeImage(path("noending"), QSize(4, 4), "png");
    GYTest::makeImage(path("strange.xyzzy"), QSize(4, 4), "png");
    // The length is given because the bytes hold zeros, at which a byte array built from the C
    // string alone would stop.
    GYTest::writeFile(path("binary.xyzzy"), QByteArray("\x00\x01\x02\xff\xfe\x80\x81\x00\x00\x07garbage", 20));
    GYTest::writeFile(path("doc.pdf"), "%PDF-1.4\n");
    // text under endings no list holds: known "text/" types by the ending
    // (Markdown, log) or by the content (a script)
    GYTest::writeFile(path("README.md"), "# Read me\n\nSome *text*.\n");
    GYTest::writeFile(path("build.log"), "12:00:01 started\n12:00:02 done\n");
    GYTest::writeFile(path("tool.xyzzy"), "#!/usr/bin/env python3\nprint('hello')\n");
    // pictures that only their content makes what they are
    GYTest::makeGif(path("moving.gif"), 2);
    // The copy under ".bak" can be recognised as an animation only by its two frames.
    QVERIFY(QFile::copy(path("moving.gif"), path("moving.bak")));
    GYTest::makeImage(path("pano.bak"), QSize(8, 8), "jpeg");
    // The panorama mark sits in the XMP of a JPEG named ".bak", so again only the content tells.
    GYTest::setXmpAttributes(path("pano.bak"), QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                              "GPano:ProjectionType=\"equirectangular\""));
    GYTest::writeFile(path("book.epub"), "PK\x03\x04");
    GYTest::writeFile(path("comic.cbz"), "PK\x03\x04");
    GYTest::writeFile(path("drawing.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    // The length is given for the same reason: the bytes hold zeros.
    GYTest::writeFile(path("film.mp4"), QByteArray("\x00\x00\x00\x18" "ftypmp42" "\x00\x00\x00\x00" "mp42isom", 24));
    GYTest::writeFile(path("song.mp3"), "ID3");
}

void TestFilesPaths::cleanPath_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    // Two, three and four slashes after "file:" all give the same absolute path, even where "home"
    // would be a host in URL terms.
    QTest::newRow("file, 4 slashes") << "file:////home/u/a.png" << "/home/u/a.png";
    QTest::newRow("file, 3 slashes") << "file:///home/u/a.png" << "/home/u/a.png";
    QTest::newRow("file, 2 slashes") << "file://home/u/a.png" << "/home/u/a.png";
    QTest::newRow("image full") << "image://full//home/u/a.png" << "/home/u/a.png";
    QTest::newRow("image thumb") << "image://thumb//home/u/a.png" << "/home/u/a.png";
    QTest::newRow("only one prefix") << "file:///image://full//x" << "/image:/full/x";
    QTest::newRow("remote trimmed, slashes kept") << "https://example.com//a/b.jpg \n" << "https://example.com//a/b.jpg";
    QTest::newRow("remote http") << "http://x.org" << "http://x.org";
    // The remote test looks at the very first characters in lower case, so a leading blank or
    // capitals make a plain path whose slashes merge.
    QTest::newRow("leading blank is no remote") << " http://example.com//a" << " http:/example.com/a";
    QTest::newRow("capital scheme is no remote") << "HTTPS://example.com//a" << "HTTPS:/example.com/a";
    // "." and ".." are resolved and the trailing slash is dropped: "/home/./u/../v/dir/" becomes
    // "/home/v/dir".
    QTest::newRow("dots and trailing slash") << "/home/./u/../v/dir/" << "/home/v/dir";
    QTest::newRow("relative stays relative") << "a//b/../c" << "a/c";
    QTest::newRow("dot") << "." << ".";
    QTest::newRow("dotdot") << ".." << "..";
    QTest::newRow("empty") << "" << "";
    // a plain path is the name on disk; a file URL carries an encoded one
    QTest::newRow("plain path: percent kept") << "/a/My%20File.jpg" << "/a/My%20File.jpg";
    QTest::newRow("plain path: bare percent") << "/tmp/100% #1.png" << "/tmp/100% #1.png";
    QTest::newRow("file url: blank") << "file:///tmp/My%20File.png" << "/tmp/My File.png";
    QTest::newRow("file url: percent") << "file:///tmp/100%25.png" << "/tmp/100%.png";
    // A file URL is decoded once: "%2520" turns into "%20" and stays that way.
    QTest::newRow("file url: literal %20 in the name") << "file:///tmp/a%2520b.png" << "/tmp/a%20b.png";
    QTest::newRow("file url: utf-8") << "file:///tmp/%C3%A4%20%231.png" << QString::fromUtf8("/tmp/ä #1.png");
    // A "%" not followed by two hex digits is kept as it is, here and in the cut-short "%2" below.
    QTest::newRow("file url: bare percent kept") << "file:///tmp/100% #1.png" << "/tmp/100% #1.png";
    QTest::newRow("file url: escape cut short") << "file:///tmp/b%2" << "/tmp/b%2";
    // Decoding happens once only: "%252F" becomes "%2F", not "/", so no new separator appears.
    QTest::newRow("decoded once") << "file:///tmp/x%252F%2541.png" << "/tmp/x%2F%41.png";
    // A symbolic link is replaced by what it points at, also when it is given as a file URL.
    QTest::newRow("symlink") << path("link.txt") << path("target.txt");
    QTest::newRow("symlink as url") << "file://" + path("link.txt") << path("target.txt");
    // Only one level is followed: linktolink.txt gives link.txt, not target.txt.
    QTest::newRow("one level only") << path("linktolink.txt") << path("link.txt");
    // A link to nothing is left as it is.
    QTest::newRow("dangling link") << path("dangling.txt") << path("dangling.txt");
}

void TestFilesPaths::cleanPath()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(GYCScriptsFilesPaths::get().cleanPath(input), expected);
}

void TestFilesPaths::cleanPathWindows()
{
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    // On the Windows branch the slash before the drive letter goes, whether "file:" has three
    // slashes or one.
    QCOMPARE(paths.cleanPath_windows(QStringLiteral("file:///C:/Users/a.png")), QStringLiteral("C:/Users/a.png"));
    QCOMPARE(paths.cleanPath_windows(QStringLiteral("file:/C:/a.png")), QStringLiteral("C:/a.png"));
    QCOMPARE(paths.cleanPath_windows(QStringLiteral("image://full/C:/a.png")), QStringLiteral("C:/a.png"));
    // no remote rule here
    QCOMPARE(paths.cleanPath_windows(QStringLiteral("http://x//y")), QStringLiteral("http:/x/y"));
}

void TestFilesPaths::isFileSupported_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("supported");

    // Anything that starts like a web address is accepted, with no check of its form.
    QTest::newRow("web address") << "https://example.com/page" << true;
    QTest::newRow("malformed web address") << "http:nothing here" << true;
    QTest::newRow("missing file") << path("missing.png") << false;
    // Page paths and member paths are not files on disk, and they are refused here.
    QTest::newRow("page path") << "0::PDF::" + path("doc.pdf") << false;
    QTest::newRow("member path") << "p.jpg::ARC::" + path("comic.cbz") << false;
    QTest::newRow("png") << path("image.png") << true;
    QTest::newRow("upper-case suffix") << path("UPPER.PNG") << true;
    // With no ending or an unknown one, the PNG content decides.
    QTest::newRow("png without ending") << path("noending") << true;
    QTest::newRow("png with junk ending") << path("strange.xyzzy") << true;
    QTest::newRow("junk") << path("binary.xyzzy") << false;
    QTest::newRow("file url of png without ending") << "file://" + path("noending") << true;
    QTest::newRow("local page .htm") << path("page.htm") << true;
    QTest::newRow("local page .xhtml") << path("page.xhtml") << true;
    // The "%20" in the file URL has to be decoded to find "My File.png".
    QTest::newRow("encoded file url") << "file://" + QString(path("My File.png")).replace(" ", "%20") << true;
    QTest::newRow("symlink to text") << path("link.txt") << true;
    QTest::newRow("markdown") << path("README.md") << true;
    QTest::newRow("log") << path("build.log") << true;
    QTest::newRow("text type by content, unlisted ending") << path("tool.xyzzy") << true;
    QTest::newRow("file url of markdown") << "file://" + path("README.md") << true;
    // a text document by its name, but there is no such file
    QTest::newRow("missing markdown") << path("missing.md") << false;
    // The check looks at the disk, not just the ending: a text ending on a missing file still
    // gives false.
    QTest::newRow("missing log") << path("missing.log") << false;
}

void TestFilesPaths::isFileSupported()
{
    QFETCH(QString, input);
    QFETCH(bool, supported);
    QCOMPARE(GYCScriptsFilesPaths::get().isFileSupported(input), supported);
}

// What the image area gives a viewer of its own when the file is the
// start file is also supported when the file is handed over later: the
// two ask the same kind tests.
void TestFilesPaths::shownKindsAreSupported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kind");

    QTest::newRow("markdown") << path("README.md") << "txt";
    QTest::newRow("log") << path("build.log") << "txt";
    QTest::newRow("text type by content, unlisted ending") << path("tool.xyzzy") << "txt";
    QTest::newRow("plain text") << path("target.txt") << "txt";
    QTest::newRow("animation, unlisted ending") << path("moving.bak") << "ani";
    QTest::newRow("panorama, unlisted ending") << path("pano.bak") << "sph";
    QTest::newRow("local page") << path("page.htm") << "url";
    QTest::newRow("document") << path("doc.pdf") << "doc";
    QTest::newRow("book") << path("book.epub") << "bok";
    QTest::newRow("comic book") << path("comic.cbz") << "arc";
    QTest::newRow("video") << path("film.mp4") << "vid";
    QTest::newRow("drawing") << path("drawing.svg") << "svg";
    QTest::newRow("audio") << path("song.mp3") << "aud";
    QTest::newRow("picture") << path("image.png") << "img";
}

void TestFilesPaths::shownKindsAreSupported()
{
    QFETCH(QString, file);
    QFETCH(QString, kind);
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    // the image area classifies the cleaned path
    QCOMPARE(GYTest::kindOf(paths.cleanPath(file)), kind);
    // Each kind the image area would show must pass isFileSupported both as a plain path and as
    // the file URL toFileUrl makes of it, and fileExists must also hold.
    QVERIFY(paths.isFileSupported(file));
    QVERIFY(paths.isFileSupported(paths.toFileUrl(file)));
    QVERIFY(paths.fileExists(file));
}

void TestFilesPaths::fileExists()
{
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    // A folder counts as existing. An empty string, a web address, a page path and a link whose
    // target is gone do not, and neither does a missing file with a text ending.
    const QList<std::pair<QString, bool>> cases = {
        {path("binary.xyzzy"), true}, // there, though not supported
        {"file://" + path("binary.xyzzy"), true},
        {"file://" + QString(path("My File.png")).replace(" ", "%20"), true},
        {m_dir.path(), true},
        {path("missing.md"), false},
        {path("dangling.txt"), false},
        {QString(), false},
        {"https://example.com/a.png", false},
        {"0::PDF::" + path("doc.pdf"), false},
    };
    for (const auto &[text, exists] : cases)
        QVERIFY2(paths.fileExists(text) == exists, qPrintable(text));
}

void TestFilesPaths::nameParts()
{
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    // The base name ends at the first dot and the suffix is everything after it: "archive.tar.gz"
    // gives "archive" and "tar.gz".
    QCOMPARE(paths.getBasename(QStringLiteral("/a/b/archive.tar.gz")), QStringLiteral("archive"));
    QCOMPARE(paths.getSuffix(QStringLiteral("/a/b/archive.tar.gz")), QStringLiteral("tar.gz"));
    QCOMPARE(paths.getDir(QStringLiteral("/a/b/archive.tar.gz")), QStringLiteral("/a/b"));
    // The folder of a relative path is taken against the current working folder.
    QCOMPARE(paths.getDir(QStringLiteral("rel/x.png")), QDir::currentPath() + QStringLiteral("/rel"));
    // Empty input gives empty output from all three helpers.
    for (const QString &empty : {paths.getBasename(QString()), paths.getSuffix(QString()), paths.getDir(QString())})
        QCOMPARE(empty, QString());

    // the name as it is on disk
    QCOMPARE(paths.getFilename(QStringLiteral("/x/My%20File%C3%A4.jpg")), QStringLiteral("My%20File%C3%A4.jpg"));
    QCOMPARE(paths.getFilename(QStringLiteral("/tmp/100% #1.png")), QStringLiteral("100% #1.png"));
    // Only a file URL is decoded: "%20" becomes a blank and "%C3%A4" the single letter "ä".
    QCOMPARE(paths.getFilename(QStringLiteral("file:///x/My%20File%C3%A4.jpg")), QString::fromUtf8("My Fileä.jpg"));
    // A web address comes back whole, not as its last segment.
    QCOMPARE(paths.getFilename(QStringLiteral("https://x.org/a%20b.jpg")), QStringLiteral("https://x.org/a%20b.jpg"));

    // A web address passes unchanged, and a relative path is joined to the working folder.
    QCOMPARE(paths.toAbsolutePath(QStringLiteral("http://x.org/a")), QStringLiteral("http://x.org/a"));
    QCOMPARE(paths.toAbsolutePath(QStringLiteral("b/c.png")), QDir::currentPath() + QStringLiteral("/b/c.png"));
}

void TestFilesPaths::percentEncoding()
{
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    const QString original = QString::fromUtf8("/home/u/My Photos/ä #1 100%.jpg");
    // Everything except letters, digits and "-._~" is encoded, "/" included, and "ä" becomes its
    // two UTF-8 bytes "%C3%A4".
    const QString encoded = paths.toPercentEncoding(original);
    QCOMPARE(encoded, QStringLiteral("%2Fhome%2Fu%2FMy%20Photos%2F%C3%A4%20%231%20100%25.jpg"));
    // fromPercentEncoding takes the bytes and gives back the same string.
    QCOMPARE(paths.fromPercentEncoding(encoded.toUtf8()), original);
    QCOMPARE(paths.toPercentEncoding(QStringLiteral("AZaz09-._~")), QStringLiteral("AZaz09-._~"));

    QCOMPARE(paths.toFileUrl(QStringLiteral("/a/b #1%.png")), QStringLiteral("file:///a/b%20%231%25.png"));
    // QUrl reads the URL back to the same path, non-ASCII letters included.
    QCOMPARE(QUrl(paths.toFileUrl(original)).toLocalFile(), original);
}

void TestFilesPaths::saveImageToTempFile()
{
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    // The file has a fixed name in the cache folder, the same for each call made here.
    const QString target = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/tmpfile.jpg");

    QCOMPARE(paths.saveImageToTempFile(GYTest::solidImage(QSize(20, 10), Qt::red)), target);
    // The file is written as JPEG, at the picture's own size.
    QCOMPARE(QImageReader(target).format(), QByteArray("jpeg"));
    QCOMPARE(QImageReader(target).size(), QSize(20, 10));
    // written beside and moved into place: nothing else is left
    QStringList cached = QDir(GYCConfigFiles::get().getCacheDir()).entryList(QDir::Files);
    // These two names are left out of the comparison; apart from them, the folder must hold
    // tmpfile.jpg alone.
    cached.removeAll(QStringLiteral("decoder-facts.json"));
    cached.removeAll(QStringLiteral("fileformats-lists.bin"));
    QCOMPARE(cached, QStringList{QStringLiteral("tmpfile.jpg")});

    // a null image cannot be written, and the older file is gone
    QCOMPARE(paths.saveImageToTempFile(QImage()), QString());
    QVERIFY(!QFileInfo::exists(target));
}

void TestFilesPaths::transparencyOnWhite_data()
{
    // Each format keeps some alpha after conversion, as the check below requires. They are
    // premultiplied or not, from 4 to 16 bits per channel, a colour table with a transparent
    // entry, or alpha alone.
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    QTest::newRow("ARGB32, premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("RGBA8888") << QImage::Format_RGBA8888;
    QTest::newRow("RGBA64") << QImage::Format_RGBA64;
    QTest::newRow("ARGB8565, premultiplied") << QImage::Format_ARGB8565_Premultiplied;
    QTest::newRow("ARGB4444, premultiplied") << QImage::Format_ARGB4444_Premultiplied;
    QTest::newRow("indexed, a transparent colour") << QImage::Format_Indexed8;
    QTest::newRow("alpha only") << QImage::Format_Alpha8;
}

// JPEG holds no transparency: a picture with some, of whatever format, is
// written on white, and what is drawn black on it stays black; the rest
// comes out as a QPainter paints the picture on a white sheet, byte for
// byte. The caller's picture is left as it is.
void TestFilesPaths::transparencyOnWhite()
{
    QFETCH(QImage::Format, format);
    // transparent on the left, black beside it, then every colour at every
    // opacity; more than one band of rows is laid on white (4 MB)
    QImage picture(1100, 1000, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (x < 20)
                picture.setPixel(x, y, qRgba(0, 0, 0, 0));
            else if (x < 40)
                picture.setPixel(x, y, qRgba(0, 0, 0, 255));
            else
                picture.setPixel(x, y, qRgba(x % 256, y % 256, (x + 3 * y) % 256, (7 * x + 3 * y) % 256));
        }
    }
    picture = picture.convertToFormat(format);
    QVERIFY(picture.hasAlphaChannel());
    // A deep copy, used afterwards to show that saving left the caller's picture untouched.
    const QImage before = picture.copy();

    // The expected bytes come from the picture painted on a white RGB32 sheet and saved as JPEG in
    // memory, so the file must match what QPainter produces.
    QImage sheet(picture.size(), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter(&sheet).drawImage(0, 0, picture);
    QByteArray expected;
    QBuffer buffer(&expected);
    QVERIFY(buffer.open(QIODevice::WriteOnly) && sheet.save(&buffer, "JPEG"));

    const QString target = GYCScriptsFilesPaths::get().saveImageToTempFile(picture);
    QVERIFY(!target.isEmpty());
    QVERIFY(picture == before);
    const QImage written(target);
    QCOMPARE(written.size(), picture.size());
    // Inside the transparent band the pixels come out near white (lightness above 240), and inside
    // the black band near black (below 15).
    for (const QPoint at : {QPoint(3, 10), QPoint(15, 3)})
        QVERIFY2(written.pixelColor(at).lightness() > 240, qPrintable(written.pixelColor(at).name()));
    for (const QPoint at : {QPoint(25, 10), QPoint(37, 17)})
        QVERIFY2(written.pixelColor(at).lightness() < 15, qPrintable(written.pixelColor(at).name()));
    // The file is compared byte for byte, so any other way of putting the picture on white fails
    // here.
    QVERIFY(GYTest::readFile(target) == expected);
}

void TestFilesPaths::deleteTemporaryFiles()
{
    const QString cache = GYCConfigFiles::get().getCacheDir();
    // archive and motionphotos are made to be removed, and epub/book to be kept.
    for (const char *folder : {"archive/deep", "motionphotos", "epub/book"})
        QVERIFY(QDir().mkpath(cache + QLatin1Char('/') + QLatin1String(folder)));
    // A file two levels down shows that a folder goes together with its content.
    GYTest::writeFile(cache + QStringLiteral("/archive/deep/x.jpg"), "x");
    GYTest::writeFile(cache + QStringLiteral("/tmpfile.jpg"), "x");

    GYCScriptsFilesPaths::get().deleteTemporaryFiles();
    // archive and motionphotos are gone entirely, while epub/book and the top-level tmpfile.jpg
    // are kept.
    QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/archive")));
    QVERIFY(!QFileInfo::exists(cache + QStringLiteral("/motionphotos")));
    QVERIFY(QFileInfo::exists(cache + QStringLiteral("/epub/book")));
    QVERIFY(QFileInfo::exists(cache + QStringLiteral("/tmpfile.jpg")));
    // nothing there: nothing happens
    GYCScriptsFilesPaths::get().deleteTemporaryFiles();

    // a relative cache folder is refused, whatever lies below the working folder
    const QString previous = QDir::currentPath();
    // The working folder is changed so that "rel" names a real folder with an "archive" folder
    // under it.
    QVERIFY(QDir::setCurrent(m_dir.path()));
    QVERIFY(QDir().mkpath(QStringLiteral("rel/archive")));
    // ignoreMessage fails the test if no warning begins this way.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not removing temporary folders")));
    GYCScriptsFilesPaths::removeTemporaryFolders(QStringLiteral("rel"));
    QVERIFY(QFileInfo::exists(QStringLiteral("rel/archive")));
    // Restored so that later tests see the earlier working folder.
    QDir::setCurrent(previous);
}

GY_TEST_MAIN(TestFilesPaths)

#include "tst_gyc_scriptsfilespaths.moc"
