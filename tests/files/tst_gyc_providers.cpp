#include "files/gyc_providerfull.h"
#include "files/gyc_providersvg.h"

#include "gytesthelper.h"

#include <QUrl>

namespace {

QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

class TestProviders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void full_data();
    void full();
    void fullMissingFiles();
    void svg_data();
    void svg();
    void svgInvalid();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void TestProviders::initTestCase()
{
    const QImage image = GYTest::solidImage(QSize(400, 200), Qt::darkGreen);
    QVERIFY(image.save(path("wide.png")));
    QVERIFY(image.save(path(QString::fromUtf8("Grüße mit Blanks #1.png"))));
    GYTest::writeFile(path("icon.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\"><circle cx=\"12\" cy=\"12\" r=\"10\"/></svg>");
    GYTest::makePdf(path("doc.pdf"), 2);
}

void TestProviders::full_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QSize>("source");

    QTest::newRow("no source size") << encoded(path("wide.png")) << QSize(-1, -1) << QSize(400, 200) << QSize(400, 200);
    QTest::newRow("fitted") << encoded(path("wide.png")) << QSize(100, 100) << QSize(100, 50) << QSize(400, 200);
    QTest::newRow("blanks and umlauts") << encoded(path(QString::fromUtf8("Grüße mit Blanks #1.png"))) << QSize(200, 200)
                                        << QSize(200, 100) << QSize(400, 200);
    QTest::newRow("file url") << encoded("file://" + path("wide.png")) << QSize(40, 40) << QSize(40, 20) << QSize(400, 200);
    QTest::newRow("rotated 90") << encoded("90:::" + path("wide.png")) << QSize(100, 300) << QSize(100, 200) << QSize(300, 150);
    QTest::newRow("2x2 is never fitted by the provider") << encoded(path("wide.png")) << QSize(2, 2) << QSize(2, 1)
                                                        << QSize(400, 200);
}

void TestProviders::full()
{
    QFETCH(QString, id);
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    QFETCH(QSize, source);

    GYCProviderFull provider;
    QSize size;
    const QImage img = provider.requestImage(id, &size, request);
    QCOMPARE(img.size(), expected);
    if (!id.startsWith(QLatin1String("90")))
        QCOMPARE(size, source);
}

void TestProviders::fullMissingFiles()
{
    GYCProviderFull provider;
    QSize size(-7, -7);

    // the page of an existing document loads although no file has its name
    QImage page = provider.requestImage(encoded("1::PDF::" + path("doc.pdf")), &size, QSize(100, 100));
    QVERIFY(!page.isNull());
    QVERIFY(page.width() <= 100 && page.height() == 100);

    // a page of a missing document, a missing file: two warnings, nothing else
    for (const QString &missing : {QString("0::PDF::" + path("gone.pdf")), path("gone.png")}) {
        size = QSize(-7, -7);
        QTest::ignoreMessage(QtWarningMsg, "ERROR: \"File failed to load, it does not exist!\"");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Filename: ")));
        QVERIFY(provider.requestImage(encoded(missing), &size, QSize(100, 100)).isNull());
        QCOMPARE(size, QSize(-7, -7));
    }

    // a text before ":::" that is no number is part of the name
    QVERIFY(GYTest::readFile(path("wide.png")).size() > 0);
    QVERIFY(QFile::copy(path("wide.png"), path("a:::b.png")));
    QVERIFY(!provider.requestImage(encoded(path("a:::b.png")), &size, QSize(50, 50)).isNull());
}

void TestProviders::svg_data()
{
    QTest::addColumn<QSize>("request");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("48x30") << QSize(48, 30) << QSize(30, 30);
    QTest::newRow("12x12") << QSize(12, 12) << QSize(12, 12);
    QTest::newRow("no size") << QSize(-1, -1) << QSize(24, 24);
    QTest::newRow("width 1") << QSize(1, 300) << QSize(24, 24);
    QTest::newRow("enlarged") << QSize(96, 200) << QSize(96, 96);
}

void TestProviders::svg()
{
    QFETCH(QSize, request);
    QFETCH(QSize, expected);
    GYCProviderSVG provider;
    QSize size;
    const QImage img = provider.requestImage(path("icon.svg"), &size, request);
    QCOMPARE(img.size(), expected);
    QCOMPARE(size, QSize(24, 24));
    QCOMPARE(img.format(), QImage::Format_ARGB32);
    QCOMPARE(img.pixelColor(0, 0).alpha(), 0);
    QVERIFY(img.pixelColor(img.width() / 2, img.height() / 2).alpha() > 0);
}

void TestProviders::svgInvalid()
{
    GYCProviderSVG provider;
    QSize size(-5, -5);
    // (0, 0): a transparent pixel at once, nothing read
    const QImage empty = provider.requestImage(QStringLiteral(":/nothing-here.svg"), &size, QSize(0, 0));
    QCOMPARE(empty.size(), QSize(1, 1));
    QCOMPARE(empty.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(size, QSize(-5, -5));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Error: invalid svg file: \":/nothing-here.svg\"")));
    QVERIFY(provider.requestImage(QStringLiteral(":/nothing-here.svg"), &size, QSize(20, 20)).isNull());
}

GY_TEST_MAIN(TestProviders)

#include "tst_gyc_providers.moc"
