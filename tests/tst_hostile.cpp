// Damaged and hostile files (written by tests/fixtures/make_hostile.py)
// through the whole decoding chain, each in a process of its own: the
// window's path (kind tests, then the loader dispatch at a window's size)
// and the process-only report. Each ends with a picture or an error text,
// in time and within its memory budget (a library that crashes or hangs
// takes only the decoder process with it), and leaves nothing behind.
#include "files/gyc_loadfile.h"
#include "gyc_startup.h"
#include "singletons/gyc_scriptsimages.h"

#include "gytesthelper.h"

#include <QDir>

#include <cstdio>

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void files_data();
    void files();

private:
    QTemporaryDir m_dir;
};

void TestHostile::initTestCase()
{
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path()});
    // a decoder that reads its request and never answers (what its
    // libraries are, the real one tells)
    const QString hanging = m_dir.filePath(QStringLiteral("hanging-decoder"));
    GYTest::writeFile(hanging, "#!/bin/sh\n[ \"$1\" = --facts ] && exec '" + qgetenv("GLIMMORA_DECODER")
                                   + "' \"$@\"\nIFS= read -r line\nexec sleep 600\n");
    QVERIFY(QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

void TestHostile::files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("shown");
    // a member the decoder does not get through is given up after one
    // time limit, not extracted and tried again
    for (const char *way : {"window", "process-only"})
        QTest::newRow(qPrintable(QStringLiteral("hangs-member.cbz, decoder hangs ") + QLatin1String(way)))
            << QStringLiteral("hangs-member.cbz") << QString::fromLatin1(way) << QStringLiteral("Unable to decode the file");
    const QStringList names = {
        QStringLiteral("declares-65500.jpg"), QStringLiteral("declares-30000.gif"), QStringLiteral("truncated-64.png"),
        QStringLiteral("damaged-resources.psd"), QStringLiteral("notes.text"), QStringLiteral("huge-page.pdf"),
        QStringLiteral("x.png"), QStringLiteral("nested-100000.svg"), QStringLiteral("page-tree-loop.pdf"),
        QStringLiteral("inflates-1gib.svgz"),
    };
    for (const QString &name : names) {
        for (const char *way : {"window", "process-only"})
            QTest::newRow(qPrintable(name + QLatin1Char(' ') + QLatin1String(way))) << name << QString::fromLatin1(way)
                                                                                    << QString();
    }
}

void TestHostile::files()
{
    QFETCH(QString, name);
    QFETCH(QString, way);
    QFETCH(QString, shown);
    const QString file = m_dir.filePath(name);

    GYTest::IsolatedEnvironment env;
    QProcessEnvironment penv = env.processEnvironment();
    // whatever a library writes to the temporary folder must not stay
    const QString tmp = env.root() + QStringLiteral("/tmp");
    QVERIFY(QDir().mkpath(tmp));
    penv.insert(QStringLiteral("TMPDIR"), tmp);
    penv.insert(QStringLiteral("MAGICK_TMPDIR"), tmp);
    if (name == QLatin1String("hangs-member.cbz"))
        penv.insert(QStringLiteral("GLIMMORA_DECODER"), m_dir.filePath(QStringLiteral("hanging-decoder")));

    // A library that hangs is stopped after 20 s, once per file.
    const int limit = 40000;
    const GYTest::WatchedRun outcome = way == QLatin1String("window")
                                ? GYTest::runWatchingMemory(QCoreApplication::applicationFilePath(), {QStringLiteral("--window"), file}, penv, limit)
                                : GYTest::runWatchingMemory(QStringLiteral(GY_BINARY), {QStringLiteral("--process-only"), file}, penv, limit);
    QVERIFY2(outcome.finished, qPrintable(QStringLiteral("still running after %1 ms").arg(outcome.ms)));
    QVERIFY2(outcome.status == QProcess::NormalExit, outcome.err.right(1500).constData());
    QVERIFY2(outcome.code == 0 || outcome.code == 1, outcome.err.right(1500).constData());
    QVERIFY2(outcome.peakKiB < 1536 * 1024, qPrintable(QStringLiteral("peak %1 MiB").arg(outcome.peakKiB / 1024)));
    if (way == QLatin1String("window"))
        QVERIFY2(outcome.out.contains("image: ") || outcome.out.contains("text: "), outcome.out.constData());
    if (!shown.isEmpty()) {
        const QByteArray said = way == QLatin1String("window") ? outcome.out : outcome.err;
        QVERIFY2(said.contains(shown.toUtf8()), (outcome.out + outcome.err).right(1500).constData());
    }
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Child role, run by the test above in an isolated environment:
//   --window FILE: the kind tests in the image area's order, then the
//                  loader dispatch at a window's size; prints "kind: K" and
//                  "image: WxH" or "text: T"
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--window") == 0) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
        QCoreApplication::setOrganizationName(QString());
        if (!GYCStartup::prepareFolders() || !GYCStartup::prepareFormatDatabase())
            return 2;
        const QString file = QString::fromLocal8Bit(argv[2]);
        const QString kind = GYTest::kindOf(file);
        GYCScriptsImages::get().isMotionPhoto(file);
        std::printf("kind: %s\n", qPrintable(kind));
        QSize orig;
        QImage img;
        const QString text = GYCLoadFile::get().load(file, QSize(800, 600), orig, img);
        if (!img.isNull())
            std::printf("image: %dx%d\n", img.width(), img.height());
        else
            std::printf("text: %s\n", qPrintable(text.isEmpty() ? QStringLiteral("(none)") : text));
        return 0;
    }
    return GYTest::runIsolated<TestHostile>(argc, argv);
}

#include "tst_hostile.moc"
