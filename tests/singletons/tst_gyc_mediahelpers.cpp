#include "singletons/gyc_scriptsimages.h"

#include "gytesthelper.h"

#include <QDir>
#include <QStringEncoder>

namespace {

const QByteArray mp42 = QByteArray::fromHex("00000018667479706d703432");
const QByteArray isom = QByteArray::fromHex("0000001c6674797069736f6d");

} // namespace

class TestMediaHelpers : public QObject
{
    Q_OBJECT

private slots:
    void motionPhoto_data();
    void motionPhoto();
    void motionPhotosOfTheSameName();
    void orientation_data();
    void orientation();
    void pageCount();
    void textContents();
    void cover();

private:
    QTemporaryDir m_dir;
};

void TestMediaHelpers::motionPhoto_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("video");

    const QByteArray jpeg = QByteArray("\xff\xd8\xff\xe0", 4) + QByteArray(300, 'j') + QByteArray("\x00\x00\x00\x01", 4)
                            + QByteArray("\xff\xd9", 2);
    const QByteArray movie = QByteArray("moov and the rest of the movie", 30);
    QTest::newRow("mp42 after the photo") << jpeg + mp42 + movie << mp42 + movie;
    QTest::newRow("isom") << jpeg + isom + movie << isom + movie;
    QTest::newRow("earlier signature wins") << jpeg + isom + movie + mp42 + movie << isom + movie + mp42 + movie;
    QTest::newRow("no video") << jpeg << QByteArray();
    QTest::newRow("signature too close to the end") << jpeg + mp42 << QByteArray();
    QTest::newRow("one byte after the signature") << jpeg + mp42 + "x" << mp42 + "x";
    QTest::newRow("tiny") << QByteArray("\x00\x00\x00", 3) << QByteArray();
}

void TestMediaHelpers::motionPhoto()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, video);
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    GYTest::writeFile(photo, content);
    const QString extracted = GYCScriptsImages::get().extractMotionPhoto(photo);
    if (video.isEmpty()) {
        QCOMPARE(extracted, QString());
        return;
    }
    QVERIFY(extracted.contains(QLatin1String("/motionphotos/photo")));
    QCOMPARE(GYTest::readFile(extracted), video);
    // asked again: the same file
    QCOMPARE(GYCScriptsImages::get().extractMotionPhoto(photo), extracted);
}

void TestMediaHelpers::motionPhotosOfTheSameName()
{
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("a"))));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("b"))));
    const QString first = m_dir.filePath(QStringLiteral("a/IMG_1.jpg"));
    const QString second = m_dir.filePath(QStringLiteral("b/IMG_1.jpg"));
    GYTest::writeFile(first, QByteArray(100, 'a') + mp42 + "first video");
    GYTest::writeFile(second, QByteArray(100, 'b') + mp42 + "second video");
    const QString one = GYCScriptsImages::get().extractMotionPhoto(first);
    const QString two = GYCScriptsImages::get().extractMotionPhoto(second);
    QVERIFY(one != two);
    QCOMPARE(GYTest::readFile(one), mp42 + "first video");
    QCOMPARE(GYTest::readFile(two), mp42 + "second video");
    QCOMPARE(GYCScriptsImages::get().extractMotionPhoto(m_dir.filePath(QStringLiteral("missing.jpg"))), QString());
}

void TestMediaHelpers::orientation_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("expected");
    QTest::newRow("none") << QString() << 1;
    QTest::newRow("6") << "6" << 6;
    QTest::newRow("3") << "3" << 3;
    QTest::newRow("8") << "8" << 8;
    QTest::newRow("9") << "9" << 1;
    QTest::newRow("0") << "0" << 1;
}

void TestMediaHelpers::orientation()
{
    QFETCH(QString, value);
    QFETCH(int, expected);
    const QString photo = m_dir.filePath(QStringLiteral("o.jpg"));
    GYTest::makeImage(photo, QSize(8, 8), "jpeg");
    if (!value.isEmpty())
        GYTest::setExifOrientation(photo, value);
    QCOMPARE(GYCScriptsImages::get().getExifOrientation(photo), expected);
}

void TestMediaHelpers::pageCount()
{
    const QString pdf = m_dir.filePath(QStringLiteral("three.pdf"));
    GYTest::makePdf(pdf, 3);
    QCOMPARE(GYCScriptsImages::get().getDocumentPageCount(pdf), 3);
    QCOMPARE(GYCScriptsImages::get().getDocumentPageCount(QStringLiteral("5::PDF::") + pdf), 3);

    const QString junk = m_dir.filePath(QStringLiteral("junk.pdf"));
    GYTest::writeFile(junk, QByteArray("%PDF-1.4 but nothing else follows that a reader could use").repeated(3));
    QTest::ignoreMessage(QtWarningMsg, "Error occured loading PDF");
    QCOMPARE(GYCScriptsImages::get().getDocumentPageCount(junk), 0);
}

void TestMediaHelpers::textContents()
{
    const QString text = QString::fromUtf8("Grüße, 世界\nzweite Zeile\n");
    GYTest::writeFile(m_dir.filePath(QStringLiteral("utf8.txt")), text.toUtf8());
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    GYTest::writeFile(m_dir.filePath(QStringLiteral("utf16.txt")), utf16.encode(text));

    QCOMPARE(GYCScriptsImages::get().getTextFileContents(m_dir.filePath(QStringLiteral("utf8.txt"))), text);
    QCOMPARE(GYCScriptsImages::get().getTextFileContents(m_dir.filePath(QStringLiteral("utf16.txt"))), text);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^File does not exist: ")));
    QCOMPARE(GYCScriptsImages::get().getTextFileContents(m_dir.filePath(QStringLiteral("nothing.txt"))), QString());
}

void TestMediaHelpers::cover()
{
    QTemporaryDir album;
    GYTest::writeFile(album.filePath(QStringLiteral("song.mp3")), "");
    GYTest::writeFile(album.filePath(QStringLiteral("COVER.PNG")), "x");
    GYTest::writeFile(album.filePath(QStringLiteral("cover.jpg")), "x");
    GYTest::writeFile(album.filePath(QStringLiteral("a.jpg")), "x");
    QCOMPARE(GYCScriptsImages::get().findCoverImageNextToFile(album.filePath(QStringLiteral("song.mp3"))),
             album.filePath(QStringLiteral("cover.jpg")));

    QTemporaryDir other;
    GYTest::writeFile(other.filePath(QStringLiteral("song.mp3")), "");
    GYTest::writeFile(other.filePath(QStringLiteral("cover.gif")), "x");
    GYTest::writeFile(other.filePath(QStringLiteral("folder.jpg")), "x");
    QVERIFY(QDir().mkpath(other.filePath(QStringLiteral("cover.jpg"))));
    QCOMPARE(GYCScriptsImages::get().findCoverImageNextToFile(other.filePath(QStringLiteral("song.mp3"))), QString());

    // the viewer reads the cover in the program itself: gzip data, which
    // Qt's readers take for a compressed drawing, is no cover
    QTemporaryDir disguised;
    GYTest::writeFile(disguised.filePath(QStringLiteral("song.mp3")), "");
    GYTest::writeFile(disguised.filePath(QStringLiteral("cover.jpg")),
                      GYTest::gzipped(GYTest::svgDrawing(QSize(8, 8), Qt::red)));
    GYTest::writeFile(disguised.filePath(QStringLiteral("cover.png")), GYTest::pngBytes(QSize(8, 8), Qt::red));
    QCOMPARE(GYCScriptsImages::get().findCoverImageNextToFile(disguised.filePath(QStringLiteral("song.mp3"))),
             disguised.filePath(QStringLiteral("cover.png")));
}

GY_TEST_MAIN(TestMediaHelpers)

#include "tst_gyc_mediahelpers.moc"
