// Each test function runs in a process of its own (see CMakeLists.txt):
// the configuration paths are fixed once per process.
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_settings.h"
#include "singletons/gyc_settingscpp.h"

#include "gytesthelper.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QSignalSpy>

namespace {

// Path of the INI file the settings are saved to: the configuration directory plus "/settings".
QString settingsFile()
{
    return GYCConfigFiles::get().getConfigDir() + QStringLiteral("/settings");
}

QString valueInFile(const QString &key)
{
    // Reads a key straight from disk with a fresh QSettings, so it shows what was saved rather
    // than what an object holds; a missing key gives an empty string.
    return QSettings(settingsFile(), QSettings::IniFormat).value(key).toString();
}

// A program that does nothing.
const QByteArray doingNothing = "#!/bin/sh\nexit 0\n";

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstStart();
    void firstStartWithoutViewer();
    void loadingRules();
    void noSaveWithoutChange();
    void quickChangesGiveOneSave();
    void pendingChangeIsSavedOnDestruction();
    void takeOverFromSnapshot();
    void upgradeSavesNewVersionAtOnce();
    void snapshotFollowsEditsAndSaves();
    void snapshotPicksUpFileCreatedLater();
};

void TestSettings::firstStart()
{
    // The temporary directory is removed when it goes out of scope at the end of the test.
    QTemporaryDir bin;
    // feh comes after eog among the candidates, so eog wins.
    GYTest::onlyPrograms(bin, {{QStringLiteral("feh"), doingNothing}, {QStringLiteral("eog"), doingNothing}});
    // No settings file may exist yet, or this would not be a first start.
    QVERIFY(!QFileInfo::exists(settingsFile()));

    GYCSettings settings;
    QVERIFY(settings.getFirstStart());
    QCOMPARE(settings.property("defaultAppImages").toString(), QStringLiteral("eog"));
    // Every other default application gets the "_default_" marker.
    for (const char *app : {"defaultAppDocuments", "defaultAppArchives", "defaultAppVideos", "defaultAppComicBooks",
                            "defaultAppEBooks", "defaultAppText", "defaultAppUrl"})
        QCOMPARE(settings.property(app).toString(), QStringLiteral("_default_"));

    // The first save comes by itself, shortly after construction.
    QVERIFY(GYTest::waitFor([] { return QFileInfo::exists(settingsFile()); }, 5000));
    QSettings file(settingsFile(), QSettings::IniFormat);
    QStringList keys = file.childKeys();
    // The first save writes all 28 keys. The tray notification key is stored with a lower-case
    // "l", although the property spells it with a capital one.
    QCOMPARE(keys.size(), 28);
    QVERIFY(keys.contains(QStringLiteral("notifyNextlaunchHiddenToSystemTray")));
    QVERIFY(!keys.contains(QStringLiteral("notifyNextLaunchHiddenToSystemTray")));
    QCOMPARE(file.value(QStringLiteral("defaultAppImages")).toString(), QStringLiteral("eog"));
    const QByteArray raw = GYTest::readFile(settingsFile());
    // The raw text is checked as well: the INI group header comes first, and booleans and numbers
    // are written as plain text.
    QVERIFY(raw.startsWith("[General]\n"));
    QVERIFY(raw.contains("\nnotifyNextlaunchHiddenToSystemTray=true\n"));
    QVERIFY(raw.contains("\ndefaultWindowWidth=500\n"));
    QVERIFY(raw.contains("\nhideToSystemTray=true\n"));
    // The flag holds for the whole run.
    QVERIFY(settings.getFirstStart());
}

void TestSettings::firstStartWithoutViewer()
{
    QTemporaryDir bin;
    GYTest::onlyPrograms(bin, {{QStringLiteral("someotherprogram"), doingNothing}});
    GYCSettings settings;
    QVERIFY(settings.getFirstStart());
    // When none of the candidate viewers is found, images fall back to "halvane".
    QCOMPARE(settings.property("defaultAppImages").toString(), QStringLiteral("halvane"));
}

void TestSettings::loadingRules()
{
    // The file holds an empty value, a width that is not a number, and a key no setting knows.
    GYTest::writeSettings("[General]\n"
                          "defaultAppText=\n"
                          "defaultWindowWidth=wide\n"
                          "defaultWindowHeight=321\n"
                          "topBarAutoHide=true\n"
                          "language=de\n"
                          "someFutureKey=keep me\n");
    GYCSettings settings;
    QVERIFY(!settings.getFirstStart());
    // An empty value loads as the "_default_" marker, not as an empty string.
    QCOMPARE(settings.property("defaultAppText").toString(), QStringLiteral("_default_"));
    // "wide" does not convert to an int, so the width loads as 0.
    QCOMPARE(settings.property("defaultWindowWidth").toInt(), 0);
    QCOMPARE(settings.property("defaultWindowHeight").toInt(), 321);
    QCOMPARE(settings.property("topBarAutoHide").toBool(), true);
    QCOMPARE(settings.property("language").toString(), QStringLiteral("de"));
    // a missing key gives the default; note the odd spelling of the tray key
    QCOMPARE(settings.property("notifyNextLaunchHiddenToSystemTray").toBool(), true);
    QCOMPARE(settings.property("textFontPointSize").toInt(), 10);
    QCOMPARE(settings.property("lastDownloadFolder").toString(), QDir::homePath());

    // A single change triggers a save; that save keeps the default marker and leaves the unknown
    // key in place.
    settings.setProperty("textWordWrap", false);
    QVERIFY(GYTest::waitFor([] { return valueInFile(QStringLiteral("textWordWrap")) == QLatin1String("false"); }, 5000));
    QCOMPARE(valueInFile(QStringLiteral("defaultAppText")), QStringLiteral("_default_"));
    QCOMPARE(valueInFile(QStringLiteral("someFutureKey")), QStringLiteral("keep me"));
}

void TestSettings::noSaveWithoutChange()
{
    const QByteArray content = "[General]\nlanguage=en\ndefaultWindowWidth=640\n";
    GYTest::writeSettings(content);
    GYCSettings settings;

    // Setting values equal to the loaded ones emits no change signal; after waiting past the save
    // delay, the file's bytes are still identical.
    QSignalSpy spy(&settings, SIGNAL(defaultWindowWidthChanged()));
    settings.setProperty("defaultWindowWidth", 640);
    settings.setProperty("language", QStringLiteral("en"));
    QCOMPARE(spy.count(), 0);
    QTest::qWait(400);
    QCOMPARE(GYTest::readFile(settingsFile()), content);
}

void TestSettings::quickChangesGiveOneSave()
{
    GYTest::writeSettings("[General]\ntextFontPointSize=10\n");
    GYCSettings settings;

    // Record every state of the file while three changes follow each other
    // closer than the save delay.
    QList<QByteArray> seen{GYTest::readFile(settingsFile())};
    // Polls every 2 ms and records each distinct file content, starting from the initial one.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        const QByteArray now = GYTest::readFile(settingsFile());
        if (now != seen.last())
            seen << now;
    });
    poll.start(2);

    settings.setProperty("textFontPointSize", 11);
    QTest::qWait(20);
    settings.setProperty("textFontPointSize", 12);
    QTest::qWait(20);
    settings.setProperty("textFontPointSize", 13);
    QVERIFY(GYTest::waitFor([] { return valueInFile(QStringLiteral("textFontPointSize")) == QLatin1String("13"); }, 5000));
    QTest::qWait(300);
    poll.stop();

    // Only the initial state and the final one appear, so values 11 and 12 were never written:
    // changes 20 ms apart restart the save delay and produce a single save.
    QCOMPARE(seen.size(), 2);
    QVERIFY(seen.last().contains("textFontPointSize=13"));
}

void TestSettings::pendingChangeIsSavedOnDestruction()
{
    GYTest::writeSettings("[General]\nlanguage=en\n");
    {
        // The object is destroyed before the save delay runs out, so the change must be written
        // while it is being destroyed.
        GYCSettings settings;
        settings.setProperty("language", QStringLiteral("de"));
    }
    QCOMPARE(valueInFile(QStringLiteral("language")), QStringLiteral("de"));
}

void TestSettings::takeOverFromSnapshot()
{
    GYTest::writeSettings("[General]\nversion=5.0\n");
    GYCSettings settings;
    QSignalSpy spy(&settings, SIGNAL(lastDownloadFolderChanged()));

    // Setting the value on the C++ snapshot updates the QML-side object once, and that object then
    // saves the value.
    GYCSettingsCPP::get().setLastDownloadFolder(QStringLiteral("/some/where"));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(settings.property("lastDownloadFolder").toString(), QStringLiteral("/some/where"));
    QVERIFY(GYTest::waitFor([] { return valueInFile(QStringLiteral("lastDownloadFolder")) == QLatin1String("/some/where"); }, 5000));

    // the same value again is announced and taken over again
    GYCSettingsCPP::get().setLastDownloadFolder(QStringLiteral("/some/where"));
    QCOMPARE(spy.count(), 2);
}

void TestSettings::upgradeSavesNewVersionAtOnce()
{
    // A file from an older version; the version is set on the snapshot before any GYCSettings
    // exists.
    GYTest::writeSettings("[General]\nversion=4.2\nlanguage=de_DE\n");
    // start-up, before any QML object exists
    GYCSettingsCPP::get().setVersion(QStringLiteral("5.0"));

    GYCSettings settings;
    QCOMPARE(settings.property("version").toString(), QStringLiteral("5.0"));
    // saved without any other change, so the next start is no upgrade
    QVERIFY(GYTest::waitFor([] { return valueInFile(QStringLiteral("version")) == QLatin1String("5.0"); }, 5000));
    // The upgrade save leaves the other keys as they were.
    QCOMPARE(valueInFile(QStringLiteral("language")), QStringLiteral("de_DE"));
    QVERIFY(!settings.getFirstStart());
}

void TestSettings::snapshotFollowsEditsAndSaves()
{
    GYTest::writeSettings("[General]\ndefaultAppUrl=firefox\n");
    GYCSettingsCPP &snapshot = GYCSettingsCPP::get();
    QCOMPARE(snapshot.defaultAppUrl(), QStringLiteral("firefox"));

    // another program edits the file
    GYTest::writeFile(settingsFile(), "[General]\ndefaultAppUrl=\nexecutableYtDlp=/opt/yt\n");
    QVERIFY(GYTest::waitFor([&] { return snapshot.executableYtDlp() == QLatin1String("/opt/yt"); }, 5000));
    QCOMPARE(snapshot.defaultAppUrl(), QStringLiteral("_default_"));

    // two saves of the settings window, close together: both arrive
    GYCSettings settings;
    settings.setProperty("defaultAppUrl", QStringLiteral("chromium"));
    QVERIFY(GYTest::waitFor([] { return valueInFile(QStringLiteral("defaultAppUrl")) == QLatin1String("chromium"); }, 5000));
    // the next save lands while the watch is still being re-armed
    settings.setProperty("defaultAppUrl", QStringLiteral("konqueror"));
    QVERIFY(GYTest::waitFor([&] { return snapshot.defaultAppUrl() == QLatin1String("konqueror"); }, 5000));
    // After a further wait, no late reload has brought back an older value.
    QTest::qWait(600);
    QCOMPARE(snapshot.defaultAppUrl(), QStringLiteral("konqueror"));
}

void TestSettings::snapshotPicksUpFileCreatedLater()
{
    // Only the directory is created, not the file, so the snapshot starts from the defaults.
    QVERIFY(QDir().mkpath(GYCConfigFiles::get().getConfigDir()));
    GYCSettingsCPP &snapshot = GYCSettingsCPP::get();
    QCOMPARE(snapshot.defaultAppImages(), QStringLiteral("halvane"));

    GYTest::writeFile(settingsFile(), "[General]\ndefaultAppImages=gwenview\n");
    QVERIFY(GYTest::waitFor([&] { return snapshot.defaultAppImages() == QLatin1String("gwenview"); }, 5000));

    // and from then on it follows the file itself
    GYTest::writeFile(settingsFile(), "[General]\ndefaultAppImages=nomacs\n");
    QVERIFY(GYTest::waitFor([&] { return snapshot.defaultAppImages() == QLatin1String("nomacs"); }, 5000));
}

GY_TEST_MAIN(TestSettings)

#include "tst_gyc_settings.moc"
