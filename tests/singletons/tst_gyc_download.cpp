#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsother.h"
#include "singletons/gyc_settingscpp.h"

#include "gytesthelper.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

namespace {

// A small web server on the loopback address: "/video" is a file, "/missing"
// a 404 page, "/slow" never finishes.
class Server : public QObject
{
public:
    QByteArray lastRequest;
    const QByteArray video = QByteArray(100000, 'v');

    Server()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            auto *buffer = new QByteArray;
            connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                delete buffer;
                socket->deleteLater();
            });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                if (!buffer->contains("\r\n\r\n"))
                    return;
                lastRequest = *buffer;
                buffer->clear();
                const QByteArray path = lastRequest.split(' ').value(1).split('?').first();
                if (path == "/video") {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(video.size()) + "\r\n\r\n" + video);
                } else if (path == "/slow") {
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
                } else {
                    socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 8\r\n\r\nnot here");
                }
                socket->flush();
            });
        });
    }
    QString url(const char *path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path));
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    QTcpServer m_server;
};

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

private:
    QStringList run(const std::function<void()> &action, int expectFinished = 1);

    QTemporaryDir m_dir;
    Server m_server;
    QString m_proposed;
    QString m_answer;
    QStringList m_signals;
};

void TestDownload::initTestCase()
{
    GYCScriptsOther &other = GYCScriptsOther::get();
    other.setSaveFileChooser([this](const QString &proposed) {
        m_proposed = proposed;
        return m_answer;
    });
    connect(&other, &GYCScriptsOther::downloadStarted, this, [this] { m_signals << "started"; });
    connect(&other, &GYCScriptsOther::downloadFinished, this, [this] { m_signals << "finished"; });
    connect(&other, &GYCScriptsOther::downloadCancelled, this, [this] { m_signals << "cancelled"; });
    connect(&other, &GYCScriptsOther::downloadProgress, this, [this] {
        if (m_signals.isEmpty() || m_signals.last() != QLatin1String("progress"))
            m_signals << "progress";
    });
}

QStringList TestDownload::run(const std::function<void()> &action, int expectFinished)
{
    m_signals.clear();
    action();
    GYTest::waitFor([&] { return m_signals.count(QStringLiteral("finished")) >= expectFinished; }, 10000);
    QTest::qWait(100);
    return m_signals;
}

void TestDownload::cancelBeforeAnyDownload()
{
    QCOMPARE(run([] { GYCScriptsOther::get().cancelDownloadOfFile(); }, 0), QStringList());
}

void TestDownload::chooserCancelled()
{
    const QString before = GYCSettingsCPP::get().lastDownloadFolder();
    m_answer.clear();
    QCOMPARE(run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url("/video"), "clip.mp4"); }, 0),
             QStringList());
    QCOMPARE(m_proposed, before + QStringLiteral("/clip.mp4"));
    QCOMPARE(GYCSettingsCPP::get().lastDownloadFolder(), before);
}

void TestDownload::onlyWebAddresses()
{
    m_answer = m_dir.filePath(QStringLiteral("passwd"));
    m_proposed.clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Only http and https")));
    QCOMPARE(run([] { GYCScriptsOther::get().startDownloadOfFile(QStringLiteral("file:///etc/passwd"), "x"); }, 0),
             QStringList());
    QVERIFY(m_proposed.isEmpty());
    QVERIFY(!QFileInfo::exists(m_answer));
}

void TestDownload::download()
{
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("videos"))));
    m_answer = m_dir.filePath(QStringLiteral("videos/clip.mp4"));
    QSignalSpy folder(&GYCSettingsCPP::get(), &GYCSettingsCPP::lastDownloadFolderChanged);

    const QStringList order = run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url("/video?x=1"), "clip.mp4"); });
    QVERIFY2(order == QStringList({"started", "progress", "finished"}), qPrintable(order.join(',')));
    QCOMPARE(GYTest::readFile(m_answer), m_server.video);
    QCOMPARE(folder.count(), 1);
    QCOMPARE(GYCSettingsCPP::get().lastDownloadFolder(), m_dir.filePath(QStringLiteral("videos")));

    const QByteArray request = m_server.lastRequest;
    QVERIFY(request.startsWith("GET /video?x=1 HTTP/1.1\r\n"));
    QVERIFY(request.contains("\r\nUser-Agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                             "Chrome/120.0.0.0 Safari/537.36\r\n"));
    QVERIFY(request.contains("\r\nReferer: " + m_server.origin().toUtf8() + "\r\n"));

    // after the end the reply is still held: a cancel only says so
    QCOMPARE(run([] { GYCScriptsOther::get().cancelDownloadOfFile(); }, 0), QStringList({"cancelled"}));
    QCOMPARE(GYTest::readFile(m_answer), m_server.video);
}

void TestDownload::failedTransferIsRemoved()
{
    m_answer = m_dir.filePath(QStringLiteral("missing.mp4"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Download failed")));
    const QStringList order = run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url("/missing"), "m.mp4"); });
    QCOMPARE(order.first(), QStringLiteral("started"));
    QCOMPARE(order.mid(order.size() - 2), QStringList({"cancelled", "finished"}));
    QCOMPARE(order.count(QStringLiteral("finished")), 1);
    QVERIFY(!QFileInfo::exists(m_answer));

    // a file the user chose to replace survives a transfer that fails
    GYTest::writeFile(m_answer, "the user's own video");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Download failed")));
    run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url("/missing"), "m.mp4"); });
    QCOMPARE(GYTest::readFile(m_answer), QByteArray("the user's own video"));
}

void TestDownload::cancelledByTheUser()
{
    // the button cancels as soon as it hears of the start
    m_answer = m_dir.filePath(QStringLiteral("slow.mp4"));
    GYTest::writeFile(m_answer, "older content");
    QMetaObject::Connection once;
    once = connect(&GYCScriptsOther::get(), &GYCScriptsOther::downloadStarted, this, [&once] {
        QObject::disconnect(once);
        GYCScriptsOther::get().cancelDownloadOfFile();
    });
    const QStringList order = run([this] { GYCScriptsOther::get().startDownloadOfFile(m_server.url("/slow"), "s.mp4"); });
    QVERIFY2(order == QStringList({"started", "cancelled", "finished"}), qPrintable(order.join(",")));
    // a cancelled download is the user's choice: its file stays
    QVERIFY(QFileInfo::exists(m_answer));
}

GY_TEST_MAIN(TestDownload)

#include "tst_gyc_download.moc"
