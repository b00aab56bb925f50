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
    void interfaceIcons_data();
    void interfaceIcons();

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

void TestProviders::interfaceIcons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");

    // the glyphs are white, the cancel cross red; the logos have colours of
    // their own (an invalid colour: not checked)
    for (const char *name : {"about", "backwards", "checkmark", "download", "errorimage", "exit", "external", "first",
                             "forwards", "help", "info", "last", "musicnote", "open", "pause", "play", "reload",
                             "rotateleft", "rotateright", "settings", "textedit", "volume_high", "volume_medium",
                             "volume_low", "volume_mute", "magicwand", "magnifyingglass", "font-plus", "font-minus"})
        QTest::newRow(name) << QString::fromLatin1(name) << QColor(Qt::white);
    QTest::newRow("redx") << QStringLiteral("redx") << QColor(Qt::red);
    QTest::newRow("logo") << QStringLiteral("logo") << QColor();
    QTest::newRow("logo_full") << QStringLiteral("logo_full") << QColor();
}

// Every built-in icon renders square at the size the buttons draw it, as a
// glyph of its colour on a transparent ground.
void TestProviders::interfaceIcons()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);

    GYCProviderSVG provider;
    QSize size;
    const QImage img = provider.requestImage(QStringLiteral(":/") + name + QStringLiteral(".svg"), &size, QSize(19, 19));
    QCOMPARE(img.size(), QSize(19, 19));
    QVERIFY(size.width() == size.height() && size.width() >= 19);

    int drawn = 0;
    int clear = 0;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            const QColor pixel = img.pixelColor(x, y);
            if (pixel.alpha() == 0) {
                ++clear;
                continue;
            }
            ++drawn;
            if (colour.isValid() && pixel.alpha() > 128)
                QVERIFY2(qAbs(pixel.red() - colour.red()) < 8 && qAbs(pixel.green() - colour.green()) < 8
                             && qAbs(pixel.blue() - colour.blue()) < 8,
                         qPrintable(QStringLiteral("%1 at %2,%3").arg(pixel.name()).arg(x).arg(y)));
        }
    }
    // a glyph, not a filled square and not nothing
    QVERIFY2(drawn > 19 && clear > 19, qPrintable(QStringLiteral("drawn %1, clear %2").arg(drawn).arg(clear)));
}

GY_TEST_MAIN(TestProviders)

#include "tst_gyc_providers.moc"
