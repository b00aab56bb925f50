#include "singletons/gyc_scriptsconfig.h"
#include "singletons/gyc_settingscpp.h"

#include "gytesthelper.h"

#include <QEvent>

namespace {

// Counts the language changes the application object is told of.
class LanguageChanges : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == qApp && event->type() == QEvent::LanguageChange)
            ++count;
        return false;
    }
};

QString german()
{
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
    QTest::newRow("this version") << "5.0" << false;
    QTest::newRow("older") << "4.2" << true;
    QTest::newRow("none") << "" << true;
    QTest::newRow("newer") << "5.1" << true;
}

void TestScriptsConfig::isUpgrade()
{
    QFETCH(QString, version);
    QFETCH(bool, upgrade);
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
    QVERIFY(!html.contains(QLatin1Char('\n')));
    // the same text with the markup taken away
    QString stripped = html;
    stripped.replace(QLatin1String("<b>"), QString()).replace(QLatin1String("</b>"), QString());
    stripped.replace(QLatin1String("<br>"), QLatin1String("\n")).replace(QLatin1String("&nbsp;&nbsp;&nbsp;"), QLatin1String("    "));
    QCOMPARE(stripped, plain);
}

void TestScriptsConfig::translations()
{
    GYCScriptsConfig &config = GYCScriptsConfig::get();
    LanguageChanges changes;
    qApp->installEventFilter(&changes);

    QCOMPARE(german(), english);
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

GY_TEST_MAIN(TestScriptsConfig)

#include "tst_gyc_scriptsconfig.moc"
