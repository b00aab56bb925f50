#include "gyc_startup.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_fittedframes.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_providerfull.h"
#include "files/gyc_providerkept.h"
#include "files/gyc_providersvg.h"
#include "files/gyc_startuppicture.h"
#include "other/gyc_detachedwork.h"
#include "other/gyc_localnetwork.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsconfig.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsother.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <cstdlib>

#include <malloc.h>
#include <unistd.h>

namespace {

// Copies source to target under a name of its own and moves it into
// place, so that no start ever opens half a database. Starts at the same
// moment may all copy: the first to arrive wins and the others take its
// file.
bool copyInPlace(const QString &source, const QString &target, bool makeWritable)
{
    const QString temporary = QStringLiteral("%1.%2.part").arg(target).arg(QCoreApplication::applicationPid());
    QFile::remove(temporary);
    if (!QFile::copy(source, temporary))
        return false;
    if (makeWritable) {
        QFile copy(temporary);
        copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner);
    }
    if (QFile::rename(temporary, target))
        return true;
    QFile::remove(temporary);
    return QFileInfo::exists(target);
}

} // namespace

namespace GYCStartup {

void allowWebEngineAsRoot()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool prepareFolders()
{
    const GYCConfigFiles &files = GYCConfigFiles::get();

    if (!QFileInfo::exists(files.getConfigDir()) && !QDir().mkpath(files.getConfigDir())) {
        qCritical() << "Error creating config directory!";
        qCritical() << "Unable to continue.";
        return false;
    }

    // Many parts of the program write into the cache directory without
    // creating it first, so it is made sure of at every start.
    if (!QFileInfo::exists(files.getCacheDir()) && !QDir().mkpath(files.getCacheDir())) {
        qCritical() << "Error creating cache directory!";
        qCritical() << "Continuing, but not everything might work.";
    }

    return true;
}

bool prepareFormatDatabase()
{
    const GYCConfigFiles &files = GYCConfigFiles::get();
    const QString target = files.getFileFormatsDb();

    if (QFileInfo::exists(target))
        return true;

    if (QFileInfo::exists(files.getImageFormatsDb())) {
        // The former file stays, and keeps its permissions in the copy.
        if (copyInPlace(files.getImageFormatsDb(), target, false))
            return true;
        qWarning() << "Unable to copy imageformats.db to fileformats.db. Attempting to create new database file";
    }

    // A copy of a resource is read-only: made writable for its owner.
    if (!copyInPlace(GYCConfigFiles::getBuiltinFileFormatsDb(), target, true)) {
        qCritical() << "Unable to create default fileformats database!";
        return false;
    }
    return true;
}

QString numberedInside(const QString &path, int number)
{
    return QStringLiteral("%1:/#/:%2").arg(path).arg(number);
}

QString messageFile(const QString &message)
{
    qsizetype end = message.size();
    for (const QLatin1String marker : {QLatin1String(":/:/:"), QLatin1String(":/#/:")}) {
        const qsizetype at = message.indexOf(marker);
        if (at >= 0)
            end = qMin(end, at);
    }
    return message.first(end);
}

void startDecoderAhead(const QString &message)
{
    if (message.isEmpty() || message == QLatin1String("-") || message == QLatin1String("--quit--"))
        return;
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    // a page of a document or a member of an archive: the file itself
    const QString path = paths.cleanPath(messageFile(paths.fromPercentEncoding(message.toUtf8())));
    if (!QFileInfo(path).isFile())
        return;
    const QString loader = GYCLoadFile::decoderLoaderFor(path);
    if (loader.isEmpty())
        return;
    // played, not decoded (ImageMagick's lists name some videos)
    const GYCFileFormats &formats = GYCFileFormats::get();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (formats.getAllFormatsVideo().contains(suffix) || formats.getAllFormatsLibmpv().contains(suffix)
        || formats.getAllFormatsAudio().contains(suffix))
        return;
    GYCDecoderClient::get().prepare({loader});
}

void decodeStartupFileAhead()
{
    const QString message = GYCScriptsOther::get().startupMessage();
    startDecoderAhead(message);
    if (message == QLatin1String("-") || message == QLatin1String("--quit--"))
        return;
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    const QString whole = paths.fromPercentEncoding(message.toUtf8());
    // a page of a document or a member of an archive
    if (messageFile(whole) != whole)
        return;
    const QString path = paths.cleanPath(whole);
    // what the window first asks of the file is read meanwhile too
    GYCFileLook::get().lookAt(path);
    const QSize size = GYCStartupPicture::firstRequestSize();
    if (!size.isValid())
        return;
    GYCStartupPicture::get().start(path, size, &GYCProviderFull::decode);
}

void prepareEngine(QQmlApplicationEngine &engine)
{
    qmlRegisterSingletonInstance("GYCFileFormats", 1, 0, "GYCFileFormats", &GYCFileFormats::get());
    engine.addImageProvider(QStringLiteral("full"), new GYCProviderFull);
    engine.addImageProvider(QStringLiteral("svg"), new GYCProviderSVG);
    engine.addImageProvider(QStringLiteral("kept"), new GYCProviderKept);
    restrictToLocalContent(engine);
}

void restrictToLocalContent(QQmlEngine &engine)
{
    static GYCLocalNetworkFactory localNetwork;
    engine.setNetworkAccessManagerFactory(&localNetwork);
    // what reads the animations it fetches fitted to their box
    GYCFittedFrames::registerPlugin();
}

void loadMainWindow(QQmlApplicationEngine &engine, QObject &context, const QUrl &url)
{
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &context,
        []() { QCoreApplication::exit(-1); }, Qt::QueuedConnection);

    // Not a default import path before Qt 6.5: without it the module's own
    // QML types do not resolve.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(url);
    const QList<QObject *> roots = engine.rootObjects();
    if (auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first())) {
        trimMemoryWhenStill(*window);
        watchPlacement(*window);
    }

    // From now on a language change retranslates the interface (and the
    // language the window chose while it loaded is applied to it).
    GYCScriptsConfig::get().setQmlEngine(engine);
}

void trimMemoryWhenStill(QQuickWindow &window)
{
    auto *still = new QTimer(&window);
    still->setSingleShot(true);
    still->setInterval(2000);
    QObject::connect(still, &QTimer::timeout, [] { ::malloc_trim(0); });
    // frames come from the render thread: the timer restarts on the GUI thread
    QObject::connect(&window, &QQuickWindow::frameSwapped, still, qOverload<>(&QTimer::start), Qt::QueuedConnection);
}

namespace {

class PlacementWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose) {
            auto *window = static_cast<QWindow *>(watched);
            // the position is the window manager's by the time the window is
            // exposed: the event is handled after its placement reached us
            if (window->isExposed()) {
                window->setProperty("placed", true);
                window->removeEventFilter(this);
                deleteLater();
            }
        }
        return false;
    }
};

} // namespace

void watchPlacement(QQuickWindow &window)
{
    if (window.isExposed())
        window.setProperty("placed", true);
    else
        window.installEventFilter(new PlacementWatch(&window));
}

int runMainWindow(QQmlApplicationEngine &engine, QObject &context, const QUrl &url)
{
    loadMainWindow(engine, context, url);
    return QCoreApplication::exec();
}

void endLeavingReadsBehind(int result)
{
    // Work given up as the program ends (a decode stopped with its
    // decoder) ends within a moment, and says so in the log.
    QElapsedTimer moment;
    moment.start();
    while (GYCDetachedWork::stillRunning() > 0 && moment.elapsed() < 2000)
        QThread::msleep(10);
    const int left = GYCDetachedWork::stillRunning();
    if (left == 0)
        return;
    qInfo().noquote() << "Ending with" << left << "read(s) left behind";
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(result);
}

} // namespace GYCStartup
