// The native services outlive the engine and its wrappers: emitting after
// the engine is gone must reach nothing and break nothing.
#include "singletons/gyc_scriptsexternaltools.h"
#include "singletons/gyc_scriptsother.h"

#include "gytesthelper.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

class TestWrapperLifetime : public QObject
{
    Q_OBJECT

private slots:
    void emitAfterEngine();
};

void TestWrapperLifetime::emitAfterEngine()
{
    int received = 0;
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport Glimmora 1.0\nItem {\n"
                          "  property int count: 0\n"
                          "  Connections { target: GYCScriptsOther; function onCommandLineArgumentReceived(msg) { count++ } }\n"
                          "  Connections { target: GYCScriptsExternalTools; function onYtdlpFinished() { count++ } }\n}\n",
                          QUrl());
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        Q_EMIT GYCScriptsOther::get().commandLineArgumentReceived(QStringLiteral("one"));
        Q_EMIT GYCScriptsExternalTools::get().ytdlpFinished();
        received = item->property("count").toInt();
    }
    QCOMPARE(received, 2);
    // the engine, the wrappers and their connections are gone; the native
    // signals still go out, to their remaining listeners only
    QSignalSpy native(&GYCScriptsOther::get(), &GYCScriptsOther::commandLineArgumentReceived);
    Q_EMIT GYCScriptsOther::get().commandLineArgumentReceived(QStringLiteral("two"));
    Q_EMIT GYCScriptsExternalTools::get().ytdlpFinished();
    Q_EMIT GYCScriptsOther::get().downloadFinished();
    QCOMPARE(native.count(), 1);
}

GY_TEST_MAIN(TestWrapperLifetime)

#include "tst_qmlwrappers_lifetime.moc"
