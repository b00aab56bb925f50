#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsimages.h"

#include "gytesthelper.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>

#include <thread>

using GYTest::ArchiveEntry;

namespace {

QList<ArchiveEntry> files(const QStringList &names)
{
    QList<ArchiveEntry> entries;
    for (const QString &name : names)
        entries << ArchiveEntry{name, name.toUtf8()};
    return entries;
}

QStringList list(const QString &path, bool insideFilenameOnly = true)
{
    return GYCScriptsImages::get().getArchiveContent(path, insideFilenameOnly);
}

// The warning of an archive that cannot be opened.
QRegularExpression openFailure()
{
    return QRegularExpression(
        QStringLiteral("^%1 -?\\d+$").arg(QRegularExpression::escape("ERROR: archive_read_open_filename() returned code of")));
}

} // namespace

class TestArchiveContent : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void listing_data();
    void listing();
    void memberPaths();
    void cache();
    void emptyAndGarbage();
    void unsafeNames();
    void specialMembers_data();
    void specialMembers();
    void twoThreads();
    // unrar is looked for once per process: each of these needs a process
    // of its own
    void unrarRealTool();
    void unrarImpostor();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A stand-in "unrar" first on PATH. It logs its arguments, one call a
    // line, and answers "lb" on a .cbr with the given listing.
    void installUnrar(const QByteArray &banner, const QByteArray &cbrListing);
    QStringList unrarCalls() const;
    bool firstFunctionOfProcess();

    QTemporaryDir m_dir;
    QByteArray m_path;
    int m_functionsRun = 0;
};

void TestArchiveContent::initTestCase()
{
    // the format lists are built on the GUI thread, before any listing
    QVERIFY(GYCFileFormats::get().getAllFormats().contains(QStringLiteral("jpg")));
    m_path = qgetenv("PATH");
}

void TestArchiveContent::init()
{
    ++m_functionsRun;
}

void TestArchiveContent::cleanup()
{
    qputenv("PATH", m_path);
}

void TestArchiveContent::listing_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("listed");

    const QStringList pages = {"page10.jpg", "page2.jpg", "Page3.JPG", "page1.jpg"};
    const QStringList natural = {"page1.jpg", "page2.jpg", "Page3.JPG", "page10.jpg"};
    QTest::newRow("zip in natural order") << QByteArray("zip") << pages << natural;
    QTest::newRow("7z in natural order") << QByteArray("7zip") << pages << natural;
    QTest::newRow("tar in natural order") << QByteArray("pax") << pages << natural;
    QTest::newRow("folders and numbers inside names")
        << QByteArray("zip") << QStringList({"vol 2/p 1.png", "vol 10/p 1.png", "vol 2/p 12.png", "vol 2/p 3.png"})
        << QStringList({"vol 2/p 1.png", "vol 2/p 3.png", "vol 2/p 12.png", "vol 10/p 1.png"});
    QTest::newRow("every ending of every library")
        << QByteArray("zip")
        << QStringList({"notes.txt", "clip.mp4", "README", "data.unknownending", "song.MP3", "cover.svg", "a/b"})
        << QStringList({"clip.mp4", "cover.svg", "notes.txt", "song.MP3"});
}

void TestArchiveContent::listing()
{
    QFETCH(QByteArray, format);
    QFETCH(QStringList, members);
    QFETCH(QStringList, listed);

    // the locale this run was registered for
    if (qEnvironmentVariableIsSet("GY_EXPECTED_LOCALE"))
        QCOMPARE(QLocale().name(), qEnvironmentVariable("GY_EXPECTED_LOCALE"));

    const QString archive = path(QStringLiteral("%1.%2").arg(QTest::currentDataTag(), format));
    GYTest::makeArchive(archive, files(members), format.constData());
    QCOMPARE(list(archive), listed);
}

void TestArchiveContent::memberPaths()
{
    // the archive path as the caller wrote it, not cleaned
    const QString archive = m_dir.path() + QStringLiteral("/./comic.cbz");
    GYTest::makeArchive(archive, files({"100%2b.jpg", "a%1.jpg", "page2.jpg"}));

    const QStringList expected = {"100%2b.jpg::ARC::" + archive, "a%1.jpg::ARC::" + archive,
                                  "page2.jpg::ARC::" + archive};
    QCOMPARE(list(archive, false), expected);
    // a member path lists the archive that holds it; what follows a second
    // separator is not part of the archive path
    QCOMPARE(list("page2.jpg::ARC::" + archive, false), expected);
    QCOMPARE(list("x.jpg::ARC::" + archive + "::ARC::y", true), QStringList({"100%2b.jpg", "a%1.jpg", "page2.jpg"}));
}

void TestArchiveContent::cache()
{
    const QString archive = path("cached.zip");
    GYTest::makeArchive(archive, files({"old.jpg"}));
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1600000000123);
    GYTest::setModified(archive, stamp);
    QCOMPARE(list(archive), QStringList({"old.jpg"}));
    // the archive's version, then its path; the same while it is untouched
    const QString id = GYCScriptsImages::get().generateArchiveId(archive);
    QVERIFY2(id.endsWith(QLatin1Char('_') + QFileInfo(archive).absoluteFilePath()), qPrintable(id));
    QCOMPARE(GYCScriptsImages::get().generateArchiveId(archive), id);
    QCOMPARE(list(archive, false), QStringList({"old.jpg::ARC::" + archive}));

    // rewritten, or replaced by another file, with its size and time kept:
    // another archive
    const QString other = path("other.zip");
    GYTest::makeArchive(other, files({"new.jpg"}));
    QByteArray content = GYTest::readFile(other);
    QCOMPARE(content.size(), GYTest::readFile(archive).size());
    GYTest::replaceKeepingSizeAndTime(archive, content, true);
    QVERIFY(GYCScriptsImages::get().generateArchiveId(archive) != id);
    QCOMPARE(list(archive), QStringList({"new.jpg"}));
    GYTest::makeArchive(other, files({"odd.jpg"}));
    GYTest::replaceKeepingSizeAndTime(archive, GYTest::readFile(other), false);
    QCOMPARE(list(archive), QStringList({"odd.jpg"}));

    // a new modification time is a new archive
    GYTest::makeArchive(archive, files({"newer.jpg"}));
    GYTest::setModified(archive, stamp.addSecs(1));
    QCOMPARE(list(archive), QStringList({"newer.jpg"}));

    // an empty listing is remembered too
    const QString plain = path("plain.zip");
    GYTest::makeArchive(plain, files({"notes.unknownending"}));
    QCOMPARE(list(plain), QStringList());
    QCOMPARE(list(plain), QStringList());
}

void TestArchiveContent::emptyAndGarbage()
{
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(1600000000000);

    const QString empty = path("empty.zip");
    GYTest::makeArchive(empty, {});
    QCOMPARE(list(empty), QStringList());

    const QString nothing = path("nothing.cbz");
    GYTest::writeFile(nothing, QByteArray());
    QCOMPARE(list(nothing), QStringList());

    // a file that cannot be opened is tried again on every call
    const QString garbage = path("garbage.cbz");
    GYTest::writeFile(garbage, QByteArray("\x13\x37 certainly not an archive ").repeated(100));
    GYTest::setModified(garbage, stamp);
    for (int i = 0; i < 2; ++i) {
        QTest::ignoreMessage(QtWarningMsg, openFailure());
        QCOMPARE(list(garbage), QStringList());
    }
    GYTest::makeArchive(garbage, files({"p.jpg"}));
    GYTest::setModified(garbage, stamp);
    QCOMPARE(list(garbage), QStringList({"p.jpg"}));

    QTest::ignoreMessage(QtWarningMsg, openFailure());
    QCOMPARE(list(path("missing.zip")), QStringList());
}

void TestArchiveContent::unsafeNames()
{
    const QString archive = path("unsafe.zip");
    QList<ArchiveEntry> entries = files({"../up.jpg", "/abs.jpg", "a/../../b.jpg", "x::ARC::y.jpg",
                                         "p::PDF::q.jpg", "odd:/:/:z.jpg", QStringLiteral("bell\x07.jpg"),
                                         QStringLiteral("line\nbreak.jpg"), "..dots.jpg", "ok.jpg"});
    entries << ArchiveEntry{"link.jpg", {}, "ok.jpg"} << ArchiveEntry{"folder.jpg/"};
    // a name that is not UTF-8: its header read only warns, and the listing
    // goes on after it
    entries << ArchiveEntry{{}, "x", {}, 0, "bad\xff.jpg"} << ArchiveEntry{"zz.jpg", "x"};
    GYTest::makeArchive(archive, entries);

    // the writer keeps the names as they are
    const QStringList stored = GYTest::archiveNames(archive);
    QCOMPARE(stored.size(), entries.size());
    QCOMPARE(stored.first(), entries.first().name);
    QVERIFY(stored.contains("/abs.jpg"));

    QCOMPARE(list(archive), QStringList({"..dots.jpg", "ok.jpg", "zz.jpg"}));
}

void TestArchiveContent::specialMembers_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("tar") << "special_members.tar";
    QTest::newRow("zip") << "special_members.zip";
}

// Only regular files are members to show: no hard link (even one with data
// of its own), FIFO, device or symbolic link, whatever its name.
void TestArchiveContent::specialMembers()
{
    QFETCH(QString, name);
    QVERIFY(GYTest::solidImage(QSize(8, 8), Qt::red).save(path("page.png")));
    GYTest::runFixtureScript(QStringLiteral("make_special_members.py"), {path(name), path("page.png"), path("page.png")});
    QVERIFY(GYTest::archiveNames(path(name)).size() > 2);
    QCOMPARE(list(path(name)), QStringList({"z_page.png"}));
}

void TestArchiveContent::twoThreads()
{
    QStringList names;
    for (int i = 1; i <= 300; ++i)
        names << QStringLiteral("p%1.png").arg(i);
    const QString archive = path("threads.zip");
    GYTest::makeArchive(archive, files(names));

    QStringList results[2];
    std::thread first([&] { results[0] = list(archive); });
    std::thread second([&] { results[1] = list(archive); });
    first.join();
    second.join();
    QCOMPARE(results[0], names);
    QCOMPARE(results[1], names);
    QCOMPARE(list(archive), names);
}

bool TestArchiveContent::firstFunctionOfProcess()
{
    return m_functionsRun == 1;
}

void TestArchiveContent::installUnrar(const QByteArray &banner, const QByteArray &cbrListing)
{
    const QString bin = path("bin");
    QVERIFY(QDir().mkpath(bin));
    const QByteArray script = "#!/bin/sh\n"
                              "echo \"$*\" >> '" + QFile::encodeName(path("unrar-calls")) + "'\n"
                              "if [ $# -eq 0 ]; then\n"
                              "cat <<'GY_END'\n" + banner + "\nGY_END\n"
                              "exit 0\n"
                              "fi\n"
                              "case \"$1 $2\" in\n"
                              "'lb '*.cbr) cat <<'GY_END'\n" + cbrListing + "\nGY_END\n"
                              ";;\n"
                              "'lb '*) echo readme ;;\n"
                              "esac\n"
                              "exit 0\n";
    GYTest::writeFile(bin + "/unrar", script);
    QFile::setPermissions(bin + "/unrar", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
}

QStringList TestArchiveContent::unrarCalls() const
{
    return GYTest::logLines(GYTest::readFile(path("unrar-calls")));
}

void TestArchiveContent::unrarRealTool()
{
    if (!firstFunctionOfProcess())
        GY_SKIP_UNAVAILABLE(QStringLiteral("needs a process of its own, which its ctest entry gives it"));
    installUnrar("\nUNRAR 6.24 freeware      Copyright (c) 1993-2023 Alexander Roshal\n\nUsage: unrar <command>",
                 "comic/page10.jpg\ncomic/page2.jpg\ncomic/Page3.JPG\ncomic/\ncomic/notes\n"
                 "../evil.jpg\n/abs.jpg\n\ncomic/%2.png");

    // not an archive libarchive could read: the names are unrar's
    const QString rar = path("comic.cbr");
    GYTest::writeFile(rar, "Rar!\x1a\x07\x01\x00 stand-in");
    const QStringList fromUnrar = {"comic/%2.png", "comic/page2.jpg", "comic/Page3.JPG", "comic/page10.jpg"};
    QCOMPARE(list(rar), fromUnrar);

    // unrar finds nothing supported in a zip: libarchive lists it
    const QString zip = path("pages.zip");
    GYTest::makeArchive(zip, files({"b.jpg", "a.jpg"}));
    QCOMPARE(list(zip), QStringList({"a.jpg", "b.jpg"}));

    // a remembered archive starts no program
    QCOMPARE(list(rar, false).constFirst(), "comic/%2.png::ARC::" + rar);

    const QString absoluteRar = QFileInfo(rar).absoluteFilePath();
    const QString absoluteZip = QFileInfo(zip).absoluteFilePath();
    QCOMPARE(unrarCalls(), QStringList({"", "lb " + absoluteRar, "lb " + absoluteZip}));
}

void TestArchiveContent::unrarImpostor()
{
    if (!firstFunctionOfProcess())
        GY_SKIP_UNAVAILABLE(QStringLiteral("needs a process of its own, which its ctest entry gives it"));
    // like unrar-free: another greeting, and a wrong listing with exit code 0
    installUnrar("unrar-free 0.1.3\nUsage: unrar [OPTION...] ARCHIVE [FILE...] DESTINATION", "wrong.jpg");

    const QString comic = path("zipped.cbr");
    GYTest::makeArchive(comic, files({"page2.jpg", "page1.jpg"}));
    QCOMPARE(list(comic), QStringList({"page1.jpg", "page2.jpg"}));
    const QString other = path("other.cbr");
    GYTest::makeArchive(other, files({"x.png"}));
    QCOMPARE(list(other), QStringList({"x.png"}));

    // asked once, and never for a listing
    QCOMPARE(unrarCalls(), QStringList({""}));
}

GY_TEST_MAIN(TestArchiveContent)

#include "tst_gyc_archivecontent.moc"
