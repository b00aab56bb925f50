// The QML engine's network access: local files and resources are read,
// every other address is refused without a request going out.
#include "gytesthelper.h"

#include "other/gyc_localnetwork.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TstGYCLocalNetwork : public QObject
{
    Q_OBJECT

private slots:
    void refusesRemote_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain web page") << QStringLiteral("/page");
        QTest::newRow("image") << QStringLiteral("/picture.png");
    }

    void refusesRemote()
    {
        QFETCH(QString, path);
        GYTest::HttpServer server;
        server.route(path.toUtf8(), {QByteArray("content")});
        GYCLocalNetworkFactory factory;
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));

        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl(server.url(path)))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->error(), QNetworkReply::ProtocolUnknownError);
        QVERIFY(reply->readAll().isEmpty());
        // a request of an ordinary manager, made afterwards, is the only
        // one the server gets
        QNetworkAccessManager ordinary;
        ordinary.setProxy(QNetworkProxy::NoProxy);
        const QUrl address(server.url(path + QStringLiteral("?later")));
        std::unique_ptr<QNetworkReply> later(ordinary.get(QNetworkRequest(address)));
        QSignalSpy laterFinished(later.get(), &QNetworkReply::finished);
        QVERIFY(laterFinished.wait(10000));
        QCOMPARE(later->readAll(), QByteArray("content"));
        QCOMPARE(server.requestCount(), 1);
        QVERIFY(server.requests().constFirst().startsWith("GET " + path.toUtf8() + "?later "));
    }

    void readsLocalFiles()
    {
        GYTest::IsolatedEnvironment environment;
        const QString path = environment.root() + QStringLiteral("/local.txt");
        GYTest::writeFile(path, "local words");
        GYCLocalNetworkFactory factory;
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));

        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(QUrl::fromLocalFile(path))));
        if (!reply->isFinished()) {
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            QVERIFY(finished.wait(5000));
        }
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray("local words"));
    }

    void schemes_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("local");
        QTest::newRow("file") << "file" << true;
        QTest::newRow("qrc") << "qrc" << true;
        QTest::newRow("http") << "http" << false;
        QTest::newRow("https") << "https" << false;
        QTest::newRow("ftp") << "ftp" << false;
        // the content is in the address itself: no file, no network
        QTest::newRow("data") << "data" << true;
    }

    void schemes()
    {
        QFETCH(QString, scheme);
        QFETCH(bool, local);
        QCOMPARE(GYCLocalNetworkAccessManager::isLocalScheme(scheme), local);
    }
};

QTEST_MAIN(TstGYCLocalNetwork)

#include "tst_gyc_localnetwork.moc"
