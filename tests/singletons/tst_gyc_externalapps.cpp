/*
 * Checks how the external-program layer sorts inputs into groups and opens them. A shell script,
 * set in the settings as the chosen program for images and comic books, logs its arguments. URL
 * handlers registered with QDesktopServices capture what the desktop default would have opened.
 * initTestCase must run first, since it writes the script, the settings naming it and the sample
 * files the later slots use. The open tests then compare the script's log, or the recorder's URL
 * list, with the single argument or resolved path each input should produce.
 */
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_settingscpp.h"

#include "gytesthelper.h"

#include <QDesktopServices>

namespace {

// Records what the desktop was asked to open.
class UrlRecorder : public QObject
{
    Q_OBJECT

public:
    // Appended in call order, so desktopDefault can check the first and second URL by index; that
    // test clears it before use.
    QList<QUrl> urls;

public slots:
    // Registered by its name as a string in setUrlHandler, so it must stay a slot with this exact
    // signature.
    void open(const QUrl &url) { urls << url; }
};

} // namespace

class TestExternalApps : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void groups_data();
    void groups();
    void chosenProgramGetsOneArgument();
    void desktopDefault();
    void failures();

private:
    // Every fixture file lives in the one temporary directory, which is removed when the test
    // object is destroyed.
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    UrlRecorder m_recorder;
};

void TestExternalApps::initTestCase()
{
    // a program that writes down its arguments, one a line
    GYTest::writeFile(path("recorder"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.log\"\n");
    // The script is started directly, so without the owner execute bit
    // chosenProgramGetsOneArgument could not run it.
    QVERIFY(QFile::setPermissions(path("recorder"), QFile::permissions(path("recorder")) | QFileDevice::ExeOwner));

    // Images and comic books go to the recording script. Archives go to a path that does not
    // exist, so failures can expect false. URLs and documents use the _default_ marker, which the
    // handlers below capture.
    GYTest::writeSettings("[General]\n"
                          "defaultAppImages=" + QFile::encodeName(path("recorder")) + "\n"
                          "defaultAppComicBooks=" + QFile::encodeName(path("recorder")) + "\n"
                          "defaultAppArchives=/nonexistent/program\n"
                          "defaultAppUrl=_default_\n"
                          "defaultAppDocuments=_default_\n");
    // Confirms the settings singleton reads the file just written; without this the later tests
    // could run against other values.
    QCOMPARE(GYCSettingsCPP::get().defaultAppImages(), path("recorder"));

    // With handlers for file and https installed, QDesktopServices::openUrl calls m_recorder.open
    // instead of launching a real program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &m_recorder, "open");

    // the start of an MP4 file
    GYTest::writeFile(path("noending"), QByteArray("\x00\x00\x00\x18" "ftypmp42" "\x00\x00\x00\x00" "mp42isom", 24));
    // A real PNG; desktopDefault later points a doc.pdf link at it.
    GYTest::makeImage(path("doc.pdf.target.png"));
}

void TestExternalApps::groups_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("group");
    QTest::newRow("address") << "https://example.com/a/b.jpg" << "url";
    QTest::newRow("http address") << "http://example.com" << "url";
    QTest::newRow("pdf") << "/a/b.pdf" << "documents";
    // The page prefix and the ::PDF:: marker do not change the group, which follows the trailing
    // path's ending.
    QTest::newRow("page of a pdf") << "2::PDF::/a/b.pdf" << "documents";
    QTest::newRow("comic in capitals") << "/a/B.CBZ" << "comicbooks";
    QTest::newRow("member of a comic") << "p1.jpg::ARC::/a/c.cbr" << "comicbooks";
    QTest::newRow("zip") << "/a/b.zip" << "archives";
    QTest::newRow("epub") << "/a/b.epub" << "ebooks";
    QTest::newRow("video") << "/a/b.mkv" << "videos";
    // only in the libmpv list, which this build does not fill
    QTest::newRow("transport stream") << "/a/b.mts" << "";
    QTest::newRow("local page") << "/a/b.html" << "text";
    QTest::newRow("png") << "/a/b.png" << "images";
    QTest::newRow("raw photo") << "/a/b.nef" << "images";
    // Audio gets no group here, the same as an unknown ending.
    QTest::newRow("audio") << "/a/b.mp3" << "";
    QTest::newRow("unknown") << "/a/b.qqq" << "";
    // The file has no ending, so only its content can place it among videos.
    QTest::newRow("video without ending, by content") << path("noending") << "videos";
}

void TestExternalApps::groups()
{
    QFETCH(QString, input);
    QFETCH(QString, group);
    QCOMPARE(GYCScriptsFilesPaths::externalGroup(input), group);
}

void TestExternalApps::chosenProgramGetsOneArgument()
{
    const QString log = path("recorder.log");
    // The first name holds quotes, a dollar sign and a semicolon, so an exact log match shows it
    // arrived as one argument, unexpanded by any shell. The second is an archive member, for which
    // only the archive path is passed.
    const QStringList inputs = {path("my 'quoted' \"file\" $HOME;ls.png"), QStringLiteral("p1.jpg::ARC::") + path("c d.cbz")};
    const QStringList expected = {inputs.first(), path("c d.cbz")};
    for (int i = 0; i < inputs.size(); ++i) {
        // Removed before each run so the wait below sees only this run's output.
        QFile::remove(log);
        QVERIFY(GYCScriptsFilesPaths::get().openInDefault(inputs.at(i)));
        // The script finishes on its own; waiting, up to ten seconds, for the trailing newline
        // means the whole argument list has been written.
        QVERIFY(GYTest::waitFor([&] { return GYTest::readFile(log).endsWith('\n'); }, 10000));
        // A single line equal to the path shows that exactly one argument was given.
        QCOMPARE(GYTest::readFile(log), expected.at(i).toUtf8() + "\n");
    }
}

void TestExternalApps::desktopDefault()
{
    m_recorder.urls.clear();
    QVERIFY(GYCScriptsFilesPaths::get().openInDefault(QStringLiteral("https://example.com/p?q=a b")));
    // doc.pdf is a symlink to the PNG, so the second expected URL checks that the link is resolved
    // before the desktop is asked.
    QVERIFY(QFile::link(path("doc.pdf.target.png"), path("doc.pdf")));
    QVERIFY(GYCScriptsFilesPaths::get().openInDefault(QStringLiteral("file://") + path("doc.pdf")));
    // Two opens and two captured URLs, so neither call reached a real program.
    QCOMPARE(m_recorder.urls.size(), 2);
    QCOMPARE(m_recorder.urls.at(0), QUrl(QStringLiteral("https://example.com/p?q=a b"), QUrl::TolerantMode));
    // the cleaned path: the link's target
    QCOMPARE(m_recorder.urls.at(1), QUrl::fromLocalFile(path("doc.pdf.target.png")));
}

void TestExternalApps::failures()
{
    QVERIFY(!GYCScriptsFilesPaths::get().openInDefault(QString()));
    // Zip belongs to the archives group, whose program is the nonexistent path, so the open must
    // report failure.
    QVERIFY(!GYCScriptsFilesPaths::get().openInDefault(QStringLiteral("/a/b.zip")));
}

GY_TEST_MAIN(TestExternalApps)

#include "tst_gyc_externalapps.moc"
