// What one file costs when the decoder process crashes or hangs on it:
// each library is asked once, the attempts together stay within about one
// time limit, and an archive's member the decoder did not get through is
// neither extracted nor asked again. A stand-in decoder that records each
// request and then dies or hangs takes the real one's place.
#include "files/gyc_decoderclient.h"
#include "files/gyc_loadfile.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"

#include "gytesthelper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>

#include <Magick++.h>

class TestDecodeAttempts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_realDecoder;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The requests the stand-in received, in order: (path, loader).
    QList<QPair<QString, QString>> requests() const
    {
        QList<QPair<QString, QString>> list;
        for (const QByteArray &line : GYTest::readFile(path("requests.log")).split('\n')) {
            const QJsonObject request = QJsonDocument::fromJson(line).object();
            if (!request.isEmpty())
                list.append({request.value("path").toString(), request.value("loaders").toArray().first().toString()});
        }
        return list;
    }

    // From now on every decoder started is the stand-in: "crash" or "hang".
    void useStandIn(const QByteArray &mode)
    {
        QFile::remove(path("requests.log"));
        QCOMPARE(GYCDecoderClient::get().processId(), 0);
        qputenv("GLIMMORA_DECODER", path("decoder-" + mode).toLocal8Bit());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QDir().mkpath(GYCConfigFiles::get().getConfigDir());
        QDir().mkpath(GYCConfigFiles::get().getCacheDir());
        m_realDecoder = qEnvironmentVariable("GLIMMORA_DECODER");
        QVERIFY(!m_realDecoder.isEmpty());
        // what the real decoder's libraries read, known before any stand-in
        QVERIFY(!GYCDecoderClient::facts().isEmpty());
        QVERIFY(GYCFileFormats::get().getAllFormats().contains(QStringLiteral("miff")));
        const QList<QPair<QByteArray, QByteArray>> modes = {
            {"crash", "kill -SEGV $$\n"}, {"hang", "exec sleep 600\n"}, {"slowcrash", "sleep 4\nkill -SEGV $$\n"}};
        for (const auto &[mode, end] : modes) {
            const QString script = path("decoder-" + mode);
            GYTest::writeFile(script, QByteArray("#!/bin/sh\nIFS= read -r line\nprintf '%s\\n' \"$line\" >> '")
                                          + path("requests.log").toLocal8Bit() + "'\n" + end);
            QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // damaged files of kinds only the decoder's libraries read
        GYTest::writeFile(path("damaged.psd"), QByteArray("8BPS") + QByteArray(4000, '\x7f'));
        GYTest::writeFile(path("hanging.psd"), QByteArray("8BPS") + QByteArray(4000, '\x7e'));
        GYTest::writeFile(path("damaged.fits"), QByteArray("SIMPLE  =") + QByteArray(4000, '\x7d'));
        GYTest::writeFile(path("member.miff"), QByteArray("id=ImageMagick\n") + QByteArray(4000, '\x01'));
        GYTest::makeArchive(path("comic.cbz"), {{QStringLiteral("page.miff"), GYTest::readFile(path("member.miff"))}});
        Magick::InitializeMagick(nullptr);
        Magick::Image after(Magick::Geometry(30, 20), Magick::Color("green"));
        after.write(path("after.miff").toStdString());
    }

    void cleanup()
    {
        qputenv("GLIMMORA_DECODER", m_realDecoder.toLocal8Bit());
        GYCDecoderClient::get().setTimeLimit(20000);
    }

    // A member that outlasts the time limit is extracted once, costs the
    // archive about one time limit, and is not asked again.
    void hangingMember()
    {
        useStandIn("hang");
        GYCDecoderClient::get().setTimeLimit(1500);
        QSize orig;
        QImage img;
        QCOMPARE(GYCLoadFile::get().load(path("comic.cbz"), QSize(100, 100), orig, img),
                 GYCDecoderClient::failureText());
        QVERIFY(img.isNull());

        const auto asked = requests();
        QVERIFY(!asked.isEmpty());
        // one extraction: every request names the same extracted file
        for (const auto &request : asked)
            QCOMPARE(request.first, asked.first().first);
        QVERIFY(!asked.first().first.startsWith(m_dir.path()));

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Not decoding again the member page.miff")));
        QCOMPARE(GYCLoadFile::get().load(QStringLiteral("page.miff::ARC::") + path("comic.cbz"), QSize(50, 50), orig, img),
                 GYCDecoderClient::failureText());
        QCOMPARE(requests().size(), asked.size());
    }

    // The attempts on one file share one allowance: a request waits no
    // longer than what is left of it, and none is made once it is used up.
    void allowanceBoundsTheAttempts()
    {
        useStandIn("hang");
        GYCDecoderClient &client = GYCDecoderClient::get();
        GYCDecoderClient::Allowance allowance(800);
        QSize orig;
        QImage img;
        bool held = false;
        QCOMPARE(client.decode(path("hanging.psd"), QSize(50, 50), {QStringLiteral("magick")}, {}, orig, img, held, &allowance),
                 GYCDecoderClient::failureText());
        QVERIFY(allowance.left() <= 0);
        QCOMPARE(requests().size(), 1);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("have used up its time$")));
        QCOMPARE(client.decode(path("member.miff"), QSize(50, 50), {QStringLiteral("devil")}, {}, orig, img, held, &allowance),
                 GYCDecoderClient::failureText());
        QCOMPARE(requests().size(), 1);
        QCOMPARE(client.processId(), 0);
    }

    // The libraries asked through the load for one file draw on one
    // allowance too. Three read FITS; each crashes after 4 s, within the
    // time limit of 5 s: the second gets only what the first left of the
    // time limit and the margin after it, does not finish within that, and
    // the third is not asked.
    void loadSharesTheAllowance()
    {
        useStandIn("slowcrash");
        GYCDecoderClient::get().setTimeLimit(5000);
        QSize orig;
        QImage img;
        QCOMPARE(GYCLoadFile::get().load(path("damaged.fits"), QSize(100, 100), orig, img),
                 GYCDecoderClient::failureText());
        QVERIFY(img.isNull());
        QStringList loaders;
        for (const auto &request : requests())
            loaders << request.second;
        QCOMPARE(loaders, QStringList({QStringLiteral("magick"), QStringLiteral("libvips")}));
    }

    // Every library that may read the file is asked in its order, but none
    // twice; then a file after it decodes in a new decoder.
    void crashOnEveryLibrary()
    {
        useStandIn("crash");
        QSize orig;
        QImage img;
        QCOMPARE(GYCLoadFile::get().load(path("damaged.psd"), QSize(100, 100), orig, img),
                 GYCDecoderClient::failureText());
        QVERIFY(img.isNull());

        const auto asked = requests();
        QStringList loaders;
        for (const auto &request : asked) {
            QCOMPARE(request.first, path("damaged.psd"));
            QVERIFY2(!loaders.contains(request.second), qPrintable(QStringLiteral("asked twice: ") + request.second));
            loaders << request.second;
        }
        QVERIFY2(loaders.contains(QStringLiteral("magick")), qPrintable(loaders.join(QLatin1Char(','))));

        qputenv("GLIMMORA_DECODER", m_realDecoder.toLocal8Bit());
        QCOMPARE(GYCLoadFile::get().load(path("after.miff"), QSize(100, 100), orig, img), QString());
        QCOMPARE(img.size(), QSize(30, 20));
    }
};

GY_TEST_MAIN(TestDecodeAttempts)
#include "tst_gyc_decodeattempts.moc"
