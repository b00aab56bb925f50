/*
 * Checks GYCScriptsConfig: version and build flags, upgrade detection against the version stored
 * in GYCSettingsCPP, the plain and HTML forms of the configuration info, and switching the
 * program's and Qt's translations. The translation tests read a sample text through
 * QCoreApplication::translate and count LanguageChange events on the application with an event
 * filter, so each step shows both the text in use and whether a change was announced. The settings
 * singleton is shared: isUpgrade writes versions into it, and translations rereads the settings to
 * take the language from them.
 */
#include "singletons/gyc_scriptsconfig.h"
#include "singletons/gyc_settingscpp.h"

#include "gytesthelper.h"

#include <QEvent>
#include <QFileInfo>
#include <QLibraryInfo>

namespace {

// Counts the language changes the application object is told of.
class LanguageChanges : public QObject
{
public:
    int count = 0;

protected:
    // Returns false so the counted event still reaches the application.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

QString german()
{
    // Looked up anew on each call, so it follows whichever translation is installed; it equals
    // english while no German is loaded.
    return QCoreApplication::translate("GYCFileFormats", "Something went terribly wrong somewhere!");
}

const QString english = QStringLiteral("Something went terribly wrong somewhere!");

} // namespace

class TestScriptsConfig : public QObject
{
    Q_OBJECT

private slots:
    void buildFlags();
    void isUpgrade_data();
    void isUpgrade();
    void configInfoForms();
    void translations();
    void qtTranslations_data();
    void qtTranslations();
};

void TestScriptsConfig::buildFlags()
{
    GYCScriptsConfig &config = GYCScriptsConfig::get();
    QCOMPARE(GYCScriptsConfig::getVersion(), QStringLiteral("5.0"));
    // this build runs on Qt 6.4
    QCOMPARE(config.isQtAtLeast6_5(), QT_VERSION >= QT_VERSION_CHECK(6, 5, 0));
    QVERIFY(config.isMotionPhotoSupportEnabled());
    QVERIFY(!config.isMPVEnabled());
    QVERIFY(config.isQtMultimediaEnabled());
    QVERIFY(!config.amIOnWindows());
}

void TestScriptsConfig::isUpgrade_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("upgrade");
    // Only exactly this version is no upgrade; an empty or even a newer stored version counts as
    // one.
    QTest::newRow("this version") << "5.0" << false;
    QTest::newRow("older") << "4.2" << true;
    QTest::newRow("none") << "" << true;
    QTest::newRow("newer") << "5.1" << true;
}

void TestScriptsConfig::isUpgrade()
{
    QFETCH(QString, version);
    QFETCH(bool, upgrade);
    // Written into the shared settings singleton, which isUpgrade reads back.
    GYCSettingsCPP::get().setVersion(version);
    QCOMPARE(GYCScriptsConfig::get().isUpgrade(), upgrade);
}

void TestScriptsConfig::configInfoForms()
{
    GYCScriptsConfig &config = GYCScriptsConfig::get();
    const QString plain = config.getConfigInfo(false);
    const QString html = config.getConfigInfo(true);
    QVERIFY(!plain.contains(QLatin1String("<b>")));
    QVERIFY(html.startsWith(QStringLiteral(" - Compiled with <b>Qt %1</b>, running with <b>Qt ").arg(QStringLiteral(QT_VERSION_STR))));
    QVERIFY(html.contains(QLatin1String(" - <b>Exiv2</b>: ")));
    QVERIFY(html.contains(QLatin1String(" - <b>Qt</b> image formats available:<br>&nbsp;&nbsp;&nbsp;")));
    // The HTML form breaks lines with <br>, never with newlines.
    QVERIFY(!html.contains(QLatin1Char('\n')));
    // the same text with the markup taken away
    QString stripped = html;
    stripped.replace(QLatin1String("<b>"), QString()).replace(QLatin1String("</b>"), QString());
    stripped.replace(QLatin1String("<br>"), QLatin1String("\n")).replace(QLatin1String("&nbsp;&nbsp;&nbsp;"), QLatin1String("    "));
    // Removing bold, turning <br> into newlines and three &nbsp; into four spaces must give the
    // plain form exactly.
    QCOMPARE(stripped, plain);
}

void TestScriptsConfig::translations()
{
    GYCScriptsConfig &config = GYCScriptsConfig::get();
    LanguageChanges changes;
    qApp->installEventFilter(&changes);

    QCOMPARE(german(), english);
    // Asking for English while English is in use announces no change.
    config.updateTranslation(QStringLiteral("en"));
    QCOMPARE(changes.count, 0);

    config.updateTranslation(QStringLiteral("de"));
    QCOMPARE(german(), QString::fromUtf8("Irgendwo ist etwas furchtbar schiefgegangen!"));
    const int afterGerman = changes.count;
    QVERIFY(afterGerman >= 1);

    // the same code again does nothing
    config.updateTranslation(QStringLiteral("de"));
    QCOMPARE(changes.count, afterGerman);

    // no French: the German texts go, English stays
    config.updateTranslation(QStringLiteral("fr"));
    QCOMPARE(german(), english);
    // Dropping the German texts is announced as a change too.
    QVERIFY(changes.count > afterGerman);

    // a regional code falls back to its language
    config.updateTranslation(QStringLiteral("de_AT"));
    QCOMPARE(german(), QString::fromUtf8("Irgendwo ist etwas furchtbar schiefgegangen!"));

    // "" takes the language of the settings
    GYCSettingsCPP::get().readSettings();
    QCOMPARE(GYCSettingsCPP::get().language(), QStringLiteral("en"));
    config.updateTranslation(QString());
    QCOMPARE(german(), english);

    qApp->removeEventFilter(&changes);
}

void TestScriptsConfig::qtTranslations_data()
{
    // one text of each of Qt's catalogues: a standard button (widgets and
    // file dialogs) and a Qt Quick dialog's label
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");
    QTest::newRow("qtbase") << "qtbase" << "QPlatformTheme" << "Cancel" << "Abbrechen";
    QTest::newRow("qtdeclarative") << "qtdeclarative" << "FontDialogContent" << "Size" << QString::fromUtf8("Größe");
}

void TestScriptsConfig::qtTranslations()
{
    QFETCH(QString, catalogue);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);

    // Qt's own German catalogue; the test is skipped when it is not installed, naming the package
    // that provides it.
    const QString file = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/%1_de.qm").arg(catalogue);
    GY_REQUIRE_TOOL(file, QStringLiteral("qt6-translations-l10n"));

    GYCScriptsConfig &config = GYCScriptsConfig::get();
    const QByteArray contextName = context.toUtf8();
    const QByteArray sourceText = source.toUtf8();
    // translate takes plain char pointers, so contextName and sourceText are kept alive for the
    // lambda's whole use.
    const auto text = [&] { return QCoreApplication::translate(contextName.constData(), sourceText.constData()); };
    // Starts from English so the first step really switches.
    config.updateTranslation(QStringLiteral("en"));
    QCOMPARE(text(), source);

    // (code asked for, German expected)
    const QList<std::pair<QString, bool>> steps = {
        {QStringLiteral("de"), true},
        // no French of the program's own: Qt's texts stay English with it
        {QStringLiteral("fr"), false},
        {QStringLiteral("de_DE"), true},
        {QStringLiteral("en"), false},
        {QStringLiteral("de_AT"), true},
        {QStringLiteral("en"), false},
    };
    for (const auto &[code, german] : steps) {
        config.updateTranslation(code);
        // On failure the message names the code asked for and the text it gave.
        QVERIFY2(text() == (german ? translation : source), qPrintable(code + QStringLiteral(": ") + text()));
    }
}

GY_TEST_MAIN(TestScriptsConfig)

#include "tst_gyc_scriptsconfig.moc"
