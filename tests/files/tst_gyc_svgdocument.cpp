// The text of an SVG drawing read within its bound: plain and compressed,
// up to the bound and one byte beyond it, damaged data, and a small file
// that inflates to a gigabyte.
#include "files/gyc_loadhelpers.h"
#include "files/gyc_svgdocument.h"

#include "gytesthelper.h"

#include <QFile>

class TestSvgDocument : public QObject
{
    Q_OBJECT

private slots:
    // first: the process's peak is still that of a small test
    void inflatingBombStaysSmall();
    void read_data();
    void read();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

// A file of 1 MB that inflates to 1 GiB: refused as too large, and never
// more than the bound held on the way.
void TestSvgDocument::inflatingBombStaysSmall()
{
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path(), QStringLiteral("inflates-1gib.svgz")});
    const qint64 before = GYTest::peakMemoryKiB(QCoreApplication::applicationPid());
    QByteArray document;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Image too large")));
    const QString text = GYCSvgDocument::read(path("inflates-1gib.svgz"), document);
    QCOMPARE(text, QStringLiteral("Image too large: the drawing inflates to more than 64 MiB"));
    QVERIFY(GYCLoadHelpers::isTooLargeText(text));
    QVERIFY(document.isEmpty());
    const qint64 grown = GYTest::peakMemoryKiB(QCoreApplication::applicationPid()) - before;
    // the bound and the growth of the buffer, not the gigabyte
    QVERIFY2(grown < 4 * (GYCSvgDocument::maxBytes >> 10), qPrintable(QStringLiteral("%1 KiB").arg(grown)));
}

void TestSvgDocument::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("zeros");     // >= 0: a file of that many zero bytes (a hole) in place of bytes
    QTest::addColumn<QString>("text");     // "" or the start of the error text
    QTest::addColumn<QByteArray>("document"); // what is read; "=N": N bytes

    const QByteArray drawing = GYTest::svgDrawing(QSize(40, 20), Qt::red);
    const qint64 bound = GYCSvgDocument::maxBytes;
    const QString tooLarge = QStringLiteral("Image too large: the drawing ");
    const QString invalid = QStringLiteral("Error: invalid svg file");
    const QByteArray boundSpaces(bound, ' ');

    QTest::newRow("plain drawing") << drawing << qint64(-1) << QString() << drawing;
    QTest::newRow("compressed drawing") << GYTest::gzipped(drawing) << qint64(-1) << QString() << drawing;
    QTest::newRow("two compressed members")
        << GYTest::gzipped(drawing.left(30)) + GYTest::gzipped(drawing.mid(30)) << qint64(-1) << QString() << drawing;
    QTest::newRow("zeros after the compressed data")
        << GYTest::gzipped(drawing) + QByteArray(100, '\0') << qint64(-1) << QString() << drawing;
    QTest::newRow("plain, as large as the bound") << QByteArray() << bound << QString() << "=" + QByteArray::number(bound);
    QTest::newRow("plain, a byte beyond the bound")
        << QByteArray() << bound + 1 << tooLarge + QStringLiteral("holds more than 64 MiB") << QByteArray();
    QTest::newRow("compressed, inflating to the bound")
        << GYTest::gzipped(boundSpaces) << qint64(-1) << QString() << "=" + QByteArray::number(bound);
    QTest::newRow("compressed, inflating to a byte beyond the bound")
        << GYTest::gzipped(boundSpaces + ' ') << qint64(-1) << tooLarge + QStringLiteral("inflates to more than 64 MiB")
        << QByteArray();
    // Qt SVG would inflate the inner layer itself, without a bound
    QTest::newRow("compressed twice") << GYTest::gzipped(GYTest::gzipped(drawing)) << qint64(-1) << invalid << QByteArray();
    QByteArray damaged = GYTest::gzipped(drawing);
    damaged.replace(10, 8, "\xff\xff\xff\xff\xff\xff\xff\xff");
    QTest::newRow("damaged compressed data") << damaged << qint64(-1) << invalid << QByteArray();
    QTest::newRow("missing file") << QByteArray() << qint64(-2) << invalid << QByteArray();
}

void TestSvgDocument::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, zeros);
    QFETCH(QString, text);
    QFETCH(QByteArray, document);

    const QString file = path(QStringLiteral("drawing-%1.svg").arg(QTest::currentDataTag()));
    if (zeros >= 0) {
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.resize(zeros));
    } else if (zeros == -1) {
        GYTest::writeFile(file, bytes);
    }
    if (!text.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(text)));

    QByteArray read = "left over";
    const QString result = GYCSvgDocument::read(file, read);
    QVERIFY2(result.startsWith(text) && result.isEmpty() == text.isEmpty(), qPrintable(result));
    QCOMPARE(GYCLoadHelpers::isTooLargeText(result), text.startsWith(QLatin1String("Image too large")));
    if (document.startsWith('=')) {
        QCOMPARE(read.size(), document.mid(1).toLongLong());
        QCOMPARE(read.left(8), zeros >= 0 ? QByteArray(8, '\0') : QByteArray(8, ' '));
    } else {
        QCOMPARE(read, document);
    }
    QFile::remove(file);
}

GY_TEST_MAIN(TestSvgDocument)

#include "tst_gyc_svgdocument.moc"
