#include "files/gyc_decoderclient.h"

#include "decoder/gyc_decoderprotocol.h"
#include "files/gyc_loadhelpers.h"
#include "gyc_messagehandler.h"
#include "other/gyc_detachedwork.h"
#include "singletons/gyc_configfiles.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

using GYCDecoderProtocol::Answer;
using GYCDecoderProtocol::Request;

namespace {

// The decoder ends when the thread that started it ends (that is how the
// kernel's parent-death signal works), and Qt's image threads end when
// idle: every decoder is started from this one thread, which lives as long
// as the process. It is never destroyed, so that no static destructor
// pulls its state away under it at exit.
class Launcher
{
public:
    static Launcher &get()
    {
        static Launcher *launcher = new Launcher;
        return *launcher;
    }

    void run(const std::function<void()> &job)
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return !m_job; });
        m_job = job;
        m_done = false;
        m_wake.notify_all();
        m_idle.wait(lock, [this] { return m_done; });
        m_job = nullptr;
        m_idle.notify_all();
    }

private:
    Launcher()
    {
        std::thread([this] {
            std::unique_lock lock(m_mutex);
            for (;;) {
                m_wake.wait(lock, [this] { return m_job && !m_done; });
                m_job();
                m_done = true;
                m_idle.notify_all();
            }
        }).detach();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::function<void()> m_job;
    bool m_done = true;
};

QString describeStatus(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("ended by signal %1 (%2)").arg(WTERMSIG(status)).arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
    if (WIFEXITED(status))
        return QStringLiteral("ended with status %1").arg(WEXITSTATUS(status));
    return QStringLiteral("ended");
}

// The picture the requests of this thread are made for (see
// GYCDecoderClient::ForPicture).
thread_local const GYCDecoderClient::ForPicture *currentPicture = nullptr;

// Empties an event counter that woke a poll.
void drain(int event)
{
    eventfd_t value = 0;
    ::eventfd_read(event, &value);
}

// The longest answer line taken: a picture's pixels do not travel in it,
// and a colour profile is far smaller.
constexpr qsizetype maxAnswerBytes = qsizetype(64) * 1024 * 1024;

struct Mapping
{
    void *address;
    size_t length;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    ::munmap(mapping->address, mapping->length);
    delete mapping;
}

// The decoders left behind in a read that has not returned, with the key
// of the file each was reading ("" for none), for the whole process. Never
// destroyed: the threads that wait for them may outlive the static objects.
class LeftBehindRecord
{
public:
    static LeftBehindRecord &get()
    {
        static LeftBehindRecord *record = new LeftBehindRecord;
        return *record;
    }

    void add(pid_t pid, const QString &key)
    {
        std::lock_guard lock(m_mutex);
        m_decoders.push_back({pid, key});
    }
    void ended(pid_t pid)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_decoders, [pid](const Decoder &decoder) { return decoder.pid == pid; });
    }
    // (those whose end has not been collected yet)
    QList<qint64> pids(const QString &key = QString())
    {
        std::lock_guard lock(m_mutex);
        QList<qint64> pids;
        for (const Decoder &decoder : m_decoders) {
            if (key.isEmpty() || decoder.key == key)
                pids << decoder.pid;
        }
        return pids;
    }

private:
    struct Decoder
    {
        pid_t pid;
        QString key;
    };
    std::mutex m_mutex;
    std::vector<Decoder> m_decoders;
};

// The state of a process as /proc tells it ('R', 'S', 'D', 'Z', ...); 0
// when it is gone.
char processState(pid_t pid)
{
    const int fd = ::open(QByteArray("/proc/" + QByteArray::number(pid) + "/stat").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    // "pid (name) S ...": the name may hold anything, up to its last ')'
    const QByteArray stat(buffer, n);
    const qsizetype end = stat.lastIndexOf(')');
    return end >= 0 && end + 2 < stat.size() ? stat.at(end + 2) : 0;
}

// Whether a process has ended, collected or not.
bool hasEnded(pid_t pid)
{
    const char state = processState(pid);
    return state == 0 || state == 'Z' || state == 'X';
}

// Whether a running process waits in a read the kernel does not break off
// (state 'D' as long as it is watched: a share that stopped answering), not
// for a moment.
bool waitsInRead(pid_t pid)
{
    for (int look = 0; look < 3; ++look) {
        if (look > 0)
            ::usleep(10000);
        if (processState(pid) != 'D')
            return false;
    }
    return true;
}

// Waits beside the caller for a decoder left behind to end, then clears the
// folder it left and takes it off the record. A decoder inside a read that
// does not return ends with that read, which may be never: the thread then
// stays, and the program's end does not wait for it (see GYCDetachedWork).
void reapBeside(pid_t pid, const QString &leftBehind)
{
    GYCDetachedWork::start([pid, leftBehind]() {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (!leftBehind.isEmpty())
            QDir(leftBehind).removeRecursively();
        LeftBehindRecord::get().ended(pid);
    });
}

} // namespace

GYCDecoderClient &GYCDecoderClient::get()
{
    static GYCDecoderClient instance;
    return instance;
}

GYCDecoderClient::GYCDecoderClient()
    : m_abandonEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    , m_shownEvent(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

GYCDecoderClient::ForPicture::ForPicture(const QString &picture)
    : name(picture)
    , since(currentPicture != nullptr ? currentPicture->since : GYCDecoderClient::get().m_showings.load())
    , m_outer(currentPicture)
{
    currentPicture = this;
}

GYCDecoderClient::ForPicture::ForPicture(const QString &picture, quint64 asked)
    : name(picture)
    , since(asked)
    , m_outer(currentPicture)
{
    currentPicture = this;
}

GYCDecoderClient::ForPicture::~ForPicture()
{
    currentPicture = m_outer;
}

void GYCDecoderClient::ForPicture::markGivenUp() const
{
    for (const ForPicture *scope = this; scope != nullptr; scope = scope->m_outer)
        scope->m_givenUp = true;
}

void GYCDecoderClient::showing(const QString &name)
{
    // (the main lock may be held by the request that waits)
    QMutexLocker lock(&m_shownMutex);
    m_shown = name;
    ++m_showings;
    if (isGivenUp(m_waiting) && m_shownEvent >= 0) {
        const eventfd_t one = 1;
        ::eventfd_write(m_shownEvent, one);
    }
}

bool GYCDecoderClient::givenUpHere()
{
    if (m_abandoned)
        return true;
    QMutexLocker lock(&m_shownMutex);
    if (!isGivenUp(currentPicture))
        return false;
    currentPicture->markGivenUp();
    return true;
}

bool GYCDecoderClient::isGivenUp(const ForPicture *picture) const
{
    if (picture == nullptr || picture->since >= m_showings)
        return false;
    // a page or member of the document or archive shown is still wanted
    return picture->name != m_shown && GYCLoadHelpers::containerFile(picture->name) != m_shown;
}

GYCDecoderClient::~GYCDecoderClient()
{
    QMutexLocker lock(&m_mutex);
    stop(QString());
}

QString GYCDecoderClient::decoderPath()
{
    const QString configured = qEnvironmentVariable("GLIMMORA_DECODER");
    if (!configured.isEmpty())
        return configured;
    return QCoreApplication::applicationDirPath() + QStringLiteral("/glimmora-decoder");
}

qint64 GYCDecoderClient::processId()
{
    return m_pid.load();
}

void GYCDecoderClient::setTimeLimit(int milliseconds)
{
    // (a request may hold the lock for as long as the limit it began with)
    m_timeLimit = milliseconds;
}

void GYCDecoderClient::abandon()
{
    // (the lock may be held by the request that waits)
    m_abandoned = true;
    if (m_abandonEvent >= 0) {
        const eventfd_t one = 1;
        ::eventfd_write(m_abandonEvent, one);
    }
}

void GYCDecoderClient::end()
{
    abandon();
    // (a request that waits for the decoder lets go of the lock at once
    // now; one that is being made or read is done within a moment)
    if (!m_mutex.tryLock(5000)) {
        qWarning() << "The decoder's requests did not end: its folder is left to the decoder";
        return;
    }
    const auto unlock = qScopeGuard([this] { m_mutex.unlock(); });
    stop(QString());
    // (a decoder still in a read holds its folder)
    if (!m_cacheDir.isEmpty() && QDir::isAbsolutePath(m_cacheDir))
        GYCDecoderProtocol::removeStaleFolders(m_cacheDir);
}

bool GYCDecoderClient::start(QString &reason)
{
    const QByteArray program = QFile::encodeName(decoderPath());
    if (!QFileInfo(decoderPath()).isExecutable()) {
        reason = QStringLiteral("no decoder at ") + decoderPath();
        return false;
    }

    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        reason = QStringLiteral("no socket: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }

    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    QList<QByteArray> arguments = {program, "--parent", parent};
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    int error = 0;
    Launcher::get().run([&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The decoder reads requests on its standard input and answers on
        // its standard output: both are its end of the pair.
        posix_spawn_file_actions_adddup2(&actions, sockets[1], 0);
        posix_spawn_file_actions_adddup2(&actions, sockets[1], 1);
        error = posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
    });
    ::close(sockets[1]);
    if (error != 0) {
        ::close(sockets[0]);
        reason = QStringLiteral("unable to start %1: %2").arg(decoderPath(), QString::fromLocal8Bit(std::strerror(error)));
        return false;
    }
    m_pid = pid;
    m_socket = sockets[0];
    m_cacheDir = GYCConfigFiles::get().getCacheDir();
    m_pending.clear();
    m_unanswered = 0;
    qDebug() << "decoder started, process" << pid;
    return true;
}

QString GYCDecoderClient::stop(const QString &why)
{
    m_stoppedInRead = false;
    if (m_socket >= 0) {
        ::close(m_socket);
        m_socket = -1;
    }
    QString reason = why;
    if (m_pid > 0) {
        const pid_t pid = pid_t(m_pid.exchange(0));
        int status = 0;
        pid_t ended = ::waitpid(pid, &status, WNOHANG);
        // A decoder that closed its end is about to be gone: give it a moment.
        for (int i = 0; ended == 0 && why.isEmpty() && i < 100; ++i) {
            ::usleep(10000);
            ended = ::waitpid(pid, &status, WNOHANG);
        }
        // What a decoder that did not end by itself left behind.
        const QString leftBehind =
            m_cacheDir.isEmpty() ? QString() : m_cacheDir + QLatin1Char('/') + GYCDecoderProtocol::folderName(pid);
        if (ended == 0) {
            // A read of a share that the kill breaks off (NFS) shows before
            // it; one that it does not (FUSE) after it.
            m_stoppedInRead = waitsInRead(pid);
            ::kill(pid, SIGKILL);
            // A killed process takes a moment to be gone (its memory goes
            // first), one that stays in a read no time at all.
            QElapsedTimer killed;
            killed.start();
            qint64 inRead = -1;
            while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && killed.elapsed() < 2000) {
                if (processState(pid) != 'D')
                    inRead = -1;
                else if (inRead < 0)
                    inRead = killed.elapsed();
                else if (killed.elapsed() - inRead >= 100)
                    break;
                ::usleep(5000);
            }
        }
        if (ended == 0) {
            // Not gone: it is inside a read that does not return (a network
            // or FUSE share that stopped answering), which no signal ends.
            // Nobody waits for it here; it is reaped once it can end, and
            // its file waits for that.
            m_stoppedInRead = true;
            LeftBehindRecord::get().add(pid, m_requestKey);
            reapBeside(pid, leftBehind);
            if (reason.isEmpty())
                reason = QStringLiteral("stopped, it ends once its read returns");
            return reason;
        }
        if (reason.isEmpty())
            reason = ended == pid ? describeStatus(status) : QStringLiteral("gone");
        if (!leftBehind.isEmpty())
            QDir(leftBehind).removeRecursively();
    }
    return reason;
}

bool GYCDecoderClient::exchange(const Request &request, Answer &answer, QImage &img, QString &reason, Failure &failure,
                                Allowance *allowance)
{
    failure = Failure::Other;
    if (m_abandoned) {
        reason = stop(QStringLiteral("the program is ending"));
        return false;
    }
    // the decoder's start counts as well: its libraries load meanwhile
    QElapsedTimer timer;
    timer.start();
    const auto spend = qScopeGuard([&] {
        if (allowance != nullptr)
            allowance->spend(timer.elapsed());
    });
    const qint64 limit = allowance != nullptr ? std::min<qint64>(m_timeLimit, allowance->left()) : qint64(m_timeLimit);
    if (m_pid == 0 && !start(reason))
        return false;

    if (!send(request)) {
        // Died after its last answer: the death is the reason.
        reason = stop(QString());
        return false;
    }

    // The answers owed to prepare() come first.
    qsizetype newline = m_pending.indexOf('\n');
    while (newline < 0 || m_unanswered > 0) {
        if (newline >= 0) {
            m_pending.remove(0, newline + 1);
            --m_unanswered;
            newline = m_pending.indexOf('\n');
            continue;
        }
        const qint64 left = limit - timer.elapsed();
        if (left <= 0) {
            failure = Failure::TimedOut;
            reason = stop(QStringLiteral("no answer within %1 ms, stopped").arg(limit));
            return false;
        }
        // (an event counter that could not be made is watched as no file)
        pollfd watch[3] = {{m_socket, POLLIN, 0}, {m_abandonEvent, POLLIN, 0}, {m_shownEvent, POLLIN, 0}};
        const int ready = ::poll(watch, 3, int(left));
        if (ready < 0 && errno == EINTR)
            continue;
        if (m_abandoned) {
            reason = stop(QStringLiteral("the program is ending, stopped"));
            return false;
        }
        if (ready > 0 && (watch[2].revents & POLLIN) != 0) {
            drain(m_shownEvent);
            bool givenUp = false;
            {
                // (only for the look: showing() takes this lock on the
                // interface's thread, so nothing is done while it is held)
                QMutexLocker shown(&m_shownMutex);
                givenUp = isGivenUp(m_waiting);
            }
            if (givenUp) {
                failure = Failure::GivenUp;
                reason = stop(QStringLiteral("no longer wanted, stopped"));
                return false;
            }
        }
        if (ready <= 0 || (watch[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        char buffer[65536];
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            reason = stop(QString());
            return false;
        }
        // (only what came now is looked through)
        const qsizetype searched = m_pending.size();
        m_pending.append(buffer, n);
        newline = m_pending.indexOf('\n', searched);
        if (newline < 0 && m_pending.size() > maxAnswerBytes) {
            reason = stop(QStringLiteral("an answer longer than %1 bytes").arg(maxAnswerBytes));
            return false;
        }
    }
    const QByteArray answerLine = m_pending.left(newline);
    m_pending.remove(0, newline + 1);
    if (!GYCDecoderProtocol::decode(answerLine, answer)) {
        reason = stop(QStringLiteral("an answer that cannot be read"));
        return false;
    }
    if (answer.pixelsFd >= 0 && !mapPixels(answer, img, reason)) {
        stop(QString());
        return false;
    }
    return true;
}

bool GYCDecoderClient::send(const Request &request)
{
    QByteArray line = GYCDecoderProtocol::encode(request);
    line += '\n';
    for (qsizetype sent = 0; sent < line.size();) {
        const ssize_t n = ::send(m_socket, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool GYCDecoderClient::mapPixels(const Answer &answer, QImage &img, QString &reason)
{
    const qint64 bytes = GYCDecoderProtocol::pixelBytes(answer.size, answer.format, answer.bytesPerLine);
    if (bytes <= 0 || bytes > qint64(std::numeric_limits<int>::max()) * 4) {
        reason = QStringLiteral("a picture that cannot be: %1 %2").arg(answer.format).arg(answer.bytesPerLine);
        return false;
    }
    const QByteArray path = "/proc/" + QByteArray::number(m_pid.load()) + "/fd/" + QByteArray::number(answer.pixelsFd);
    // (a pipe or a device named there must not block the open)
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        reason = QStringLiteral("the pixels cannot be opened: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < bytes) {
        reason = QStringLiteral("the pixels cannot be mapped");
        return false;
    }
    // A file the decoder could still cut would take the mapped pages with
    // it (a read there ends this process), one it could still write would
    // change the picture while it is shown.
    constexpr int sealed = F_SEAL_SHRINK | F_SEAL_WRITE;
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & sealed) != sealed) {
        reason = QStringLiteral("the pixels are not sealed against change");
        return false;
    }
    void *address = ::mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE, fd, 0);
    if (address == MAP_FAILED) {
        reason = QStringLiteral("the pixels cannot be mapped");
        return false;
    }
    auto *mapping = new Mapping{address, size_t(bytes)};
    img = QImage(static_cast<uchar *>(address), answer.size.width(), answer.size.height(), answer.bytesPerLine,
                 QImage::Format(answer.format), unmap, mapping);
    if (img.isNull()) {
        unmap(mapping);
        reason = QStringLiteral("the pixels do not make a picture");
        return false;
    }
    if (!answer.iccProfile.isEmpty())
        img.setColorSpace(QColorSpace::fromIccProfile(answer.iccProfile));
    return true;
}

QString GYCDecoderClient::hangKey(const QString &path)
{
    return GYCLoadHelpers::containerVersion(path).key() + QLatin1Char(':') + readKey(path);
}

QString GYCDecoderClient::readKey(const QString &path)
{
    return QFileInfo(GYCLoadHelpers::containerFile(path)).absoluteFilePath();
}

QList<qint64> GYCDecoderClient::leftBehind()
{
    return LeftBehindRecord::get().pids();
}

bool GYCDecoderClient::refusedForNow(const QString &path, const char *what)
{
    LeftBehindRecord &record = LeftBehindRecord::get();
    const QString key = readKey(path);
    // (one that has just ended is not waited for until it is collected)
    const auto waiting = [](const QList<qint64> &pids) {
        return std::count_if(pids.cbegin(), pids.cend(), [](qint64 pid) { return !hasEnded(pid_t(pid)); });
    };
    if (waiting(record.pids(key)) > 0) {
        qWarning().noquote() << "The decoder is not asked now to" << what << path
                             << "- a read of it left behind has not returned yet";
        return true;
    }
    const qsizetype all = waiting(record.pids());
    if (all >= maxLeftBehind) {
        qWarning().noquote() << "The decoder is not asked now to" << what << path << "-" << all
                             << "reads left behind have not returned yet";
        return true;
    }
    return false;
}

GYCDecoderClient::Outcome GYCDecoderClient::request(const Request &request, const QString &key, Answer &answer,
                                                    QImage &img, const char *what, Allowance *allowance)
{
    {
        QMutexLocker shown(&m_shownMutex);
        if (isGivenUp(currentPicture)) {
            qDebug().noquote() << "The decoder is not asked to" << what << request.path << "- it is no longer wanted";
            currentPicture->markGivenUp();
            return Outcome::GivenUp;
        }
        // from now on showing() wakes this request when it is given up
        m_waiting = currentPicture;
    }
    const auto notWaiting = qScopeGuard([this] {
        QMutexLocker shown(&m_shownMutex);
        m_waiting = nullptr;
    });

    if (m_hung.contains(key)) {
        qWarning().noquote() << "The decoder is not asked again to" << what << request.path
                             << "- it did not finish in time before";
        return Outcome::Failed;
    }
    if (refusedForNow(request.path, what))
        return Outcome::NotNow;
    if (allowance != nullptr && allowance->left() <= 0) {
        qWarning().noquote() << "The decoder is not asked again to" << what << request.path
                             << "- the attempts on it have used up its time";
        return Outcome::Failed;
    }
    QString reason;
    Failure failure = Failure::Other;
    m_requestKey = readKey(request.path);
    const bool answered = exchange(request, answer, img, reason, failure, allowance);
    m_requestKey.clear();
    if (answered)
        return Outcome::Answered;
    qWarning().noquote() << "The decoder failed to" << what << request.path << "-" << reason;
    // A decoder busy with the file past its time would be so again; one
    // that waited in a read is tried again once that read has returned.
    if (failure == Failure::TimedOut && !m_stoppedInRead)
        m_hung.insert(key);
    if (failure == Failure::GivenUp) {
        if (currentPicture != nullptr)
            currentPicture->markGivenUp();
        return Outcome::GivenUp;
    }
    return Outcome::Failed;
}

QString GYCDecoderClient::decode(const QString &filename, const QSize &maxSize, const QStringList &loaders,
                                 const QStringList &magickCodecs, QSize &origSize, QImage &img, bool &held,
                                 Allowance *allowance)
{
    Request request;
    request.op = QStringLiteral("decode");
    request.path = filename;
    request.maxSize = maxSize;
    request.loaders = loaders;
    request.magickCodecs = magickCodecs;
    request.dpi = GYCLoadHelpers::screenResolution();
    request.debug = gycDebugMessages();

    qDebug().noquote() << "decoder runs" << loaders.join(QLatin1Char(',')) << "on" << filename;
    held = false;
    // (refused at once, also while another request holds the decoder)
    if (refusedForNow(filename, "decode"))
        return notNowText();
    const QString key = hangKey(filename);
    QMutexLocker lock(&m_mutex);
    Answer answer;
    QImage picture;
    switch (this->request(request, key, answer, picture, "decode", allowance)) {
    case Outcome::Answered:
        break;
    case Outcome::GivenUp:
        return givenUpText();
    case Outcome::NotNow:
        return notNowText();
    case Outcome::Failed:
        return failureText();
    }
    held = answer.held;
    if (answer.origSize.isValid())
        origSize = answer.origSize;
    if (!picture.isNull())
        img = picture;
    return answer.text;
}

bool GYCDecoderClient::cached(const QString &filename, const QSize &maxSize, QSize &origSize, QImage &img, QString &text)
{
    Request request;
    request.op = QStringLiteral("cached");
    request.path = filename;
    request.maxSize = maxSize;
    request.debug = gycDebugMessages();

    // a new decoder holds nothing
    if (m_pid == 0)
        return false;
    const QString key = hangKey(filename);
    QMutexLocker lock(&m_mutex);
    if (m_pid == 0)
        return false;
    Answer answer;
    QImage picture;
    if (this->request(request, key, answer, picture, "decode") != Outcome::Answered || !answer.cached)
        return false;
    origSize = answer.origSize;
    img = picture;
    text = answer.text;
    return true;
}

int GYCDecoderClient::pageCount(const QString &path)
{
    Request request;
    request.op = QStringLiteral("pages");
    request.path = path;
    request.debug = gycDebugMessages();

    if (refusedForNow(path, "count the pages of"))
        return 0;
    const QString key = hangKey(path);
    QMutexLocker lock(&m_mutex);
    Answer answer;
    QImage none;
    if (this->request(request, key, answer, none, "count the pages of") != Outcome::Answered)
        return 0;
    if (!answer.text.isEmpty())
        qWarning().noquote() << answer.text;
    return answer.pages;
}

void GYCDecoderClient::prepare(const QStringList &loaders)
{
    Request request;
    request.op = QStringLiteral("prepare");
    request.loaders = loaders;
    request.debug = gycDebugMessages();

    // A decoder busy with a request runs already, and the caller (the
    // interface) does not wait for it.
    if (!m_mutex.tryLock())
        return;
    const auto unlock = qScopeGuard([this] { m_mutex.unlock(); });
    if (m_abandoned)
        return;
    QString reason;
    if (m_pid == 0 && !start(reason)) {
        qWarning().noquote() << "The decoder could not be started ahead:" << reason;
        return;
    }
    if (!send(request)) {
        qWarning().noquote() << "The decoder could not be started ahead:" << stop(QString());
        return;
    }
    ++m_unanswered;
    qDebug().noquote() << "decoder prepares" << loaders.join(QLatin1Char(','));
}

namespace {

// Whether the facts were answered by this decoder with these libraries.
bool stillValid(const QJsonObject &facts, const QString &decoder)
{
    if (facts.value(QStringLiteral("decoder")).toObject() != GYCDecoderProtocol::fileIdentity(decoder))
        return false;
    const QJsonArray libraries = facts.value(QStringLiteral("libraries")).toArray();
    if (libraries.isEmpty())
        return false;
    for (const QJsonValue &library : libraries) {
        const QJsonObject recorded = library.toObject();
        if (recorded != GYCDecoderProtocol::fileIdentity(recorded.value(QStringLiteral("path")).toString()))
            return false;
    }
    return true;
}

QJsonObject askDecoder(const QString &decoder)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(decoder, {QStringLiteral("--facts")});
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        qWarning() << "The decoder did not tell about its libraries:" << decoder << process.errorString();
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(process.readAllStandardOutput());
    return document.object();
}

} // namespace

QJsonObject GYCDecoderClient::facts()
{
    static std::mutex mutex;
    static QJsonObject known;
    static bool asked = false;
    std::lock_guard lock(mutex);
    if (asked)
        return known;
    asked = true;

    const QString decoder = decoderPath();
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    const QString cacheFile = cacheDir + QStringLiteral("/decoder-facts.json");
    QFile stored(cacheFile);
    if (stored.open(QIODevice::ReadOnly)) {
        const QJsonObject facts = QJsonDocument::fromJson(stored.readAll()).object();
        if (stillValid(facts, decoder)) {
            known = facts;
            return known;
        }
    }

    QJsonObject facts = askDecoder(decoder);
    if (facts.isEmpty())
        return known;
    facts.insert(QStringLiteral("decoder"), GYCDecoderProtocol::fileIdentity(decoder));
    known = facts;
    if (!cacheDir.isEmpty()) {
        QDir().mkpath(cacheDir);
        QSaveFile file(cacheFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(facts).toJson(QJsonDocument::Compact));
            if (!file.commit())
                qWarning() << "Unable to store what the decoder told in" << cacheFile;
        }
    }
    return known;
}

QString GYCDecoderClient::libraryVersion(const QString &name)
{
    return facts().value(QStringLiteral("versions")).toObject().value(name).toString();
}
