#include "gyc_singleinstance.h"
#include "gyc_startup.h"
#include "singletons/gyc_scriptsother.h"

#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QThread>

#include <linux/sockios.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <vector>

namespace {

// How long a start of the program may take on a slow, busy machine: its
// own start-up and the time it waits for the instance to take its message.
constexpr int runMs = 120000;
// How long a running instance may take to react to what it is sent.
constexpr int answerMs = 60000;
// How long a later start of the program waits for the instance to take its
// message, by its own clock.
constexpr qint64 answerLimitMs = 30000;

// The instance's socket for a program run in env.
QString instanceSocket(const GYTest::IsolatedEnvironment &env)
{
    return env.runtimeDir() + QStringLiteral("/org.glimmora.Glimmora");
}

const QByteArray usage = GYTest::readFile(QStringLiteral(GY_TESTS_SOURCE_DIR "/data/usage.txt"));

struct Result
{
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// What a started process ended with (status -1 when it ran too long).
Result finished(QProcess &process)
{
    Result result;
    if (!process.waitForFinished(runMs)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

Result run(const QString &program, const QStringList &args, const QProcessEnvironment &env, const QString &cwd = {})
{
    QProcess process;
    process.setProcessEnvironment(env);
    if (!cwd.isEmpty())
        process.setWorkingDirectory(cwd);
    process.start(program, args);
    return finished(process);
}

Result glimmora(const QStringList &args, const QProcessEnvironment &env, const QString &cwd = {})
{
    return run(QStringLiteral(GY_BINARY), args, env, cwd);
}

// This test program in one of its child roles (see main below).
Result child(const QString &role, const QStringList &args, const QProcessEnvironment &env, const QString &cwd = {})
{
    return run(QCoreApplication::applicationFilePath(), QStringList{role} + args, env, cwd);
}

// This test program in one of its child roles, its arguments handed on
// byte for byte.
Result childWithBytes(const QString &role, const QList<QByteArray> &args, const QProcessEnvironment &env)
{
    QProcess process;
    process.setProcessEnvironment(env);
    GYTest::startWithBytes(process, QCoreApplication::applicationFilePath(), QList<QByteArray>{role.toUtf8()} + args);
    return finished(process);
}

QByteArray encoded(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

// A name as a USB stick written elsewhere holds it: Latin-1, no UTF-8.
const QByteArray latin1Name("caf\xe9.png");

// Writes a small picture at path (the file system's bytes), making its
// folders.
void writePictureAt(const QByteArray &path)
{
    QDir().mkpath(QFile::decodeName(path.first(path.lastIndexOf('/'))));
    const QByteArray png = GYTest::pngBytes(QSize(4, 3), Qt::red);
    FILE *file = std::fopen(path.constData(), "wb");
    QVERIFY(file);
    QCOMPARE(std::fwrite(png.constData(), 1, size_t(png.size()), file), size_t(png.size()));
    std::fclose(file);
}

// Where the symbolic link at path points, as bytes.
QByteArray linkTarget(const QString &path)
{
    char target[4096] = {};
    const ssize_t got = ::readlink(QFile::encodeName(path).constData(), target, sizeof(target) - 1);
    return got < 0 ? QByteArray() : QByteArray(target, got);
}

// A running instance: this test program in its serving role, printing
// every line a later start hands over.
class Server
{
public:
    explicit Server(const QProcessEnvironment &env)
    {
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve")});
        m_ready = GYTest::waitFor([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                                  runMs)
                  && m_process.readLine() == "ready\n";
    }
    ~Server()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool ready() const { return m_ready; }
    QProcess &process() { return m_process; }

    // Whether it has ended, now or soon (it may well have ended while its
    // last line was being read).
    bool finished()
    {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(answerMs);
    }

    // The next line it prints, without its line break.
    QByteArray nextLine(int timeoutMs = answerMs)
    {
        GYTest::waitFor([this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }, timeoutMs);
        return m_process.readLine().trimmed();
    }

private:
    QProcess m_process;
    bool m_ready = false;
};

// Two of the processors this test may use, or all when it has fewer: the
// racing starts and the busy threads below share them, as on a small
// machine.
cpu_set_t twoProcessors()
{
    cpu_set_t all;
    CPU_ZERO(&all);
    sched_getaffinity(0, sizeof(all), &all);
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &two);
            ++taken;
        }
    }
    return two;
}

// Keeps a few threads burning CPU while it exists: a busy machine, on
// which the program's processes get their turns late.
class BusyCpu
{
public:
    BusyCpu(int threads, const cpu_set_t &processors)
    {
        for (int i = 0; i < threads; ++i) {
            m_threads.emplace_back([this, processors] {
                sched_setaffinity(0, sizeof(processors), &processors);
                unsigned long spins = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    m_spins.store(++spins, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCpu()
    {
        m_stop = true;
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned long> m_spins{0};
    std::vector<std::thread> m_threads;
};

const QByteArray runningInstance("Running instance of Glimmora detected, connecting to existing instance.\n");

// The files a running instance run with --debug received: its own at start
// and those of later starts, as its log tells.
QStringList receivedFiles(const QByteArray &log)
{
    static const QRegularExpression received(QStringLiteral(": args: (msg|later start) = (.*)$"));
    QStringList files;
    for (const QString &line : GYTest::logLines(log)) {
        const QRegularExpressionMatch match = received.match(line);
        if (match.hasMatch())
            files << match.captured(2);
    }
    return files;
}

// Sends data as an older start did: it writes and hangs up without waiting
// for an answer.
void sendRaw(const QString &server, const QByteArray &data)
{
    QLocalSocket socket;
    socket.connectToServer(server);
    QVERIFY(socket.waitForConnected(answerMs));
    socket.write(data);
    QVERIFY(socket.waitForBytesWritten(answerMs));
    socket.disconnectFromServer();
}

// Whether the other end of a connection has closed it (what it sent before
// has been read).
bool closedByPeer(const QLocalSocket &socket)
{
    char byte = 0;
    const ssize_t got = ::recv(int(socket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

// The bytes written on a connection that its other end has not read yet.
int unreadBytes(const QLocalSocket &socket)
{
    int bytes = -1;
    if (::ioctl(int(socket.socketDescriptor()), SIOCOUTQ, &bytes) != 0)
        return -1;
    return bytes;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void help_data();
    void help();
    void version();
    void unknownFlags_data();
    void unknownFlags();
    void startupMessage_data();
    void startupMessage();
    void readStartMessage_data();
    void readStartMessage();
    void handOverAwkwardNames_data();
    void handOverAwkwardNames();
    void fileNumberReadsNothing();
    void secondStartHandsOver();
    void rawClients();
    void messageInPieces_data();
    void messageInPieces();
    void mayShowWindow_data();
    void mayShowWindow();
    void staleSocketAndItsPlace();
    void instanceGoneDuringHandOver();
    void quitWithoutInstance();
    void fileHandedOverWhileQuitting();
    void oversizedClients_data();
    void oversizedClients();
    void lockUnavailable();
    void startsAtTheSameMoment();
    void racingFirstStartsOnABusyMachine();
    void messageNotTaken_data();
    void messageNotTaken();
    void instanceBusyPastTheDeadline_data();
    void instanceBusyPastTheDeadline();
    void printingModesWithoutDisplay_data();
    void printingModesWithoutDisplay();
    void platformChoice_data();
    void platformChoice();
    void showInfo();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    // (Qt lists no name it cannot spell: the folder's removal leaves it)
    struct RemoveLatin1
    {
        const QTemporaryDir &dir;
        ~RemoveLatin1() { ::unlink(QByteArray(QFile::encodeName(dir.path()) + '/' + latin1Name).constData()); }
    } m_removeLatin1{m_dir};
};

void TestSingleInstance::initTestCase()
{
    QVERIFY(!usage.isEmpty());
    GYTest::makeImage(path("pic.png"));
    GYTest::writeFile(path("doc.pdf"), "%PDF-1.4\n");
    GYTest::makeImage(path("second.png"));
    // a zip with three pictures and a file that is no picture
    QProcess zip;
    zip.setWorkingDirectory(m_dir.path());
    GYTest::makeImage(path("p1.png"));
    GYTest::makeImage(path("p10.png"));
    GYTest::makeImage(path("p2.png"));
    GYTest::writeFile(path("readme"), "x");
    // names that look like an option or hold the markers with which older
    // starts set a number or a name apart, and one that is no UTF-8
    GYTest::makeImage(path("-lead.png"));
    writePictureAt(QFile::encodeName(path("a:/#/:2.png")));
    writePictureAt(QFile::encodeName(path("b:/:/:c.png")));
    writePictureAt(QFile::encodeName(m_dir.path()) + '/' + latin1Name);
    zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("comic.zip"), QStringLiteral("p10.png"),
                                       QStringLiteral("p1.png"), QStringLiteral("readme"), QStringLiteral("p2.png")});
    QVERIFY(zip.waitForFinished(runMs) && zip.exitCode() == 0);
}

void TestSingleInstance::help_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("-h") << QStringList{"-h"};
    QTest::newRow("--help") << QStringList{"--help"};
    QTest::newRow("--debug --help") << QStringList{"--debug", "--help"};
    QTest::newRow("file then help") << QStringList{path("pic.png"), "-h", "-v"};
}

void TestSingleInstance::help()
{
    QFETCH(QStringList, args);
    GYTest::IsolatedEnvironment env;
    const Result result = glimmora(args, env.processEnvironment());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, usage);
    QCOMPARE(result.err, QByteArray());
}

void TestSingleInstance::version()
{
    GYTest::IsolatedEnvironment env;
    for (const char *arg : {"-v", "--version"}) {
        const Result result = glimmora({QString::fromLatin1(arg), QStringLiteral("-x")}, env.processEnvironment());
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, QByteArray("\n Glimmora 5.0\n\n"));
        QCOMPARE(result.err, QByteArray());
    }
}

void TestSingleInstance::unknownFlags_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("said");
    const auto unknown = [](const char *flag) { return QByteArray("\n Unknown flag:") + flag + "\n\n"; };
    const auto noNumber = [](const char *given) {
        return QByteArray("\n The option --file-num needs a number") + given + "\n\n";
    };
    QTest::newRow("unknown") << QStringList{"--nope"} << unknown("--nope");
    QTest::newRow("dash alone") << QStringList{"-"} << unknown("-");
    QTest::newRow("before version") << QStringList{"-x", "-v"} << unknown("-x");
    QTest::newRow("case matters") << QStringList{"--HELP"} << unknown("--HELP");
    QTest::newRow("before the end of options") << QStringList{"--nope", "--", "pic.png"} << unknown("--nope");
    QTest::newRow("a name without the end of options") << QStringList{"-lead.png"} << unknown("-lead.png");
    QTest::newRow("file-num at the end") << QStringList{path("pic.png"), "--file-num"} << noNumber("");
    QTest::newRow("file-num, no digits") << QStringList{"--file-num", "abc", path("pic.png")} << noNumber(" (not: abc)");
    QTest::newRow("file-num, digits then more") << QStringList{"--file-num", "2x", path("pic.png")}
                                                << noNumber(" (not: 2x)");
    QTest::newRow("file-num, empty") << QStringList{"--file-num", "", path("pic.png")} << noNumber(" (not: )");
    QTest::newRow("file-num, a sign alone") << QStringList{"--file-num", "-", path("pic.png")} << noNumber(" (not: -)");
    // an option in its place is no number either: the start prints and ends
    QTest::newRow("file-num before help") << QStringList{"--file-num", "--help"} << noNumber(" (not: --help)");
    QTest::newRow("file-num before process-only") << QStringList{"--file-num", "--process-only", path("pic.png")}
                                                  << noNumber(" (not: --process-only)");
}

void TestSingleInstance::unknownFlags()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, said);
    GYTest::IsolatedEnvironment env;
    const Result result = glimmora(args, env.processEnvironment(), m_dir.path());
    QCOMPARE(result.status, 1);
    QCOMPARE(result.err, said);
    QCOMPARE(result.out, usage);
}

void TestSingleInstance::startupMessage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("message");
    // a last argument as bytes, and then the message names a link to it
    QTest::addColumn<QByteArray>("linked");

    const QString pdf = path("doc.pdf");
    QTest::newRow("no file") << QStringList() << QByteArray("-") << QByteArray();
    QTest::newRow("relative name") << QStringList{"pic.png"} << encoded(path("pic.png")) << QByteArray();
    QTest::newRow("file url") << QStringList{"file://" + path("pic.png")} << encoded(path("pic.png")) << QByteArray();
    // a file URL is decoded where it enters; a plain path stays as it is
    QTest::newRow("file url with a blank") << QStringList{"file://" + path("My%20File.png")} << encoded(path("My File.png")) << QByteArray();
    QTest::newRow("file url with a percent") << QStringList{"file://" + path("100%25.png")} << encoded(path("100%.png")) << QByteArray();
    QTest::newRow("plain percent and hash") << QStringList{path("100% #1.png")} << encoded(path("100% #1.png")) << QByteArray();
    QTest::newRow("plain literal %20") << QStringList{path("a%20b.png")} << encoded(path("a%20b.png")) << QByteArray();
    QTest::newRow("two names") << QStringList{path("pic.png"), path("second.png")} << encoded(path("second.png")) << QByteArray();
    // a page or member by its number, which the running instance resolves:
    // nothing of the file is read here
    QTest::newRow("document page") << QStringList{"--file-num", "2", pdf} << encoded(pdf) + "%002" << QByteArray();
    QTest::newRow("page before file") << QStringList{pdf, "--file-num", "7"} << encoded(pdf) + "%007" << QByteArray();
    QTest::newRow("page 0") << QStringList{"--file-num", "0", pdf} << encoded(pdf) << QByteArray();
    QTest::newRow("negative page") << QStringList{"--file-num", "-3", pdf} << encoded(pdf) << QByteArray();
    QTest::newRow("page beyond int") << QStringList{"--file-num", "99999999999", pdf} << encoded(pdf) + "%002147483647" << QByteArray();
    QTest::newRow("page of an image") << QStringList{"--file-num", "2", path("pic.png")} << encoded(path("pic.png")) + "%002" << QByteArray();
    QTest::newRow("debug") << QStringList{"--debug", path("pic.png")} << encoded(path("pic.png")) << QByteArray();
    const QString zip = path("comic.zip");
    QTest::newRow("archive entry") << QStringList{"--file-num", "1", zip} << encoded(zip) + "%001" << QByteArray();
    QTest::newRow("archive entry 0") << QStringList{"--file-num", "0", zip} << encoded(zip) << QByteArray();
    QTest::newRow("archive entry beyond") << QStringList{"--file-num", "3", zip} << encoded(zip) + "%003" << QByteArray();
    // "--" ends the options: a name that starts with "-" is a file
    QTest::newRow("end of options") << QStringList{"--", "-lead.png"} << encoded(path("-lead.png")) << QByteArray();
    QTest::newRow("options before the end") << QStringList{"--debug", "--", "--help"} << encoded(path("--help")) << QByteArray();
    // a path that holds a marker is never split: its NUL comes without a
    // number too
    QTest::newRow("number marker in the path") << QStringList{path("a:/#/:2.png")} << encoded(path("a:/#/:2.png")) + "%00" << QByteArray();
    QTest::newRow("name marker in the path") << QStringList{path("b:/:/:c.png")} << encoded(path("b:/:/:c.png")) + "%00" << QByteArray();
    QTest::newRow("page of a path with a marker")
        << QStringList{"--file-num", "4", "a:/#/:2.png"} << encoded(path("a:/#/:2.png")) + "%004" << QByteArray();
    // a name that is no UTF-8, through a link of a name Qt can spell
    const QByteArray latin1 = QFile::encodeName(m_dir.path()) + '/' + latin1Name;
    QTest::newRow("Latin-1 name") << QStringList() << QByteArray() << latin1;
    QTest::newRow("Latin-1 name with a page") << QStringList{"--file-num", "5"} << QByteArray("%005") << latin1;
}

void TestSingleInstance::startupMessage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, linked);
    GYTest::IsolatedEnvironment env;
    if (!linked.isEmpty()) {
        QList<QByteArray> bytes;
        for (const QString &arg : args)
            bytes << arg.toUtf8();
        const Result result = childWithBytes(QStringLiteral("--startup"), bytes << linked, env.processEnvironment());
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.endsWith(message + "\n"), result.out.constData());
        const QString link = QUrl::fromPercentEncoding(result.out.chopped(message.size() + 1));
        QCOMPARE(QFileInfo(link).fileName(), QStringLiteral("caf\u00e9.png"));
        QVERIFY2(link.startsWith(env.appCacheDir() + QStringLiteral("/names/")), qPrintable(link));
        QCOMPARE(linkTarget(link), linked);
        QCOMPARE(GYTest::readFile(link), GYTest::pngBytes(QSize(4, 3), Qt::red));
        QVERIFY(!result.out.contains('/'));
        return;
    }
    const Result result = child(QStringLiteral("--startup"), args, env.processEnvironment(), m_dir.path());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, message + "\n");
    // every "/" is encoded
    QVERIFY(!result.out.contains('/'));
}

void TestSingleInstance::readStartMessage_data()
{
    QTest::addColumn<QString>("message"); // decoded
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("inside");

    const QChar nul(0);
    QTest::newRow("a path") << "/p/a.png" << "/p/a.png" << -1 << QString();
    QTest::newRow("a number") << QString("/p/d.pdf" + QString(nul) + "3") << "/p/d.pdf" << 3 << QString();
    QTest::newRow("markers kept whole") << QString("/p/a:/#/:2.png" + QString(nul)) << "/p/a:/#/:2.png" << -1 << QString();
    QTest::newRow("markers and a number")
        << QString("/p/b:/:/:c:/#/:5" + QString(nul) + "7") << "/p/b:/:/:c:/#/:5" << 7 << QString();
    // an older start's message: a number after the last marker only
    QTest::newRow("older number") << "/p/d.pdf:/#/:3" << "/p/d.pdf" << 3 << QString();
    QTest::newRow("older number, marker in the path") << "/p/a:/#/:2/d.pdf:/#/:3" << "/p/a:/#/:2/d.pdf" << 3 << QString();
    QTest::newRow("older marker without a number") << "/p/a:/#/:2.png" << "/p/a:/#/:2.png" << -1 << QString();
    QTest::newRow("older name") << "/p/c.zip:/:/:p1.png" << "/p/c.zip" << -1 << "p1.png";
}

// What the running instance (and the first start, beside its window) reads
// of a start's message.
void TestSingleInstance::readStartMessage()
{
    QFETCH(QString, message);
    QFETCH(QString, file);
    QFETCH(int, number);
    QFETCH(QString, inside);
    const GYCStartup::StartRequest request = GYCStartup::readStartMessage(message);
    QCOMPARE(request.path, file);
    QCOMPARE(request.number, number);
    QCOMPARE(request.inside, inside);
    QCOMPARE(GYCStartup::messageFile(message), file);
}

void TestSingleInstance::handOverAwkwardNames_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("line");   // what the instance gets; "" for the link's path
    QTest::addColumn<QByteArray>("linked"); // where that link points

    const QByteArray dir = QFile::encodeName(m_dir.path());
    const QByteArray latin1 = dir + '/' + latin1Name;
    QTest::newRow("Latin-1 name") << QList<QByteArray>{latin1} << QByteArray() << latin1;
    QTest::newRow("Latin-1 name as a file URL")
        << QList<QByteArray>{"file://" + QByteArray(dir + '/' + latin1Name).toPercentEncoding("/")} << QByteArray() << latin1;
    QTest::newRow("Latin-1 name with a number")
        << QList<QByteArray>{"--file-num", "2", latin1} << QByteArray("%002") << latin1;
    QTest::newRow("number marker in the path")
        << QList<QByteArray>{dir + "/a:/#/:2.png"} << encoded(path("a:/#/:2.png")) + "%00" << QByteArray();
    QTest::newRow("name marker in the path")
        << QList<QByteArray>{dir + "/b:/:/:c.png"} << encoded(path("b:/:/:c.png")) + "%00" << QByteArray();
    QTest::newRow("page of a path with a marker")
        << QList<QByteArray>{"--file-num", "3", dir + "/b:/:/:c.png"} << encoded(path("b:/:/:c.png")) + "%003" << QByteArray();
    QTest::newRow("end of options") << QList<QByteArray>{"--", dir + "/-lead.png"} << encoded(path("-lead.png")) << QByteArray();
}

// A later start hands over every name the file system holds, and the
// running instance gets a path that opens it: a name that is no UTF-8
// through a link to it, a path that holds the markers whole.
void TestSingleInstance::handOverAwkwardNames()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, linked);
    GYTest::IsolatedEnvironment env;
    Server server(env.processEnvironment());
    QVERIFY(server.ready());

    QProcess later;
    later.setProcessEnvironment(env.processEnvironment());
    GYTest::startWithBytes(later, QStringLiteral(GY_BINARY), args);
    QVERIFY(later.waitForFinished(runMs));
    QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0, later.readAllStandardError().constData());
    QCOMPARE(later.readAllStandardOutput(), runningInstance);
    const QByteArray received = server.nextLine();
    QVERIFY2(received.startsWith("line ") && received.endsWith(" token"), received.constData());
    const QByteArray got = received.mid(5, received.size() - 11);
    if (linked.isEmpty()) {
        QCOMPARE(got, line);
        return;
    }
    // the link that stands for the name, under the name as it is shown
    QVERIFY2(got.endsWith(line), got.constData());
    const QString link = QUrl::fromPercentEncoding(got.chopped(line.size()));
    QCOMPARE(QFileInfo(link).fileName(), QStringLiteral("caf\u00e9.png"));
    QVERIFY2(link.startsWith(env.appCacheDir() + QStringLiteral("/names/")), qPrintable(link));
    QCOMPARE(linkTarget(link), linked);
    QCOMPARE(GYTest::readFile(link), GYTest::pngBytes(QSize(4, 3), Qt::red));
}

// A start that names a member by its number on a file system whose reads
// stall (a network share that stopped answering) hands over the path and
// the number at once, and reads nothing of the file: a start that read it
// could not end while the read waits.
void TestSingleInstance::fileNumberReadsNothing()
{
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    const QString comic = stalling.addFile(QStringLiteral("comic.cbz"), GYTest::readFile(path("comic.zip")));
    stalling.holdReadsFrom(0, 60000);
    GYTest::IsolatedEnvironment env;
    const Result result = child(QStringLiteral("--startup"), {QStringLiteral("--file-num"), QStringLiteral("1"), comic},
                                env.processEnvironment(), m_dir.path());
    QCOMPARE(result.status, 0);
    QCOMPARE(result.out, encoded(comic) + "%001\n");
    QCOMPARE(stalling.heldSoFar(), 0);
    stalling.release();
}

void TestSingleInstance::secondStartHandsOver()
{
    GYTest::IsolatedEnvironment env;
    Server server(env.processEnvironment());
    QVERIFY(server.ready());

    const Result second = glimmora({QStringLiteral("pic.png")}, env.processEnvironment(), m_dir.path());
    QCOMPARE(second.status, 0);
    QCOMPARE(second.out, QByteArray("Running instance of Glimmora detected, connecting to existing instance.\n"));
    QCOMPARE(server.nextLine(), QByteArray("line ") + encoded(path("pic.png")) + " token");

    // a file that is not there is not handed over: the start says so
    const Result missing = glimmora({QStringLiteral("gone.png")}, env.processEnvironment(), m_dir.path());
    QCOMPARE(missing.status, 1);
    QCOMPARE(missing.out, QByteArray());
    QCOMPARE(missing.err, "The requested file does not exist: " + path("gone.png").toUtf8() + "\n");

    const Result third = glimmora({}, env.processEnvironment());
    QCOMPARE(third.status, 0);
    QCOMPARE(server.nextLine(), QByteArray("line - token"));

    // --quit with a file only quits
    const Result quit = glimmora({QStringLiteral("--quit"), path("pic.png")}, env.processEnvironment());
    QCOMPARE(quit.status, 0);
    QVERIFY(server.finished());
    QCOMPARE(server.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(server.process().exitCode(), 0);
    QCOMPARE(server.process().readAll().trimmed(), QByteArray());
}

void TestSingleInstance::rawClients()
{
    GYTest::IsolatedEnvironment env;
    Server server(env.processEnvironment());
    QVERIFY(server.ready());
    const QString name = instanceSocket(env);

    // a token line sets the token; only the message is passed on
    sendRaw(name, "_T_O_K_E_N_abc123\n%2Fx%2Fy.png");
    QCOMPARE(server.nextLine(), QByteArray("line %2Fx%2Fy.png token abc123"));

    // a client that says nothing does not hold up the next one: that one is
    // handled while the instance still waits for the silent one's message
    // (which it gives up on after a while, hanging up)
    QLocalSocket silent;
    silent.connectToServer(name);
    QVERIFY(silent.waitForConnected(answerMs));
    sendRaw(name, "after-silent");
    QCOMPARE(server.nextLine(), QByteArray("line after-silent token abc123"));
    QVERIFY2(!closedByPeer(silent), "the second client waited for the silent one");
    QVERIFY(GYTest::waitFor([&] { return closedByPeer(silent); }, answerMs));

    // a long message arrives whole, up to what one start may send
    const QByteArray longLine(60000, 'a');
    sendRaw(name, longLine);
    QCOMPARE(server.nextLine(), QByteArray("line ") + longLine + " token abc123");

    // quit in the middle: nothing after it is handled
    sendRaw(name, "first\n--quit--\nsecond");
    QCOMPARE(server.nextLine(), QByteArray("line first token abc123"));
    QVERIFY(server.finished());
    QCOMPARE(server.process().exitCode(), 0);
    QVERIFY(!server.process().readAll().contains("second"));
}

void TestSingleInstance::messageInPieces_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<bool>("waitsForAnswer"); // else it hangs up after the last piece
    QTest::newRow("an older start") << QList<QByteArray>{"_T_O_K_E_N_t1\n%2Fpi", "eces%2F", "a.png"} << false;
    // the token line alone is no message yet
    QTest::newRow("a start that waits for the answer")
        << QList<QByteArray>{"_T_O_K_E_N_t1\n", "%2Fpieces%2F", "a.png\n"} << true;
}

// A message written in several pieces, each read by the instance before the
// next is written, is handed on whole and once, when it is complete.
void TestSingleInstance::messageInPieces()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(bool, waitsForAnswer);
    GYTest::IsolatedEnvironment env;
    Server server(env.processEnvironment());
    QVERIFY(server.ready());
    const QString name = instanceSocket(env);

    QLocalSocket socket;
    socket.connectToServer(name);
    QVERIFY(socket.waitForConnected(answerMs));
    for (const QByteArray &piece : pieces) {
        socket.write(piece);
        QVERIFY(socket.waitForBytesWritten(answerMs));
        // (the instance hangs up once the message is whole)
        QVERIFY2(GYTest::waitFor([&] { return socket.state() != QLocalSocket::ConnectedState || unreadBytes(socket) == 0; },
                                 answerMs),
                 qPrintable(QString::number(unreadBytes(socket))));
    }
    if (waitsForAnswer) {
        QVERIFY(GYTest::waitFor([&] { return socket.bytesAvailable() >= 6 || socket.state() != QLocalSocket::ConnectedState; }, answerMs));
        QCOMPARE(socket.readAll(), QByteArray("taken\n"));
    } else {
        socket.disconnectFromServer();
    }
    QCOMPARE(server.nextLine(), QByteArray("line %2Fpieces%2Fa.png token t1"));

    // once: what comes next is the next start's message
    sendRaw(name, "next");
    QCOMPARE(server.nextLine(), QByteArray("line next token t1"));
}

void TestSingleInstance::mayShowWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("instanceRuns");
    QTest::addColumn<bool>("expected");

    QTest::newRow("a file, no instance") << QStringList{"a.png"} << false << true;
    QTest::newRow("nothing, no instance") << QStringList{} << false << true;
    QTest::newRow("a file, an instance") << QStringList{"a.png"} << true << false;
    QTest::newRow("quit, an instance") << QStringList{"--quit"} << true << false;
    QTest::newRow("version") << QStringList{"--debug", "-v"} << false << false;
    QTest::newRow("help") << QStringList{"a.png", "-h"} << false << false;
    QTest::newRow("configuration overview") << QStringList{"--show-info"} << false << false;
    QTest::newRow("process-only") << QStringList{"--process-only", "a.png"} << false << false;
    QTest::newRow("a page, then the file") << QStringList{"--file-num", "-2", "a.pdf"} << false << true;
    // without its number, the start says so and ends
    QTest::newRow("an option where the page belongs") << QStringList{"--file-num", "--quit", "a.pdf"} << false << false;
    QTest::newRow("no page at the end") << QStringList{"a.pdf", "--file-num"} << false << false;
}

// Only a start that may show the window is prepared for it before the
// application object exists.
void TestSingleInstance::mayShowWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, instanceRuns);
    QFETCH(bool, expected);

    QLocalServer instance;
    if (instanceRuns) {
        QLocalServer::removeServer(GYCSingleInstance::serverName());
        QVERIFY2(instance.listen(GYCSingleInstance::serverName()), qPrintable(instance.errorString()));
    }
    QList<QByteArray> encoded{"glimmora"};
    for (const QString &argument : arguments)
        encoded << argument.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &argument : encoded)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    QCOMPARE(GYCSingleInstance::mayShowWindow(int(encoded.size()), argv.data()), expected);
}

// The running instance answers the start's first knock, then ends while the
// start hands its message over, before taking it: the start begins afresh,
// prepared for the window this time, and becomes the running instance
// itself.
void TestSingleInstance::instanceGoneDuringHandOver()
{
    GYTest::IsolatedEnvironment env;
    const QByteArray name = QFile::encodeName(instanceSocket(env));

    // an instance that takes the knock of the start, then the message it
    // hands over, and ends before it answers: it stops listening and hangs
    // up
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(name.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listening >= 0);
    QCOMPARE(::bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof(address)), 0);
    QCOMPARE(::listen(listening, 4), 0);
    std::thread vanishing([&] {
        // (bounded, so that a start that never comes holds up nothing)
        const auto next = [&] {
            pollfd waiting{listening, POLLIN, 0};
            return ::poll(&waiting, 1, runMs) == 1 ? ::accept(listening, nullptr, nullptr) : -1;
        };
        const int knock = next();
        if (knock >= 0)
            ::close(knock);
        const int handing = knock >= 0 ? next() : -1;
        char byte = 0;
        pollfd reading{handing, POLLIN, 0};
        while (handing >= 0 && ::poll(&reading, 1, runMs) == 1 && ::read(handing, &byte, 1) == 1 && byte != '\n') {
        }
        ::unlink(name.constData());
        ::close(listening);
        if (handing >= 0)
            ::close(handing);
    });

    QProcess start;
    start.setProcessEnvironment(env.processEnvironment());
    start.start(QStringLiteral(GY_BINARY), {});
    QVERIFY(start.waitForStarted());
    vanishing.join();

    // a running instance answers again, and it is the start
    const auto answers = [&] {
        QLocalSocket socket;
        socket.connectToServer(QFile::decodeName(name));
        return socket.waitForConnected(200);
    };
    // (a start that has given up will not answer)
    QVERIFY(GYTest::waitFor([&] { return answers() || start.state() == QProcess::NotRunning; }, runMs));
    QVERIFY2(start.state() == QProcess::Running,
             (start.readAllStandardOutput() + start.readAllStandardError()).constData());
    sendRaw(QFile::decodeName(name), "--quit--");
    QVERIFY(start.waitForFinished(answerMs));
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    QCOMPARE(start.exitCode(), 0);
    const QByteArray out = start.readAllStandardOutput() + start.readAllStandardError();
    QVERIFY2(!out.contains("Unable to start afresh"), out.constData());
    QVERIFY2(!out.contains("Running instance of Glimmora detected"), out.constData());
}

void TestSingleInstance::staleSocketAndItsPlace()
{
    GYTest::IsolatedEnvironment env;
    const QString name = instanceSocket(env);
    // left behind by an instance that crashed
    GYTest::writeFile(name, "stale");

    Server server(env.processEnvironment());
    QVERIFY(server.ready());

    struct stat st {};
    QCOMPARE(lstat(QFile::encodeName(name).constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    // nobody but the user may connect
    QCOMPARE(st.st_mode & 0077, 0u);

    const Result second = glimmora({path("pic.png")}, env.processEnvironment());
    QCOMPARE(second.status, 0);
    QCOMPARE(server.nextLine(), QByteArray("line ") + encoded(path("pic.png")) + " token");
}

void TestSingleInstance::oversizedClients_data()
{
    QTest::addColumn<QByteArray>("chunk");
    QTest::addColumn<qint64>("total");
    QTest::newRow("1 MiB on one line") << QByteArray(64 * 1024, 'x') << qint64(1024 * 1024);
    QTest::newRow("100,000 short lines") << QByteArray("a.png\n").repeated(1000) << qint64(600000);
    // would fill gigabytes if it were kept
    QTest::newRow("flood") << QByteArray(256 * 1024, 'y') << qint64(256) * 1024 * 1024;
    // short, but more lines than any start sends
    QTest::newRow("40 lines") << QByteArray("a.png\n").repeated(40) << qint64(240);
}

void TestSingleInstance::oversizedClients()
{
    QFETCH(QByteArray, chunk);
    QFETCH(qint64, total);

    GYTest::IsolatedEnvironment env;
    Server server(env.processEnvironment());
    QVERIFY(server.ready());
    const QString name = instanceSocket(env);
    const qint64 before = GYTest::peakMemoryKiB(server.process().processId());
    QVERIFY(before > 0);

    QLocalSocket client;
    client.connectToServer(name);
    QVERIFY(client.waitForConnected(answerMs));
    qint64 sent = 0;
    while (sent < total && client.state() == QLocalSocket::ConnectedState) {
        if (client.write(chunk) < 0)
            break;
        sent += chunk.size();
        client.waitForBytesWritten(2000);
    }
    // the instance hangs up on it (this client never does), long before
    // the end of a large message
    QVERIFY(GYTest::waitFor([&] { return client.state() == QLocalSocket::UnconnectedState || client.waitForDisconnected(100); },
                            answerMs));
    if (total > 64 * 1024)
        QVERIFY2(sent < total, qPrintable(QString::number(sent)));

    // nothing of it was handed on, and the instance still answers, not
    // held up by what it cut off (a bound far above the moment it takes,
    // even on a slow, busy machine)
    QElapsedTimer timer;
    timer.start();
    sendRaw(name, "after");
    QCOMPARE(server.nextLine(), QByteArray("line after token"));
    QVERIFY2(timer.elapsed() < 15000, qPrintable(QString::number(timer.elapsed())));
    const qint64 growth = GYTest::peakMemoryKiB(server.process().processId()) - before;
    QVERIFY2(growth < 32 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(growth)));
    QVERIFY(server.process().readAllStandardError().contains("cut off"));
}

void TestSingleInstance::lockUnavailable()
{
    GYTest::IsolatedEnvironment env;
    // something in the way of the lock file: starts still find each other
    QVERIFY(QDir().mkpath(env.runtimeDir() + QStringLiteral("/org.glimmora.Glimmora.lock/x")));
    Server server(env.processEnvironment());
    QVERIFY(server.ready());
    const Result second = glimmora({path("pic.png")}, env.processEnvironment());
    QCOMPARE(second.status, 0);
    QCOMPARE(server.nextLine(), QByteArray("line ") + encoded(path("pic.png")) + " token");
}

void TestSingleInstance::startsAtTheSameMoment()
{
    // a file manager opening six files at once, several times over
    for (int round = 0; round < 5; ++round) {
        // a fresh home: the first start of all
        GYTest::IsolatedEnvironment env;
        QDir(env.configHome()).removeRecursively();
        QProcessEnvironment penv = env.processEnvironment();
        const QString barrier = env.root() + QStringLiteral("/go");
        penv.insert(QStringLiteral("GY_RACE_BARRIER"), barrier);
        QList<QByteArray> expected;
        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 6; ++i) {
            const QString file = path(QStringLiteral("race%1.png").arg(i));
            GYTest::makeImage(file);
            expected << encoded(file);
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(penv);
            process->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--instance"), file});
            starts.push_back(std::move(process));
        }
        for (const auto &p : starts)
            QVERIFY(p->waitForStarted());
        // every one waits at the barrier
        QVERIFY(GYTest::waitFor(
            [&] { return QDir(env.root()).entryList({QStringLiteral("go.waiting.*")}, QDir::Files).size() == 6; },
            runMs));
        GYTest::writeFile(barrier, "go");

        // all but one hand over and end
        QProcess *instance = nullptr;
        QVERIFY(GYTest::waitFor(
            [&] {
                int running = 0;
                for (const auto &p : starts)
                    running += p->state() != QProcess::NotRunning ? 1 : 0;
                return running <= 1;
            },
            runMs));
        for (const auto &p : starts) {
            if (p->state() != QProcess::NotRunning) {
                QVERIFY2(!instance, "two instances run");
                instance = p.get();
                continue;
            }
            QCOMPARE(p->exitStatus(), QProcess::NormalExit);
            QCOMPARE(p->exitCode(), 0);
            QCOMPARE(p->readAllStandardOutput(),
                     QByteArray("Running instance of Glimmora detected, connecting to existing instance.\n"));
        }
        QVERIFY2(instance, "no instance runs");

        // it got every file: its own at start, the others as they came
        QList<QByteArray> received;
        QVERIFY(GYTest::waitFor(
            [&] {
                while (instance->canReadLine())
                    received << instance->readLine().trimmed();
                return received.size() >= 6;
            },
            answerMs));
        QVERIFY2(received.first().startsWith("startup "), received.first().constData());
        QList<QByteArray> files;
        for (const QByteArray &line : received)
            files << line.mid(line.indexOf(' ') + 1);
        std::sort(files.begin(), files.end());
        std::sort(expected.begin(), expected.end());
        QCOMPARE(files, expected);

        // the format database was put in place once, whole
        QCOMPARE(QDir(env.appConfigDir()).entryList(QDir::Files), QStringList{QStringLiteral("fileformats.db")});
        QCOMPARE(QFileInfo(env.appConfigDir() + QStringLiteral("/fileformats.db")).size(),
                 QFileInfo(QStringLiteral(GY_BUILT_FORMATS_DB)).size());

        // and one quit ends it
        const Result quit = glimmora({QStringLiteral("--quit")}, env.processEnvironment());
        QCOMPARE(quit.status, 0);
        QVERIFY(instance->waitForFinished(answerMs));
        QCOMPARE(instance->exitCode(), 0);
    }
}

// A file manager opening six files at once on a fresh profile, the real
// program each time, on a busy two-processor machine: every file reaches the
// one instance, and a start reports success exactly when its file was taken.
// Only a start that waited for the answer as long as starts do, while the
// instance was still building its window on a machine busier than that
// allows for, gives up: it says so, and the instance drops its message.
void TestSingleInstance::racingFirstStartsOnABusyMachine()
{
    const cpu_set_t processors = twoProcessors();
    BusyCpu busy(3, processors);
    QStringList files;
    for (int i = 0; i < 6; ++i) {
        files << path(QStringLiteral("racing%1.png").arg(i));
        GYTest::makeImage(files.last());
    }

    for (int round = 0; round < 10; ++round) {
        GYTest::IsolatedEnvironment env;
        QDir(env.configHome()).removeRecursively();
        QProcessEnvironment penv = env.processEnvironment();
        // On a display, as from a desktop, where drawing the window holds up
        // the instance's event loop now and then.
        if (!penv.value(QStringLiteral("DISPLAY")).isEmpty()) {
            penv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            penv.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        // how long each start lived, at least (the clock runs from before
        // the first one), -1 while it runs
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> lived(files.size(), -1);
        std::vector<std::unique_ptr<QProcess>> starts;
        for (const QString &file : files) {
            auto process = std::make_unique<QProcess>();
            process->setProcessEnvironment(penv);
            process->setChildProcessModifier([processors] { sched_setaffinity(0, sizeof(processors), &processors); });
            const std::size_t index = starts.size();
            QObject::connect(process.get(), &QProcess::finished, [&lived, &clock, index] { lived[index] = clock.elapsed(); });
            process->start(QStringLiteral(GY_BINARY), {QStringLiteral("--debug"), file});
            starts.push_back(std::move(process));
        }
        for (const auto &p : starts)
            QVERIFY(p->waitForStarted());

        // all but one end; the one left is the instance
        const auto isRunning = [](const std::unique_ptr<QProcess> &p) { return p->state() != QProcess::NotRunning; };
        QVERIFY(GYTest::waitFor([&] { return std::count_if(starts.begin(), starts.end(), isRunning) <= 1; }, 2 * runMs));
        QCOMPARE(std::count_if(starts.begin(), starts.end(), isRunning), 1);
        QProcess *instance = std::find_if(starts.begin(), starts.end(), isRunning)->get();

        // it comes to every message: the files of the starts that ended
        // well are shown, as is its own, the others' messages dropped
        const auto failed = [](const std::unique_ptr<QProcess> &p) {
            return p->state() == QProcess::NotRunning && p->exitCode() != 0;
        };
        const qsizetype gaveUp = std::count_if(starts.begin(), starts.end(), failed);
        const QByteArray dropped = "A later start gave up waiting for its message to be taken: message dropped";
        QByteArray log;
        const auto cameToAll = [&] {
            log += instance->readAllStandardError();
            const QByteArray lines = log.left(log.lastIndexOf('\n') + 1);
            return receivedFiles(lines).size() >= qsizetype(starts.size()) - gaveUp && lines.count(dropped) >= gaveUp;
        };
        QVERIFY2(GYTest::waitFor(cameToAll, runMs), log.right(3000).constData());

        // a quit, handed over like a file, ends it
        const Result quit = glimmora({QStringLiteral("--quit")}, penv);
        QCOMPARE(quit.status, 0);
        QCOMPARE(quit.out, runningInstance);
        QVERIFY(instance->waitForFinished(runMs));
        QCOMPARE(instance->exitStatus(), QProcess::NormalExit);
        QCOMPARE(instance->exitCode(), 0);
        log += instance->readAllStandardError();
        const QStringList received = receivedFiles(log);

        QStringList expected;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            QProcess &start = *starts[i];
            const QString file = files.at(int(i));
            const bool taken = received.count(file) == 1;
            if (&start == instance) {
                QVERIFY2(taken, log.constData());
                continue;
            }
            QCOMPARE(start.exitStatus(), QProcess::NormalExit);
            const QByteArray out = start.readAllStandardOutput();
            const QByteArray err = start.readAllStandardError();
            const QByteArray what = "round " + QByteArray::number(round) + ", " + file.toUtf8() + ": status "
                                    + QByteArray::number(start.exitCode()) + "\n" + out + err;
            // status 0 exactly when the instance took the file, and a start
            // whose file was not taken says so
            QVERIFY2((start.exitCode() == 0) == taken, what.constData());
            if (taken) {
                QCOMPARE(out, runningInstance);
            } else {
                QVERIFY2(err.contains("did not take the file"), what.constData());
                // not before its time for the answer was up
                QVERIFY2(lived[i] >= answerLimitMs, qPrintable(QStringLiteral("lived %1 ms: ").arg(lived[i]) + what));
            }
        }
        // every file reached it, each once, but those of the starts that
        // gave up; theirs are all that was dropped
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (!failed(starts[i]))
                expected << files.at(int(i));
        }
        QStringList sortedReceived = received;
        sortedReceived.sort();
        QCOMPARE(sortedReceived, expected);
        QCOMPARE(log.count(dropped), gaveUp);
        QVERIFY2(log.count("dropped") == gaveUp, log.constData());
    }
}

void TestSingleInstance::messageNotTaken_data()
{
    QTest::addColumn<bool>("hangsUp"); // after reading the message, without an answer
    QTest::newRow("an instance that never answers") << false;
    QTest::newRow("an instance that hangs up without an answer") << true;
}

// A start whose message the instance does not take ends with status 1 and
// says so.
void TestSingleInstance::messageNotTaken()
{
    QFETCH(bool, hangsUp);
    GYTest::IsolatedEnvironment env;
    QLocalServer instance;
    QVERIFY2(instance.listen(instanceSocket(env)), qPrintable(instance.errorString()));
    QList<QByteArray> messages; // what each connection sent
    std::vector<std::unique_ptr<QLocalSocket>> connections;
    QObject::connect(&instance, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *connection = instance.nextPendingConnection()) {
            const qsizetype index = messages.size();
            messages << QByteArray();
            connections.emplace_back(connection);
            QObject::connect(connection, &QLocalSocket::readyRead, [&, connection, index] {
                messages[index] += connection->readAll();
                if (hangsUp && messages[index].endsWith('\n'))
                    connection->disconnectFromServer();
            });
        }
    });

    QProcess start;
    start.setProcessEnvironment(env.processEnvironment());
    start.start(QStringLiteral(GY_BINARY), {path("pic.png")});
    QVERIFY(start.waitForStarted());
    QVERIFY(GYTest::waitFor([&] { return start.state() == QProcess::NotRunning; }, runMs));
    QCOMPARE(start.exitStatus(), QProcess::NormalExit);
    const QByteArray err = start.readAllStandardError();
    QVERIFY2(start.exitCode() == 1, err.constData());
    QCOMPARE(start.readAllStandardOutput(), QByteArray());
    QVERIFY2(err.contains("The running instance of Glimmora did not take the file"), err.constData());
    // its message came whole, closed by a line break (the start's first
    // knock says nothing)
    QVERIFY2(messages.contains(encoded(path("pic.png")) + "\n"), messages.join('|').constData());
}

void TestSingleInstance::instanceBusyPastTheDeadline_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("waitsForAnswer"); // else it hangs up at once
    QTest::addColumn<bool>("taken");
    QTest::newRow("a start that waits for the answer") << QByteArray("%2Fbusy.png\n") << true << true;
    QTest::newRow("an older start that hangs up after writing") << QByteArray("%2Fbusy.png") << false << true;
    // it told its user that the file was not taken: so it stays
    QTest::newRow("a start that gave up waiting") << QByteArray("%2Fbusy.png\n") << false << false;
}

// The instance's interface holds up its event loop past the time a start
// has for its message, while the message arrives: what arrived whole is
// still taken, unless its start has given up waiting for the answer.
void TestSingleInstance::instanceBusyPastTheDeadline()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, waitsForAnswer);
    QFETCH(bool, taken);
    GYTest::IsolatedEnvironment env;
    Server server(env.processEnvironment());
    QVERIFY(server.ready());
    const QString name = instanceSocket(env);

    QLocalSocket start;
    start.connectToServer(name);
    QVERIFY(start.waitForConnected(answerMs));
    // held up from before the time the instance gives the start for its
    // message begins until that time is over and the message has arrived
    server.process().write("block 3000\n");
    QCOMPARE(server.nextLine(), QByteArray("blocked"));
    start.write(sent);
    QVERIFY(start.waitForBytesWritten(answerMs));
    if (!waitsForAnswer)
        start.disconnectFromServer();
    server.process().write("go on\n");
    if (waitsForAnswer) {
        QVERIFY(GYTest::waitFor([&] { return start.bytesAvailable() >= 6 || start.state() != QLocalSocket::ConnectedState; }, answerMs));
        QCOMPARE(start.readAll(), QByteArray("taken\n"));
    }
    if (taken)
        QCOMPARE(server.nextLine(), QByteArray("line %2Fbusy.png token"));
    sendRaw(name, "next");
    QCOMPARE(server.nextLine(), QByteArray("line next token"));
    QCOMPARE(server.process().readAllStandardError().contains("dropped"), !taken);
}

void TestSingleInstance::printingModesWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("start"); // what standard output begins with
    QTest::newRow("-v") << QStringList{"-v"} << QByteArray("\n Glimmora 5.0\n");
    QTest::newRow("-h") << QStringList{"-h"} << usage;
    QTest::newRow("--show-info") << QStringList{"--show-info"} << QByteArray("\n ** Glimmora configuration:\n");
    QTest::newRow("--process-only") << QStringList{"--process-only", path("pic.png")} << QByteArray("display mime: image/png\n");
    QTest::newRow("--process-only, page number first")
        << QStringList{"--file-num", "1", "--process-only", path("pic.png")} << QByteArray("display mime: image/png\n");
}

void TestSingleInstance::printingModesWithoutDisplay()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, start);
    GYTest::IsolatedEnvironment env;
    QProcessEnvironment penv = env.processEnvironment();
    // an SSH session or a thumbnailer service: no display at all
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        penv.remove(QString::fromLatin1(variable));
    const Result result = glimmora(args, penv);
    QVERIFY2(result.status == 0, result.err.constData());
    QVERIFY2(result.out.startsWith(start), result.out.constData());
}

void TestSingleInstance::platformChoice_data()
{
    QTest::addColumn<QByteArray>("display");
    QTest::addColumn<QByteArray>("platform"); // as set before
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("chosen");
    QTest::newRow("no display, version") << QByteArray() << QByteArray() << QStringList{"-v"} << QByteArray("offscreen");
    QTest::newRow("no display, a file") << QByteArray() << QByteArray() << QStringList{"a.png"} << QByteArray();
    QTest::newRow("a display") << QByteArray(":5") << QByteArray() << QStringList{"-v"} << QByteArray();
    QTest::newRow("platform chosen") << QByteArray() << QByteArray("xcb") << QStringList{"-v"} << QByteArray("xcb");
    QTest::newRow("platform argument") << QByteArray() << QByteArray() << QStringList{"-platform", "xcb", "-h"} << QByteArray();
    QTest::newRow("a page number, not an option") << QByteArray() << QByteArray() << QStringList{"--file-num", "-3", "a.pdf"}
                                                  << QByteArray();
    // the start says that the option needs its number, and ends
    QTest::newRow("no page number") << QByteArray() << QByteArray() << QStringList{"--file-num", "x", "a.pdf"}
                                    << QByteArray("offscreen");
}

// Only the modes that print get the offscreen platform, and only when
// nothing else decides.
void TestSingleInstance::platformChoice()
{
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, platform);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, chosen);

    const QByteArray savedDisplay = qgetenv("DISPLAY");
    const QByteArray savedWayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray savedPlatform = qgetenv("QT_QPA_PLATFORM");
    const auto set = [](const char *name, const QByteArray &value) {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    };
    set("DISPLAY", display);
    set("WAYLAND_DISPLAY", {});
    set("QT_QPA_PLATFORM", platform);

    QList<QByteArray> storage{"glimmora"};
    for (const QString &arg : args)
        storage << arg.toLocal8Bit();
    std::vector<char *> argv;
    for (QByteArray &arg : storage)
        argv.push_back(arg.data());
    GYCSingleInstance::prepareWindowlessModes(int(argv.size()), argv.data());
    const QByteArray result = qgetenv("QT_QPA_PLATFORM");

    set("DISPLAY", savedDisplay);
    set("WAYLAND_DISPLAY", savedWayland);
    set("QT_QPA_PLATFORM", savedPlatform);
    QCOMPARE(result, chosen);
}

void TestSingleInstance::quitWithoutInstance()
{
    GYTest::IsolatedEnvironment env;
    QProcessEnvironment penv = env.processEnvironment();
    const Result result = glimmora({QStringLiteral("--quit")}, penv);
    QCOMPARE(result.status, 0);
    QVERIFY(!QFileInfo::exists(instanceSocket(env)));
}

// A file handed over while the instance is quitting is not taken: the
// instance would end without showing it. Its start is hung up on, finds no
// instance any more, and shows the file itself.
void TestSingleInstance::fileHandedOverWhileQuitting()
{
    GYTest::IsolatedEnvironment env;
    Server server(env.processEnvironment());
    QVERIFY(server.ready());
    const QString name = instanceSocket(env);

    // both messages arrive while the instance is held up, the quit first,
    // and it comes to them together
    QLocalSocket quit;
    quit.connectToServer(name);
    QVERIFY(quit.waitForConnected(answerMs));
    QLocalSocket start;
    start.connectToServer(name);
    QVERIFY(start.waitForConnected(answerMs));
    server.process().write("block 0\n");
    QCOMPARE(server.nextLine(), QByteArray("blocked"));
    quit.write("--quit--\n");
    QVERIFY(quit.waitForBytesWritten(answerMs));
    start.write("%2Flate.png\n");
    QVERIFY(start.waitForBytesWritten(answerMs));
    server.process().write("go on\n");

    QVERIFY(server.finished());
    QCOMPARE(server.process().exitCode(), 0);
    QVERIFY(GYTest::waitFor([&] { return start.bytesAvailable() > 0 || closedByPeer(start); }, answerMs));
    QCOMPARE(start.readAll(), QByteArray());
    QVERIFY(!server.process().readAllStandardOutput().contains("late.png"));
    QVERIFY(!QFileInfo::exists(name));
}

void TestSingleInstance::showInfo()
{
    GYTest::IsolatedEnvironment env;
    const Result result = glimmora({QStringLiteral("--show-info")}, env.processEnvironment());
    QCOMPARE(result.status, 0);
    QVERIFY(result.out.startsWith("\n ** Glimmora configuration:\n\n - Compiled with Qt "));
    QVERIFY(result.out.endsWith(", \n\n"));

    const QStringList lines = QString::fromUtf8(result.out).split(QLatin1Char('\n'));
    QStringList body = lines.mid(3);
    while (!body.isEmpty() && body.last().isEmpty())
        body.removeLast();
    const QStringList facts = body.filter(QRegularExpression(QStringLiteral("^ - ")));
    QCOMPARE(facts.size(), 13);
    QCOMPARE(facts.last(), QStringLiteral(" - Qt image formats available:"));
    QVERIFY(facts.filter(QRegularExpression(QStringLiteral("^ - Total of \\d+ supported file formats$"))).size() == 1);
    // the format list: ten to a line, each name right-aligned in five characters
    const QStringList list = body.mid(body.indexOf(facts.last()) + 1);
    QVERIFY(!list.isEmpty());
    const QRegularExpression entry(QStringLiteral("^    ( *[^ ,]+, ){1,10}$"));
    for (int i = 0; i < list.size(); ++i) {
        QVERIFY2(entry.match(list.at(i)).hasMatch(), qPrintable(list.at(i)));
        if (i + 1 < list.size())
            QCOMPARE(list.at(i).count(QStringLiteral(", ")), 10);
        for (const QString &name : list.at(i).mid(4).split(QStringLiteral(", "), Qt::SkipEmptyParts))
            QVERIFY(name.size() >= 5);
    }
}

// Child roles, run by the tests above as separate processes:
//   --startup ARGS: the application object with ARGS, then print the
//                   startup message
//   --serve:        become the running instance and print "line MSG token
//                   TOKEN" for every line a later start hands over; the
//                   line "block MS" on its standard input holds up its
//                   event loop, after it has taken what is waiting (it
//                   prints "blocked" then), for MS milliseconds and then
//                   until the next line arrives there
//   --instance ARGS: the application object with ARGS; the running instance
//                   prints "startup MSG", then "line MSG" for each later
//                   start
int main(int argc, char **argv)
{
    const QByteArray role = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (role != "--startup" && role != "--serve" && role != "--instance") {
        // Rounds of racing starts on a busy machine take long; QtTest's own
        // limit on a test function (five minutes) is only a safety net
        // against a hang here.
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", "3600000");
        return GYTest::runIsolated<TestSingleInstance>(argc, argv);
    }

    // all racers go at once when the barrier file appears; each one tells
    // that it waits there ("go.waiting.PID" beside it)
    const QByteArray barrier = qgetenv("GY_RACE_BARRIER");
    if (!barrier.isEmpty())
        GYTest::writeFile(QString::fromLocal8Bit(barrier) + QStringLiteral(".waiting.%1").arg(::getpid()), "waiting");
    while (!barrier.isEmpty() && !QFileInfo::exists(QString::fromLocal8Bit(barrier)))
        QThread::usleep(200);

    // drop the role from the arguments the application object sees
    for (int i = 1; i + 1 < argc; ++i)
        argv[i] = argv[i + 1];
    --argc;
    QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
    QCoreApplication::setOrganizationName(QString());
    if (role == "--instance") {
        // what start-up does before the application object, in a fresh
        // home also at the same moment as the others
        if (!GYCStartup::prepareFolders() || !GYCStartup::prepareFormatDatabase())
            return 1;
    }
    GYCSingleInstance app(argc, argv);
    const QByteArray startup = GYCScriptsOther::get().startupMessage().toUtf8();
    if (role == "--startup") {
        std::printf("%s\n", startup.constData());
        return 0;
    }

    const bool withToken = role == "--serve";
    QObject::connect(&GYCScriptsOther::get(), &GYCScriptsOther::commandLineArgumentReceived, [withToken](const QString &msg) {
        if (withToken)
            std::printf("line %s token %s\n", msg.toUtf8().constData(), qgetenv("XDG_ACTIVATION_TOKEN").constData());
        else
            std::printf("line %s\n", msg.toUtf8().constData());
        std::fflush(stdout);
    });
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    commands.setEnabled(withToken);
    if (withToken) {
        QObject::connect(&commands, &QSocketNotifier::activated, [&commands] {
            char line[64] = {};
            const ssize_t got = ::read(STDIN_FILENO, line, sizeof(line) - 1);
            if (got <= 0) {
                commands.setEnabled(false);
                return;
            }
            int ms = 0;
            if (std::sscanf(line, "block %d", &ms) == 1) {
                QCoreApplication::processEvents();
                std::printf("blocked\n");
                std::fflush(stdout);
                QThread::msleep(ms);
                char next[64] = {};
                while (!std::strchr(next, '\n') && ::read(STDIN_FILENO, next, sizeof(next) - 1) > 0) {
                }
            }
        });
        std::printf("ready\n");
    } else {
        std::printf("startup %s\n", startup.constData());
    }
    std::fflush(stdout);
    return app.exec();
}

#include "tst_gyc_singleinstance.moc"
