#include "singletons/gyc_textprocessing.h"

#include "gytesthelper.h"

#include <QTextDocument>

class TestTextProcessing : public QObject
{
    Q_OBJECT

private slots:
    void prettifyJSON_data();
    void prettifyJSON();
    void prettifyJSONCut_data();
    void prettifyJSONCut();
    void deepNestingStaysWithinTheBound();
    void markdownPictures_data();
    void markdownPictures();
    void markdownAsShown_data();
    void markdownAsShown();
    void picturePaths_data();
    void picturePaths();
    void nativeGlyphsBounded();
};

namespace {
// The expected output: every line followed by a line feed.
QString lines(const QStringList &list)
{
    QString text;
    for (const QString &line : list)
        text += line + QLatin1Char('\n');
    return text;
}
} // namespace

void TestTextProcessing::prettifyJSON_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expected");

    // An object with a number, an array of two numbers and an object of one
    // member, written the way an editor would save it.
    QTest::newRow("object with number, array and object")
        << "{\n  \"a\": 1,\n  \"b\": [1, 2],\n  \"c\": {\"d\": 3}\n}\n"
        << lines({"{",
                  "    \"a\": 1,",
                  "    \"b\": [",
                  "        1,",
                  "        2",
                  "    ]",
                  "    ,",
                  "    \"c\":",
                  "        {",
                  "            \"d\": 3",
                  "        }",
                  "}"});

    QTest::newRow("empty") << "" << "";
    QTest::newRow("blanks and line feeds only") << "  \n \n   \n" << "";

    const QString objectsInArray = lines({"[",
                                          "    {",
                                          "        \"a\": 1",
                                          "    },",
                                          "    {",
                                          "        \"b\": 2",
                                          "    }",
                                          "]"});
    QTest::newRow("closing brace keeps its comma") << "[{\"a\": 1}, {\"b\": 2}]" << objectsInArray;
    QTest::newRow("}COMMA in the input") << "[{\"a\": 1}COMMA {\"b\": 2}]" << objectsInArray;

    QTest::newRow("top-level array") << "[1, 2, {\"a\": 3}]"
                                     << lines({"[", "1,", "2,", "    {", "        \"a\": 3", "    }", "]"});

    QTest::newRow("commas, brackets and blanks inside a string")
        << "{\"t\": \"a,  b   [c]\"}"
        << lines({"{", "    \"t\": \"a,", "    b [", "        c", "    ]", "    \"", "}"});

    QTest::newRow("tabs and carriage returns inside a line kept")
        << "{\n\t\"a\":\t\"x\ty\rz\"\r\n}"
        << lines({"{", "    \"a\":\t\"x\ty\rz\"", "}"});

    QTest::newRow("second document starts at the left again")
        << "{\"a\": 1}{\"b\": 2}" << lines({"{", "    \"a\": 1", "}", "{", "    \"b\": 2", "}"});

    QTest::newRow("not JSON") << "plain text,  more" << lines({"plain text,", "more"});
}

void TestTextProcessing::prettifyJSON()
{
    QFETCH(QString, json);
    QFETCH(QString, expected);

    GYCTextProcessing processing;
    QCOMPARE(processing.prettifyJSON(json), expected);
}

void TestTextProcessing::prettifyJSONCut_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("maxChars");
    QTest::addColumn<int>("maxLines");
    // the whole lines of the full lay-out that are kept
    QTest::addColumn<int>("kept");
    // where the rest of the source starts: what the kept lines show of it
    QTest::addColumn<QString>("rest");

    const QString objects = QStringLiteral("[{\"a\": 1}, {\"b\": 2}]");
    QTest::newRow("no bound") << objects << -1 << -1 << 8 << QString();
    QTest::newRow("four lines") << objects << -1 << 4 << 4 << QStringLiteral("{\"b\": 2}]");
    QTest::newRow("no lines") << objects << -1 << 0 << 0 << objects;
    // "[\n" and "    {\n" take 8 characters, the next line 15 more
    QTest::newRow("characters, within a line") << objects << 20 << -1 << 2 << QStringLiteral("\"a\": 1}, {\"b\": 2}]");
    QTest::newRow("characters, on the line's end") << objects << 23 << -1 << 3 << QStringLiteral("}, {\"b\": 2}]");
    QTest::newRow("both, the lines first") << objects << 1000 << 1 << 1 << QStringLiteral("{\"a\": 1}, {\"b\": 2}]");
    QTest::newRow("blanks around the cut") << QStringLiteral("[  1 ,\n  2 ,  3 ]  \n") << -1 << 2 << 2 << QStringLiteral("2 ,  3 ]  \n");
}

void TestTextProcessing::prettifyJSONCut()
{
    QFETCH(QString, json);
    QFETCH(int, maxChars);
    QFETCH(int, maxLines);
    QFETCH(int, kept);
    QFETCH(QString, rest);

    GYCTextProcessing processing;
    const QStringList full = processing.prettifyJSON(json).split(QLatin1Char('\n'));
    QString expected;
    for (int i = 0; i < kept; ++i)
        expected += full.at(i) + QLatin1Char('\n');
    const QString cut = processing.prettifyJSON(json, maxChars, maxLines);
    QCOMPARE(cut, expected);
    if (maxChars >= 0)
        QVERIFY(cut.size() <= maxChars);
    QCOMPARE(json.mid(processing.jsonSourceLength(json, cut)), rest);
}

void TestTextProcessing::deepNestingStaysWithinTheBound()
{
    // each bracket opens a level: laid out whole, 200000 of them would need
    // tens of gigabytes
    const QString json = QString(200000, QLatin1Char('['));
    GYCTextProcessing processing;
    const QString cut = processing.prettifyJSON(json, 100000, 10000);
    QVERIFY(cut.size() <= 100000);
    QVERIFY(cut.size() > 90000);
    QVERIFY(cut.endsWith(QLatin1String("[\n")));
    QCOMPARE(processing.jsonSourceLength(json, cut), int(cut.count(QLatin1Char('['))));
}

// The pictures of a Markdown text are named as the picture fitted to a
// width, by the file they name; only pictures read from disk, and only
// where Qt's reader sees a picture. One known to be as wide as the view
// that follows something on its line starts a line of its own.
void TestTextProcessing::markdownPictures_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("expected");

    const QString wide = QStringLiteral("image://inline/300:::%2Fnotes%2Fwide.png");
    QTest::newRow("relative, in a line") << "a ![w](wide.png) b\n" << "a <br/>![w](" + wide + ") b\n";
    QTest::newRow("first on its line, after a hard break, or narrow")
        << "![w](wide.png) x\\\n![w](wide.png) x ![s](small.png)"
        << "![w](" + wide + ") x\\\n![w](" + wide + ") x ![s](image://inline/300:::%2Fnotes%2Fsmall.png)";
    QTest::newRow("after emphasis, in a link, in a table")
        << "*a* [![w](wide.png)](x)\n\n| a ![w](wide.png) |\n|---|\n"
        << "*a* [<br/>![w](" + wide + ")](x)\n\n| a <br/>![w](" + wide + ") |\n|---|\n";
    QTest::newRow("up a folder, with a title")
        << "![w](../up/a.png \"t\")" << "![w](image://inline/300:::%2Fup%2Fa.png \"t\")";
    QTest::newRow("absolute, space and non-ASCII")
        << "![w](</x y/é.png>)" << "![w](<image://inline/300:::%2Fx%20y%2F%C3%A9.png>)";
    QTest::newRow("file address") << "![w](file:///notes/wide.png)" << "![w](" + wide + ")";
    QTest::newRow("reference used twice") << "![a][r] ![b][r]\n\n[r]: wide.png\n"
                                          << "![a][r] <br/>![b][r]\n\n[r]: " + wide + "\n";
    QTest::newRow("web address kept") << "![w](https://example.org/a.png)" << "![w](https://example.org/a.png)";
    QTest::newRow("data kept") << "![w](data:image/png;base64,AAAA)" << "![w](data:image/png;base64,AAAA)";
    QTest::newRow("in code, no picture") << "`![w](wide.png)`\n\n    ![w](wide.png)\n"
                                         << "`![w](wide.png)`\n\n    ![w](wide.png)\n";
    QTest::newRow("a link, no picture") << "[w](wide.png)" << "[w](wide.png)";
}

void TestTextProcessing::markdownPictures()
{
    QFETCH(QString, markdown);
    QFETCH(QString, expected);
    GYCTextProcessing::notePictureWidth(QStringLiteral("/notes/wide.png"), 300);
    GYCTextProcessing::notePictureWidth(QStringLiteral("/notes/small.png"), 299);
    QCOMPARE(GYCTextProcessing().markdownWithFittedPictures(markdown, QStringLiteral("/notes"), 300), expected);
}

// What Qt's reader shows of a text so rewritten: no comment of an HTML
// block (its later lines neither), and a missing picture's description.
void TestTextProcessing::markdownAsShown_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("shown");

    QTest::newRow("an opening comment of many lines")
        << "<!--\nCopyright 2024 Somebody\nLicensed under the MIT licence\n-->\n# Title\n\nText.\n"
        << "Title\nText.";
    QTest::newRow("a comment after the title") << "# Title\n\n<!-- one\ntwo -->\n\nText.\n" << "Title\nText.";
    QTest::newRow("a comment in code stays") << "```\n<!--\nkept\n-->\n```\n" << "<!--\nkept\n-->";
    QTest::newRow("a missing picture") << "Before ![a *missing* map](gone.png) after.\n" << "Before a missing map after.";
    QTest::newRow("a missing picture with a title")
        << "![gone](<gone.png> \"t\")\n\n![there](there.png)\n" << "gone\n\uFFFC";
}

void TestTextProcessing::markdownAsShown()
{
    QFETCH(QString, markdown);
    QFETCH(QString, shown);
    const QString rewritten = GYCTextProcessing::markdownWithFittedPictures(
        markdown, QStringLiteral("/notes"), 300, {QStringLiteral("/notes/gone.png")});
    QTextDocument document;
    document.setMarkdown(rewritten, QTextDocument::MarkdownDialectGitHub);
    QCOMPARE(document.toPlainText().trimmed(), shown);
}

// The pictures a Markdown text shows from disk, each once, whichever way
// it names them, and the others apart.
void TestTextProcessing::picturePaths_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("elsewhere");

    QTest::newRow("relative, absolute, by a file address, up a folder")
        << "![a](a.png) ![b](/x/b.png)\n\n![c](file:///y/c.png) ![d](../d.png)"
        << QStringList{"/notes/a.png", "/x/b.png", "/y/c.png", "/d.png"} << QStringList();
    QTest::newRow("each once, through a reference too")
        << "![a](a.png) ![b][r] ![c](a.png)\n\n[r]: a.png\n" << QStringList{"/notes/a.png"} << QStringList();
    QTest::newRow("escapes in the address") << "![a](a\\_b.png)" << QStringList{"/notes/a_b.png"} << QStringList();
    QTest::newRow("space and non-ASCII") << "![a](<x y/é.png>)" << QStringList{"/notes/x y/é.png"} << QStringList();
    QTest::newRow("from elsewhere")
        << "![w](https://example.org/a.png) ![d](data:image/png;base64,AAAA) ![w](https://example.org/a.png)"
        << QStringList() << QStringList{"https://example.org/a.png", "data:image/png;base64,AAAA"};
    QTest::newRow("in code, or a link: no picture") << "`![w](a.png)`\n\n    ![w](b.png)\n\n[w](c.png)\n"
                                                    << QStringList() << QStringList();
}

void TestTextProcessing::picturePaths()
{
    QFETCH(QString, markdown);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, elsewhere);
    QStringList others;
    QCOMPARE(GYCTextProcessing::picturePaths(markdown, QStringLiteral("/notes"), &others), paths);
    QCOMPARE(others, elsewhere);
}

// At most nativeGlyphs glyphs (a character at a size) are drawn with the
// font's own; a text that would take the window past them takes none.
void TestTextProcessing::nativeGlyphsBounded()
{
    // a fixed text of 1,000 distinct ideographs, past the bound
    QString ideographs;
    for (int k = 0; k < 1000; ++k)
        ideographs += QChar(char16_t(0x4e00 + k));
    QVERIFY2(ideographs.size() > GYCTextProcessing::nativeGlyphs + 50, "the text reaches past the bound");
    GYCTextProcessing processing;
    QVERIFY(processing.mayDrawNatively(QStringLiteral("abc"), 10));
    QVERIFY(!processing.mayDrawNatively(ideographs, 10));
    QVERIFY(processing.mayDrawNatively(QStringLiteral("abd"), 10));
    // up to the bound, with the four glyphs drawn
    QVERIFY(processing.mayDrawNatively(ideographs.first(GYCTextProcessing::nativeGlyphs - 4), 10));
    QVERIFY(!processing.mayDrawNatively(QStringLiteral("e"), 10));
    // the same characters at another size are other glyphs
    QVERIFY(!processing.mayDrawNatively(QStringLiteral("abc"), 12));
    QVERIFY(processing.mayDrawNatively(QStringLiteral("abc") + ideographs.first(10), 10));
}

GY_TEST_MAIN(TestTextProcessing)

#include "tst_gyc_textprocessing.moc"
