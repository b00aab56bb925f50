// Runs the Qt Quick tests of this folder (tst_*.qml) in an isolated
// environment, with the module "Glimmora" importable as in the program.
#include "gytesthelper.h"

#include "files/gyc_providerfull.h"
#include "files/gyc_providersvg.h"
#include "singletons/gyc_scriptsother.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Lets a test make the native services emit, as other native code would;
// reachable from QML as "gyNative".
class NativeEmitter : public QObject
{
    Q_OBJECT

public slots:
    void emitCommandLineArgumentReceived(const QString &msg) { emit GYCScriptsOther::get().commandLineArgumentReceived(msg); }
};

class Setup : public QObject
{
    Q_OBJECT

public:
    Setup() { m_environment.applyToThisProcess(); }

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
        QCoreApplication::setOrganizationName(QString());
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty(QStringLiteral("gyNative"), &m_nativeEmitter);
        engine->addImageProvider(QStringLiteral("full"), new GYCProviderFull);
        engine->addImageProvider(QStringLiteral("svg"), new GYCProviderSVG);
        // a picture for the provider tests, 200 x 100
        QImage picture(200, 100, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        const QString file = m_environment.root() + QStringLiteral("/picture one.png");
        picture.save(file);
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestImage"), file);
        // a zip with three pictures and a text
        QProcess zip;
        zip.setWorkingDirectory(m_environment.root());
        for (const char *name : {"p10.png", "p1.png", "p2.png"})
            picture.save(m_environment.root() + QLatin1Char('/') + QLatin1String(name));
        zip.start(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("comic.zip"), QStringLiteral("p10.png"),
                                           QStringLiteral("p1.png"), QStringLiteral("p2.png")});
        zip.waitForFinished(30000);
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestZip"), m_environment.root() + QStringLiteral("/comic.zip"));
        // files whose kind is told by their content
        const QString root = m_environment.root();
        GYTest::makeGif(root + QStringLiteral("/still.gif"), 1);
        GYTest::makeGif(root + QStringLiteral("/moving.gif"), 3);
        GYTest::makeImage(root + QStringLiteral("/sphere.jpg"), QSize(64, 32));
        GYTest::setXmpAttributes(root + QStringLiteral("/sphere.jpg"),
                                 QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                "GPano:ProjectionType=\"equirectangular\""));
        GYTest::writeFile(root + QStringLiteral("/notes.zzq"), "Plain words in a file whose ending nobody lists.\n");
        engine->rootContext()->setContextProperty(QStringLiteral("gyTestDir"), root);
    }

private:
    GYTest::IsolatedEnvironment m_environment;
    NativeEmitter m_nativeEmitter;
};

QUICK_TEST_MAIN_WITH_SETUP(glimmora_qml, Setup)

#include "tst_qml.moc"
