#include "singletons/gyc_textprocessing.h"

#include "gytesthelper.h"

class TestTextProcessing : public QObject
{
    Q_OBJECT

private slots:
    void prettifyJSON_data();
    void prettifyJSON();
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

GY_TEST_MAIN(TestTextProcessing)

#include "tst_gyc_textprocessing.moc"
