/*
 * Tests EPUB unpacking by the GYCScriptsImages singleton. Each case builds an archive with
 * GYTest::makeArchive, passes it to loadEPUB, and checks the returned list. Item 0 is the title,
 * item 1 is a base64 cover (an empty string when there is none), and the rest are absolute chapter
 * paths below folder(). Further cases check that entry names never write outside that folder.
 * Damaged, unopenable, oversized and stalled books must return an empty list, and a
 * wanted-callback can stop unpacking between files. The analysis cases call analyzeEpubMetaData
 * directly with package-document text and compare the title, cover id, id-to-file map and spine it
 * fills in.
 */
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsimages.h"

#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStringEncoder>

#include <atomic>
#include <thread>

using GYTest::ArchiveEntry;
using Book = QList<ArchiveEntry>;

namespace {

QString folder()
{
    // The extraction folder in the cache; every chapter path loadEPUB returns lies below it.
    return GYCConfigFiles::get().getCacheDir() + QStringLiteral("/epub");
}

QByteArray image(const QSize &size, const char *format = "JPEG")
{
    // An encoded picture of the given size; coverSize later reads that size back from the result.
    return GYTest::imageBytes(size, Qt::darkRed, format);
}

// The frame of every book: the mimetype and the container file, then the
// given entries, and a page for every other name.
Book book(const Book &entries, const QStringList &pages = {})
{
    // The two frame entries come first, then the given entries, then pages whose body is their own
    // name, so a page's content shows which name wrote it.
    Book all = {{"mimetype", "application/epub+zip"},
                {"META-INF/container.xml", "<?xml version=\"1.0\"?><container version=\"1.0\"/>"}};
    all << entries;
    for (const QString &page : pages)
        all << ArchiveEntry{page, "<html><body>" + page.toUtf8() + "</body></html>"};
    return all;
}

QSize coverSize(const QVariant &base64)
{
    // An empty string decodes to no bytes and fails the check below, so a missing cover and a
    // cover not in JPEG form both give an invalid QSize.
    const QByteArray jpeg = QByteArray::fromBase64(base64.toString().toLatin1());
    if (!jpeg.startsWith("\xff\xd8"))
        return {};
    return QImage::fromData(jpeg, "JPEG").size();
}

QStringList chapters(const QVariantList &result)
{
    QStringList paths;
    // Skips item 0 (the title) and item 1 (the cover); the rest are chapter paths.
    for (const QVariant &item : result.mid(2))
        paths << item.toString();
    return paths;
}

QStringList below(const QString &root, const QStringList &relative)
{
    QStringList paths;
    // Turns relative archive names into the absolute form loadEPUB returns.
    for (const QString &path : relative)
        paths << root + '/' + path;
    return paths;
}

// Every file, folder and link below root, except the extraction folder.
QStringList tree(const QString &root)
{
    QStringList found;
    // Hidden and system entries and links are listed too, so any file a load creates shows up in a
    // snapshot.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != folder() && !path.startsWith(folder() + '/'))
            found << path;
    }
    // Sorted so that snapshots taken before and after a load compare equal whatever order the
    // iterator used.
    found.sort();
    return found;
}

} // namespace

class TestEpub : public QObject
{
    Q_OBJECT

private slots:
    void books_data();
    void books();
    void traversal();
    void corruptData();
    void cannotOpen();
    void noLongerWanted();
    void bookWhoseReadsStall();
    void sizeBounds();
    void inflatingCover();
    void analysis_data();
    void analysis();

private:
    QVariantList load(const Book &entries, const char *format = "zip");
    QTemporaryDir m_dir;
};

QVariantList TestEpub::load(const Book &entries, const char *format)
{
    // One fixed path in m_dir, so each call replaces the previous book file before loading.
    const QString path = m_dir.filePath(QStringLiteral("book.epub"));
    GYTest::makeArchive(path, entries, format);
    return GYCScriptsImages::get().loadEPUB(path);
}

void TestEpub::books_data()
{
    QTest::addColumn<Book>("entries");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("cover");
    QTest::addColumn<QStringList>("chapters");
    QTest::addColumn<QStringList>("notFound");

    // An invalid size means the row expects no cover, which books() also checks as an empty
    // string.
    const QSize none;
    const QSize coverJpg(21, 13);
    const QStringList oebpsPages = {"OEBPS/c1.xhtml", "OEBPS/c2.xhtml"};
    const QByteArray plainOpf = GYTest::epubPackageDocument("Plain", {"c1=c1.xhtml", "c2=c2.xhtml"}, {"c1", "c2"});

    QTest::newRow("package document in a folder")
        << book({{"OEBPS/content.opf", plainOpf}}, oebpsPages) << "Plain" << none << oebpsPages << QStringList();
    QTest::newRow("package document at the root")
        << book({{"content.opf", plainOpf}}, {"c1.xhtml", "c2.xhtml"}) << "Plain" << none
        << QStringList({"c1.xhtml", "c2.xhtml"}) << QStringList();
    // The meta cover names the image id, which heads the spine but is no page. The cover page is
    // held back and dropped once a cover is known, so both ids are reported and one chapter is
    // left.
    QTest::newRow("meta cover naming cover.jpg, spine starting with the cover page")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("Covered", {"img=images/cover.jpg", "cp=cover.xhtml", "c1=c1.xhtml"},
                                           {"cp", "c1"}, "<meta name=\"cover\" content=\"img\"/>")},
                 {"OEBPS/images/cover.jpg", image(coverJpg)}},
                {"OEBPS/cover.xhtml", "OEBPS/c1.xhtml"})
        << "Covered" << coverJpg << QStringList({"OEBPS/c1.xhtml"}) << QStringList({"img", "cp"});
    QTest::newRow("no cover, title page first")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("Titled", {"tp=titlepage.xhtml", "c1=c1.xhtml"}, {"tp", "c1"})}},
                {"OEBPS/titlepage.xhtml", "OEBPS/c1.xhtml"})
        << "Titled" << none << QStringList({"OEBPS/titlepage.xhtml", "OEBPS/c1.xhtml"}) << QStringList();
    // The cover comes from the cover.jpg name alone. Because a cover is now known, the held-back
    // title page leaves the chapters and its id is reported.
    QTest::newRow("title page dropped when a cover is known")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"pic=cover.jpg", "tp=titlepage.xhtml", "c1=c1.xhtml"}, {"tp", "c1"})},
                 {"OEBPS/cover.jpg", image(coverJpg)}},
                {"OEBPS/titlepage.xhtml", "OEBPS/c1.xhtml"})
        << "T" << coverJpg << QStringList({"OEBPS/c1.xhtml"}) << QStringList({"tp"});
    QTest::newRow("cover.png and other JPEG names are no covers")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"png=cover.png", "jpg=front.jpg", "c1=c1.xhtml"}, {"c1"})},
                 {"OEBPS/cover.png", image(coverJpg, "PNG")},
                 {"OEBPS/front.jpg", image(coverJpg)}},
                {"OEBPS/c1.xhtml"})
        << "T" << none << QStringList({"OEBPS/c1.xhtml"}) << QStringList();
    // A meta cover that names a page removes that page from the chapters. The image named like a
    // cover is then not used, so no cover is shown.
    QTest::newRow("meta cover naming a page")
        << book({{"OEBPS/content.opf",
                  GYTest::epubPackageDocument("T", {"intro=intro.xhtml", "c1=c1.xhtml"}, {"intro", "c1"}, "<meta name=\"cover\" content=\"intro\"/>")},
                 {"OEBPS/images/cover.jpg", image(coverJpg)}},
                {"OEBPS/intro.xhtml", "OEBPS/c1.xhtml"})
        << "T" << none << QStringList({"OEBPS/c1.xhtml"}) << QStringList();
    // Name matching ignores case, and only the first matching entry is taken; the later 8x8 image
    // does not win.
    QTest::newRow("first file named like a cover, in capitals")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml"}, {"c1"})},
                 {"OEBPS/Images/COVER.JPG", image(coverJpg)},
                 {"OEBPS/_cover_image_.jpeg", image(QSize(8, 8))}},
                {"OEBPS/c1.xhtml"})
        << "T" << coverJpg << QStringList({"OEBPS/c1.xhtml"}) << QStringList();
    // gzip data, which Qt's readers take for a compressed drawing: drawn
    // by the decoder process
    QTest::newRow("compressed drawing named like a cover")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml"}, {"c1"})},
                 {"OEBPS/cover.jpg", GYTest::gzipped(GYTest::svgDrawing(coverJpg, Qt::darkRed))}},
                {"OEBPS/c1.xhtml"})
        << "T" << coverJpg << QStringList({"OEBPS/c1.xhtml"}) << QStringList();
    // a photo stored on its side, turned by its orientation tag
    const QString sideways = m_dir.filePath(QStringLiteral("sideways.jpg"));
    GYTest::writeFile(sideways, image(coverJpg));
    // The expected cover is the stored size transposed: 21x13 comes back 13x21.
    GYTest::setExifOrientation(sideways, QStringLiteral("6"));
    QTest::newRow("JPEG cover with an orientation tag")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml"}, {"c1"})},
                 {"OEBPS/cover.jpg", GYTest::readFile(sideways)}},
                {"OEBPS/c1.xhtml"})
        << "T" << coverJpg.transposed() << QStringList({"OEBPS/c1.xhtml"}) << QStringList();
    // The doubled '<' breaks the XML at the second itemref, so only c1, read before the error,
    // becomes a chapter.
    QTest::newRow("malformed package document keeps what came before")
        << book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml", "c2=c2.xhtml"}, {"c1", "c2"})
                                           .replace("<itemref idref=\"c2\"/>", "<<itemref idref=\"c2\"/>")}},
                oebpsPages)
        << "T" << none << QStringList({"OEBPS/c1.xhtml"}) << QStringList();
    // A second package document inside a folder is skipped, while one at the root in the next row
    // wins although it comes later.
    QTest::newRow("later package document in a folder is ignored")
        << book({{"OEBPS/content.opf", plainOpf}, {"extra/other.opf", GYTest::epubPackageDocument("Other", {"x=x.xhtml"}, {"x"})}},
                oebpsPages + QStringList({"extra/x.xhtml"}))
        << "Plain" << none << oebpsPages << QStringList();
    QTest::newRow("later package document at the root replaces")
        << book({{"OEBPS/content.opf", plainOpf}, {"root.opf", GYTest::epubPackageDocument("Root", {"x=x.xhtml"}, {"x"})}},
                oebpsPages + QStringList({"x.xhtml"}))
        << "Root" << none << QStringList({"x.xhtml"}) << QStringList();

    // The full ArchiveEntry form gives a raw name holding a byte that is not valid UTF-8;
    // unpacking goes on past it.
    QTest::newRow("an entry name that is not UTF-8 ends nothing")
        << book({{"OEBPS/content.opf", plainOpf}, {{}, "x", {}, 0, "OEBPS/bad\xff.css"}}, oebpsPages) << "Plain"
        << none << oebpsPages << QStringList();

    // A byte order mark plus a declaration changed to UTF-16, so the title's accented letters must
    // survive the declared encoding.
    QStringEncoder toUtf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray utf16 = toUtf16(QString::fromUtf8(GYTest::epubPackageDocument("Zoë's Bücher", {"c1=c1.xhtml"}, {"c1"}))
                                         .replace("UTF-8", "UTF-16"));
    QTest::newRow("package document in UTF-16")
        << book({{"OEBPS/content.opf", utf16}}, {"OEBPS/c1.xhtml"}) << QString::fromUtf8("Zoë's Bücher") << none
        << QStringList({"OEBPS/c1.xhtml"}) << QStringList();
}

void TestEpub::books()
{
    QFETCH(Book, entries);
    QFETCH(QString, title);
    QFETCH(QSize, cover);
    QFETCH(QStringList, chapters);
    QFETCH(QStringList, notFound);

    // Each unresolved id is logged at debug level. Ignoring exactly these makes both an unexpected
    // and a missing message fail the row.
    for (const QString &id : notFound)
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("ID not found: \"%1\"").arg(id)));
    const QVariantList result = load(entries);
    QVERIFY(result.size() >= 2);
    QCOMPARE(result.at(0).toString(), title);
    // Item 1 must be a QString even without a cover, and then an empty one, not merely one that
    // fails to decode.
    QCOMPARE(result.at(1).metaType(), QMetaType::fromType<QString>());
    QCOMPARE(coverSize(result.at(1)), cover);
    if (!cover.isValid())
        QCOMPARE(result.at(1).toString(), QString());
    QCOMPARE(::chapters(result), below(folder(), chapters));
    // Every returned chapter must exist as a regular file after unpacking.
    for (const QString &chapter : ::chapters(result))
        QVERIFY2(QFileInfo(chapter).isFile(), qPrintable(chapter));
}

void TestEpub::traversal()
{
    // A separate temporary folder stands for a place outside the extraction folder; its tree must
    // not change.
    QTemporaryDir outside;
    GYTest::writeFile(outside.filePath("secret.xml"), image(QSize(5, 5), "PNG"));
    // from the package document's folder to the outside image
    const QString upToRoot = QStringLiteral("../").repeated(QDir::cleanPath(folder()).count('/') + 4);
    // mid(1) drops the leading '/' of the absolute path, so the href is relative yet ends at the
    // outside image.
    const QString leak = upToRoot + outside.filePath("secret.xml").mid(1);

    // The names try parent steps, an absolute path, a step out after a folder, a link entry
    // OEBPS/link aimed at the outside folder with a file through it, and a cover climbing out. The
    // spine also names a page outside.
    const Book entries = book(
        {{"OEBPS/content.opf",
          GYTest::epubPackageDocument("T", {"c1=c1.xhtml", "out=../../../outside.xhtml", "up=../up.xhtml", "in=link/through.xhtml", "leak=" + leak},
              {"out", "c1", "up", "in"}, "<meta name=\"cover\" content=\"leak\"/>")},
         {"../../evil.xhtml", "x"},
         {outside.filePath("absolute.xhtml"), "x"},
         {"OEBPS/../../escape.xhtml", "x"},
         {"OEBPS/link", {}, outside.path()},
         {"OEBPS/link/through.xhtml", "x"},
         {"OEBPS/hard/../../../cover.jpg", image(QSize(9, 9))}},
        {"OEBPS/c1.xhtml", "up.xhtml"});

    // the fixture holds what it claims
    const QString path = m_dir.filePath("traversal.epub");
    GYTest::makeArchive(path, entries);
    // Confirms the archive kept these names as given; otherwise the checks below would prove
    // nothing.
    const QStringList stored = GYTest::archiveNames(path);
    QVERIFY(stored.contains("../../evil.xhtml"));
    QVERIFY(stored.contains(outside.filePath("absolute.xhtml")));
    QVERIFY(stored.contains("OEBPS/link"));

    // The parent of home and the outside folder are snapshotted; neither may gain, lose or change
    // an entry during the load.
    const QString home = QDir::cleanPath(QDir::homePath() + "/..");
    const QStringList homeBefore = tree(home);
    const QStringList outsideBefore = tree(outside.path());

    const QVariantList result = GYCScriptsImages::get().loadEPUB(path);
    QCOMPARE(tree(home), homeBefore);
    QCOMPARE(tree(outside.path()), outsideBefore);
    QVERIFY(result.size() >= 2);
    QCOMPARE(result.at(1).toString(), QString());
    // Only pages inside survive. up.xhtml resolves to the book's root, and through.xhtml is a
    // plain file because the link entry is not made a link. out and the leaked cover give nothing.
    QCOMPARE(::chapters(result), below(folder(), {"OEBPS/c1.xhtml", "up.xhtml", "OEBPS/link/through.xhtml"}));
    QVERIFY(!QFileInfo(folder() + "/OEBPS/link").isSymLink());
    // an absolute name is not written, not even below the folder
    QVERIFY(!QFileInfo::exists(folder() + outside.filePath("absolute.xhtml")));
}

void TestEpub::corruptData()
{
    // 16 bytes repeated 8192 times make 131072. pax stores them uncompressed, so the pattern can
    // be found in the raw file.
    const QByteArray big = QByteArray("0123456789abcdef").repeated(8192);
    const QString path = m_dir.filePath("cut.epub");
    GYTest::makeArchive(path,
                        book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml"}, {"c1"})},
                              {"OEBPS/c1.xhtml", "<html/>"},
                              {"OEBPS/big.bin", big}},
                             {"OEBPS/c2.xhtml"}),
                        "pax");
    // cut in the middle of big.bin's data
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 start = file.readAll().indexOf("0123456789abcdef");
    QVERIFY(start > 0);
    // Cut at the data's start plus half its length: a start of 2560 keeps 2560 + 65536 bytes.
    QVERIFY(file.resize(start + big.size() / 2));
    file.close();

    QTest::ignoreMessage(QtWarningMsg, "Unable to read file: \"OEBPS/big.bin\"");
    QTest::ignoreMessage(QtWarningMsg, "EPUB cannot be displayed!");
    // The read error ends the whole load with an empty list.
    QCOMPARE(GYCScriptsImages::get().loadEPUB(path), QVariantList());
    // what came before stays
    QVERIFY(QFileInfo::exists(folder() + "/OEBPS/c1.xhtml"));
    // c2.xhtml follows big.bin in the archive, so unpacking stopped before it.
    QVERIFY(!QFileInfo::exists(folder() + "/OEBPS/c2.xhtml"));
}

void TestEpub::cannotOpen()
{
    // A stale folder left by an earlier book; an archive that cannot be opened must still remove
    // the whole extraction folder.
    QVERIFY(QDir().mkpath(folder() + "/stale"));
    GYTest::writeFile(folder() + "/stale/old.xhtml", "old");
    const QString path = m_dir.filePath("garbage.epub");
    GYTest::writeFile(path, QByteArray("not a book ").repeated(100));

    // The return code is matched by its form, not a fixed value.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^ERROR: archive_read_open_filename\\(\\) returned code of -?\\d+$"));
    QCOMPARE(GYCScriptsImages::get().loadEPUB(path), QVariantList());
    QVERIFY(!QFileInfo::exists(folder()));
}

// A book that is no longer wanted when its turn comes leaves the folder to
// the book there; one that stops being wanted while it is unpacked stops.
void TestEpub::noLongerWanted()
{
    const QVariantList shown = load(book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml"}, {"c1"})}},
                                         {"OEBPS/c1.xhtml"}));
    QCOMPARE(::chapters(shown), below(folder(), {"OEBPS/c1.xhtml"}));
    const QString other = m_dir.filePath("other.epub");
    GYTest::makeArchive(other, book({{"OEBPS/content.opf", GYTest::epubPackageDocument("U", {"c2=c2.xhtml"}, {"c2"})}},
                                    {"OEBPS/c2.xhtml"}));

    // A callback that refuses at once: nothing is unpacked and the shown book's page stays.
    QCOMPARE(GYCScriptsImages::get().loadEPUB(other, [] { return false; }), QVariantList());
    QVERIFY(QFileInfo::exists(folder() + "/OEBPS/c1.xhtml"));

    // wanted for its turn and its first file
    int asked = 0;
    // The callback is asked before the book and before each file. True twice and then false writes
    // only the first entry, mimetype, and the third ask stops before container.xml.
    QCOMPARE(GYCScriptsImages::get().loadEPUB(other, [&asked] { return ++asked <= 2; }), QVariantList());
    QCOMPARE(asked, 3);
    QVERIFY(QFileInfo::exists(folder() + "/mimetype"));
    QVERIFY(!QFileInfo::exists(folder() + "/META-INF/container.xml"));
    QVERIFY(!QFileInfo::exists(folder() + "/OEBPS/c2.xhtml"));

    // and wanted all along, it is unpacked
    QCOMPARE(::chapters(GYCScriptsImages::get().loadEPUB(other, [] { return true; })), below(folder(), {"OEBPS/c2.xhtml"}));
}

// A book whose reads stop answering in its middle (a share that went
// away) holds nothing the next book needs: the next one is unpacked while
// the read still waits, and once it returns, the book left behind writes
// nothing more into the folder. (The reads are held far longer than this
// takes, then answered, so that a wait for them fails here in words.)
void TestEpub::bookWhoseReadsStall()
{
    GYTest::StallingFileSystem stalling;
    // Skips where a file system that can hold reads cannot be set up.
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    // noise, which does not compress, so that its later files lie far from
    // its first
    QByteArray noise(512 * 1024, Qt::Uninitialized);
    // A fixed seed gives the same archive each run; the buffer is filled as 32-bit words, a
    // quarter of its byte count.
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    const QString stalledPath = m_dir.filePath(QStringLiteral("stalled.epub"));
    GYTest::makeArchive(stalledPath,
                        book({{"OEBPS/content.opf", GYTest::epubPackageDocument("Stalled", {"s1=s1.xhtml"}, {"s1"})},
                              {"OEBPS/noise.bin", noise}},
                             {"OEBPS/s1.xhtml", "OEBPS/c1.xhtml"}),
                        "zip");
    const QByteArray stalledBook = GYTest::readFile(stalledPath);
    const QString stalled = stalling.addFile(QStringLiteral("stalled.epub"), stalledBook);
    constexpr int holdMs = 60000;
    // Reads from half the book's size onward are held for up to holdMs, so the early entries come
    // through and the later ones wait.
    stalling.holdReadsFrom(stalledBook.size() / 2, holdMs);
    QElapsedTimer held;
    held.start();

    std::atomic<bool> done{false};
    // Starts as a marker, so a thread that never stored a result can be told apart from one that
    // returned an empty list.
    QVariantList stalledResult{QStringLiteral("unset")};
    // Unpacked on its own thread, since loadEPUB blocks there while the read is held.
    std::thread unpacking([&] {
        stalledResult = GYCScriptsImages::get().loadEPUB(stalled);
        done = true;
    });
    // Runs on every exit, failed checks included: the reads are released before the join, or the
    // join would wait out the whole hold.
    const auto join = qScopeGuard([&] {
        stalling.release();
        unpacking.join();
    });
    // Waits until the unpacking thread sits in a held read, so the next load truly overlaps it.
    QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0; }, holdMs / 2), "the book is not being read");

    const QVariantList next = load(book({{"OEBPS/content.opf", GYTest::epubPackageDocument("Next", {"c1=c1.xhtml"}, {"c1"})}},
                                        {"OEBPS/c1.xhtml"}));
    QCOMPARE(next.value(0).toString(), QStringLiteral("Next"));
    QCOMPARE(::chapters(next), below(folder(), {"OEBPS/c1.xhtml"}));
    // The next book finished while the read was still held and before the hold ran out.
    QVERIFY2(stalling.heldNow() > 0 && held.elapsed() < holdMs, "the next book waited for the stalled read");
    QVERIFY(!done);

    // what the stalled book reads from now on goes nowhere
    stalling.release();
    QVERIFY(GYTest::waitFor([&] { return done.load(); }, holdMs));
    // Once released, the book left behind returns empty; the folder keeps the next book's page and
    // gains none of the stalled book's files.
    QCOMPARE(stalledResult, QVariantList());
    QCOMPARE(GYTest::readFile(folder() + "/OEBPS/c1.xhtml"), QByteArray("<html><body>OEBPS/c1.xhtml</body></html>"));
    QVERIFY(!QFileInfo::exists(folder() + "/OEBPS/noise.bin"));
    QVERIFY(!QFileInfo::exists(folder() + "/OEBPS/s1.xhtml"));
}

void TestEpub::sizeBounds()
{
    const qint64 mib = 1024 * 1024;
    const ArchiveEntry package = {"content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml"}, {"c1"})};
    const ArchiveEntry page = {"c1.xhtml", "<html/>"};

    // an entry over 256 MiB is left out, the rest of the book is there
    QTest::ignoreMessage(QtWarningMsg, "Not unpacking an entry larger than 256 MiB: \"huge.bin\"");
    // The fourth field gives huge.bin 256 MiB + 1 = 268435457 bytes, one over the limit.
    const QVariantList skipped = load({package, {"huge.bin", {}, {}, 256 * mib + 1}, page}, "pax");
    QCOMPARE(::chapters(skipped), below(folder(), {"c1.xhtml"}));
    QVERIFY(!QFileInfo::exists(folder() + "/huge.bin"));

    // at most 1 GiB a book, counting the files left out
    Book large = {package};
    for (int i = 0; i < 4; ++i)
        large << ArchiveEntry{QStringLiteral("part%1.bin").arg(i), {}, {}, 256 * mib + 1};
    large << page;
    for (int i = 0; i < 3; ++i)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Not unpacking an entry larger than 256 MiB: \"part%1.bin\"").arg(i)));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^The book unpacks to more than 1 GiB: "));
    QTest::ignoreMessage(QtWarningMsg, "EPUB cannot be displayed!");
    QCOMPARE(load(large, "pax"), QVariantList());
}

// A cover of 1 MB that inflates to 1 GiB: no cover, the book is shown,
// and this process never holds the inflated drawing.
void TestEpub::inflatingCover()
{
    // A helper script writes the compressed drawing into m_dir; the size check makes sure it
    // produced something.
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path(), QStringLiteral("inflates-1gib.svgz")});
    const QByteArray bomb = GYTest::readFile(m_dir.filePath(QStringLiteral("inflates-1gib.svgz")));
    QVERIFY(bomb.size() > 0);
    const qint64 before = GYTest::peakMemoryKiB(QCoreApplication::applicationPid());
    const QVariantList result = load(book({{"OEBPS/content.opf", GYTest::epubPackageDocument("T", {"c1=c1.xhtml"}, {"c1"})},
                                           {"OEBPS/cover.jpg", bomb}},
                                          {"OEBPS/c1.xhtml"}));
    QVERIFY(result.size() >= 2);
    QCOMPARE(result.at(1).toString(), QString());
    QCOMPARE(::chapters(result), below(folder(), {"OEBPS/c1.xhtml"}));
    const qint64 grown = GYTest::peakMemoryKiB(QCoreApplication::applicationPid()) - before;
    // 64 * 1024 KiB is 64 MiB of peak growth, far below the 1 GiB the drawing would inflate to.
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
}

void TestEpub::analysis_data()
{
    QTest::addColumn<QString>("baseDir");
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("coverId");
    QTest::addColumn<QStringList>("idToFile");
    QTest::addColumn<QStringList>("spine");

    const QStringList none;
    // With an empty baseDir, hrefs stay as written; with a folder, they are joined below it.
    QTest::newRow("a later title replaces")
        << "" << "<dc:title>First</dc:title><dc:title>Second</dc:title>" << "Second" << "" << none << none;
    // An empty title element clears an earlier title.
    QTest::newRow("empty title element") << "" << "<dc:title>Old</dc:title><dc:title/>" << "" << "" << none << none;
    QTest::newRow("pages below the package's folder")
        << "OEBPS" << "<item id=\"a\" href=\"text/a.xhtml\"/>" << "" << "" << QStringList({"a=OEBPS/text/a.xhtml"}) << none;
    QTest::newRow("pages at the root") << "" << "<item id=\"a\" href=\"text/a.xhtml\"/>" << "" << ""
                                       << QStringList({"a=text/a.xhtml"}) << none;
    // Only items with both an id and an href whose extension is xhtml, html or xml, in any case,
    // enter the map. g has no extension, h no href and i no id.
    QTest::newRow("only xhtml, html and xml pages")
        << ""
        << "<item id=\"a\" href=\"a.xhtml\"/><item id=\"b\" href=\"b.html\"/><item id=\"c\" href=\"c.xml\"/>"
           "<item id=\"d\" href=\"d.css\"/><item id=\"e\" href=\"e.png\"/><item id=\"f\" href=\"F.XHTML\"/>"
           "<item id=\"g\" href=\"g\"/><item id=\"h\"/><item href=\"i.xhtml\"/>"
        << "" << "" << QStringList({"a=a.xhtml", "b=b.html", "c=c.xml", "f=F.XHTML"}) << none;
    // j1 (cover.jpeg) fills the empty id and j3 (CoverImg.JPG) replaces it. j2, a jpeg, cannot
    // replace a set id; photo.jpg is not cover-like and the PNG is not taken.
    QTest::newRow("a jpeg fills an empty cover id, a jpg replaces it")
        << ""
        << "<item id=\"j1\" href=\"img/cover.jpeg\"/><item id=\"j3\" href=\"CoverImg.JPG\"/>"
           "<item id=\"j2\" href=\"cover_image.jpeg\"/><item id=\"j4\" href=\"photo.jpg\"/>"
           "<item id=\"j5\" href=\"_coverimg_.png\"/>"
        << "" << "j3" << none << none;
    // TitlePage.xhtml is the page held back, dropped because the meta gives a cover id.
    // cover.xhtml stays a page, and the cover id heads the spine.
    QTest::newRow("one page held back, dropped with a cover")
        << ""
        << "<meta name=\"cover\" content=\"img\"/><item id=\"tp\" href=\"TitlePage.xhtml\"/>"
           "<item id=\"cp\" href=\"cover.xhtml\"/><item id=\"c1\" href=\"c1.xhtml\"/>"
        << "" << "img" << QStringList({"c1=c1.xhtml", "cp=cover.xhtml"}) << QStringList({"img"});
    // With no cover, the held-back title page enters the map after all, below the base folder.
    QTest::newRow("held page kept without a cover")
        << "OPS" << "<item id=\"tp\" href=\"book_title_page.xhtml\"/><item id=\"c1\" href=\"c1.xhtml\"/>" << "" << ""
        << QStringList({"c1=OPS/c1.xhtml", "tp=OPS/book_title_page.xhtml"}) << none;
    // Names that merely end like a title or cover page are ordinary pages.
    QTest::newRow("names ending like held pages")
        << ""
        << "<item id=\"a\" href=\"Chapter-Title.xhtml\"/><item id=\"b\" href=\"titles.xhtml\"/>"
           "<item id=\"c\" href=\"mycoverpage.html\"/>"
        << "" << "" << QStringList({"a=Chapter-Title.xhtml", "b=titles.xhtml", "c=mycoverpage.html"}) << none;
    // Only the meta with name="cover" sets the id, which goes first in the spine. Repeated
    // itemrefs stay, and references add nothing.
    QTest::newRow("spine, guide references and meta cover")
        << ""
        << "<meta name=\"cover\" content=\"img\"/><meta property=\"cover\" content=\"no\"/>"
           "<itemref idref=\"a\"/><itemref idref=\"b\"/><itemref idref=\"c\"/><itemref idref=\"b\"/>"
           "<reference href=\"b\" type=\"toc\"/><reference href=\"c.xhtml\"/>"
        << "" << "img" << none << QStringList({"img", "a", "b", "c", "b"});
    // Ids may equal file names, and a guide naming a cover and text changes neither the cover id
    // nor the spine.
    QTest::newRow("ids that are file names, a guide listing every file")
        << ""
        << "<item id=\"a.xhtml\" href=\"a.xhtml\"/><item id=\"b.xhtml\" href=\"b.xhtml\"/>"
           "<itemref idref=\"a.xhtml\"/><itemref idref=\"b.xhtml\"/>"
           "<guide><reference type=\"cover\" href=\"a.xhtml\"/><reference type=\"text\" href=\"b.xhtml\"/></guide>"
        << "" << "" << QStringList({"a.xhtml=a.xhtml", "b.xhtml=b.xhtml"}) << QStringList({"a.xhtml", "b.xhtml"});
    // Elements match by exact local name: prefixed item and itemref count, while Item and ITEMREF
    // do not.
    QTest::newRow("prefixes ignored, names case-sensitive")
        << ""
        << "<opf:item xmlns:opf=\"urn:x\" id=\"x\" href=\"x.xhtml\"/><Item id=\"y\" href=\"y.xhtml\"/>"
           "<ITEMREF idref=\"y\"/><opf:itemref xmlns:opf=\"urn:x\" idref=\"x\"/>"
        << "" << "" << QStringList({"x=x.xhtml"}) << QStringList({"x"});
    // Parsing stops at the mismatched end tag, so a and b are kept while c and the late title are
    // lost.
    QTest::newRow("malformed XML keeps what came before")
        << "" << "<itemref idref=\"a\"/><itemref idref=\"b\"></spine><itemref idref=\"c\"/><dc:title>Late</dc:title>"
        << "" << "" << none << QStringList({"a", "b"});
}

void TestEpub::analysis()
{
    QFETCH(QString, baseDir);
    QFETCH(QString, package);
    QFETCH(QString, title);
    QFETCH(QString, coverId);
    QFETCH(QStringList, idToFile);
    QFETCH(QStringList, spine);

    // Wraps the fragment in a package element declaring the default and dc namespaces, so the
    // dc:title rows parse.
    const QString text = QStringLiteral("<package xmlns=\"http://www.idpf.org/2007/opf\" "
                                        "xmlns:dc=\"http://purl.org/dc/elements/1.1/\">%1</package>")
                             .arg(package);
    QString gotTitle;
    QString gotCoverId;
    QMap<QString, QString> gotIdToFile;
    QStringList gotSpine;
    // Results come back through the reference arguments.
    GYCScriptsImages::get().analyzeEpubMetaData(baseDir, text, gotTitle, gotCoverId, gotIdToFile, gotSpine);

    QStringList pairs;
    // A QMap iterates in key order, so the pairs come out sorted by id, as the rows list them.
    for (auto it = gotIdToFile.cbegin(); it != gotIdToFile.cend(); ++it)
        pairs << it.key() + '=' + it.value();
    QCOMPARE(gotTitle, title);
    QCOMPARE(gotCoverId, coverId);
    QCOMPARE(pairs, idToFile);
    QCOMPARE(gotSpine, spine);
}

GY_TEST_MAIN(TestEpub)

#include "tst_gyc_epub.moc"
