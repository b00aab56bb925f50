// GLib's headers use the name "signals": libvips comes before anything of Qt.
#include <vips/vips.h>

#include "files/plugins/gyc_loadfile_freeimage.h"
#include "files/plugins/gyc_loadfile_libvips.h"
#include "files/plugins/gyc_loadfile_poppler.h"
#include "files/plugins/gyc_loadfile_resvg.h"

#include "gytesthelper.h"

class TestLoadFileLibVips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sizes_data();
    void sizes();
    void failures_data();
    void failures();
    void unsupportedLibraries();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestLoadFileLibVips::initTestCase()
{
    GYTest::makeImage(path("big.png"), QSize(4000, 3000));
    // as a load option list this would ask for the second page
    GYTest::makeImage(path("name[page=1].png"), QSize(300, 200));
    GYTest::writeFile(path("bomb.png"), GYTest::pngClaiming(60000, 60000));
    GYTest::writeFile(path("text.png"), "not an image at all");
}

void TestLoadFileLibVips::sizes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("orig");

    QTest::newRow("fitted") << path("big.png") << QSize(1000, 1000) << QSize(1000, 750) << QSize(4000, 3000);
    QTest::newRow("no scaling") << path("big.png") << QSize(-1, -1) << QSize(4000, 3000) << QSize(4000, 3000);
    QTest::newRow("never enlarged") << path("big.png") << QSize(8000, 8000) << QSize(4000, 3000) << QSize(4000, 3000);
    QTest::newRow("brackets are part of the name") << path("name[page=1].png") << QSize(-1, -1) << QSize(300, 200)
                                                   << QSize(300, 200);
}

void TestLoadFileLibVips::sizes()
{
    QFETCH(QString, file);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, orig);

    QSize origSize;
    QImage img;
    QImage fullImg;
    QCOMPARE(GYCLoadFileLibVips::load(file, request, origSize, img, fullImg), QString());
    QCOMPARE(img.size(), expected);
    QCOMPARE(origSize, orig);
    QVERIFY(fullImg.isNull());
    QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::darkCyan));
}

void TestLoadFileLibVips::failures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");

    // refused on its header's word, before a single pixel is decoded
    QTest::newRow("bomb") << path("bomb.png") << "Image too large: 60000x60000 pixels";
    QTest::newRow("not an image") << path("text.png") << "vips_image_new_from_file: failed to load image from file";
    QTest::newRow("missing") << path("missing.png") << "vips_image_new_from_file: failed to load image from file";
}

void TestLoadFileLibVips::failures()
{
    QFETCH(QString, file);
    QFETCH(QString, text);

    QSize origSize;
    QImage img;
    QImage fullImg;
    QCOMPARE(GYCLoadFileLibVips::load(file, QSize(800, 600), origSize, img, fullImg), text);
    QVERIFY(img.isNull());
    QVERIFY(fullImg.isNull());
    // nothing left behind for the next caller
    QCOMPARE(QString::fromUtf8(vips_error_buffer()), QString());
}

void TestLoadFileLibVips::unsupportedLibraries()
{
    const QImage untouched(3, 3, QImage::Format_RGB32);
    QSize orig(7, 7);
    QImage img = untouched;
    QImage fullImg = untouched;

    QTest::ignoreMessage(QtWarningMsg, "Failed to load image, FreeImage not supported by this build of Glimmora!");
    QCOMPARE(GYCLoadFileFreeImage::load(path("big.png"), QSize(100, 100), orig, img, fullImg),
             QStringLiteral("Failed to load image, FreeImage not supported by this build of Glimmora!"));
    QCOMPARE(orig, QSize(-1, -1));
    QVERIFY(img == untouched && fullImg == untouched);

    orig = QSize(7, 7);
    QTest::ignoreMessage(QtWarningMsg, "Failed to load image, Poppler not supported by this build of Glimmora!");
    QCOMPARE(GYCLoadFilePoppler::load(path("big.png"), QSize(100, 100), orig, img),
             QStringLiteral("Failed to load image, Poppler not supported by this build of Glimmora!"));
    QCOMPARE(orig, QSize(-1, -1));
    QVERIFY(img == untouched);

    orig = QSize(7, 7);
    QCOMPARE(GYCLoadFileResvg::load(path("big.png"), QSize(100, 100), orig, img), QString());
    QCOMPARE(orig, QSize(7, 7));
    QVERIFY(img == untouched);
}

GY_TEST_MAIN(TestLoadFileLibVips)

#include "tst_gyc_loadfile_libvips.moc"
