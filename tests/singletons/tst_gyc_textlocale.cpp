#include "other/gyc_textfile.h"
#include "singletons/gyc_scriptsimages.h"

#include "gytesthelper.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <clocale>

#include <langinfo.h>

// A text whose encoding only the locale tells, under a Latin-1 locale:
// read as Windows-1252, which agrees with Latin-1 on every printable
// character and has quotes, dashes, the ellipsis and the euro sign where
// Latin-1 has controls.
class TestTextLocale : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase();
    void windows1252InALatin1Locale();
};

void TestTextLocale::initTestCase()
{
    QVERIFY(m_dir.isValid());
    GY_REQUIRE_TOOL(QStringLiteral("localedef"), QStringLiteral("locales"));
    // the locale made here, as a system that has it would have it
    const QString locales = m_dir.filePath(QStringLiteral("locales"));
    QVERIFY(QDir().mkpath(locales));
    QProcess localedef;
    localedef.start(QStringLiteral("localedef"), {QStringLiteral("-c"), QStringLiteral("-i"), QStringLiteral("fr_FR"),
                                                   QStringLiteral("-f"), QStringLiteral("ISO-8859-1"),
                                                   locales + QStringLiteral("/fr_FR.ISO-8859-1")});
    QVERIFY(localedef.waitForFinished(120000));
    QVERIFY2(localedef.exitCode() == 0, localedef.readAllStandardError().constData());
    qputenv("LOCPATH", QFile::encodeName(locales));
    QVERIFY(std::setlocale(LC_ALL, "fr_FR.ISO-8859-1") != nullptr);
    QCOMPARE(QByteArray(::nl_langinfo(CODESET)), QByteArray("ISO-8859-1"));
}

void TestTextLocale::windows1252InALatin1Locale()
{
    // (no letters, so that nothing else tells the encoding)
    const QByteArray line("\x93"
                          "5 \x80\x94 \x96 \x97 \x85\n");
    const QString shown = QString::fromUtf8("\u201c5 \u20ac\u201d \u2013 \u2014 \u2026\n");
    const QString small = m_dir.filePath(QStringLiteral("quotes.txt"));
    GYTest::writeFile(small, line);
    QCOMPARE(GYCScriptsImages::get().getTextFileContents(small), shown);

    // and a stretch of a large file
    const QString large = m_dir.filePath(QStringLiteral("large.txt"));
    GYTest::writeFile(large, line + QByteArray("0123456789\n").repeated(300000));
    GYCTextFile file;
    QSignalSpy opened(&file, &GYCTextFile::opened);
    file.setSource(large);
    QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 60000);
    QSignalSpy read(&file, &GYCTextFile::stretchRead);
    file.readStretch(0);
    QTRY_COMPARE_WITH_TIMEOUT(read.size(), 1, 60000);
    const QString stretch = file.takeStretch();
    QVERIFY2(stretch.startsWith(shown), qPrintable(stretch.left(20)));
}

GY_TEST_MAIN(TestTextLocale)

#include "tst_gyc_textlocale.moc"
