#include "gyc_startup.h"

#include "decoder/gyc_decoderprotocol.h"
#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_fittedframes.h"
#include "files/gyc_filenames.h"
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
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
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

namespace {

const QLatin1String numberMarker(":/#/:");
const QLatin1String nameMarker(":/:/:");

bool isNumber(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Decodes the %XX escapes of a file URL's path to the bytes they stand
// for; a "%" that starts no escape stays as it is.
QByteArray decodeEscapes(const QByteArray &in)
{
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in.at(i) == '%' && i + 2 < in.size() && std::isxdigit(uchar(in.at(i + 1))) && std::isxdigit(uchar(in.at(i + 2)))) {
            out += char(QByteArray::fromHex(in.mid(i + 1, 2)).at(0));
            i += 2;
        } else {
            out += in.at(i);
        }
    }
    return out;
}

} // namespace

bool isFileNumber(const char *text)
{
    if (text == nullptr)
        return false;
    if (*text == '-' || *text == '+')
        ++text;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

QByteArray startPath(const QByteArray &argument)
{
    QByteArray bytes = argument;
    // (the prefixes and lengths of GYCScriptsFilesPaths::cleanPath)
    for (const auto &[prefix, length] : {std::pair{"file:////", 8}, {"file:///", 7}, {"file://", 6}}) {
        if (bytes.startsWith(prefix)) {
            bytes = decodeEscapes(bytes.mid(length));
            break;
        }
    }
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    if (GYCFileNames::isSpelled(bytes))
        return QFile::encodeName(paths.toAbsolutePath(paths.cleanPath(QFile::decodeName(bytes))));
    // Latin-1 keeps every byte as one character: "/" and "." stay what
    // they are
    QString path = QString::fromLatin1(bytes);
    if (!path.startsWith(QLatin1Char('/'))) {
        char here[PATH_MAX + 1] = {};
        if (::getcwd(here, PATH_MAX))
            path = QString::fromLatin1(here) + QLatin1Char('/') + path;
    }
    return QDir::cleanPath(path).toLatin1();
}

QByteArray startMessage(const QByteArray &path, int number)
{
    // the bytes as they are, UTF-8 or not
    QByteArray message = path.toPercentEncoding();
    const bool marked = path.contains(":/#/:") || path.contains(":/:/:");
    if (number >= 1 || marked)
        message += "%00";
    if (number >= 1)
        message += QByteArray::number(number);
    return message;
}

QString interfaceLine(const QByteArray &message)
{
    const QByteArray decoded = QByteArray::fromPercentEncoding(message);
    const qsizetype end = decoded.indexOf('\0');
    const QByteArray path = end >= 0 ? decoded.first(end) : decoded;
    if (end < 0 && GYCFileNames::isSpelled(path))
        return QString::fromUtf8(message);
    const QString spelled = path.startsWith('/') ? GYCFileNames::openable(path) : QFile::decodeName(path);
    QString line = QString::fromLatin1(QUrl::toPercentEncoding(spelled));
    if (end >= 0)
        line += QStringLiteral("%00") + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(decoded.mid(end + 1))));
    return line;
}

StartRequest readStartMessage(const QString &message)
{
    const qsizetype end = message.indexOf(QChar(0));
    if (end >= 0) {
        const QStringView number = QStringView(message).mid(end + 1);
        return {message.first(end), isNumber(number) ? number.toInt() : -1, QString()};
    }
    const qsizetype numbered = message.lastIndexOf(numberMarker);
    if (numbered >= 0 && isNumber(QStringView(message).mid(numbered + numberMarker.size()))) {
        bool ok = false;
        const int number = QStringView(message).mid(numbered + numberMarker.size()).toInt(&ok);
        return {message.first(numbered), ok ? number : INT_MAX, QString()};
    }
    const qsizetype named = message.indexOf(nameMarker);
    if (named >= 0) {
        const QString rest = message.mid(named + nameMarker.size());
        return {message.first(named), -1, rest.left(rest.indexOf(nameMarker))};
    }
    return {message, -1, QString()};
}

QString messageFile(const QString &message)
{
    return readStartMessage(message).path;
}

void removeStaleDecoderFolders()
{
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    GYCDetachedWork::start([cacheDir] {
        const int removed = GYCDecoderProtocol::removeStaleFolders(cacheDir);
        if (removed > 0)
            qDebug() << "removed" << removed << "decoder folder(s) nobody holds";
    });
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
    const StartRequest request = readStartMessage(whole);
    if (request.number >= 0 || !request.inside.isEmpty())
        return;
    const QString path = paths.cleanPath(request.path);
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

namespace {

// The pipe through which a quit signal reaches the event loop: the handler
// may do little more than write.
int quitSignalPipe[2] = {-1, -1};
volatile sig_atomic_t quitSignalNoted = 0;

void noteQuitSignal(int signal)
{
    // A second one ends the program at once: its event loop may be held
    // up, and the user insists.
    if (quitSignalNoted != 0) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    quitSignalNoted = 1;
    const int saved = errno;
    const char number = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(quitSignalPipe[1], &number, 1);
    errno = saved;
}

} // namespace

void quitOnSignals(QObject &context, std::function<void()> quit)
{
    if (quitSignalPipe[0] >= 0)
        return;
    if (::pipe2(quitSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        qWarning() << "SIGTERM and SIGINT end the program without its clean-up";
        return;
    }
    auto *notifier = new QSocketNotifier(quitSignalPipe[0], QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context, [quit = std::move(quit)] {
        char number = 0;
        bool noted = false;
        while (::read(quitSignalPipe[0], &number, 1) == 1)
            noted = true;
        if (!noted)
            return;
        qDebug().noquote() << (number == SIGINT ? "SIGINT" : "SIGTERM") << "received: quitting";
        quit();
    });

    for (const int signal : {SIGTERM, SIGINT}) {
        struct sigaction inherited = {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        struct sigaction action = {};
        action.sa_handler = noteQuitSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(signal, &action, nullptr);
    }
}

void removeTemporaryFiles()
{
    // (the decoder may be reading a file through a link)
    GYCDecoderClient::get().end();
    GYCScriptsFilesPaths::removeTemporaryFolders(GYCConfigFiles::get().getCacheDir());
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
