/*
 * Checks every property of GYCConstants through Qt's meta-object system, driven by a table of
 * property names with an initial and a second value. Each property must have the expected type and
 * be writable. It must have a parameterless NOTIFY signal named after it with "Changed" appended,
 * start at the initial value, and emit only when its value really changes. A separate check fixes
 * the total of properties and signals and part of the order in which the signals are declared.
 */
#include "singletons/gyc_constants.h"

#include "gytesthelper.h"

#include <QMetaProperty>
#include <QSignalSpy>

class TestConstants : public QObject
{
    Q_OBJECT

private slots:
    void properties_data();
    void properties();
    void declarationOrder();
};

void TestConstants::properties_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QVariant>("initial");
    QTest::addColumn<QVariant>("other");

    // Text properties start as a null QString; a single space serves as the other value.
    const QVariant emptyText = QString();
    const auto text = [&](const char *name) {
        QTest::newRow(name) << QByteArray(name) << emptyText << QVariant(QStringLiteral(" "));
    };
    const auto flag = [](const char *name) { QTest::newRow(name) << QByteArray(name) << QVariant(false) << QVariant(true); };
    const auto number = [](const char *name, int initial) {
        // The other value is the initial one plus 90, so settingsTabNextTime goes from -1 to 89.
        QTest::newRow(name) << QByteArray(name) << QVariant(initial) << QVariant(initial + 90);
    };
    const auto size = [](const char *name) {
        QTest::newRow(name) << QByteArray(name) << QVariant(QSize(0, 0)) << QVariant(QSize(0, 1));
    };

    text("currentSource");
    text("currentType");
    number("mainwindowWidth", 0);
    number("mainwindowHeight", 0);
    flag("mainwindowManuallyResized");
    text("mainwindowOverrideTitle");
    text("mainwindowOverrideTitleSuffix");
    flag("mainwindowIsFullscreen");
    flag("mainwindowIsMaximized");
    flag("windowMainVisible");
    flag("windowAboutVisible");
    flag("windowHelpVisible");
    flag("windowSettingsVisible");
    flag("windowWelcomeVisible");
    flag("windowEnterPathVisible");
    flag("windowMediaInfoVisible");
    number("settingsTabNextTime", -1);
    flag("toprowForceVisible");
    flag("menuIsOpen");
    QTest::newRow("trayiconShowNotificationWhenReady")
        << QByteArray("trayiconShowNotificationWhenReady") << QVariant(QStringList{QString(), QString()})
        << QVariant(QStringList{QString(), QStringLiteral("x")});
    number("imageStatus", 0);
    size("imagePaintedSize");
    flag("imageAsynchronous");
    number("imageRotation", 0);
    size("imageAvailableSize");
    size("imageAvailableSizeDelay");
    text("currentStreamVideoDirectURL");
    flag("downloadInProgress");
    flag("mediainfoIsAudio");
    flag("mediainfoIsVideo");
    for (const char *name : {"mediainfoTitle", "mediainfoArtist", "mediainfoAlbum", "mediainfoDate", "mediainfoGenre",
                             "mediainfoCopyright", "mediainfoAudioTrack", "mediainfoAudioBitRate", "mediainfoAudioCodec",
                             "mediainfoVideoFrameRate", "mediainfoVideoBitRate", "mediainfoVideoCodec", "mediainfoVideoHdr"})
        text(name);
}

void TestConstants::properties()
{
    QFETCH(QByteArray, name);
    QFETCH(QVariant, initial);
    QFETCH(QVariant, other);

    GYCConstants constants;
    const QMetaObject *meta = constants.metaObject();
    const int index = meta->indexOfProperty(name.constData());
    // An index below propertyOffset would be a property inherited from QObject; -1, for a missing
    // name, fails too.
    QVERIFY(index >= meta->propertyOffset());
    const QMetaProperty property = meta->property(index);
    QCOMPARE(property.metaType(), initial.metaType());
    QVERIFY(property.isWritable());
    QCOMPARE(property.notifySignal().name(), name + "Changed");
    QCOMPARE(property.notifySignal().parameterCount(), 0);

    QCOMPARE(constants.property(name), initial);

    // The "2" prefix is what the SIGNAL() macro adds, so the signature string is built here at run
    // time.
    QSignalSpy spy(&constants, QByteArray("2" + name + "Changed()").constData());
    // Setting a value equal to the current one must not emit. The sequence initial, other, other,
    // initial must therefore give 0, 1, 1 and 2 signals.
    QVERIFY(constants.setProperty(name, initial));
    QCOMPARE(spy.count(), 0);
    QVERIFY(constants.setProperty(name, other));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(constants.property(name), other);
    QVERIFY(constants.setProperty(name, other));
    QCOMPARE(spy.count(), 1);
    QVERIFY(constants.setProperty(name, initial));
    QCOMPARE(spy.count(), 2);
}

void TestConstants::declarationOrder()
{
    const QMetaObject &meta = GYCConstants::staticMetaObject;
    // The data table has 43 rows, so every property declared by the class is covered once.
    QCOMPARE(meta.propertyCount() - meta.propertyOffset(), 43);
    QStringList signalNames;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Signal)
            signalNames << QString::fromLatin1(meta.method(i).name());
    }
    QCOMPARE(signalNames.size(), 43);
    // Signals 8 to 12 follow the order of declaration, which differs from the table:
    // toprowForceVisible, menuIsOpen and the tray icon come before windowMainVisible.
    QCOMPARE(signalNames.mid(8, 5), QStringList({"mainwindowIsMaximizedChanged", "toprowForceVisibleChanged", "menuIsOpenChanged",
                                                 "trayiconShowNotificationWhenReadyChanged", "windowMainVisibleChanged"}));
}

GY_TEST_MAIN(TestConstants)

#include "tst_gyc_constants.moc"
