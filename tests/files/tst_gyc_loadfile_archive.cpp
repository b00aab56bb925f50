/*
 * Tests reading pictures out of archives and through outside programs. A member is named as
 * "member::ARC::archive", or the archive is given on its own, and is decoded either by
 * GYCLoadFileArchive directly or through the general GYCLoadFile entry point. The tests then check
 * the scaled size, the source size and the centre colour. Shared fixtures are built once in
 * initTestCase inside a temporary folder, and some tests build their own on their first data row
 * and reuse them afterwards. Most tests also check that the cache's archive folder holds nothing
 * afterwards, across threads, failed decodes, refused entries and concurrent cleanup. The last
 * three tests put small shell scripts in place of unrar, xcf2png and ffmpegthumbnailer to check
 * output handling, failure messages and a time limit.
 */
#include "files/gyc_loadfile.h"
#include "files/plugins/gyc_loadfile_archive.h"
#include "files/plugins/gyc_loadfile_video.h"
#include "files/plugins/gyc_loadfile_xcf.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsfilespaths.h"

#include "gytesthelper.h"

#include <QDir>
#include <QDirIterator>

#include <atomic>

namespace {

// Colour of the middle pixel, for example (20, 10) in a 40x20 image. A null image gives an invalid
// QColor, which the tests use to mean that nothing was decoded.
QColor centre(const QImage &img)
{
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

// Every file under folder, recursively, hidden and system ones included, so no leftover escapes
// the check. A folder that does not exist gives an empty list, so comparing with an empty list
// passes both when the folder is gone and when it is empty.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

} // namespace

class TestArchiveLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void members_data();
    void members();
    void missingArchives();
    void nothingLeftBehind_data();
    void nothingLeftBehind();
    void unsafeAndHugeEntries();
    void specialMembers_data();
    void specialMembers();
    void nesting();
    void memberAtRequestedSize_data();
    void memberAtRequestedSize();
    void twoThreads();
    void cleanUpWhileLoading();
    void unrarStandIn();
    void outsidePrograms();
    void thumbnailerThatHangs();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString load(const QString &name, const QSize &max, QImage &img, QSize &orig)
    {
        // Cleared first so that a load which sets no image leaves it null instead of keeping an
        // earlier picture; nesting reuses one image and relies on this.
        img = QImage();
        return GYCLoadFile::get().load(name, max, orig, img);
    }
    // Holds every fixture for the life of the test object, so later data rows and tests reuse
    // files made earlier; QTemporaryDir removes it on destruction.
    QTemporaryDir m_dir;
};

void TestArchiveLoader::initTestCase()
{
    // The tests inspect folders under the cache directory and the loaders create their working
    // folders there, so it is made first.
    QDir().mkpath(GYCConfigFiles::get().getCacheDir());
    // The order matters: a folder, a name with no ending, then p10, p2 and p1. Natural order puts
    // p1 (red) first, while the first entry in archive order with an ending is p10 (green), as
    // members_data expects.
    const QList<GYTest::ArchiveEntry> entries = {
        {QStringLiteral("docs/"), {}},
        {QStringLiteral("README"), "no picture"},
        {QStringLiteral("p10.png"), GYTest::pngBytes(QSize(40, 20), Qt::green)},
        {QStringLiteral("p2.png"), GYTest::pngBytes(QSize(40, 20), Qt::blue)},
        {QStringLiteral("p1.png"), GYTest::pngBytes(QSize(40, 20), Qt::red)},
    };
    // The same entries in zip, cbz and ustar tar, so every format is checked against identical
    // contents.
    GYTest::makeArchive(path("book.zip"), entries, "zip");
    GYTest::makeArchive(path("comic.cbz"), entries, "zip");
    GYTest::makeArchive(path("book.tar"), entries, "ustar");
    // One decodable member, one with a PNG signature followed by 200 filler bytes that cannot
    // decode, and one that is no picture.
    GYTest::makeArchive(path("mixed.zip"), {{QStringLiteral("p1.png"), GYTest::pngBytes(QSize(40, 20), Qt::red)},
                                            {QStringLiteral("broken.png"), QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(200, 'x')},
                                            {QStringLiteral("notes.text"), "no picture"}});

    // a RAR 4 archive, stored
    QVERIFY(GYTest::solidImage(QSize(40, 20), Qt::red).save(path("r1.png")));
    QVERIFY(GYTest::solidImage(QSize(40, 20), Qt::blue).save(path("r2.png")));
    // A Python fixture script writes the RAR from name=path pairs; book.rar's p1 is red and p2 is
    // blue, like the other archives.
    GYTest::runFixtureScript(QStringLiteral("make_rar4.py"),
                             {path("book.rar"), "p1.png=" + path("r1.png"), "p2.png=" + path("r2.png")});
    // The only member of fail.rar carries the blue picture, which unrarStandIn expects libarchive
    // to read.
    GYTest::runFixtureScript(QStringLiteral("make_rar4.py"), {path("fail.rar"), "fail.png=" + path("r2.png")});
}

void TestArchiveLoader::members_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QColor>("colour");
    // Two rows per archive, nine rows with the last one. A named member fitted into 20x20 keeps
    // its 2:1 shape as 20x10, and the whole archive at full size picks the first member in natural
    // order.
    for (const char *archive : {"book.zip", "comic.cbz", "book.tar", "book.rar"}) {
        const QString file = path(QString::fromLatin1(archive));
        QTest::addRow("%s member", archive) << "p2.png::ARC::" + file << QSize(20, 20) << QSize(20, 10) << QColor(Qt::blue);
        QTest::addRow("%s first in natural order", archive) << file << QSize(-1, -1) << QSize(40, 20) << QColor(Qt::red);
    }
    // an empty member name: the first entry, in archive order, with an ending
    QTest::newRow("empty member name") << "::ARC::" + path("book.zip") << QSize(-1, -1) << QSize(40, 20) << QColor(Qt::green);
}

void TestArchiveLoader::members()
{
    QFETCH(QString, name);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QColor, colour);
    QImage img;
    QSize orig;
    // An empty returned string means success.
    QCOMPARE(load(name, request, img, orig), QString());
    QCOMPARE(img.size(), expected);
    // The source size stays 40x20 whatever size was asked for.
    QCOMPARE(orig, QSize(40, 20));
    QCOMPARE(centre(img), colour);
    // nothing of the member is left behind
    QCOMPARE(filesBelow(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive")), QStringList());
}

// Two failure paths. With a member named, a missing archive is reported before any listing; with
// no member, the loader tries to list the archive and libarchive's open error is logged before the
// listing message.
void TestArchiveLoader::missingArchives()
{
    QImage img;
    QSize orig;
    QImage full;
    // Each warning the loader logs is declared so that it does not fail the test; the quotes are
    // part of the logged QString text.
    QTest::ignoreMessage(QtWarningMsg, "\"File doesn't seem to exist...\"");
    QCOMPARE(GYCLoadFileArchive::load("p1.png::ARC::" + path("gone.zip"), QSize(-1, -1), orig, img, full),
             QStringLiteral("File doesn't seem to exist..."));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("archive_read_open_filename")));
    QTest::ignoreMessage(QtWarningMsg, "\"Unable to list contents of archive file...\"");
    QCOMPARE(GYCLoadFileArchive::load(path("gone.zip"), QSize(-1, -1), orig, img, full),
             QStringLiteral("Unable to list contents of archive file..."));
    QVERIFY(img.isNull());
}

void TestArchiveLoader::nothingLeftBehind_data()
{
    QTest::addColumn<QString>("member");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("picture") << "p1.png" << true;
    QTest::newRow("corrupt picture") << "broken.png" << false;
    QTest::newRow("no picture") << "notes.text" << false;
}

void TestArchiveLoader::nothingLeftBehind()
{
    QFETCH(QString, member);
    QFETCH(bool, decodes);
    QImage img;
    QSize orig;
    QImage full;
    // The returned text is not checked, only whether a picture came out.
    GYCLoadFileArchive::load(member + "::ARC::" + path("mixed.zip"), QSize(-1, -1), orig, img, full);
    QCOMPARE(!img.isNull(), decodes);
    // neither the member nor its folder
    const QString folder = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive");
    // The folder itself must be gone, not just empty; on failure the message lists what was left
    // in it.
    QVERIFY2(!QFileInfo::exists(folder), qPrintable(filesBelow(folder).join(QLatin1Char(','))));
}

void TestArchiveLoader::unsafeAndHugeEntries()
{
    // Three entries whose names or link point outside the extraction folder: two parent steps, an
    // absolute path, and a symbolic link to a system file.
    GYTest::makeArchive(path("zip_with_parent_paths.zip"),
                        {{QStringLiteral("../../evil.png"), GYTest::pngBytes(QSize(8, 8), Qt::red)},
                         {QStringLiteral("/abs/evil.png"), GYTest::pngBytes(QSize(8, 8), Qt::red)},
                         {QStringLiteral("link.png"), {}, QStringLiteral("/etc/passwd")}},
                        "zip");
    for (const char *member : {"../../evil.png", "/abs/evil.png", "link.png"}) {
        QImage img;
        QSize orig;
        QImage full;
        GYCLoadFileArchive::load(QString::fromLatin1(member) + "::ARC::" + path("zip_with_parent_paths.zip"), QSize(-1, -1),
                                 orig, img, full);
        QVERIFY2(img.isNull(), member);
    }
    // nothing where the names point, from the cache's member folder or from anywhere else
    const QString members = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive");
    // The places an extracted name could land: above the cache member folder, its parent, the
    // absolute path, and above the working folder.
    for (const QString &place : {members + QStringLiteral("/../../evil.png"), members + QStringLiteral("/../evil.png"),
                                 QStringLiteral("/abs/evil.png"), QDir::currentPath() + QStringLiteral("/../../evil.png")})
        QVERIFY2(!QFileInfo::exists(place), qPrintable(place));
    QCOMPARE(filesBelow(members), QStringList());

    // an entry that claims 300 MiB is refused before anything is read
    GYTest::makeArchive(path("huge.tar"), {{QStringLiteral("huge.png"), {}, {}, qint64(300) * 1024 * 1024}}, "pax");
    QImage img;
    QSize orig;
    QImage full;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("too large")));
    // The size the entry declares, 300 * 1024 * 1024 bytes, is what gets judged; the returned text
    // and the logged warning both carry "too large".
    const QString text = GYCLoadFileArchive::load("huge.png::ARC::" + path("huge.tar"), QSize(-1, -1), orig, img, full);
    QVERIFY(text.contains(QLatin1String("too large")));
}

void TestArchiveLoader::specialMembers_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QColor>("colour");
    // Five refused members in the tar and two in the zip, each expecting an invalid colour, plus a
    // named regular member and the archive on its own, both red: eleven rows in all.
    const QStringList tar = {"a_hard_link.png", "b_fifo.png", "c_char_device.png", "d_block_device.png", "e_symlink.png"};
    const QStringList zip = {"a_char_device.png", "b_symlink.png"};
    for (const auto &[archive, refused] : {std::pair{QStringLiteral("special_members.tar"), tar},
                                           std::pair{QStringLiteral("special_members.zip"), zip}}) {
        for (const QString &member : refused)
            QTest::addRow("%s %s", qPrintable(archive), qPrintable(member)) << archive << member << QColor();
        QTest::addRow("%s regular member", qPrintable(archive)) << archive << "z_page.png" << QColor(Qt::red);
        QTest::addRow("%s first member", qPrintable(archive)) << archive << QString() << QColor(Qt::red);
    }
}

// A member that is no regular file (a hard link even with data of its own,
// a FIFO, a device, a symbolic link) is never extracted nor decoded, also
// when named; the archive's first picture is its first regular member.
void TestArchiveLoader::specialMembers()
{
    QFETCH(QString, archive);
    QFETCH(QString, member);
    QFETCH(QColor, colour);
    // Built on the first row for each archive and reused by the rest, since m_dir outlives the
    // rows.
    if (!QFileInfo::exists(path(archive))) {
        // the regular member is red; what the others carry, green
        QVERIFY(GYTest::solidImage(QSize(40, 20), Qt::red).save(path("page.png")));
        QVERIFY(GYTest::solidImage(QSize(40, 20), Qt::green).save(path("other.png")));
        GYTest::runFixtureScript(QStringLiteral("make_special_members.py"),
                                 {path(archive), path("page.png"), path("other.png")});
    }
    // An empty member means the archive alone, which must yield its first regular member.
    const QString name = member.isEmpty() ? path(archive) : member + QStringLiteral("::ARC::") + path(archive);
    QImage img;
    QSize orig;
    QImage full;
    GYCLoadFileArchive::load(name, QSize(-1, -1), orig, img, full);
    QCOMPARE(centre(img), colour);
    // The same name through the general loader must give the same result as the archive plugin.
    load(name, QSize(-1, -1), img, orig);
    QCOMPARE(centre(img), colour);
    QCOMPARE(filesBelow(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive")), QStringList());
}

void TestArchiveLoader::nesting()
{
    // a picture in a zip in a zip: followed
    GYTest::makeArchive(path("inner.zip"), {{QStringLiteral("pic.png"), GYTest::pngBytes(QSize(30, 10), Qt::red)}}, "zip");
    // The outer zip holds the bytes of inner.zip as a member, two archives deep.
    GYTest::makeArchive(path("outer.zip"), {{QStringLiteral("inner.zip"), GYTest::readFile(path("inner.zip"))}}, "zip");
    QImage img;
    QSize orig;
    QCOMPARE(load("inner.zip::ARC::" + path("outer.zip"), QSize(-1, -1), img, orig), QString());
    QCOMPARE(img.size(), QSize(30, 10));

    // four levels: not followed
    QByteArray level = GYTest::readFile(path("inner.zip"));
    // Each pass wraps the previous bytes in a new level.zip. After three passes the chain is
    // level.zip > next.zip > next.zip > inner.zip > pic.png, four archives deep.
    for (int i = 0; i < 3; ++i) {
        GYTest::makeArchive(path("level.zip"), {{QStringLiteral("next.zip"), level}}, "zip");
        level = GYTest::readFile(path("level.zip"));
    }
    load("next.zip::ARC::" + path("level.zip"), QSize(-1, -1), img, orig);
    // Depends on load() clearing img, because the previous load left a 30x10 picture in it.
    QVERIFY(img.isNull());
}

void TestArchiveLoader::memberAtRequestedSize_data()
{
    QTest::addColumn<QString>("member");
    QTest::newRow("picture") << "page.png";
    QTest::newRow("A4 page") << "a4.pdf";
    // 14400 pt square, the most a PDF page may be: about 27000 pixels a
    // side at full size, a gigabyte held at once
    QTest::newRow("huge page") << "huge.pdf";
}

// A member is decoded at the size asked for, whatever its kind, exactly as
// the same file on its own: the same picture and the same source size,
// and never held here at full size.
void TestArchiveLoader::memberAtRequestedSize()
{
    QFETCH(QString, member);
    const QString book = path("sized.cbz");
    // Built once on the first row; later rows reuse sized.cbz and the single files beside it.
    if (!QFileInfo::exists(book)) {
        GYTest::writeFile(path("page.png"), GYTest::pngBytes(QSize(3000, 2000), Qt::red));
        GYTest::makeColouredPdf(path("a4.pdf"), {Qt::blue});
        // A 14400 pt square page, blue like the A4 one.
        GYTest::makeColouredPdf(path("huge.pdf"), {Qt::blue}, QPageSize(QSizeF(14400, 14400), QPageSize::Point));
        QList<GYTest::ArchiveEntry> entries;
        for (const char *name : {"page.png", "a4.pdf", "huge.pdf"})
            entries.append({QString::fromLatin1(name), GYTest::readFile(path(QString::fromLatin1(name)))});
        GYTest::makeArchive(book, entries, "zip");
    }

    // the main window's default size
    const QSize request(500, 400);
    QImage alone;
    QSize aloneOrig;
    // The file on its own is the reference the member is compared with.
    QCOMPARE(load(path(member), request, alone, aloneOrig), QString());
    QVERIFY(!alone.isNull());

    QImage img;
    QSize orig;
    QCOMPARE(load(member + "::ARC::" + book, request, img, orig), QString());
    // Source size, scaled size and centre colour must all match those of the lone file.
    QCOMPARE(orig, aloneOrig);
    QCOMPARE(img.size(), alone.size());
    QCOMPARE(centre(img), centre(alone));

    // this process, which the huge page at full size would take past a
    // gigabyte
    const qint64 peakKiB = GYTest::peakMemoryKiB(QCoreApplication::applicationPid());
    // The peak covers the whole process so far, including earlier rows and tests, and must stay
    // under 400 * 1024 KiB, that is 400 MiB.
    QVERIFY2(peakKiB > 0 && peakKiB < 400 * 1024, qPrintable(QStringLiteral("peak %1 MiB").arg(peakKiB / 1024)));
}

void TestArchiveLoader::twoThreads()
{
    std::atomic<int> wrong{0};
    // Four threads make 15 loads each, 60 in all, from one cbz. A thread asks for p1 when t + i is
    // even and for p2 otherwise, so different members are requested at the same time.
    GYTest::runConcurrently(4, [&](int t) {
        for (int i = 0; i < 15; ++i) {
            const bool red = (t + i) % 2 == 0;
            QImage img;
            QSize orig;
            GYCLoadFile::get().load((red ? "p1.png::ARC::" : "p2.png::ARC::") + path("comic.cbz"), QSize(20, 20), orig, img);
            // QCOMPARE would only return from the lambda, so failures are counted here and
            // compared once on the test's thread.
            if (img.size() != QSize(20, 10) || centre(img) != (red ? QColor(Qt::red) : QColor(Qt::blue)))
                ++wrong;
        }
    });
    QCOMPARE(wrong.load(), 0);
    // Concurrent loads must also leave no archive folder behind.
    QVERIFY(!QFileInfo::exists(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive")));
}

// The window hides to the tray (and cleans up) while the image thread
// decodes members: leftovers go, the members in use stay.
void TestArchiveLoader::cleanUpWhileLoading()
{
    const QString zip = path("big.zip");
    // two members, taken in turns, so that no load is answered from the cache
    GYTest::makeArchive(zip, {{QStringLiteral("a.png"), GYTest::pngBytes(QSize(3000, 2000), Qt::red)},
                              {QStringLiteral("b.png"), GYTest::pngBytes(QSize(3000, 2000), Qt::blue)}});
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    const QString folder = cacheDir + QStringLiteral("/archive");
    std::atomic<int> wrong{0};
    // Counts the loader threads still running; the cleaning thread stops once it reaches zero.
    std::atomic<int> loading{2};
    GYTest::runConcurrently(3, [&](int t) {
        // Thread 2 keeps planting a leftover file and running the cleanup while threads 0 and 1
        // load.
        if (t == 2) {
            while (loading.load() > 0) {
                // a load that died left this (the folder may go meanwhile)
                QDir().mkpath(folder);
                QFile left(folder + QStringLiteral("/member_left.png"));
                if (left.open(QIODevice::WriteOnly))
                    left.write("x");
                GYCScriptsFilesPaths::removeTemporaryFolders(cacheDir);
            }
            return;
        }
        for (int i = 0; i < 12; ++i) {
            QImage img;
            QSize orig;
            // 3000x2000 fitted into 300x300 is 300x200, so any other size counts as a load the
            // cleanup disturbed.
            GYCLoadFile::get().load(QString::fromLatin1((i + t) % 2 ? "a.png::ARC::" : "b.png::ARC::") + zip, QSize(300, 300), orig, img);
            if (img.size() != QSize(300, 200))
                ++wrong;
        }
        // Decremented only after all 12 loads of this thread.
        --loading;
    });
    QCOMPARE(wrong.load(), 0);
    // A last cleanup, with no load running, must remove the folder, member_left.png included.
    GYCScriptsFilesPaths::removeTemporaryFolders(cacheDir);
    QVERIFY(!QFileInfo::exists(folder));
}

void TestArchiveLoader::unrarStandIn()
{
    QTemporaryDir bin;
    // The script from the test data is installed as the only unrar, and the yellow member.png is
    // put beside it.
    GYTest::onlyPrograms(bin, {{QStringLiteral("unrar"), GYTest::readFile(QStringLiteral(GY_TESTS_SOURCE_DIR "/data/unrar-standin.sh"))}});
    QVERIFY(GYTest::solidImage(QSize(40, 20), Qt::yellow).save(bin.filePath(QStringLiteral("member.png"))));

    // the stand-in's member (yellow) wins over what libarchive would read (blue)
    QImage img;
    QSize orig;
    // In book.rar this member is blue, so yellow proves the picture came from unrar.
    QCOMPARE(load("p2.png::ARC::" + path("book.rar"), QSize(-1, -1), img, orig), QString());
    QCOMPARE(centre(img), QColor(Qt::yellow));
    // The script logs each call as one line of arguments joined by '|'; exactly one call is
    // expected.
    const QStringList log = QString::fromUtf8(GYTest::readFile(bin.filePath(QStringLiteral("unrar.log")))).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(log.size(), 1);
    const QStringList args = log.first().split(QLatin1Char('|'));
    // Extract, assume yes, end of switches, the archive, the member, then an output folder.
    QCOMPARE(args.mid(0, 5), QStringList({"x", "-y", "--", path("book.rar"), "p2.png"}));
    // The output folder is a fresh cache subfolder starting with unrar_, and it is gone once the
    // picture has been read.
    QVERIFY(args.value(5).startsWith(GYCConfigFiles::get().getCacheDir() + QStringLiteral("/unrar_")));
    QVERIFY(!QFileInfo::exists(args.value(5)));

    // a member unrar cannot extract is read by libarchive
    QCOMPARE(load("fail.png::ARC::" + path("fail.rar"), QSize(-1, -1), img, orig), QString());
    QCOMPARE(centre(img), QColor(Qt::blue));
}

void TestArchiveLoader::outsidePrograms()
{
    QTemporaryDir bin;
    // Copies frame.png from the script's own folder to the path that follows -o; it serves as both
    // xcf2png and ffmpegthumbnailer.
    const QByteArray writesPng = "#!/bin/sh\n"
                                 "out=\"\"; prev=\"\"\n"
                                 "for a; do [ \"$prev\" = \"-o\" ] && out=\"$a\"; prev=\"$a\"; done\n"
                                 "/bin/cp \"$(/usr/bin/dirname \"$0\")/frame.png\" \"$out\"\n";
    GYTest::onlyPrograms(bin, {{QStringLiteral("xcf2png"), writesPng}, {QStringLiteral("ffmpegthumbnailer"), writesPng}});
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::magenta).save(bin.filePath(QStringLiteral("frame.png")), "png"));
    const QString cache = GYCConfigFiles::get().getCacheDir();
    // The top-level cache files before any call, so the test can check that no program output
    // stays in the cache.
    const QStringList cacheBefore = QDir(cache).entryList(QDir::Files);

    QImage img;
    QSize orig;
    // The source size is taken from the program's output, 300x200, which fitted into 60x60 gives
    // 60x40.
    QCOMPARE(GYCLoadFileXCF::load(path("any.xcf"), QSize(60, 60), orig, img), QString());
    QCOMPARE(orig, QSize(300, 200));
    QCOMPARE(img.size(), QSize(60, 40));
    img = QImage();
    // A request of -1x-1 returns the frame at its full 300x200.
    QCOMPARE(GYCLoadFileVideo::load(path("any.mp4"), QSize(-1, -1), orig, img), QString());
    QCOMPARE(img.size(), QSize(300, 200));
    QCOMPARE(QDir(cache).entryList(QDir::Files), cacheBefore);

    // failing programs
    GYTest::onlyPrograms(bin, {{QStringLiteral("xcf2png"), "#!/bin/sh\nexit 1\n"}, {QStringLiteral("ffmpegthumbnailer"), "#!/bin/sh\nexit 3\n"}});
    img = QImage();
    // An xcf2png that exits with 1 and writes nothing is reported as an invalid PNG.
    QTest::ignoreMessage(QtWarningMsg, "Invalid PNG image rendered by xcftools.");
    QCOMPARE(GYCLoadFileXCF::load(path("any.xcf"), QSize(60, 60), orig, img), QStringLiteral("Invalid PNG image rendered by xcftools."));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error code 3")));
    // The exit code of the thumbnailer appears in the message.
    QCOMPARE(GYCLoadFileVideo::load(path("any.mp4"), QSize(-1, -1), orig, img),
             QStringLiteral("ffmpegthumbnailer ended with error code 3 - is it installed?"));
    QVERIFY(img.isNull());
    QCOMPARE(QDir(cache).entryList(QDir::Files), cacheBefore);

    // absent programs
    QTemporaryDir empty;
    // With an empty program folder, xcf2png is reported by its package name and the video
    // thumbnailer with code -2.
    GYTest::onlyPrograms(empty, {});
    QTest::ignoreMessage(QtWarningMsg, "'xcftools' not found");
    QCOMPARE(GYCLoadFileXCF::load(path("any.xcf"), QSize(60, 60), orig, img), QStringLiteral("'xcftools' not found"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error code -2")));
    QCOMPARE(GYCLoadFileVideo::load(path("any.mp4"), QSize(-1, -1), orig, img),
             QStringLiteral("ffmpegthumbnailer ended with error code -2 - is it installed?"));
}

void TestArchiveLoader::thumbnailerThatHangs()
{
    QTemporaryDir bin;
    // The script sleeps for 120 s. The loader must give up with code -1 and return in under 60 s,
    // which is what the timer checks.
    GYTest::onlyPrograms(bin, {{QStringLiteral("ffmpegthumbnailer"), "#!/bin/sh\nexec /bin/sleep 120\n"}});
    QImage img;
    QSize orig;
    QElapsedTimer timer;
    timer.start();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error code -1")));
    QCOMPARE(GYCLoadFileVideo::load(path("any.mp4"), QSize(-1, -1), orig, img),
             QStringLiteral("ffmpegthumbnailer ended with error code -1 - is it installed?"));
    QVERIFY(img.isNull());
    QVERIFY(timer.elapsed() < 60000);
}

GY_TEST_MAIN(TestArchiveLoader)

#include "tst_gyc_loadfile_archive.moc"
