#include "other/gyc_textfile.h"

#include "gytesthelper.h"

// Text in a legacy encoding of characters of more than one byte: every
// place in the decoded text is a place between whole characters in the
// bytes, and back, also where the bytes are damaged or hold characters
// that another spelling would encode shorter.
class TestTextFile : public QObject
{
    Q_OBJECT

private slots:
    void multiBytePlaces_data();
    void multiBytePlaces();
    void characterStartFarFromAnyAsciiByte();
};

namespace {
GYCTextFile::Layout multiByte(const char *name)
{
    GYCTextFile::Layout layout;
    layout.legacy = name;
    layout.multiByte = true;
    return layout;
}
} // namespace

void TestTextFile::multiBytePlaces_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // the bytes of whole characters at the start
    QTest::addColumn<qsizetype>("whole");

    // "～" of JIS X 0212 in three bytes (re-encoded, two)
    QTest::newRow("EUC-JP, a character of three bytes")
        << QByteArray("EUC-JP") << QByteArray("\x8f\xa2\xb7" "abc") << QString::fromUtf8("\uff5eabc") << qsizetype(6);
    // a lead byte before a blank: no character, then the blank
    QTest::newRow("Big5, a lead byte alone")
        << QByteArray("Big5") << QByteArray("\x81 a\xa4\x40") << QString::fromUtf8("\ufffd a\u4e00") << qsizetype(5);
    QTest::newRow("GB18030, four bytes then a cut one")
        << QByteArray("GB18030") << QByteArray("\x81\x30\x81\x30" "x\xb0") << QString::fromUtf8("\u0080x\ufffd") << qsizetype(5);
    // "表" and "ソ" end in a backslash's byte
    QTest::newRow("Shift_JIS, second bytes in ASCII")
        << QByteArray("Shift_JIS") << QByteArray("\x95\x5c\x83\x5c\\") << QString::fromUtf8("\u8868\u30bd\\") << qsizetype(5);
}

void TestTextFile::multiBytePlaces()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(qsizetype, whole);
    const GYCTextFile::Layout layout = multiByte(encoding.constData());
    const QString text = GYCTextFile::decode(bytes, layout);
    QCOMPARE(text, shown);
    qint64 last = 0;
    for (qsizetype k = 0; k <= text.size(); ++k) {
        const qint64 at = GYCTextFile::bytesOfCharacters(bytes, QStringView(text).first(k), layout);
        QVERIFY2(at >= last && at <= bytes.size(), qPrintable(QStringLiteral("%1 characters: byte %2").arg(k).arg(at)));
        // the bytes before are those characters, and a character starts there
        QCOMPARE(GYCTextFile::decode(QByteArrayView(bytes).first(at), layout), text.first(k));
        if (at < bytes.size())
            QCOMPARE(GYCTextFile::characterStart(bytes, at, layout), at);
        last = at;
    }
    QCOMPARE(last, qint64(bytes.size()));
    // at the end, a character cut there starts where it begins
    QCOMPARE(GYCTextFile::characterStart(bytes, bytes.size(), layout), whole);
}

void TestTextFile::characterStartFarFromAnyAsciiByte()
{
    // "x", then "あ" of two bytes over and over: characters start at odd
    // places, far from the "x" that tells it
    const GYCTextFile::Layout layout = multiByte("EUC-JP");
    const QByteArray bytes = "x" + QByteArray("\xa4\xa2").repeated(100000);
    QCOMPARE(GYCTextFile::characterStart(bytes, 131072, layout), qsizetype(131071));
    QCOMPARE(GYCTextFile::characterStart(bytes, 131071, layout), qsizetype(131071));
    // cut at the end: the last whole character's end
    QCOMPARE(GYCTextFile::characterStart(QByteArrayView(bytes).first(2000), 2000, layout), qsizetype(1999));
}

GY_TEST_MAIN(TestTextFile)

#include "tst_gyc_textfile.moc"
