/*
 * Checks how GYCScriptsExternalTools drives yt-dlp, using a script from the test data that logs
 * each argument list it gets. initTestCase copies the script into m_dir, makes it executable and
 * points the executableYtDlp setting at it, and the later slots depend on that. missingProgram
 * replaces the setting; it is declared last, so QtTest runs it last. Each test spies on the
 * singleton's signals, sends a request, waits for the answer and compares the log, which is
 * removed beforehand so it holds only that run. The singleton and m_dir last across slots, so each
 * test makes its own spies.
 */
#include "singletons/gyc_scriptsexternaltools.h"
#include "singletons/gyc_settingscpp.h"

#include "gytesthelper.h"

#include <QSignalSpy>

namespace {



// The --user-agent value the argument lists must carry; the tests compare whole lists, so it has
// to match character for character.
const QString userAgent = QStringLiteral(
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0.0.0 Safari/537.36");

} // namespace

class TestExternalTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void supportTest();
    void supportRunWithoutAnswer_data();
    void supportRunWithoutAnswer();
    void streamAddress_data();
    void streamAddress();
    void streamArguments();
    void title();
    void replacedRunIsSilent();
    void missingProgram();

private:
    // The file the program in m_dir writes to; tests remove it before a run so that what logLines
    // reads belongs to that run alone.
    QString log() const { return m_dir.filePath(QStringLiteral("yt.log")); }
    // One entry per run of the program, with its arguments joined by "|"; SkipEmptyParts drops the
    // empty piece a final newline would leave.
    QStringList logLines() const { return QString::fromUtf8(GYTest::readFile(log())).split('\n', Qt::SkipEmptyParts); }
    QTemporaryDir m_dir;
};

void TestExternalTools::initTestCase()
{
    // A stand-in for yt-dlp: writes its arguments (joined by "|") to a log
    // and answers by what the address asks for.
    const QString program = m_dir.filePath(QStringLiteral("yt"));
    QVERIFY(QFile::copy(QStringLiteral(GY_TESTS_SOURCE_DIR "/data/ytdlp-standin.sh"), program));
    // Adds the owner's execute bit to whatever the copy has, so the process can be started from
    // this path.
    QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
    // encodeName gives the path in the file system's encoding, so the settings name the same bytes
    // the copy was written under.
    GYTest::writeSettings("[General]\nexecutableYtDlp=" + QFile::encodeName(program) + "\n");
    // Confirms the singleton already reads the new setting before any request is made.
    QCOMPARE(GYCSettingsCPP::get().executableYtDlp(), program);
}

void TestExternalTools::supportTest()
{
    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    QSignalSpy spy(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamSupported);

    // a known host: no run of the program
    QFile::remove(log());
    tools.ytdlpRequestIsSupportedStream(QStringLiteral("https://www.youtube.com/watch?v=abc"));
    // Counted straight after the call, without waiting: for a known host the answer is emitted
    // synchronously.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    QVERIFY(!QFileInfo::exists(log()));

    // the first piece holds "Downloading webpage": only the later one answers
    tools.ytdlpRequestIsSupportedStream(QStringLiteral("https://example.com/v&list=PL1&index=3"));
    // Waits here because this answer comes only once the process has written its output.
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.takeFirst().at(0).toBool(), true);
    QCOMPARE(logLines(), QStringList({"--simulate|--|https://example.com/v"}));

    tools.ytdlpRequestIsSupportedStream(QStringLiteral("https://example.com/unsupported"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);
}

void TestExternalTools::supportRunWithoutAnswer_data()
{
    QTest::addColumn<QString>("url");
    // The time each row waits: 45 seconds for the hanging run leaves room beyond its 30-second
    // limit, and 5 seconds is enough for one that ends by itself.
    QTest::addColumn<int>("waitMs");
    // offline, or a page yt-dlp does not know: it ends without either line
    QTest::newRow("ends silently") << QStringLiteral("https://example.com/silent") << 5000;
    // it is ended at its time limit of 30 seconds
    QTest::newRow("hangs") << QStringLiteral("https://example.com/hangs") << 45000;
}

void TestExternalTools::supportRunWithoutAnswer()
{
    QFETCH(QString, url);
    QFETCH(int, waitMs);
    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    QSignalSpy spy(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamSupported);
    tools.ytdlpRequestIsSupportedStream(url);
    QVERIFY(spy.wait(waitMs));
    // Both kinds of run end in false rather than in no answer.
    QCOMPARE(spy.takeFirst().at(0).toBool(), false);
    // one answer only
    QTest::qWait(300);
    QCOMPARE(spy.count(), 0);
}

void TestExternalTools::streamAddress_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QStringList>("errors");
    // Each row lists the stream addresses expected, in order, and the error keys; "crash" expects
    // neither, only the finish.
    QTest::newRow("one") << "https://example.com/plain" << QStringList{"http://stream/x"} << QStringList();
    QTest::newRow("two pieces") << "https://example.com/twopieces" << QStringList{"http://s/one", "http://s/two"} << QStringList();
    QTest::newRow("only blanks") << "https://example.com/blank" << QStringList() << QStringList{"no_stream_found"};
    QTest::newRow("sign-in wins") << "https://example.com/bot" << QStringList() << QStringList{"signin_bot"};
    QTest::newRow("forbidden") << "https://example.com/forbidden" << QStringList() << QStringList{"plugin_error"};
    QTest::newRow("crash") << "https://example.com/crash" << QStringList() << QStringList();
}

void TestExternalTools::streamAddress()
{
    QFETCH(QString, url);
    QFETCH(QStringList, urls);
    QFETCH(QStringList, errors);

    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    QSignalSpy gotUrl(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamURL);
    QSignalSpy gotError(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamError);
    QSignalSpy finished(&tools, &GYCScriptsExternalTools::ytdlpFinished);
    tools.ytdlpRequestStreamURL(url);
    // ytdlpFinished closes the request; by then the address and error spies hold what was emitted
    // for it.
    QVERIFY(finished.wait(10000));
    QCOMPARE(finished.count(), 1);
    QStringList receivedUrls;
    for (const QList<QVariant> &args : std::as_const(gotUrl))
        receivedUrls << args.at(0).toString();
    QStringList receivedErrors;
    for (const QList<QVariant> &args : std::as_const(gotError))
        receivedErrors << args.at(0).toString();
    QCOMPARE(receivedUrls, urls);
    QCOMPARE(receivedErrors, errors);
}

void TestExternalTools::streamArguments()
{
    QCOMPARE(GYCScriptsExternalTools::prepareAddress(QStringLiteral("https://x/watch?v=1&list=PL&index=4&t=5")),
             QStringLiteral("https://x/watch?v=1"));
    QCOMPARE(GYCScriptsExternalTools::prepareAddress(QStringLiteral("https://x/watch?v=1&index=4&list=PL")),
             QStringLiteral("https://x/watch?v=1"));
    QCOMPARE(GYCScriptsExternalTools::streamUrlArguments(QStringLiteral("https://example.com/v")),
             QStringList({"-g", "-f", "best[protocol^=http]/best", "--user-agent", userAgent, "--", "https://example.com/v"}));
    // For youtu.be the referer is the YouTube home page, and the "&list=x" part is cut as in
    // prepareAddress.
    QCOMPARE(GYCScriptsExternalTools::streamUrlArguments(QStringLiteral("https://youtu.be/abc&list=x")),
             QStringList({"-g", "-f", "best[protocol^=http]/best", "--user-agent", userAgent, "--referer",
                          "https://www.youtube.com/", "--", "https://youtu.be/abc"}));

    // what the program really got
    QFile::remove(log());
    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    QSignalSpy finished(&tools, &GYCScriptsExternalTools::ytdlpFinished);
    tools.ytdlpRequestStreamURL(QStringLiteral("https://vimeo.com/1&index=2"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(logLines(), QStringList({"-g|-f|best[protocol^=http]/best|--user-agent|" + userAgent
                                      + "|--referer|https://www.vimeo.com/|--|https://vimeo.com/1"}));

    // an address that looks like an option stays an address
    QFile::remove(log());
    // The whole text reaches the program as one argument after "--", as the single field in the
    // log shows, so it is not read as an option.
    tools.ytdlpRequestStreamURL(QStringLiteral("--exec=touch x"));
    QVERIFY(finished.wait(10000));
    QCOMPARE(logLines(), QStringList({"-g|-f|best[protocol^=http]/best|--user-agent|" + userAgent + "|--|--exec=touch x"}));
}

void TestExternalTools::title()
{
    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    QSignalSpy spy(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamTitle);
    QFile::remove(log());
    tools.ytdlpRequestStreamTitle(QStringLiteral("https://example.com/v&list=1"));
    QVERIFY(spy.wait(5000));
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("The Title"));
    // The title is asked for with --simulate and a print template, and "&list=1" is cut as for the
    // other requests.
    QCOMPARE(logLines(), QStringList({"--simulate|--print|%(title)s|--|https://example.com/v"}));
}

void TestExternalTools::replacedRunIsSilent()
{
    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    QSignalSpy gotUrl(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamURL);
    QSignalSpy finished(&tools, &GYCScriptsExternalTools::ytdlpFinished);
    const QString slow = QStringLiteral("https://example.com/slow");
    QFile::remove(log());
    tools.ytdlpRequestStreamURL(slow);
    // it runs
    QVERIFY(GYTest::waitFor([&] { return logLines().size() == 1; }));
    tools.ytdlpRequestStreamURL(QStringLiteral("https://example.com/plain"));
    QVERIFY(finished.wait(10000));
    // Once the replaced run has ended, what it said comes before the
    // answer of a later run.
    QVERIFY(GYTest::waitFor([&] { return !GYTest::processRunningWith({m_dir.filePath(QStringLiteral("yt")), slow}); }));
    QSignalSpy title(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamTitle);
    tools.ytdlpRequestStreamTitle(QStringLiteral("https://example.com/v"));
    QVERIFY(title.wait(10000));
    // Still one finish and one address, that of "plain": the replaced run emitted nothing.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(gotUrl.count(), 1);
    QCOMPARE(gotUrl.first().at(0).toString(), QStringLiteral("http://stream/x"));
}

void TestExternalTools::missingProgram()
{
    GYTest::writeSettings("[General]\nexecutableYtDlp=/nonexistent/yt-dlp\n");
    // The new value is polled for rather than checked once.
    QVERIFY(GYTest::waitFor([] { return GYCSettingsCPP::get().executableYtDlp() == QLatin1String("/nonexistent/yt-dlp"); }));

    GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
    QSignalSpy spy(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamSupported);
    // ignoreMessage also fails the test if this warning is not printed.
    QTest::ignoreMessage(QtWarningMsg, "yt-dlp executable not found. Is it set up correctly?");
    // even a known host
    tools.ytdlpRequestIsSupportedStream(QStringLiteral("https://www.youtube.com/watch?v=abc"));
    // The answer is synchronous and false: the missing program outweighs the known-host shortcut
    // seen in supportTest.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toBool(), false);
}

GY_TEST_MAIN(TestExternalTools)

#include "tst_gyc_scriptsexternaltools.moc"
