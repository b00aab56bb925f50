#include "other/gyc_textencoding.h"

#include "gytesthelper.h"

#include <QStringEncoder>

// The encoding a text is read in, told by its head: a byte-order mark,
// UTF-8 (zero bytes among it too), UTF-16 or UTF-32 by the pattern of
// their zero bytes, the legacy encoding of short texts and of texts mostly
// in ASCII, and Windows-1252 where nothing tells (the tests run under
// C.UTF-8, which has no 8-bit encoding).
class TestTextEncoding : public QObject
{
    Q_OBJECT

private slots:
    void detect_data();
    void detect();
};

namespace {

QByteArray encoded(const QString &text, const char *encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

QByteArray encoded(const QString &text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

QString russian()
{
    return QStringLiteral("Съешь же ещё этих мягких французских булок, да выпей чаю.\n").repeated(8);
}

} // namespace

void TestTextEncoding::detect_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qsizetype>("mark");
    QTest::addColumn<QString>("text");

    const QString greeting = QStringLiteral("Grüße, café!\n");
    QTest::newRow("UTF-8 after its mark") << QByteArray("\xef\xbb\xbf") + greeting.toUtf8() << true << QByteArray("UTF-8")
                                          << qsizetype(3) << greeting;
    QTest::newRow("UTF-16LE after its mark") << QByteArray("\xff\xfe") + encoded(greeting, QStringConverter::Utf16LE) << true
                                             << QByteArray("UTF-16LE") << qsizetype(2) << greeting;
    QTest::newRow("UTF-16BE after its mark") << QByteArray("\xfe\xff") + encoded(greeting, QStringConverter::Utf16BE) << true
                                             << QByteArray("UTF-16BE") << qsizetype(2) << greeting;
    QTest::newRow("UTF-32LE after its mark")
        << QByteArray("\xff\xfe\0\0", 4) + encoded(greeting, QStringConverter::Utf32LE) << true << QByteArray("UTF-32LE")
        << qsizetype(4) << greeting;

    // UTF-8 stays UTF-8 whatever zero bytes it holds
    const QString afterWords = QStringLiteral("a\0b\0c\0d\0e\0Привет, мир! Это обычный текст.\n");
    QTest::newRow("UTF-8 after NUL-separated words") << afterWords.toUtf8() << true << QByteArray("UTF-8") << qsizetype(0)
                                                     << afterWords;
    const QString zList = QStringLiteral("docs/Übersicht.md\0src/main.cpp\0src/größe.cpp\0");
    QTest::newRow("UTF-8 names of git ls-files -z") << zList.toUtf8() << true << QByteArray("UTF-8") << qsizetype(0) << zList;
    // (in pairs of bytes, "./" and a letter with a zero byte: UTF-16 by
    // its first bytes)
    const QString printList = QStringLiteral("./a\0./b\0./c\0./d\0./e\0./f\0");
    QTest::newRow("a find -print0 list") << printList.toLatin1() << true << QByteArray("UTF-8") << qsizetype(0) << printList;
    const QString longerList = QStringLiteral("./src/main.cpp\0./README.md\0./docs/guide.txt\0./photo_001.jpg\0");
    QTest::newRow("a longer find -print0 list") << longerList.toLatin1() << true << QByteArray("UTF-8") << qsizetype(0)
                                                << longerList;
    const QString asciiAfterWords = QStringLiteral("a\0b\0c\0d\0e\0") + QStringLiteral("and then a line of ASCII.\n").repeated(20);
    QTest::newRow("ASCII after NUL-separated words") << asciiAfterWords.toLatin1() << true << QByteArray("UTF-8")
                                                     << qsizetype(0) << asciiAfterWords;

    // without a mark, by the pattern of their zero bytes
    const QString english = QStringLiteral("This is plain English text, saved without a mark.\n").repeated(3);
    QTest::newRow("UTF-16LE without a mark") << encoded(english, QStringConverter::Utf16LE) << true << QByteArray("UTF-16LE")
                                             << qsizetype(0) << english;
    QTest::newRow("UTF-16BE without a mark") << encoded(english, QStringConverter::Utf16BE) << true << QByteArray("UTF-16BE")
                                             << qsizetype(0) << english;
    const QString french = QStringLiteral("Un été très chaud à Noël, ça déçoit.\n");
    QTest::newRow("UTF-16LE without a mark, French") << encoded(french, QStringConverter::Utf16LE) << true
                                                     << QByteArray("UTF-16LE") << qsizetype(0) << french;
    QTest::newRow("UTF-16LE without a mark, Russian") << encoded(russian(), QStringConverter::Utf16LE) << true
                                                      << QByteArray("UTF-16LE") << qsizetype(0) << russian();
    QTest::newRow("UTF-32LE without a mark") << encoded(french, QStringConverter::Utf32LE) << true << QByteArray("UTF-32LE")
                                             << qsizetype(0) << french;
    QTest::newRow("UTF-32BE without a mark") << encoded(french, QStringConverter::Utf32BE) << true << QByteArray("UTF-32BE")
                                             << qsizetype(0) << french;

    // legacy encodings of short texts and of texts mostly in ASCII
    const QString settings = QStringLiteral("[menu]\nlabel &File = &Файл\nlabel &Edit = &Правка\nlabel &View = &Вид\n"
                                            "shortcut = Ctrl+O\nenabled = true\nlabel &Help = &Справка\n");
    QTest::newRow("a KOI8-R settings file, mostly ASCII") << encoded(settings, "KOI8-R") << true << QByteArray("KOI8-R")
                                                           << qsizetype(0) << settings;
    const QString twoLines = QStringLiteral("Съешь же ещё этих мягких французских булок.\nДа выпей чаю.\n");
    QTest::newRow("two lines of KOI8-R") << encoded(twoLines, "KOI8-R") << true << QByteArray("KOI8-R") << qsizetype(0)
                                         << twoLines;
    // (ICU's detector: ISO-8859-2 at 83, "pręt")
    const QString cafe = QStringLiteral("Le café est prêt.\n");
    QTest::newRow("one line of French in Latin-1") << cafe.toLatin1() << true << QByteArray("windows-1252") << qsizetype(0)
                                                   << cafe;
    const QString hello = QStringLiteral("こんにちは");
    QTest::newRow("ten bytes of Shift-JIS") << encoded(hello, "Shift_JIS") << true << QByteArray("Shift_JIS") << qsizetype(0)
                                            << hello;
    const QString esperanto = QStringLiteral("Eĥoŝanĝo ĉiuĵaŭde.\n");
    QTest::newRow("Esperanto in ISO-8859-3") << encoded(esperanto, "ISO-8859-3") << true << QByteArray("ISO-8859-3")
                                             << qsizetype(0) << esperanto;
    // (ICU's detector: Shift_JIS at 10)
    const QString temperature = QStringLiteral("Temp: 20°C ± 2°\n");
    QTest::newRow("Temp in Latin-1") << temperature.toLatin1() << true << QByteArray("windows-1252") << qsizetype(0)
                                     << temperature;
    const QString paragraph = QStringLiteral("Un été très chaud à Noël, ça déçoit où que l'on soit. "
                                             "Les enfants jouent dans le jardin près de la forêt.\n")
                                  .repeated(4);
    QTest::newRow("Latin-1 read as Windows-1252") << paragraph.toLatin1() << true << QByteArray("windows-1252")
                                                  << qsizetype(0) << paragraph;
    QTest::newRow("Russian in Windows-1251") << encoded(russian(), "windows-1251") << true << QByteArray("windows-1251")
                                             << qsizetype(0) << russian();
    const QString japanese = QStringLiteral("日本語の文章を表示するためのテストです。東京都の天気は晴れです。\n").repeated(4);
    QTest::newRow("Japanese in EUC-JP") << encoded(japanese, "EUC-JP") << true << QByteArray("EUC-JP") << qsizetype(0)
                                        << japanese;

    const QString ascii = QStringLiteral("plain ASCII, nothing else\n");
    QTest::newRow("pure ASCII") << ascii.toLatin1() << true << QByteArray("UTF-8") << qsizetype(0) << ascii;
    QTest::newRow("UTF-8 with a damaged byte") << QByteArray("caf\xc3\xa9 caf\xe9 caf\xc3\xa9\n") << true
                                               << QByteArray("UTF-8") << qsizetype(0)
                                               << QStringLiteral("café caf\ufffd café\n");
    // the head ends inside "é": the text goes on
    QTest::newRow("UTF-8 cut inside its last character") << QByteArray("Gr\xc3\xbc\xc3\x9f" "e caf\xc3") << false
                                                         << QByteArray("UTF-8") << qsizetype(0) << QStringLiteral("Grüße caf");
    // bytes Windows-1252 has no character for: each one its control
    QTest::newRow("bytes that are no text") << QByteArray("abc \x81\x8d\x8f\x90\x9d def\n") << true
                                            << QByteArray("windows-1252") << qsizetype(0)
                                            << QStringLiteral("abc \u0081\u008d\u008f\u0090\u009d def\n");
}

void TestTextEncoding::detect()
{
    QFETCH(QByteArray, head);
    QFETCH(bool, whole);
    QFETCH(QByteArray, name);
    QFETCH(qsizetype, mark);
    QFETCH(QString, text);

    const GYCTextEncoding::Result result = GYCTextEncoding::detect(head, whole);
    QCOMPARE(result.name, name);
    QCOMPARE(result.markLength, mark);
    QCOMPARE(result.decode(head), text);
}

GY_TEST_MAIN(TestTextEncoding)

#include "tst_gyc_textencoding.moc"
