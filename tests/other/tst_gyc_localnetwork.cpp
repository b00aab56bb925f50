// The QML engine's network access: local files and resources are read,
// every other address is refused without a request going out. A "beside:"
// address of an animation asks for its frames fitted into a box, and they
// come so, read as Qt Quick reads them (a movie on the reply).
#include "gytesthelper.h"

#include "files/gyc_fittedframes.h"
#include "other/gyc_localnetwork.h"

#include <QBuffer>
#include <QImageReader>
#include <QMovie>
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


    // The frames of an animated GIF (solid colours, one a frame, cycling
    // through red, blue, green and white) through a "beside:" reply that
    // asks for box, as AnimatedImage plays them: a movie on the reply.
    void fittedFrames_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        QTest::addColumn<bool>("allKept");
        QTest::newRow("two large frames, fitted and kept") << QSize(4000, 3000) << 2 << QSize(500, 400) << QSize(500, 375) << true;
        QTest::newRow("turned box") << QSize(4000, 3000) << 2 << QSize(400, 500) << QSize(400, 300) << true;
        QTest::newRow("small frames stay as they are") << QSize(60, 40) << 3 << QSize(500, 400) << QSize(60, 40) << true;
        // nine of 1500 x 1500 at 4 bytes: 81 MB, within the limit
        QTest::newRow("nine frames within the limit") << QSize(1500, 1500) << 9 << QSize(1500, 1500) << QSize(1500, 1500) << true;
        // nine of 2000 x 2000: 144 MB, none kept
        QTest::newRow("nine frames past the limit") << QSize(2000, 2000) << 9 << QSize(2000, 2000) << QSize(2000, 2000) << false;
    }

    void fittedFrames()
    {
        QFETCH(QSize, size);
        QFETCH(int, frames);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        QFETCH(bool, allKept);
        GYTest::IsolatedEnvironment environment;
        const QString gif = environment.root() + QStringLiteral("/large animation.gif");
        const QStringList colours = {QStringLiteral("ff0000"), QStringLiteral("0000ff"), QStringLiteral("00ff00"),
                                     QStringLiteral("ffffff")};
        QStringList arguments = {gif, QString::number(size.width()), QString::number(size.height())};
        for (int i = 0; i < frames; ++i)
            arguments << colours.at(i % colours.size());
        GYTest::runFixtureScript(QStringLiteral("make_large_gif.py"), arguments);
        QVERIFY(QFileInfo(gif).size() > 0);
        const auto colourOf = [&](int frame) { return QColor(QLatin1Char('#') + colours.at(frame % colours.size())); };

        GYCFittedFrames::registerPlugin();
        GYCLocalNetworkFactory factory;
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(besideAddress(gif, box))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(reply->isFinished() || finished.wait(30000));
        QCOMPARE(reply->error(), QNetworkReply::NoError);

        // played as Qt Quick plays it, without a cache of its own
        QMovie movie(reply.get());
        movie.setCacheMode(QMovie::CacheNone);
        QVERIFY(movie.isValid());
        QCOMPARE(movie.frameCount(), frames);
        const auto shows = [&](int frame) {
            const QImage image = movie.currentImage();
            return movie.currentFrameNumber() == frame && image.size() == fitted
                   && image.pixelColor(image.width() / 2, image.height() / 2) == colourOf(frame);
        };
        // every frame in turn, then back to the first (a new round), then
        // jumps back and forth
        for (int frame = 0; frame < frames; ++frame) {
            QVERIFY(movie.jumpToNextFrame());
            QVERIFY2(shows(frame), qPrintable(QStringLiteral("frame %1").arg(frame)));
        }
        for (const int frame : {0, frames - 1, frames / 2, 1, 0}) {
            QVERIFY(movie.jumpToFrame(frame));
            QVERIFY2(shows(frame), qPrintable(QStringLiteral("jump to frame %1").arg(frame)));
        }

        // what the reader holds: all frames and no reader, or no frame
        // (and the reader, which reads every round anew)
        auto *besideReply = qobject_cast<GYCBesideReply *>(reply.get());
        QVERIFY(besideReply);
        GYCFittedFrames reader(besideReply->fileBytes(), besideReply->fitBox());
        QVERIFY(reader.canRead());
        QCOMPARE(reader.imageCount(), frames);
        QCOMPARE(reader.option(QImageIOHandler::Size).toSize(), fitted);
        QImage image;
        for (int frame = 0; frame < frames; ++frame) {
            QVERIFY(reader.read(&image));
            QCOMPARE(image.size(), fitted);
            QCOMPARE(image.pixelColor(0, 0), colourOf(frame));
        }
        QCOMPARE(reader.keptFrames(), allKept ? frames : 0);
        QCOMPARE(reader.holdsReader(), !allKept);
        QVERIFY(!reader.canRead());
        // a jump back, then on, from the frames kept or read anew
        QVERIFY(reader.jumpToImage(frames - 1));
        QVERIFY(reader.read(&image));
        QCOMPARE(image.pixelColor(0, 0), colourOf(frames - 1));
        QVERIFY(reader.jumpToImage(0));
        QVERIFY(reader.read(&image));
        QCOMPARE(reader.currentImageNumber(), 0);
        QCOMPARE(image.pixelColor(0, 0), colourOf(0));
        QVERIFY(reader.read(&image));
        QCOMPARE(image.pixelColor(0, 0), colourOf(1));
        QVERIFY(!reader.jumpToImage(frames));
    }

    // Only a "beside:" reply that asks for a box is read as fitted frames:
    // any other reply, and the same bytes anywhere else, are read by Qt's
    // own readers as they are (the marker's bytes by none).
    void fittedFramesOnlyWhenAsked()
    {
        GYTest::IsolatedEnvironment environment;
        const QString gif = environment.root() + QStringLiteral("/moving.gif");
        GYTest::makeGif(gif, 2, QSize(900, 600));
        GYCFittedFrames::registerPlugin();
        GYCLocalNetworkFactory factory;
        std::unique_ptr<QNetworkAccessManager> manager(factory.create(nullptr));
        const auto played = [&](const QUrl &address) {
            std::unique_ptr<QNetworkReply> reply(manager->get(QNetworkRequest(address)));
            QSignalSpy finished(reply.get(), &QNetworkReply::finished);
            if (!reply->isFinished() && !finished.wait(30000))
                return QSize();
            QMovie movie(reply.get());
            return movie.jumpToNextFrame() ? movie.currentImage().size() : QSize();
        };
        QCOMPARE(played(besideAddress(gif, QSize(300, 300))), QSize(300, 200));
        QCOMPARE(played(besideAddress(gif, QSize())), QSize(900, 600));
        QCOMPARE(played(QUrl::fromLocalFile(gif)), QSize(900, 600));
        QUrl notABox = besideAddress(gif, QSize());
        notABox.setQuery(QStringLiteral("fit=0x300"));
        QCOMPARE(played(notABox), QSize(900, 600));

        QCOMPARE(GYCFittedFrames::boxOf(besideAddress(gif, QSize(640, 480))), QSize(640, 480));
        QVERIFY(!QImageReader::supportedImageFormats().contains("gycfittedframes"));
        QBuffer marked;
        marked.setData(GYCFittedFrames::marker() + GYTest::readFile(gif));
        QVERIFY(marked.open(QIODevice::ReadOnly));
        QImageReader reader(&marked);
        QVERIFY(!reader.canRead());
    }

private:
    // A "beside:" address of path, asking for box when it is valid.
    static QUrl besideAddress(const QString &path, const QSize &box)
    {
        QUrl address;
        address.setScheme(QStringLiteral("beside"));
        address.setPath(path);
        if (box.isValid())
            address.setQuery(QStringLiteral("fit=%1x%2").arg(box.width()).arg(box.height()));
        return address;
    }
};

QTEST_MAIN(TstGYCLocalNetwork)

#include "tst_gyc_localnetwork.moc"
