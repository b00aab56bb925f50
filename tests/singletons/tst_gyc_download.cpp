/*
 * Tests the file download of the GYCScriptsOther singleton against a local GYTest::HttpServer. The
 * save-file chooser is replaced by a lambda that records the proposed path in m_proposed and
 * returns m_answer. Download signals are recorded as words in m_signals. Each test sets m_answer,
 * calls run() with an action that starts or cancels a download, and then checks the recorded
 * signal order, the saved file and the last download folder kept by GYCSettingsCPP. initTestCase
 * must run first, because every later test relies on the chooser and connections it installs. The
 * server, m_dir and the settings singleton are shared across tests, so the stored folder carries
 * over from one test to the next.
 */
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsother.h"
#include "singletons/gyc_settingscpp.h"

#include "gytesthelper.h"

#include <QDir>
#include <QSignalSpy>

namespace {

// Served at "/video" and compared byte for byte with the saved file; the download test expects at
// least one progress signal while it arrives.
const QByteArray video(100000, 'v');

// The server of these tests: "/video" is a file, "/missing" a 404 page,
// "/slow" never finishes.
void setUpRoutes(GYTest::HttpServer &server)
{
    server.route("/video", {video});
    // Empty body with status 200; the cancellation test relies on this request still being open
    // when it cancels.
    server.route("/slow", {QByteArray(), 200, 1000000});
}

} // namespace

class TestDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cancelBeforeAnyDownload();
    void chooserCancelled();
    void onlyWebAddresses();
    void download();
    void failedTransferIsRemoved();
    void cancelledByTheUser();
    void proposedName_data();
    void proposedName();
    void proposalStaysInTheFolder();

private:
    QStringList run(const std::function<void()> &action, int expectFinished = 1);

    // Holds every chooser answer, so saved files never land outside this temporary folder.
    QTemporaryDir m_dir;
    GYTest::HttpServer m_server;
    // Last path the chooser was offered; it is recorded even when the chooser answers empty, so
    // tests can check proposals without saving anything.
    QString m_proposed;
    // What the stubbed chooser returns; an empty string acts as a cancelled dialog and stops the
    // download before any request.
    QString m_answer;
    // Signal names in order of arrival, with consecutive progress signals folded into one entry.
    QStringList m_signals;
};

void TestDownload::initTestCase()
{
    setUpRoutes(m_server);
    GYCScriptsOther &other = GYCScriptsOther::get();
    other.setSaveFileChooser([this](const QString &proposed) {
        m_proposed = proposed;
        return m_answer;
    });
    connect(&other, &GYCScriptsOther::downloadStarted, this, [this] { m_signals << "started"; });
    connect(&other, &GYCScriptsOther::downloadFinished, this, [this] { m_signals << "finished"; });
    connect(&other, &GYCScriptsOther::downloadCancelled, this, [this] { m_signals << "cancelled"; });
    connect(&other, &GYCScriptsOther::downloadProgress, this, [this] {
        // Collapses a burst of progress signals into one "progress" entry, so the expected order
        // does not depend on how many chunks arrive.
        if (m_signals.isEmpty() || m_signals.last() != QLatin1String("progress"))
            m_signals << "progress";
    });
}

// Clears the record, runs the action, then waits up to 10 s until "finished" has been seen
// expectFinished times. With expectFinished 0 the wait ends at once, and only the later pause
// collects signals.
QStringList TestDownload::run(const std::function<void()> &action, int expectFinished)
{
    m_signals.clear();
    action();
    GYTest::waitFor([&] { return m_signals.count(QStringLiteral("finished")) >= expectFinished; }, 10000);
    // Gives signals that follow the last "finished", or that come with none, 100 ms to arrive
    // before the list is returned.
    QTest::qWait(100);
    return m_signals;
}

void TestDownload::cancelBeforeAnyDownload()
{
    // With no download ever started, a cancel emits nothing, not even "cancelled".
    QCOMPARE(run([] { GYCScriptsOther::get().cancelDownloadOfFile(); }, 0), QStringList());
}

void TestDownload::chooserCancelled()
{
    // Remembered so the test can show that an empty chooser answer leaves the stored folder as it
    // was.
    const QString before = GYCSettingsCPP::get().lastDownloadFolder();
    m_answer.clear();
    QCOMPARE(run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url(QStringLiteral("/video")), "clip.mp4"); }, 0),
             QStringList());
    // The proposal is the stored folder joined with the suggested name, e.g. a folder /tmp/v gives
    // /tmp/v/clip.mp4.
    QCOMPARE(m_proposed, before + QStringLiteral("/clip.mp4"));
    QCOMPARE(GYCSettingsCPP::get().lastDownloadFolder(), before);
}

void TestDownload::onlyWebAddresses()
{
    // A path is answered so that, if the file URL were accepted, a file would appear in m_dir; the
    // last check shows none did.
    m_answer = m_dir.filePath(QStringLiteral("passwd"));
    m_proposed.clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Only http and https")));
    QCOMPARE(run([] { GYCScriptsOther::get().startDownloadOfFile(QStringLiteral("file:///etc/passwd"), "x"); }, 0),
             QStringList());
    // An empty proposal shows the scheme is rejected before the chooser is asked.
    QVERIFY(m_proposed.isEmpty());
    QVERIFY(!QFileInfo::exists(m_answer));
}

void TestDownload::download()
{
    // The answer points into this subfolder, so it must exist before the download; it then becomes
    // the stored folder.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("videos"))));
    m_answer = m_dir.filePath(QStringLiteral("videos/clip.mp4"));
    QSignalSpy folder(&GYCSettingsCPP::get(), &GYCSettingsCPP::lastDownloadFolderChanged);

    // The query string is kept so that the request line can be checked verbatim below.
    const QStringList order = run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url(QStringLiteral("/video?x=1")), "clip.mp4"); });
    QVERIFY2(order == QStringList({"started", "progress", "finished"}), qPrintable(order.join(',')));
    QCOMPARE(GYTest::readFile(m_answer), video);
    QCOMPARE(folder.count(), 1);
    QCOMPARE(GYCSettingsCPP::get().lastDownloadFolder(), m_dir.filePath(QStringLiteral("videos")));

    // The server keeps raw requests; the last is this download's GET, which must carry the fixed
    // browser-like User-Agent and a Referer equal to the server's origin.
    const QByteArray request = m_server.requests().constLast();
    QVERIFY(request.startsWith("GET /video?x=1 HTTP/1.1\r\n"));
    QVERIFY(request.contains("\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/120.0.0.0 Safari/537.36\r\n"));
    QVERIFY(request.contains("\r\nReferer: " + m_server.origin().toUtf8() + "\r\n"));

    // after the end the reply is still held: a cancel only says so
    QCOMPARE(run([] { GYCScriptsOther::get().cancelDownloadOfFile(); }, 0), QStringList({"cancelled"}));
    // The late cancel emits only "cancelled" and leaves the finished file untouched.
    QCOMPARE(GYTest::readFile(m_answer), video);
}

void TestDownload::failedTransferIsRemoved()
{
    m_answer = m_dir.filePath(QStringLiteral("missing.mp4"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Download failed")));
    const QStringList order = run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url(QStringLiteral("/missing")), "m.mp4"); });
    QCOMPARE(order.first(), QStringLiteral("started"));
    // A failed transfer ends as a cancel followed by exactly one finish, whatever came in between.
    QCOMPARE(order.mid(order.size() - 2), QStringList({"cancelled", "finished"}));
    QCOMPARE(order.count(QStringLiteral("finished")), 1);
    QVERIFY(!QFileInfo::exists(m_answer));

    // a file the user chose to replace survives a transfer that fails
    GYTest::writeFile(m_answer, "the user's own video");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Download failed")));
    run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url(QStringLiteral("/missing")), "m.mp4"); });
    QCOMPARE(GYTest::readFile(m_answer), QByteArray("the user's own video"));
}

void TestDownload::cancelledByTheUser()
{
    // the button cancels as soon as it hears of the start
    m_answer = m_dir.filePath(QStringLiteral("slow.mp4"));
    GYTest::writeFile(m_answer, "older content");
    // The handle is captured by reference so the lambda can disconnect itself on the first start
    // and not cancel later tests' downloads.
    QMetaObject::Connection once;
    once = connect(&GYCScriptsOther::get(), &GYCScriptsOther::downloadStarted, this, [&once] {
        QObject::disconnect(once);
        GYCScriptsOther::get().cancelDownloadOfFile();
    });
    const QStringList order = run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url(QStringLiteral("/slow")), "s.mp4"); });
    // Even a cancelled download ends with "finished", which is what run() waits for.
    QVERIFY2(order == QStringList({"started", "cancelled", "finished"}), qPrintable(order.join(",")));
    // a cancelled download is the user's choice: its file stays
    QVERIFY(QFileInfo::exists(m_answer));
}

void TestDownload::proposedName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    // 300 one-byte characters; the expected name keeps 251, so with ".mp4" it is 251 + 4 = 255
    // bytes.
    const QString longTitle(300, QLatin1Char('x'));
    // 200 characters of two bytes each: 400 bytes
    const QString longUmlauts(200, QChar(0xfc));
    // 100 characters outside the basic plane, four bytes each
    QString longEmoji;
    for (int i = 0; i < 100; ++i)
        longEmoji += QString::fromUtf8("\xF0\x9F\x8E\xAC");

    // Together the rows show the rules: slashes and control characters become '_', leading dots
    // are dropped, an empty remainder becomes "video", and names are cut to 255 UTF-8 bytes
    // including ".mp4" without splitting a character.
    QTest::newRow("plain title") << "My holiday" << "My holiday.mp4";
    QTest::newRow("no title") << "" << "video.mp4";
    QTest::newRow("only blanks") << "   " << "video.mp4";
    QTest::newRow("only dots") << "..." << "video.mp4";
    QTest::newRow("slashes") << "AC/DC live/2020" << "AC_DC live_2020.mp4";
    // Slashes become underscores first, giving ".._.._etc_passwd"; dropping the leading dots then
    // leaves "_.._etc_passwd".
    QTest::newRow("parent folder") << "../../etc/passwd" << "_.._etc_passwd.mp4";
    QTest::newRow("hidden name") << ".config" << "config.mp4";
    QTest::newRow("NUL and control characters") << QStringLiteral("a%1b\nc\td\x7f" "e").arg(QChar(0)) << "a_b_c_d_e.mp4";
    QTest::newRow("C1 control character") << QStringLiteral("a%1b").arg(QChar(0x85)) << "a_b.mp4";
    QTest::newRow("umlauts kept") << QString::fromUtf8("Grüße") << QString::fromUtf8("Grüße.mp4");
    QTest::newRow("long title") << longTitle << QString(251, QLatin1Char('x')) + ".mp4";
    // 125 characters of two bytes give 250 + 4 = 254 bytes; a 126th would reach 256.
    QTest::newRow("long two-byte title") << longUmlauts << QString(125, QChar(0xfc)) + ".mp4";
    // Each character is two UTF-16 units, so left(124) keeps 62 characters: 248 + 4 = 252 bytes,
    // while 63 would need 256.
    QTest::newRow("long four-byte title") << longEmoji << longEmoji.left(2 * 62) + ".mp4";
}

void TestDownload::proposedName()
{
    QFETCH(QString, title);
    QFETCH(QString, expected);
    const QString name = GYCScriptsOther::get().getDownloadFileName(title);
    QCOMPARE(name, expected);
    // Checks on top of the exact match: at most 255 bytes, no separator, and not a hidden name.
    QVERIFY(name.toUtf8().size() <= 255);
    QVERIFY(!name.contains(QLatin1Char('/')));
    QVERIFY(!name.startsWith(QLatin1Char('.')));
    // what it proposes comes back unchanged from the download itself
    m_answer.clear();
    // The chooser answers empty, so nothing is saved, but m_proposed shows the name after a second
    // pass through startDownloadOfFile.
    run([&] { GYCScriptsOther::get().startDownloadOfFile(m_server.url(QStringLiteral("/video")), name); }, 0);
    QCOMPARE(m_proposed, GYCSettingsCPP::get().lastDownloadFolder() + QLatin1Char('/') + expected);
}

void TestDownload::proposalStaysInTheFolder()
{
    // a caller that passes a path or nothing still gets a plain name
    const QString folder = GYCSettingsCPP::get().lastDownloadFolder();
    m_answer.clear();
    // A path-like name is reduced again inside startDownloadOfFile, and a null name falls back to
    // "video.mp4".
    for (const auto &[given, proposed] : {std::pair{QStringLiteral("../../x.mp4"), QStringLiteral("_.._x.mp4")},
                                          std::pair{QString(), QStringLiteral("video.mp4")}}) {
        run([&] { GYCScriptsOther::get().startDownloadOfFile(m_server.url(QStringLiteral("/video")), given); }, 0);
        QCOMPARE(m_proposed, folder + QLatin1Char('/') + proposed);
    }
}

GY_TEST_MAIN(TestDownload)

#include "tst_gyc_download.moc"
