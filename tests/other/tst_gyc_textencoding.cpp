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

QString esperantoLines()
{
    return QStringLiteral("Ĉu vi ŝatas la ĥoran muzikon? Jes, ĝi estas bela.\n"
                          "La ĵurnalisto aĉetis ŝuojn kaj ĝuis la tagon.\n");
}

QString ukrainian()
{
    return QStringLiteral("Загальна Інформація\nЇжак їсть ґудзики, а єнот п'є чай.\n");
}

} // namespace

void TestTextEncoding::detect_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qsizetype>("mark");
    QTest::addColumn<QString>("text");
    const auto row = [](const char *tag, const QByteArray &head, const QByteArray &name, const QString &text,
                        qsizetype mark = 0, bool whole = true) {
        QTest::newRow(tag) << head << whole << name << mark << text;
    };
    const auto utf16le = [](const QString &text) { return encoded(text, QStringConverter::Utf16LE); };

    const QString greeting = QStringLiteral("Grüße, café!\n");
    row("UTF-8 after its mark", "\xef\xbb\xbf" + greeting.toUtf8(), "UTF-8", greeting, 3);
    row("UTF-16LE after its mark", "\xff\xfe" + utf16le(greeting), "UTF-16LE", greeting, 2);
    row("UTF-16BE after its mark", "\xfe\xff" + encoded(greeting, QStringConverter::Utf16BE), "UTF-16BE", greeting, 2);
    row("UTF-32LE after its mark", QByteArray("\xff\xfe\0\0", 4) + encoded(greeting, QStringConverter::Utf32LE),
        "UTF-32LE", greeting, 4);

    // UTF-8 stays UTF-8 whatever zero bytes it holds
    const QString afterWords = QStringLiteral("a\0b\0c\0d\0e\0Привет, мир! Это обычный текст.\n");
    row("UTF-8 after NUL-separated words", afterWords.toUtf8(), "UTF-8", afterWords);
    const QString zList = QStringLiteral("docs/Übersicht.md\0src/main.cpp\0src/größe.cpp\0");
    row("UTF-8 names of git ls-files -z", zList.toUtf8(), "UTF-8", zList);
    // (in pairs of bytes, "./" and a letter with a zero byte: UTF-16 by
    // its first bytes)
    const QString printList = QStringLiteral("./a\0./b\0./c\0./d\0./e\0./f\0");
    row("a find -print0 list", printList.toLatin1(), "UTF-8", printList);
    const QString longerList = QStringLiteral("./src/main.cpp\0./README.md\0./docs/guide.txt\0./photo_001.jpg\0");
    row("a longer find -print0 list", longerList.toLatin1(), "UTF-8", longerList);
    const QString asciiAfterWords = QStringLiteral("a\0b\0c\0d\0e\0") + QStringLiteral("then a line of ASCII.\n").repeated(20);
    row("ASCII after NUL-separated words", asciiAfterWords.toLatin1(), "UTF-8", asciiAfterWords);

    // without a mark, by the pattern of their zero bytes
    const QString english = QStringLiteral("This is plain English text, saved without a mark.\n").repeated(3);
    row("UTF-16LE without a mark", utf16le(english), "UTF-16LE", english);
    row("UTF-16BE without a mark", encoded(english, QStringConverter::Utf16BE), "UTF-16BE", english);
    const QString french = QStringLiteral("Un été très chaud à Noël, ça déçoit.\n");
    row("UTF-16LE without a mark, French", utf16le(french), "UTF-16LE", french);
    row("UTF-16LE without a mark, Russian", utf16le(russian()), "UTF-16LE", russian());
    row("UTF-32LE without a mark", encoded(french, QStringConverter::Utf32LE), "UTF-32LE", french);
    row("UTF-32BE without a mark", encoded(french, QStringConverter::Utf32BE), "UTF-32BE", french);

    // legacy encodings of short texts and of texts mostly in ASCII
    const QString settings = QStringLiteral("[menu]\nlabel &File = &Файл\nlabel &Edit = &Правка\nlabel &View = &Вид\n"
                                            "shortcut = Ctrl+O\nenabled = true\nlabel &Help = &Справка\n");
    row("a KOI8-R settings file, mostly ASCII", encoded(settings, "KOI8-R"), "KOI8-R", settings);
    const QString twoLines = QStringLiteral("Съешь же ещё этих мягких французских булок.\nДа выпей чаю.\n");
    row("two lines of KOI8-R", encoded(twoLines, "KOI8-R"), "KOI8-R", twoLines);
    // (ICU's detector: ISO-8859-2 at 83, "pręt")
    const QString cafe = QStringLiteral("Le café est prêt.\n");
    row("one line of French in Latin-1", cafe.toLatin1(), "windows-1252", cafe);
    const QString hello = QStringLiteral("こんにちは");
    row("ten bytes of Shift-JIS", encoded(hello, "Shift_JIS"), "Shift_JIS", hello);
    const QString esperanto = QStringLiteral("Eĥoŝanĝo ĉiuĵaŭde.\n");
    row("Esperanto in ISO-8859-3", encoded(esperanto, "ISO-8859-3"), "ISO-8859-3", esperanto);
    // (ICU's detector: Shift_JIS at 10)
    const QString temperature = QStringLiteral("Temp: 20°C ± 2°\n");
    row("Temp in Latin-1", temperature.toLatin1(), "windows-1252", temperature);
    const QString paragraph = QStringLiteral("Un été très chaud à Noël, ça déçoit où que l'on soit. "
                                             "Les enfants jouent dans le jardin près de la forêt.\n")
                                  .repeated(4);
    row("Latin-1 read as Windows-1252", paragraph.toLatin1(), "windows-1252", paragraph);
    row("Russian in Windows-1251", encoded(russian(), "windows-1251"), "windows-1251", russian());
    const QString japanese = QStringLiteral("日本語の文章を表示するためのテストです。東京都の天気は晴れです。\n").repeated(4);
    row("Japanese in EUC-JP", encoded(japanese, "EUC-JP"), "EUC-JP", japanese);

    // one line, where a detector names an encoding whose letters the text
    // does not use: uchardet ISO-8859-4 ("niņo"), ISO-8859-10, ISO-8859-13
    // ("Cittą"), Windows-1258 ("Dobrư"), and IBM866 where ICU is sure of
    // Windows-1252; the German line both read right
    const struct
    {
        const char *tag;
        QString text;
        const char *encoding;
        QByteArray name;
    } lines[] = {
        {"Spanish in Latin-1", QStringLiteral("El niño comió piña.\n"), "ISO-8859-1", "windows-1252"},
        {"Spanish in Windows-1252", QStringLiteral("Año nuevo, vida nueva.\n"), "windows-1252", "windows-1252"},
        {"Italian in Latin-1", QStringLiteral("Città più bella: Firenze.\n"), "ISO-8859-1", "windows-1252"},
        {"German in Latin-1", QStringLiteral("Grüße aus München, schöne Straße.\n"), "ISO-8859-1", "windows-1252"},
        {"Czech in ISO-8859-2", QStringLiteral("Dobrý den, jak se máte?\n"), "ISO-8859-2", "windows-1252"},
        {"Russian in CP866", QStringLiteral("Привет, мир!\n"), "IBM866", "IBM866"},
        {"two lines of Esperanto in ISO-8859-3", esperantoLines(), "ISO-8859-3", "ISO-8859-3"},
        {"Ukrainian in KOI8-U", ukrainian(), "KOI8-U", "KOI8-U"},
        {"Ukrainian in KOI8-U, a large text", ukrainian().repeated(400), "KOI8-U", "KOI8-U"},
        {"Japanese in ISO-2022-JP", QStringLiteral("日本語のテキストです。\n"), "ISO-2022-JP", "ISO-2022-JP"},
        {"Korean in ISO-2022-KR", QStringLiteral("한국어 텍스트입니다.\n"), "ISO-2022-KR", "ISO-2022-KR"},
        {"Chinese in ISO-2022-CN", QStringLiteral("中文文本测试。\n"), "ISO-2022-CN", "ISO-2022-CN"},
    };
    for (const auto &line : lines) {
        const QByteArray bytes = encoded(line.text, line.encoding);
        QVERIFY2(!bytes.isEmpty(), line.encoding);
        row(line.tag, bytes, line.name, line.text);
    }
    // a Russian text keeps KOI8-R, whose box-drawing signs stand apart
    const QString table = QStringLiteral("┌────┐\n│Файл│\n└────┘\n");
    row("KOI8-R with a box around a word", encoded(twoLines + table, "KOI8-R"), "KOI8-R", twoLines + table);
    // an escape in ASCII is no ISO-2022
    row("ASCII with colour escapes", "\x1b[31mred\x1b[0m plain\n", "UTF-8", QStringLiteral("\x1b[31mred\x1b[0m plain\n"));

    const QString ascii = QStringLiteral("plain ASCII, nothing else\n");
    row("pure ASCII", ascii.toLatin1(), "UTF-8", ascii);
    row("UTF-8 with a damaged byte", "caf\xc3\xa9 caf\xe9 caf\xc3\xa9\n", "UTF-8", QStringLiteral("café caf\ufffd café\n"));
    // the head ends inside "é": the text goes on
    row("UTF-8 cut inside its last character", "Gr\xc3\xbc\xc3\x9f" "e caf\xc3", "UTF-8", QStringLiteral("Grüße caf"), 0,
        false);
    // bytes Windows-1252 has no character for: each one its control
    row("bytes that are no text", "abc \x81\x8d\x8f\x90\x9d def\n", "windows-1252",
        QStringLiteral("abc \u0081\u008d\u008f\u0090\u009d def\n"));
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
