#include "files/gyc_loadfiledevilmutex.h"
#include "files/plugins/gyc_loadfile_devil.h"
#include "gyc_imagelibraries.h"
#include "singletons/gyc_configfiles.h"

#include "gytesthelper.h"

#include <IL/il.h>

#include <atomic>

class TestLoadFileDevil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizes_data();
    void sizes();
    void failures_data();
    void failures();
    void staleErrorsAreNotReported();
    void twoThreads();
    void cleanup();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLoadFileDevil::initTestCase()
{
    gycInitImageLibraries();
    GYTest::makeImage(path("big.png"), QSize(4000, 3000));
    GYTest::makeImage(path("small.png"), QSize(100, 50));
    GYTest::makeImage(path("dot.png"), QSize(1, 1));
    // DevIL rounds ILBM widths up to a multiple of 16
    GYTest::makeIlbm(path("red.lbm"), QSize(48, 30), Qt::red);
    GYTest::makeIlbm(path("blue.lbm"), QSize(32, 40), Qt::blue);
    GYTest::writeFile(path("orange.pic"), GYTest::softimagePic(QSize(20, 10), QColor(255, 128, 0)));
    // the same picture without its alpha channel
    QByteArray withoutAlpha = GYTest::softimagePic(QSize(64, 64), QColor(255, 128, 0));
    withoutAlpha[107] = char(0xe0);
    withoutAlpha.resize(108 + 64 * 64 * 3);
    GYTest::writeFile(path("no-alpha.pic"), withoutAlpha);
    // cut short: DevIL queues the same code at every step that fails
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"),
                             {m_dir.path(), QStringLiteral("truncated.gif"), QStringLiteral("truncated-64.png")});
}

void TestLoadFileDevil::sizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("orig");

    QTest::newRow("fitted") << path("big.png") << QSize(800, 800) << QSize(800, 600) << QSize(4000, 3000);
    QTest::newRow("a side of 5 reads at full size") << path("big.png") << QSize(5, 800) << QSize(4000, 3000)
                                                    << QSize(4000, 3000);
    QTest::newRow("no scaling") << path("big.png") << QSize(-1, -1) << QSize(4000, 3000) << QSize(4000, 3000);
    QTest::newRow("never enlarged") << path("small.png") << QSize(800, 800) << QSize(100, 50) << QSize(100, 50);
    QTest::newRow("ilbm") << path("red.lbm") << QSize(-1, -1) << QSize(48, 30) << QSize(48, 30);
    QTest::newRow("ilbm fitted") << path("blue.lbm") << QSize(16, 20) << QSize(16, 20) << QSize(32, 40);
    QTest::newRow("softimage pic") << path("orange.pic") << QSize(-1, -1) << QSize(20, 10) << QSize(20, 10);
}

void TestLoadFileDevil::sizes()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, orig);

    QSize origSize;
    QImage img;
    QCOMPARE(GYCLoadFileDevil::load(file, request, origSize, img), QString());
    QCOMPARE(img.size(), expected);
    QCOMPARE(origSize, orig);
}

void TestLoadFileDevil::failures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    // DevIL's codes in words, each once
    QTest::newRow("missing file") << path("missing.png") << "DevIL: the file could not be opened";
    QTest::newRow("GIF cut short") << path("truncated.gif") << "DevIL: a file could not be read or written in full";
    QTest::newRow("PNG cut short") << path("truncated-64.png")
                                   << "DevIL: the PNG library failed; a file could not be read or written in full";
    QTest::newRow("a single pixel") << path("dot.png") << "Failed to load image with DevIL (unknown error)!";
    // DevIL would write its rows past the end of its buffer
    QTest::newRow("softimage pic without alpha") << path("no-alpha.pic")
                                                 << "DevIL cannot read a Softimage PIC without an alpha channel";
}

void TestLoadFileDevil::failures()
{
    QFETCH(QString, file);
    QFETCH(QString, text);

    QSize origSize;
    QImage img;
    QTest::ignoreMessage(QtWarningMsg, qPrintable(text));
    QCOMPARE(GYCLoadFileDevil::load(file, QSize(100, 100), origSize, img), text);
    QVERIFY(img.isNull());
}

void TestLoadFileDevil::staleErrorsAreNotReported()
{
    {
        // someone else's failure, left in DevIL's queue
        QMutexLocker lock(&GYCLoadFileDevilMutex::get().mutex);
        ilLoadImage("/nonexistent/file.png");
    }
    QSize origSize;
    QImage img;
    QCOMPARE(GYCLoadFileDevil::load(path("small.png"), QSize(-1, -1), origSize, img), QString());
    QCOMPARE(img.size(), QSize(100, 50));
}

void TestLoadFileDevil::twoThreads()
{
    // Both go through the one temporary file of this process's DevIL use.
    struct Job
    {
        QString file;
        QColor colour;
        QSize size;
    };
    const Job jobs[] = {{path("red.lbm"), Qt::red, QSize(48, 30)}, {path("blue.lbm"), Qt::blue, QSize(32, 40)}};
    std::atomic<int> wrong{0};
    GYTest::runConcurrently(2, [&jobs, &wrong](int t) {
        const Job &job = jobs[t];
        for (int i = 0; i < 25; ++i) {
            QSize origSize;
            QImage img;
            GYCLoadFileDevil::load(job.file, QSize(-1, -1), origSize, img);
            if (img.size() != job.size || img.pixelColor(img.width() / 2, img.height() / 2) != job.colour)
                ++wrong;
        }
    });
    QCOMPARE(wrong.load(), 0);
}

void TestLoadFileDevil::cleanup()
{
    // after every call, good or bad, the PPM file is gone
    const QStringList left = QDir(GYCConfigFiles::get().getCacheDir()).entryList({QStringLiteral("glimmoradevil*")});
    QCOMPARE(left, QStringList());
}

GY_TEST_MAIN(TestLoadFileDevil)

#include "tst_gyc_loadfile_devil.moc"
