// Damaged and hostile files (written by tests/fixtures/make_hostile.py)
// through the whole decoding chain, each in a process of its own: the
// window's path (kind tests, then the loader dispatch at a window's size)
// and the process-only report. Each ends with what the user is meant to
// see: the kind of viewer, and a picture or an error text (a refusal as too
// large where the file claims too much), in time and within its memory
// budget (a library that crashes or hangs takes only the decoder process
// with it), and leaves nothing behind.
#include "files/gyc_decoderclient.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "gyc_startup.h"
#include "singletons/gyc_scriptsimages.h"

#include "gytesthelper.h"

#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>

namespace {

// What one fixture ends in, each way. "%1" stands for the fixture's path.
struct Outcome
{
    QString name;
    // the lines the window's path prints: "kind: K", then "image: WxH
    // #rrggbb" (size and middle pixel) or "text: T"
    QStringList window;
    // what the process-only report ends in (any one of them):
    //   "error: LINE"    status 1, nothing on standard output, LINE ends a
    //                    line on standard error, no rendered picture
    //   "stopped: LINE"  the same, after the decoder was stopped at its
    //                    time limit
    //   "as it is"       status 0, the file itself is the path to read
    //   "rendered: WxH #rrggbb"  status 0, the rendered picture is the path
    //                    to read, of that size and that colour in the middle
    QStringList processOnly;
};

// A page far beyond the budget is rendered at the largest square of which
// two copies fit in it: the rendered page and the copy handed over.
QString budgetSquare()
{
    const QSize size = GYCLoadHelpers::clampToBudget(QSize(200000, 200000), 2.0);
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// DevIL's words for a file that ends too early, after those for the
// library it reads the format with, if any.
QString devilCutShort(const char *library = nullptr)
{
    const QString cut = QStringLiteral("a file could not be read or written in full");
    return QStringLiteral("DevIL: ")
           + (library ? QStringLiteral("the %1 library failed; ").arg(QLatin1String(library)) + cut : cut);
}

const QList<Outcome> &outcomes()
{
    static const QString psdTooLarge =
        QStringLiteral("Image too large: the file claims 1024 MiB at once, more than its 78 bytes hold");
    static const QList<Outcome> table = {
        // claims beyond the budget are refused before anything is decoded
        {"declares-65500.jpg", {"kind: img", "text: Image too large: 65500x65500 pixels"},
         {"error: Unable to render %1 - Image too large: 65500x65500 pixels"}},
        {"declares-30000.gif", {"kind: img", "text: Image too large: 30000x30000 pixels"},
         {"error: Unable to render %1 - Image too large: 30000x30000 pixels"}},
        {"inflates-1gib.svgz", {"kind: svg", "text: Image too large: the drawing inflates to more than 64 MiB"},
         {"error: Unable to render %1 - Image too large: the drawing inflates to more than 64 MiB"}},
        // nothing of the picture survives the cut: every library fails, and
        // the last one to try (DevIL) says why, in words; the report hands
        // over no file whose header alone reads well
        {"truncated-64.png", {"kind: img", "text: " + devilCutShort("PNG")}, {"error: Unable to render %1 - " + devilCutShort("PNG")}},
        {"truncated.gif", {"kind: img", "text: " + devilCutShort()}, {"error: Unable to render %1 - " + devilCutShort()}},
        {"truncated.jpg", {"kind: img", "text: " + devilCutShort("JPEG")}, {"error: Unable to render %1 - " + devilCutShort("JPEG")}},
        // a resource block of a gigabyte in a file of 78 bytes: DevIL
        // would allocate all of it before it finds the file ends
        {"damaged-resources.psd", {"kind: img", "text: " + psdTooLarge},
         {"error: Unable to render %1 - " + psdTooLarge}},
        // a line of a picture is fitted with one pixel across, and handed
        // over as it is
        {"line-65535x1.gif", {"kind: img", "image: 800x1 #ff0000"}, {"as it is"}},
        {"line-1x65535.gif", {"kind: img", "image: 1x600 #ff0000"}, {"as it is"}},
        // the window shows it in the text viewer; there is no picture
        {"notes.text", {"kind: txt", "text: Failed to read image"}, {"error: Unable to render %1 - Failed to read image"}},
        // an empty page, fitted to the window, or as large as the budget
        // allows; a machine too busy to render that much within the
        // decoder's time limit gets the decoder's failure instead
        {"huge-page.pdf", {"kind: doc", "image: 600x600 #ffffff"},
         {"rendered: " + budgetSquare() + " #ffffff", "stopped: Unable to render 0::PDF::%1 - Unable to decode the file"}},
        {"x.png", {"kind: img", "text: Not a regular file: %1"}, {"error: Not a regular file: %1"}},
        // Qt SVG refuses it, ImageMagick's decoder crashes on it, libvips
        // fails as well: the drawing reader's words say why
        {"nested-100000.svg", {"kind: svg", "text: Error: invalid svg file"},
         {"error: Unable to render %1 - Error: invalid svg file"}},
        // the PDF library never comes back: the decoder is stopped
        {"page-tree-loop.pdf", {"kind: doc", "text: Unable to decode the file"},
         {"stopped: Unable to render 0::PDF::%1 - Unable to decode the file"}},
        // a member the decoder does not get through is given up after one
        // time limit, not extracted and tried again
        {"hangs-member.cbz", {"kind: arc", "text: Unable to decode the file"},
         {"stopped: Unable to render page.miff::ARC::%1 - Unable to decode the file"}},
    };
    return table;
}

// Why a process-only run does not end in `expected` (see Outcome), or ""
// when it does.
QString processOnlyMismatch(const QString &expected, const GYTest::WatchedRun &run, const QString &file,
                            const QString &rendered)
{
    const QStringList out = GYTest::logLines(run.out);
    const QStringList err = GYTest::logLines(run.err);
    const auto said = [&err](const QRegularExpression &pattern) {
        return std::any_of(err.cbegin(), err.cend(), [&pattern](const QString &l) { return pattern.match(l).hasMatch(); });
    };
    if (expected.startsWith(QLatin1String("error: ")) || expected.startsWith(QLatin1String("stopped: "))) {
        const QString line = expected.section(QLatin1String(": "), 1).replace(QLatin1String("%1"), file);
        if (run.code != 1 || !out.isEmpty())
            return QStringLiteral("not a failure");
        if (!said(QRegularExpression(QRegularExpression::escape(line) + QLatin1Char('$'))))
            return QStringLiteral("no \"%1\" on standard error").arg(line);
        if (expected.startsWith(QLatin1String("stopped: "))
            && !said(QRegularExpression(QStringLiteral("The decoder failed to decode .* - no answer within \\d+ ms, stopped$"))))
            return QStringLiteral("the decoder was not stopped at its time limit");
        if (QFileInfo::exists(rendered))
            return QStringLiteral("a rendered picture stayed");
        return {};
    }
    if (expected == QLatin1String("as it is")) {
        if (run.code != 0 || !out.contains(QStringLiteral("tmp path: ") + file))
            return QStringLiteral("not the file itself as the path to read");
        if (QFileInfo::exists(rendered))
            return QStringLiteral("a rendered picture was written");
        return {};
    }
    const QRegularExpressionMatch picture =
        QRegularExpression(QStringLiteral("^rendered: (\\d+)x(\\d+) (#[0-9a-f]{6})$")).match(expected);
    if (!picture.hasMatch())
        return QStringLiteral("no outcome: ") + expected;
    if (run.code != 0 || !out.contains(QStringLiteral("tmp path: ") + rendered))
        return QStringLiteral("not the rendered picture as the path to read");
    QImageReader reader(rendered);
    const QSize size(picture.captured(1).toInt(), picture.captured(2).toInt());
    if (reader.size() != size)
        return QStringLiteral("a picture of %1x%2").arg(reader.size().width()).arg(reader.size().height());
    // a JPEG decodes straight at a small size
    reader.setScaledSize(QSize(64, 64));
    const QImage small = reader.read();
    if (small.isNull())
        return QStringLiteral("an unreadable picture: ") + reader.errorString();
    const QColor colour = small.pixelColor(32, 32);
    const QColor want(picture.captured(3));
    if (qAbs(colour.red() - want.red()) >= 16 || qAbs(colour.green() - want.green()) >= 16
        || qAbs(colour.blue() - want.blue()) >= 16)
        return QStringLiteral("the colour %1 in the middle").arg(colour.name());
    return {};
}

// Small damaged files that DevIL's readers took sizes from, never checked
// or never set: each refused in words, through every path, by a decoder that
// stays small and lives on.
struct SmallRefusal
{
    QString name;
    // the words of the window and of the process-only report
    QString text;
    // as the member of an archive: a member refused as too large is the
    // archive's answer, any other failure leaves the archive to the
    // libraries after its own
    QString memberText;
};

const QList<SmallRefusal> &smallRefusals()
{
    const QString unread = QStringLiteral("Failed to read image");
    static const QList<SmallRefusal> table = {
        // DevIL took its size from whatever lay where its header was read
        // to; refused before DevIL reads it, and by ImageMagick, the last
        // resort, after it
        {"empty.ftx", unread, unread},
        // 977 MiB for the pixels of a file of 76 bytes
        {"claims-16000.ftx", "Image too large: the file claims 977 MiB at once, more than its 76 bytes hold",
         "Image too large: the file claims 977 MiB at once, more than its 76 bytes hold"},
        // DevIL would take the width from whatever its field left behind
        {"damaged-width.hdr", "The Radiance picture's resolution line cannot be read", unread},
        // DevIL would read on past the end for ever
        {"cut-half.hdr", "The Radiance picture ends before its pixels do", unread},
    };
    return table;
}

// The intact picture the decoder reads after a refusal, and what the
// window's path shows of it: its size, and its middle pixel.
const QString intactRadiance = QStringLiteral("radiance.hdr");

// The most the decoder may take for a small damaged file: the libraries it
// loads and a little more.
constexpr qint64 smallDecoderKiB = 200 * 1024;

QString showLines(const QStringList &lines)
{
    return lines.isEmpty() ? QStringLiteral("(nothing)") : lines.join(QLatin1String(" | "));
}

} // namespace

class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fixtures();
    void files_data();
    void files();
    void damagedFileRefusedSmall_data();
    void damagedFileRefusedSmall();

private:
    QTemporaryDir m_dir;
    QStringList m_made;
};

void TestHostile::initTestCase()
{
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path()});
    m_made = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // a decoder that reads its request and never answers (what its
    // libraries are, the real one tells)
    const QString hanging = m_dir.filePath(QStringLiteral("hanging-decoder"));
    GYTest::writeFile(hanging, "#!/bin/sh\n[ \"$1\" = --facts ] && exec '" + qgetenv("GLIMMORA_DECODER")
                                   + "' \"$@\"\nIFS= read -r line\nexec sleep 600\n");
    QVERIFY(QFile::setPermissions(hanging, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// The script makes every file the table opens, and the table opens every
// file the script makes.
void TestHostile::fixtures()
{
    QStringList named{intactRadiance};
    for (const Outcome &outcome : outcomes())
        named << outcome.name;
    for (const SmallRefusal &refusal : smallRefusals())
        named << refusal.name;
    QStringList missing;
    for (const QString &name : std::as_const(named)) {
        if (!m_made.contains(name))
            missing << name;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("make_hostile.py did not make: ") + missing.join(QLatin1String(", "))));
    QStringList unopened;
    for (const QString &name : std::as_const(m_made)) {
        if (!named.contains(name))
            unopened << name;
    }
    QVERIFY2(unopened.isEmpty(), qPrintable(QStringLiteral("no row opens: ") + unopened.join(QLatin1String(", "))));
}

void TestHostile::files_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QStringList>("window");
    QTest::addColumn<QStringList>("processOnly");
    for (const Outcome &outcome : outcomes()) {
        const QString row = outcome.name == QLatin1String("hangs-member.cbz") ? outcome.name + QStringLiteral(", decoder hangs")
                                                                               : outcome.name;
        for (const char *way : {"window", "process-only"})
            QTest::newRow(qPrintable(row + QLatin1Char(' ') + QLatin1String(way)))
                << outcome.name << QString::fromLatin1(way) << outcome.window << outcome.processOnly;
    }
}

// A temporary folder of the run's own, so that whatever a library leaves
// there is seen ("" when it cannot be made).
static QString ownTemporaryFolder(const GYTest::IsolatedEnvironment &env, QProcessEnvironment &penv)
{
    const QString tmp = env.root() + QStringLiteral("/tmp");
    if (!QDir().mkpath(tmp))
        return QString();
    penv.insert(QStringLiteral("TMPDIR"), tmp);
    penv.insert(QStringLiteral("MAGICK_TMPDIR"), tmp);
    return tmp;
}

void TestHostile::files()
{
    QFETCH(QString, name);
    QFETCH(QString, way);
    QFETCH(QStringList, window);
    QFETCH(QStringList, processOnly);
    const QString file = m_dir.filePath(name);
    QVERIFY2(QFileInfo::exists(file), qPrintable(QStringLiteral("make_hostile.py did not make ") + name));

    GYTest::IsolatedEnvironment env;
    QProcessEnvironment penv = env.processEnvironment();
    const QString tmp = ownTemporaryFolder(env, penv);
    QVERIFY(!tmp.isEmpty());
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

    const QStringList out = GYTest::logLines(outcome.out);
    const QStringList err = GYTest::logLines(outcome.err);
    const QString seen = QStringLiteral("status %1, standard output: %2; standard error ends: %3")
                             .arg(outcome.code)
                             .arg(showLines(out), showLines(err.mid(qMax(0, err.size() - 3))));
    if (way == QLatin1String("window")) {
        for (QString &line : window)
            line.replace(QLatin1String("%1"), file);
        QVERIFY2(outcome.code == 0 && out == window,
                 qPrintable(QStringLiteral("expected %1; saw %2").arg(showLines(window), seen)));
    } else {
        const QString rendered = env.appCacheDir() + QStringLiteral("/tmpfile.jpg");
        QStringList mismatches;
        for (const QString &expected : std::as_const(processOnly)) {
            const QString why = processOnlyMismatch(expected, outcome, file, rendered);
            if (why.isEmpty()) {
                if (!mismatches.isEmpty())
                    qInfo().noquote() << "ended in" << expected << "instead of" << processOnly.first();
                break;
            }
            mismatches << expected + QStringLiteral(" (but ") + why + QLatin1Char(')');
        }
        QVERIFY2(mismatches.size() < processOnly.size(),
                 qPrintable(QStringLiteral("expected %1; saw %2").arg(mismatches.join(QLatin1String(", or ")), seen)));
    }
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestHostile::damagedFileRefusedSmall_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    for (const SmallRefusal &refusal : smallRefusals()) {
        for (const char *way : {"window", "member", "process-only"})
            QTest::newRow(qPrintable(refusal.name + QLatin1Char(' ') + QLatin1String(way)))
                << refusal.name << QString::fromLatin1(way)
                << (qstrcmp(way, "member") == 0 ? refusal.memberText : refusal.text);
    }
}

void TestHostile::damagedFileRefusedSmall()
{
    QFETCH(QString, name);
    QFETCH(QString, way);
    QFETCH(QString, text);
    const QString file = m_dir.filePath(name);
    QVERIFY2(QFileInfo::exists(file), qPrintable(QStringLiteral("make_hostile.py did not make ") + name));

    GYTest::IsolatedEnvironment env;
    QProcessEnvironment penv = env.processEnvironment();
    const QString tmp = ownTemporaryFolder(env, penv);
    QVERIFY(!tmp.isEmpty());
    // A library that hangs is stopped after 20 s: the run ends, in words.
    const int limit = 60000;

    if (way == QLatin1String("process-only")) {
        // the program's peak and its decoder's, as the kernel counts them
        const GYTest::WatchedRun run = GYTest::runCountingStartedProcesses(
            QStringLiteral(GY_BINARY), {QStringLiteral("--process-only"), file}, penv, limit);
        QVERIFY2(run.finished, qPrintable(QStringLiteral("still running after %1 ms").arg(run.ms)));
        QVERIFY2(run.status == QProcess::NormalExit, run.err.right(1500).constData());
        const QStringList err = GYTest::logLines(run.err);
        const QString line = QStringLiteral("Unable to render %1 - %2").arg(file, text);
        QVERIFY2(run.code == 1 && GYTest::logLines(run.out).isEmpty()
                     && std::any_of(err.cbegin(), err.cend(), [&line](const QString &l) { return l.endsWith(line); }),
                 qPrintable(QStringLiteral("expected \"%1\"; saw status %2, standard error ends: %3")
                                .arg(line)
                                .arg(run.code)
                                .arg(showLines(err.mid(qMax(0, err.size() - 3))))));
        // the decoder lived through it, and was ended with the program
        QVERIFY2(!run.err.contains("The decoder failed"), run.err.right(1500).constData());
        QVERIFY2(run.peakKiB < smallDecoderKiB, qPrintable(QStringLiteral("peak %1 MiB").arg(run.peakKiB / 1024)));
        QVERIFY(!QFileInfo::exists(env.appCacheDir() + QStringLiteral("/tmpfile.jpg")));
    } else {
        QString asked = file;
        if (way == QLatin1String("member")) {
            const QString archive = m_dir.filePath(name + QStringLiteral(".zip"));
            GYTest::makeArchive(archive, {{name, GYTest::readFile(file)}});
            asked = name + QStringLiteral("::ARC::") + archive;
        }
        const GYTest::WatchedRun run = GYTest::runWatchingMemory(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--refused"), asked, m_dir.filePath(intactRadiance)}, penv, limit);
        QVERIFY2(run.finished, qPrintable(QStringLiteral("still running after %1 ms").arg(run.ms)));
        QVERIFY2(run.status == QProcess::NormalExit && run.code == 0, run.err.right(1500).constData());
        const QStringList out = GYTest::logLines(run.out);
        QCOMPARE(out.value(0), QStringLiteral("text: ") + text);
        // the decoder that refused it reads an intact picture afterwards
        QCOMPARE(out.value(2), QStringLiteral("afterwards: image: 64x48 by the same decoder"));
        const QRegularExpressionMatch peak = QRegularExpression(QStringLiteral("^decoder peak: (\\d+) KiB$")).match(out.value(1));
        QVERIFY2(peak.hasMatch(), qPrintable(out.value(1)));
        QVERIFY2(peak.captured(1).toLongLong() < smallDecoderKiB,
                 qPrintable(QStringLiteral("decoder peak %1 MiB").arg(peak.captured(1).toLongLong() / 1024)));
    }
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// Child role, run by the test above in an isolated environment:
//   --window FILE: the kind tests in the image area's order, then the
//                  loader dispatch at a window's size; prints "kind: K" and
//                  "image: WxH #rrggbb" (the middle pixel) or "text: T"
//   --refused FILE INTACT: the loader dispatch at a window's size on FILE,
//                  then on INTACT; prints "text: T" (FILE's error text, or
//                  "(an image)"), "decoder peak: N KiB" (the decoder's
//                  peak after FILE; "none" when none ran) and "afterwards:
//                  image: WxH by the same decoder" (or what happened)
int main(int argc, char **argv)
{
    if (argc == 4 && qstrcmp(argv[1], "--refused") == 0) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
        QCoreApplication::setOrganizationName(QString());
        if (!GYCStartup::prepareFolders() || !GYCStartup::prepareFormatDatabase())
            return 2;
        QSize orig;
        QImage img;
        const QString text = GYCLoadFile::get().load(QString::fromLocal8Bit(argv[2]), QSize(800, 600), orig, img);
        std::printf("text: %s\n", img.isNull() ? qPrintable(text) : "(an image)");
        const qint64 decoder = GYCDecoderClient::get().processId();
        if (decoder > 0)
            std::printf("decoder peak: %lld KiB\n", GYTest::peakMemoryKiB(decoder));
        else
            std::printf("decoder peak: none\n");
        const QString after = GYCLoadFile::get().load(QString::fromLocal8Bit(argv[3]), QSize(800, 600), orig, img);
        const qint64 afterwards = GYCDecoderClient::get().processId();
        if (img.isNull())
            std::printf("afterwards: text: %s\n", qPrintable(after));
        else
            std::printf("afterwards: image: %dx%d %s\n", img.width(), img.height(),
                        decoder > 0 && afterwards == decoder ? "by the same decoder" : "by another decoder");
        std::fflush(stdout);
        return 0;
    }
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
            std::printf("image: %dx%d %s\n", img.width(), img.height(),
                        qPrintable(img.pixelColor(img.width() / 2, img.height() / 2).name()));
        else
            std::printf("text: %s\n", qPrintable(text.isEmpty() ? QStringLiteral("(none)") : text));
        return 0;
    }
    return GYTest::runIsolated<TestHostile>(argc, argv);
}

#include "tst_hostile.moc"
