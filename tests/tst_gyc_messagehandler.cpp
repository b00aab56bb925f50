/*
 * Tests the message handler by calling it directly with hand-built log contexts and capturing what
 * it writes to standard error. StderrCapture sends descriptor 2 into a temporary file while it
 * lives. lineFormat compares everything after the time stamp with the expected text for each row,
 * switching GYCScriptsConfig's debug flag per row. threadsDoNotInterleave checks that concurrent
 * calls give whole lines in each thread's order. fatalEndsWithStatusOne reruns this binary with
 * --fatal-child, so the fatal path ends a separate process.
 */
#include "gyc_messagehandler.h"
#include "singletons/gyc_scriptsconfig.h"

#include "gytesthelper.h"

#include <QRegularExpression>

#include <cstdio>
#include <unistd.h>

namespace {

// Matches a stamp of exactly 4+1+2+1+2+1+2+1+2+1+2+1+3 = 23 characters, which is why lineFormat
// splits the output at 23.
const QString stampPattern = QStringLiteral(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3})");

// Sends everything written to standard error into a file while alive.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        // Flushes first so text buffered before the capture reaches the real stream, not the file.
        std::fflush(stderr);
        // The saved duplicate is what restore later puts back on descriptor 2.
        m_saved = dup(STDERR_FILENO);
        dup2(m_file.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { restore(); }

    QByteArray finish()
    {
        // Restores before reading so every write is flushed into the file; the destructor's later
        // restore then does nothing, since m_saved is -1.
        restore();
        return GYTest::readFile(m_file.fileName());
    }

private:
    void restore()
    {
        // The guard lets restore run twice, from finish and from the destructor, without closing a
        // descriptor again.
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};

// A static whose destructor would show up in the output if the fatal path
// ran the normal exit handlers.
struct LoudAtExit
{
    // If exit handlers ran on the fatal path, this would add a second line and break the
    // single-line check in fatalEndsWithStatusOne.
    ~LoudAtExit() { std::fputs("static destructor ran\n", stderr); }
};

int fatalChild()
{
    // A function-local static is built on first call, so its destructor is registered to run at
    // normal exit.
    static LoudAtExit loud;
    const QMessageLogContext context("/src/dir/child.cpp", 12, "int fatalChild()", "default");
    gycMessageHandler(QtFatalMsg, context, QStringLiteral("cannot go on"));
    // Reached only if the handler returns; the parent would then see an extra line and exit code
    // 0.
    std::fputs("still running\n", stderr);
    return 0;
}

} // namespace

class TestMessageHandler : public QObject
{
    Q_OBJECT

private slots:
    void lineFormat_data();
    void lineFormat();
    void threadsDoNotInterleave();
    void fatalEndsWithStatusOne();
};

void TestMessageHandler::lineFormat_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QString>("message");
    // Everything after the time stamp; empty: nothing is written at all.
    QTest::addColumn<QByteArray>("expected");

    const QByteArray file = "/home/dev/glimmora/cplusplus/singletons/gyc_thing.cpp";
    const QByteArray func = "void GYCThing::doIt(int)";

    QTest::newRow("debug without flag") << int(QtDebugMsg) << false << file << 7 << func << "hidden" << QByteArray();
    QTest::newRow("debug with flag") << int(QtDebugMsg) << true << file << 7 << func << "shown"
                                     << QByteArray(" [D] gyc_thing.cpp::void GYCThing::doIt(int)::7: shown\n");
    QTest::newRow("warning") << int(QtWarningMsg) << false << file << 42 << func << "careful"
                             << QByteArray(" [W] gyc_thing.cpp::void GYCThing::doIt(int)::42: careful\n");
    QTest::newRow("critical") << int(QtCriticalMsg) << false << file << 1 << func << "bad"
                              << QByteArray(" [C] gyc_thing.cpp::void GYCThing::doIt(int)::1: bad\n");
    QTest::newRow("info") << int(QtInfoMsg) << false << file << 3 << func << "fyi"
                          << QByteArray(" [I] gyc_thing.cpp::void GYCThing::doIt(int)::3: fyi\n");
    QTest::newRow("info with flag") << int(QtInfoMsg) << true << file << 3 << func << "fyi"
                                    << QByteArray(" [I] gyc_thing.cpp::void GYCThing::doIt(int)::3: fyi\n");
    // Null file and function pointers leave both fields empty, giving "::::0".
    QTest::newRow("no context") << int(QtWarningMsg) << false << QByteArray() << 0 << QByteArray() << "from Qt"
                                << QByteArray(" [W] ::::0: from Qt\n");
    // A qrc URL is cut to its last path segment, as a file path is.
    QTest::newRow("qml file url") << int(QtWarningMsg) << false
                                  << QByteArray("qrc:/qt/qml/Glimmora/qml/GYMainWindow.qml") << 20
                                  << QByteArray("onCompleted") << "binding loop"
                                  << QByteArray(" [W] GYMainWindow.qml::onCompleted::20: binding loop\n");
    QTest::newRow("bare file name") << int(QtWarningMsg) << false << QByteArray("main.cpp") << 5 << func << "x"
                                    << QByteArray(" [W] main.cpp::void GYCThing::doIt(int)::5: x\n");
    QTest::newRow("empty message") << int(QtWarningMsg) << false << file << 9 << func << ""
                                   << QByteArray(" [W] gyc_thing.cpp::void GYCThing::doIt(int)::9: \n");
    // The message's own trailing newline plus the handler's gives two at the end.
    QTest::newRow("multi-line message") << int(QtCriticalMsg) << false << file << 9 << func << "one\ntwo\n"
                                        << QByteArray(" [C] gyc_thing.cpp::void GYCThing::doIt(int)::9: one\ntwo\n\n");
    QTest::newRow("non-latin message") << int(QtWarningMsg) << false << file << 9 << func
                                       << QString::fromUtf8("Größe – 画像")
                                       << QByteArray(" [W] gyc_thing.cpp::void GYCThing::doIt(int)::9: ")
                                              + QString::fromUtf8("Größe – 画像").toLocal8Bit() + "\n";
}

void TestMessageHandler::lineFormat()
{
    QFETCH(int, type);
    QFETCH(bool, debug);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(QString, message);
    QFETCH(QByteArray, expected);

    GYCScriptsConfig::setDebug(debug);
    // Empty columns become nullptr, as in a context Qt fills without file or function.
    const QMessageLogContext context(file.isEmpty() ? nullptr : file.constData(), line,
                                     function.isEmpty() ? nullptr : function.constData(), nullptr);
    StderrCapture capture;
    gycMessageHandler(QtMsgType(type), context, message);
    const QByteArray written = capture.finish();
    // Reset so later rows and tests start with debug off.
    GYCScriptsConfig::setDebug(false);

    if (expected.isEmpty()) {
        QCOMPARE(written, QByteArray());
        return;
    }
    QVERIFY2(QRegularExpression(QStringLiteral("^") + stampPattern + QStringLiteral("$"))
                 .match(QString::fromLatin1(written.left(23)))
                 .hasMatch(),
             written.constData());
    QCOMPARE(written.mid(23), expected);
}

void TestMessageHandler::threadsDoNotInterleave()
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 400;
    // A 300-character filler makes each line long, so a write that is not done whole is more
    // likely to tear.
    const QString filler(300, QLatin1Char('x'));

    StderrCapture capture;
    GYTest::runConcurrently(
        threadCount,
        [&filler](int t) {
            // The context's line number is the thread index, so a line whose head and tail came
            // from different threads fails the check that captured(1) equals captured(2).
            const QMessageLogContext context("/a/b/worker.cpp", t, "void worker()", nullptr);
            for (int i = 0; i < linesPerThread; ++i)
                gycMessageHandler(QtWarningMsg, context, QStringLiteral("t%1 i%2 %3").arg(t).arg(i).arg(filler));
        },
        30000);
    // Stops before reading the capture if the concurrent run already failed.
    if (QTest::currentTestFailed())
        return;
    const QStringList lines = GYTest::logLines(capture.finish());

    // 8 threads × 400 lines = 3200 lines.
    QCOMPARE(lines.size(), threadCount * linesPerThread);
    const QRegularExpression re(QStringLiteral(R"(^%1 \[W\] worker\.cpp::void worker\(\)::(\d+): t(\d+) i(\d+) x{300}$)")
                                    .arg(stampPattern));
    QList<int> nextIndex(threadCount, 0);
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = re.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line.left(200)));
        const int t = m.captured(2).toInt();
        QCOMPARE(m.captured(1).toInt(), t);
        // Each thread's lines arrive whole and in its own order.
        QCOMPARE(m.captured(3).toInt(), nextIndex[t]++);
    }
}

void TestMessageHandler::fatalEndsWithStatusOne()
{
    QProcess child;
    // The child takes main's --fatal-child branch, with no QCoreApplication or QTest.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fatal-child")});
    QVERIFY(child.waitForFinished(30000));
    // NormalExit with code 1 means the fatal path exits rather than raising a crash signal, which
    // would give CrashExit.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);

    const QStringList lines = GYTest::logLines(child.readAllStandardError());
    // One line only: neither "still running" nor the static destructor's line may appear.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^%1 \[F\] child\.cpp::int fatalChild\(\)::12: cannot go on$)")
                                    .arg(stampPattern))
                 .match(lines.first())
                 .hasMatch(),
             qPrintable(lines.first()));
}

int main(int argc, char **argv)
{
    // Checked before QCoreApplication is created, so the child runs the handler without the test
    // framework.
    if (argc > 1 && qstrcmp(argv[1], "--fatal-child") == 0)
        return fatalChild();

    QCoreApplication app(argc, argv);
    TestMessageHandler tc;
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gyc_messagehandler.moc"
