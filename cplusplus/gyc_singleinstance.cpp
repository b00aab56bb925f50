#include "gyc_singleinstance.h"

#include "files/gyc_filelook.h"
#include "files/gyc_filenames.h"
#include "files/gyc_loadhelpers.h"
#include "gyc_startup.h"
#include "other/gyc_detachedwork.h"
#include "other/gyc_specialactions.h"
#include "singletons/gyc_scriptsconfig.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsimages.h"
#include "singletons/gyc_scriptsother.h"

#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char *tokenPrefix = "_T_O_K_E_N_";

// The running instance's answer once it has taken a message. A start ends
// each message with a line break and waits for this answer.
const QByteArray taken = QByteArrayLiteral("taken\n");

// How long a later start may take to deliver its message.
constexpr int messageTimeoutMs = 2000;

// How long a later start waits for the instance to take its message: the
// instance answers once its event loop runs, and it may still be loading its
// window on a slow, busy machine. (A start that gives up at the very moment
// the answer is written reports a failure for a file that is shown; the
// wide margin keeps that moment far from any ordinary start.)
constexpr int answerTimeoutMs = 30000;

// How long a start waits for another one that is becoming the instance.
constexpr int lockTimeoutMs = 5000;

// What one start may send: a token line and its message, the message at
// most an inside-file argument of a long path. A client that sends more
// is cut off.
constexpr qsizetype maxMessageBytes = 64 * 1024;
constexpr qsizetype maxMessageLines = 32;

void out(const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

// Standard output is block-buffered when piped: flush before leaving.
[[noreturn]] void finish(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

// This start's message has reached the running instance, which has taken
// it: nothing left to wait for.
[[noreturn]] void handedOver()
{
    out(QStringLiteral("Running instance of Glimmora detected, connecting to existing instance.\n"));
    finish(0);
}

// A running instance answered the knock but did not take the message.
[[noreturn]] void notTaken(const QByteArray &message)
{
    const char *what = message == "--quit--" ? "the quit request"
                       : message == "-"      ? "the request to show its window"
                                             : "the file";
    std::fprintf(stderr,
                 "The running instance of Glimmora did not take %s: it did not answer in time or closed the connection. "
                 "Nothing was handed over.\n",
                 what);
    finish(1);
}

// Whether a later start's message has arrived whole: a start ends it with a
// line break after the message itself (the token line comes before).
bool isWhole(const QByteArray &data)
{
    if (!data.endsWith('\n'))
        return false;
    const qsizetype start = data.lastIndexOf('\n', data.size() - 2) + 1;
    return !data.mid(start).startsWith(tokenPrefix);
}

// Whether the other end of a connection has hung up, once everything it
// sent has been read.
bool hasHungUp(QLocalSocket *socket)
{
    if (socket->state() != QLocalSocket::ConnectedState)
        return true;
    char byte = 0;
    const ssize_t got = ::recv(int(socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

int toFileNumber(const char *text)
{
    const long value = std::strtol(text, nullptr, 10);
    return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

// Whether something is at path (the file system's bytes); a symbolic link
// counts when what it points to is there.
bool isThere(const QByteArray &path)
{
    struct stat status;
    return ::stat(path.constData(), &status) == 0;
}

bool isRemote(const QByteArray &path)
{
    return path.startsWith("http:") || path.startsWith("https:");
}

} // namespace

QString GYCSingleInstance::serverName()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/org.glimmora.Glimmora");
}

namespace {

// Whether something accepts a connection on the server name now.
bool instanceAnswers(const QString &name)
{
    const QByteArray path = QFile::encodeName(name);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The instance takes a connection that ends without a word for nothing.
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answered;
}

// Set for a start begun afresh by restartSelf (which takes it away again at
// once), so that it cannot go round in circles.
const char *const restartedVariable = "GLIMMORA_WEB_ENGINE_FIRST";

// Starts this program afresh with the same arguments, in place of this
// process; returns only when that fails.
void restartSelf()
{
    qputenv(restartedVariable, "1");
    // The arguments as this process got them, byte for byte (a file name
    // need not be UTF-8, which QCoreApplication::arguments assumes).
    QFile commandLine(QStringLiteral("/proc/self/cmdline"));
    QByteArray all;
    if (commandLine.open(QIODevice::ReadOnly))
        all = commandLine.readAll();
    if (all.endsWith('\0'))
        all.chop(1);
    QList<QByteArray> arguments = all.split('\0');
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    ::execv("/proc/self/exe", argv.data());
    qunsetenv(restartedVariable);
}

// Takes the lock under which starts take turns, polled briefly: another
// start holds it only for a moment. Without it (a lock file that cannot be
// written), the start goes on all the same.
bool takeTurn(QLockFile &lock)
{
    bool locked = lock.tryLock(0);
    QElapsedTimer waited;
    waited.start();
    while (!locked && lock.error() == QLockFile::LockFailedError && waited.elapsed() < lockTimeoutMs) {
        QThread::msleep(10);
        locked = lock.tryLock(0);
    }
    if (!locked)
        qWarning() << "Unable to lock" << lock.fileName() << "- going on without it";
    return locked;
}

} // namespace

bool GYCSingleInstance::mayShowWindow(int argc, char **argv)
{
    // A start begun afresh for want of shared contexts takes them at once.
    if (qEnvironmentVariableIsSet(restartedVariable)) {
        qunsetenv(restartedVariable);
        return true;
    }
    static const QList<QByteArray> printingModes{"-h", "--help", "-v", "--version", "--show-info", "--process-only"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            break; // file names only from here
        if (arg == "--file-num") {
            // its number is no option; a start without one says so and ends
            if (!GYCStartup::isFileNumber(i + 1 < argc ? argv[i + 1] : nullptr))
                return false;
            ++i;
        } else if (printingModes.contains(arg)) {
            return false;
        }
    }
    return !instanceAnswers(serverName());
}

void GYCSingleInstance::prepareWindowlessModes(int argc, char **argv)
{
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return;
    }
    static const QList<QByteArray> qtChoices{"-platform", "--platform", "-display", "--display"};
    static const QList<QByteArray> printingModes{"-h", "--help", "-v", "--version", "--show-info", "--process-only"};
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--")
            return; // file names only from here
        if (qtChoices.contains(arg))
            return;
        if (arg == "--file-num") {
            // its number is no option; a start without one prints and ends
            if (!GYCStartup::isFileNumber(i + 1 < argc ? argv[i + 1] : nullptr)) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
                return;
            }
            ++i;
        } else if (printingModes.contains(arg)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
    }
}

void GYCSingleInstance::showHelpMessage()
{
    const auto row = [](const char *option, const char *description) {
        return QStringLiteral("%1   %2\n").arg(QString::fromLatin1(option), 15).arg(QString::fromLatin1(description));
    };
    QString text;
    text += QStringLiteral("\n");
    text += QStringLiteral("Usage: glimmora [options] [filename]\n");
    text += QStringLiteral("Preview files.\n");
    text += QStringLiteral("\n");
    text += QStringLiteral("Options:\n");
    text += row("  -h, --help", "Displays help on commandline options.");
    text += row("  -v, --version", "Displays version information.");
    text += row("  --show-info", "Show configuration overview.");
    text += row("  --debug", "Show debug messages.");
    text += row("  --process-only", "Process file, provide path to processed file, and print some information.");
    text += row("  --load-selected-file", "Load any file selected in the currently active file manager.");
    text += row("  --file-num <num>", "Which file/page to load inside of a document/archive.");
    text += QStringLiteral("\n");
    text += QStringLiteral("Arguments:\n");
    text += row("  [filename]", "Image file to open.");
    text += QStringLiteral("\n");
    out(text);
}

GYCSingleInstance::GYCSingleInstance(int &argc, char **argv, bool preparedForWindow)
    : QApplication(argc, argv)
{
    // the file system's bytes: a name need not be UTF-8
    QByteArray file;
    bool optionsEnded = false;
    int fileNumber = 0;
    bool processOnly = false;
    bool loadSelectedFile = false;
    bool debug = false;
    bool quit = false;

    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (optionsEnded) {
            file = arg;
        } else if (arg == "--") {
            // what follows is a file name, also when it starts with "-"
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            showHelpMessage();
            finish(0);
        } else if (arg == "-v" || arg == "--version") {
            out(QStringLiteral("\n Glimmora %1\n\n").arg(GYCScriptsConfig::getVersion()));
            finish(0);
        } else if (arg == "--show-info") {
            out(QStringLiteral("\n ** Glimmora configuration:\n\n%1\n").arg(GYCScriptsConfig::get().getConfigInfo(false)));
            finish(0);
        } else if (arg == "--process-only") {
            processOnly = true;
        } else if (arg == "--load-selected-file") {
            loadSelectedFile = true;
        } else if (arg == "--file-num") {
            const char *number = i + 1 < argc ? argv[++i] : nullptr;
            if (!GYCStartup::isFileNumber(number)) {
                const QByteArray given = number == nullptr ? QByteArray() : QByteArray(" (not: ") + number + ")";
                std::fputs(QByteArray("\n The option --file-num needs a number" + given + "\n\n").constData(), stderr);
                showHelpMessage();
                finish(1);
            }
            fileNumber = toFileNumber(number);
        } else if (arg == "--debug") {
            debug = true;
        } else if (arg == "--quit") {
            quit = true;
        } else if (arg.startsWith('-')) {
            std::fputs(QByteArray("\n Unknown flag:" + arg + "\n\n").constData(), stderr);
            showHelpMessage();
            finish(1);
        } else {
            file = arg;
        }
    }

    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    // the file as the file system names it, absolute and cleaned
    const QByteArray path = file.isEmpty() ? QByteArray() : GYCStartup::startPath(file);

    if (processOnly) {
        // (a name Qt cannot spell, through its link)
        const QString named = GYCFileNames::isSpelled(file) ? QFile::decodeName(file) : GYCFileNames::openable(path);
        if (QFileInfo::exists(paths.cleanPath(named))) {
            // The report decodes before start-up has raised Qt's limit.
            GYCLoadHelpers::raiseAllocationLimit();
            finish(GYCSpecialActions::processOnly(named, fileNumber) ? 0 : 1);
        }
        out(QStringLiteral("\nNot sure how to process this file... exiting.\n\n"));
        finish(1);
    }

    if (loadSelectedFile) {
        const QString selected = GYCSpecialActions::getSelectedFile();
        if (selected.trimmed().isEmpty()) {
            out(QStringLiteral("\n >> No active Dolphin window with a selected file has been found... Stopping here!\n\n"));
            finish(0);
        }
        out(QStringLiteral("\n >> Loading file:%1\n\n").arg(selected));
        file = QFile::encodeName(selected);
    }

    QByteArray message;
    QByteArray absolute;
    if (!file.isEmpty()) {
        absolute = loadSelectedFile ? GYCStartup::startPath(file) : path;
        // A page or a member is handed over by its number: the running
        // instance tells whether the file is a document or an archive, and
        // lists the archive, beside its window. Nothing of the file is read
        // here, so a file whose reads stall cannot hold this start.
        message = GYCStartup::startMessage(absolute, fileNumber);
    }
    if (quit)
        message = "--quit--";
    else if (message.isEmpty())
        message = "-";

    if (debug)
        GYCScriptsConfig::setDebug(true);

    // Starts at the same moment (a file manager opening several files)
    // take turns here: each one either finds the running instance or
    // becomes it, so exactly one listens and every file reaches it.
    QLockFile lock(serverName() + QStringLiteral(".lock"));
    bool locked = takeTurn(lock);

    // A file that is not there is not handed over: the start says so.
    // (Only its name is looked up: nothing of it is read.)
    if (!quit && !absolute.isEmpty() && !isRemote(absolute) && !isThere(absolute) && instanceAnswers(serverName())) {
        if (locked)
            lock.unlock();
        std::fprintf(stderr, "The requested file does not exist: %s\n", GYCFileNames::readable(absolute).toUtf8().constData());
        finish(1);
    }

    // (The process ends through exit(), which leaves locals alone: the lock
    // is given up by hand before; handOver does so once it reaches an
    // instance.)
    Delivery delivery = handOver(message, &lock);
    if (delivery == Delivery::Gone) {
        // The instance ended while it was being handed the message, which
        // nobody took: this start takes its turn again, to find the start
        // that has become the instance since, or to become it.
        qDebug() << "The running instance ended during the hand-over";
        locked = takeTurn(lock);
        delivery = handOver(message, &lock);
    }
    endIfReached(delivery, message);

    // A quit request with nobody to quit: nothing more to do.
    if (quit) {
        lock.unlock();
        finish(0);
    }

    // The instance that answered before has gone in the meantime: this start
    // shows the window itself, which needs shared OpenGL contexts from the
    // beginning (for the web engine).
    if (!preparedForWindow) {
        lock.unlock();
        restartSelf();
        qWarning() << "Unable to start afresh: web pages cannot be shown in this run";
    }

    m_server = new QLocalServer;
    // Only this user may connect: the messages name the user's files.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &GYCSingleInstance::newConnection);
    listen(message, locked && delivery == Delivery::NobodyThere, lock);
    lock.unlock();

    GYCScriptsOther::get().setStartupMessage(GYCStartup::interfaceLine(message));
}

GYCSingleInstance::Delivery GYCSingleInstance::handOver(const QByteArray &message, QLockFile *lock)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(), QIODevice::ReadWrite);
    if (!socket.waitForConnected(100)) {
        // Only a name that nobody listens on may be taken over: a running
        // instance that is slow to accept keeps it.
        const bool nobodyThere = socket.error() == QLocalSocket::ServerNotFoundError
                                 || socket.error() == QLocalSocket::ConnectionRefusedError;
        return nobodyThere ? Delivery::NobodyThere : Delivery::NoAnswer;
    }
    // An instance is there: the other starts waiting for the lock find it
    // as well.
    if (lock)
        lock->unlock();

    QList<QByteArray> elements;
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (QGuiApplication::platformName() == QLatin1String("wayland") && !token.isEmpty())
        elements << QByteArray(tokenPrefix) + token;
    elements << message;
    // The closing line break tells the instance that the message is whole.
    socket.write(elements.join('\n') + '\n');
    socket.flush();

    // The instance answers once it has taken the message. When this start
    // gives up waiting, it hangs up without a word, and the instance drops
    // the message when it comes to it later.
    QByteArray answer;
    QElapsedTimer waited;
    waited.start();
    while (answer.size() < taken.size() && waited.elapsed() < answerTimeoutMs) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(answerTimeoutMs - waited.elapsed())))
            break;
        answer += socket.read(taken.size() - answer.size());
    }
    // (hung up before the time was up)
    const bool hungUp = answer != taken && waited.elapsed() < answerTimeoutMs;
    socket.abort();
    if (answer == taken)
        return Delivery::Taken;
    // An instance that is ending hangs up on the messages it has not
    // taken, and stops listening at about the same time.
    if (hungUp) {
        QElapsedTimer gone;
        gone.start();
        while (gone.elapsed() < messageTimeoutMs) {
            if (!instanceAnswers(serverName()))
                return Delivery::Gone;
            QThread::msleep(20);
        }
    }
    return Delivery::NotTaken;
}

void GYCSingleInstance::endIfReached(Delivery delivery, const QByteArray &message)
{
    if (delivery == Delivery::Taken)
        handedOver();
    if (delivery == Delivery::NotTaken)
        notTaken(message);
}

void GYCSingleInstance::listen(const QByteArray &message, bool mayRemoveStale, QLockFile &lock)
{
    // Holding the lock, a name that refuses connections is left behind by
    // a crash; without the lock, the name may be another start's.
    if (mayRemoveStale)
        QLocalServer::removeServer(serverName());
    if (m_server->listen(serverName()))
        return;

    // The name is taken: hand over to whoever has it, for a short while.
    if (m_server->serverError() == QAbstractSocket::AddressInUseError) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < lockTimeoutMs) {
            endIfReached(handOver(message, &lock), message);
            QThread::msleep(50);
        }
    }
    qWarning() << "Unable to listen for later starts:" << m_server->errorString();
}

GYCSingleInstance::~GYCSingleInstance()
{
    if (m_server) {
        m_server->close();
        delete m_server;
    }
}

void GYCSingleInstance::newConnection()
{
    while (QLocalSocket *connection = m_server->nextPendingConnection()) {
        // Read until the message is whole (its closing line break, or the
        // later start hanging up) or the start takes too long, so that a
        // message in several pieces arrives whole; nothing here blocks the
        // interface. A client that sends more than one start ever does is
        // cut off and its message dropped.
        connection->setReadBufferSize(maxMessageBytes + 1);
        struct Message
        {
            QByteArray data;
            qsizetype lines = 1;
            bool done = false;
        };
        auto message = std::make_shared<Message>();
        QPointer<QLocalSocket> guard(connection);
        // Ends the connection without handing anything on.
        const auto drop = [guard, message](const char *why) {
            qWarning().noquote() << why;
            message->done = true;
            message->data = QByteArray();
            guard->abort();
            guard->deleteLater();
        };
        // Takes what has arrived; false (and the connection is gone) when
        // it is more than a message may hold.
        const auto take = [guard, message, drop]() {
            const QByteArray piece = guard->read(maxMessageBytes + 1 - message->data.size());
            message->data += piece;
            message->lines += piece.count('\n');
            if (message->data.size() <= maxMessageBytes && message->lines <= maxMessageLines)
                return true;
            drop("A later start sent more than an instance message may hold: connection cut off, message dropped");
            return false;
        };
        // Tells the start that its message was taken, then acts on it.
        const auto accept = [this, guard, message, drop]() {
            if (m_quitting) {
                // Its start finds the instance gone and shows the file
                // itself.
                drop("The program is ending: a later start's message is left to that start");
                return;
            }
            const bool closed = message->data.endsWith('\n');
            if (closed && hasHungUp(guard)) {
                // A start that ends its message waits for the answer, and
                // one that hung up has given up and said so.
                drop("A later start gave up waiting for its message to be taken: message dropped");
                return;
            }
            message->done = true;
            if (closed) {
                guard->write(taken);
                guard->flush();
            }
            guard->disconnectFromServer();
            guard->deleteLater();
            handleMessage(message->data);
        };
        // Takes what has arrived and acts once the message is whole.
        const auto arrived = [guard, message, take, accept]() {
            if (message->done || !guard || !take())
                return;
            if (isWhole(message->data))
                accept();
        };
        // A start that hangs up has sent all it had to say.
        const auto hungUp = [guard, message, take, accept]() {
            if (message->done || !guard || !take())
                return;
            accept();
        };
        // When the time is up, what has already arrived is read first: the
        // interface may have held up the event loop while the message came.
        const auto late = [guard, message, take, accept, drop]() {
            while (guard && !message->done && guard->waitForReadyRead(0)) {
            }
            if (message->done || !guard || !take())
                return;
            if (isWhole(message->data) || guard->state() != QLocalSocket::ConnectedState)
                accept();
            else
                drop("A later start did not finish its message in time: message dropped");
        };
        connect(connection, &QLocalSocket::readyRead, connection, arrived);
        connect(connection, &QLocalSocket::disconnected, this, hungUp, Qt::QueuedConnection);
        QTimer::singleShot(messageTimeoutMs, this, late);
        if (connection->state() != QLocalSocket::ConnectedState)
            QTimer::singleShot(0, this, hungUp);
    }
}

void GYCSingleInstance::quitInstance()
{
    m_quitting = true;
    if (m_server)
        m_server->close();
    QCoreApplication::exit(0);
}

void GYCSingleInstance::handleMessage(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    // (the closing line break ends the message, it opens no line)
    const QByteArray lines = data.endsWith('\n') ? data.chopped(1) : data;
    for (const QByteArray &piece : lines.split('\n')) {
        if (piece.startsWith(tokenPrefix)) {
            qputenv("XDG_ACTIVATION_TOKEN", piece.mid(qstrlen(tokenPrefix)));
        } else if (piece == "--quit--") {
            // (settings not yet written are saved on the way out)
            quitInstance();
            return;
        } else {
            // (a name Qt cannot spell becomes the path of its link here)
            const QString line = GYCStartup::interfaceLine(piece);
            GYCStartup::startDecoderAhead(line);
            Q_EMIT GYCScriptsOther::get().commandLineArgumentReceived(line);
        }
    }
}
