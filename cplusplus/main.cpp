#include "files/gyc_decoderclient.h"
#include "files/gyc_loadhelpers.h"
#include "gyc_messagehandler.h"
#include "gyc_singleinstance.h"
#include "gyc_startup.h"
#include "other/gyc_specialactions.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsconfig.h"
#include "singletons/gyc_settingscpp.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QtPlugin>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdlib>

Q_IMPORT_QML_PLUGIN(GlimmoraPlugin)

int main(int argc, char *argv[])
{
    qputenv("QT_QUICK_CONTROLS_IGNORE_CUSTOMIZATION_WARNINGS", "1");

    QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QStringLiteral("glimmora.org"));
    QCoreApplication::setApplicationVersion(GYCScriptsConfig::getVersion());
    QGuiApplication::setQuitOnLastWindowClosed(true);
    qInstallMessageHandler(gycMessageHandler);

    // The process-only report is made by a run beside this one, which this
    // one ends when a read of the file does not come back in time.
    const int reported = GYCSpecialActions::processOnlyBeside(argc, argv);
    if (reported >= 0)
        return reported;

    // The web engine (of the web page and e-book viewers) is loaded with
    // the first viewer that needs it; what it needs of the application
    // object is chosen here, before that exists: OpenGL contexts that share
    // their resources (and OpenGL for Qt Quick, below). A start that only
    // prints or hands its file to the running instance shows no window and
    // goes without that shared context, whose driver takes long to load.
    const bool mayShowWindow = GYCSingleInstance::mayShowWindow(argc, argv);
    if (mayShowWindow)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    if (!GYCStartup::prepareFolders())
        std::exit(1);
    if (!GYCStartup::prepareFormatDatabase())
        std::exit(1);
    // (the engine reads its switches when the first web view starts it)
    if (mayShowWindow)
        GYCStartup::allowWebEngineAsRoot();

    // The panorama needs OpenGL and the window is translucent: both have
    // to be chosen before the first window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickWindow::setDefaultAlphaBuffer(true);

    // Answers the command line; only the running instance gets past it.
    GYCSingleInstance::prepareWindowlessModes(argc, argv);
    GYCSingleInstance app(argc, argv, mayShowWindow);
    // (ended so, the program cleans up as on every other way out)
    GYCStartup::quitOnSignals(app, [&app] { app.quitInstance(); });

    // Qt reads what the decoder handed over: its limit follows the pixel
    // budget from the start.
    GYCLoadHelpers::raiseAllocationLimit();

    // What decoders of earlier runs left in the cache goes, beside the window.
    GYCStartup::removeStaleDecoderFolders();

    // The file asked for is decoded while the interface is being built.
    GYCStartup::decodeStartupFileAhead();

    // After an upgrade the format database may be older than this program.
    // The settings singleton takes the new version over when it is built.
    if (GYCScriptsConfig::get().isUpgrade()) {
        GYCFileFormats::get().validate();
        GYCSettingsCPP::get().setVersion(GYCScriptsConfig::getVersion());
    }

    int result = 0;
    {
        QQmlApplicationEngine engine;
        GYCStartup::prepareEngine(engine);
        result = GYCStartup::runMainWindow(engine, app,
                                           QUrl(QStringLiteral("qrc:/qt/qml/Glimmora/qml/GYMainWindow.qml")));
        // The engine waits for its image thread as it goes: a decode still
        // running there ends at once.
        GYCDecoderClient::get().abandon();
    }
    // Whichever way the event loop ended: the window closed, a quit
    // request, the tray's or a key's quit, SIGTERM or SIGINT.
    GYCStartup::removeTemporaryFiles();
    GYCStartup::endLeavingReadsBehind(result);
    return result;
}
