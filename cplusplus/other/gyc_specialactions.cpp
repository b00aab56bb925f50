#include "other/gyc_specialactions.h"

#include "files/gyc_bmp.h"
#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_loadhelpers.h"
#include "gyc_startup.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsimages.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// The longest side libjpeg writes (JPEG_MAX_DIMENSION): a little less than
// the 65,535 pixels a JPEG's header can hold.
constexpr int jpegLargestSide = 65500;

// A value of the report with its control characters and line separators
// written out ("\n", "\t", "\xNN", "\uNNNN"): a file name with a line
// break must not add a line.
QString escaped(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c.category() == QChar::Other_Control) // C0, DEL and C1 (NEL breaks lines too)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else if (c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

// One fact of the report: label and value on a line of their own.
void line(const char *label, const QString &value = {})
{
    std::fputs((QLatin1String(label) + escaped(value) + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

// Whether Qt's reader decodes the file, at a small size: a header that
// reads well says nothing of what follows it (a file cut short), and a
// caller that is handed the file itself reads it with Qt. `declared` is
// the size its header tells, when known.
bool decodesAtSmallSize(const QString &path, const QSize &declared)
{
    GYCLoadHelpers::raiseAllocationLimit();
    QImageReader reader(path);
    if (!declared.isEmpty())
        reader.setScaledSize(GYCLoadHelpers::fitSize(declared, QSize(64, 64)));
    const QImage small = reader.read();
    if (small.isNull())
        qDebug() << "Qt's reader does not decode" << path << "-" << reader.errorString();
    return !small.isNull();
}

// Whether Qt's reader alone reads the file as the program shows it. Of a
// BMP it shows whatever lay in memory where the file is cut short or where
// its runs skip pixels, and reads a short palette past its end: the
// program's own loaders read such a file (or refuse it, with the reason).
bool readAsItIs(QImageReader &reader, const QString &path)
{
    const QByteArray format = reader.format().toLower();
    if (format != "bmp" && format != "dib")
        return true;
    const QString problem = GYCBmp::problem(path);
    if (!problem.isEmpty()) {
        qDebug() << "Qt's reader is not handed" << path << "-" << problem;
        return false;
    }
    return !GYCBmp::qtReading(path).needsHelp();
}

// Whether a name is that of a drawing or a document, which Qt SVG and Qt PDF
// draw at whatever size they are asked for, also one larger than their own.
// (By the ending alone: a member of an archive is no file to look at.)
bool drawnAtAnySize(const QString &name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("svg") || suffix == QLatin1String("svgz")
           || GYCFileFormats::get().getAllFormatsPoppler().contains(suffix);
}

// The run beside is told the number of the run that waits for it; its
// steps go to that run through descriptor 3.
constexpr const char *reportForVariable = "GLIMMORA_REPORT_FOR";
constexpr int stepDescriptor = 3;
// where the run beside tells its steps (-1: it is no such run)
int stepsTo = -1;

// Whether the command line asks for the process-only report (as the
// options are read: names only after "--", the number after "--file-num"
// no option).
bool asksForReport(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg(argv[i]);
        if (arg == "--")
            return false;
        if (arg == "--file-num") {
            // (a start without its number says so itself, and reports nothing)
            if (!GYCStartup::isFileNumber(i + 1 < argc ? argv[i + 1] : nullptr))
                return false;
            ++i;
        } else if (arg == "--process-only") {
            return true;
        }
    }
    return false;
}

// The file named on the command line, as the report names it.
QString reportedName(int argc, char **argv)
{
    QByteArray file;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (optionsEnded || !arg.startsWith('-'))
            file = arg;
        else if (arg == "--")
            optionsEnded = true;
        else if (arg == "--file-num")
            ++i;
    }
    if (file.isEmpty())
        return {};
    // (only the name is made absolute: nothing of the file is asked for)
    const QString name = QFile::decodeName(file);
    return QDir::isAbsolutePath(name) ? QDir::cleanPath(name) : QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + name);
}

// A descriptor above those the run beside is given, closed on exec.
int movedUp(int fd)
{
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

// Writes all of data to fd (the report's output passed on).
void writeAll(int fd, const char *data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        size -= written;
    }
}

QDBusInterface klipper()
{
    return QDBusInterface(QStringLiteral("org.kde.klipper"), QStringLiteral("/klipper"),
                          QStringLiteral("org.kde.klipper.klipper"), QDBusConnection::sessionBus());
}

} // namespace

bool GYCSpecialActions::processOnly(QString filename, int fileNumber)
{
    GYCScriptsFilesPaths &paths = GYCScriptsFilesPaths::get();
    const QString path = paths.toAbsolutePath(paths.cleanPath(filename));
    // Whatever the file, no rendering of an earlier report stays behind.
    const QString tmp = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/tmpfile.jpg");
    if (QFileInfo::exists(tmp))
        QFile::remove(tmp);

    if (!QFileInfo::exists(path)) {
        std::fputs("ERROR\n", stderr);
        return false;
    }

    // Sniffing a pipe's content or asking a reader about it would block.
    if (GYCLoadHelpers::isSpecialFile(path)) {
        qCritical().noquote() << GYCLoadHelpers::notRegularText(escaped(path));
        return false;
    }

    // what the kind tests need of its content, waited for here (the
    // report is about this one file)
    // (a look that does not come in time is no step done: the run that
    // waits for this one ends it)
    if (GYCFileLook::get().await(path))
        stepDone();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QString mime = GYCFileLook::get().mimeType(path);
    const QString name = paths.getFilename(path);
    const GYCFileFormats &formats = GYCFileFormats::get();
    GYCScriptsImages &images = GYCScriptsImages::get();

    const auto plainLines = [&]() {
        line("display mime: ", mime);
        line("source mime: ", mime);
        line("tmp path: ", path);
        line("file name: ", name);
    };

    if (formats.getAllFormatsVideo().contains(suffix)) {
        plainLines();
        line("video: yes");
        return true;
    }

    // Documents and archives are rendered, also where Qt could read the
    // file itself (a PDF).
    const bool isDocument = images.isPDFDocument(path);
    const bool isArchive = !isDocument && images.isArchive(path);

    // The Qt list names formats of plug-ins that may not be installed (HDR,
    // EXR, PFM): only a file Qt can read here goes to the caller as it is,
    // and only within the budget; a larger one is rendered at a reduced
    // size, or refused.
    QImageReader reader(path);
    bool readable = !isDocument && !isArchive && !GYCLoadHelpers::readsDocument(reader);
    QSize declared;
    if (readable && GYCLoadHelpers::readsDrawing(reader)) {
        // Qt SVG reads a whole drawing to know its size: the decoder
        // process does, within its bounds, drawing it at a token size.
        QImage token;
        bool held = false;
        const QString error = GYCDecoderClient::get().decode(path, QSize(16, 16), {QStringLiteral("svg")}, {},
                                                             declared, token, held);
        if (!token.isNull())
            stepDone();
        if (GYCLoadHelpers::isTooLargeText(error)) {
            qCritical().noquote() << "Unable to render" << escaped(path) << "-" << error;
            return false;
        }
        // one the decoder cannot draw is rendered by whatever can
        readable = !token.isNull();
    } else if (readable) {
        declared = GYCLoadHelpers::decodedSize(reader);
    }
    // A file is its own result only where Qt decodes it as the program
    // shows it; one it does not goes to the libraries below, which render
    // it or give the reason.
    if (readable && formats.getAllFormatsQt().contains(suffix) && reader.canRead()
        && (!declared.isValid() || GYCLoadHelpers::withinBudget(declared, GYCLoadHelpers::copiesPerPixel(reader.imageFormat())))
        && readAsItIs(reader, path)
        && (GYCLoadHelpers::readsDrawing(reader) || decodesAtSmallSize(path, declared))) {
        plainLines();
        if (reader.supportsAnimation())
            line("animated: yes");
        return true;
    }

    QString source = path;
    QString inside;
    QStringList entries;
    if (isDocument) {
        source = QStringLiteral("%1::PDF::%2").arg(QString::number(fileNumber), path);
    } else if (isArchive) {
        entries = images.getArchiveContent(path, true);
        if (!entries.isEmpty())
            stepDone();
        // a member that is not there is no reason to show another one
        if (fileNumber < 0 || fileNumber >= entries.size()) {
            qCritical().noquote() << "Unable to render" << escaped(path) << "-"
                                  << QStringLiteral("No member %1: the archive holds %2 (counted from 0)")
                                         .arg(fileNumber)
                                         .arg(entries.size());
            return false;
        }
        inside = entries.at(fileNumber);
        source = QStringLiteral("%1::ARC::%2").arg(inside, path);
    }

    // A caller reads "tmp path" as soon as the report is out: it names a
    // complete picture, or there is no report at all.
    const auto unrendered = [&source](const QString &error) {
        qCritical().noquote() << "Unable to render" << escaped(source) << "-"
                              << (error.isEmpty() ? QStringLiteral("no decoder could read it") : error);
        return false;
    };

    // JPEG counts a side in 16 bits, and libjpeg writes a little less: a
    // picture wider or taller is decoded fitted into that square (a reduced
    // decode where the library has one), never drawn whole for the writer
    // to refuse it. Drawings and pages are drawn at whatever size is asked
    // for, a larger one as well: their own size is learnt first, from a
    // drawing at a token size, and they are asked for at that (or fitted).
    const QSize jpegBox(jpegLargestSide, jpegLargestSide);
    QSize wanted = jpegBox;
    const bool drawnAtRequest = isDocument
                                || (isArchive ? drawnAtAnySize(inside)
                                              : drawnAtAnySize(path) || GYCLoadHelpers::readsDrawing(reader));
    if (drawnAtRequest) {
        QSize own = declared;
        if (!own.isValid()) {
            QImage token;
            const QString error = GYCLoadFile::get().load(source, QSize(16, 16), own, token);
            if (!token.isNull())
                stepDone();
            if (token.isNull())
                return unrendered(error);
        }
        // (one that does not fit is asked for within the box itself: a size
        // fitted first, its short side rounded, would be fitted again by
        // that side)
        const bool fits = own.width() <= jpegLargestSide && own.height() <= jpegLargestSide;
        wanted = fits ? QSize(-1, -1) : jpegBox;
    }

    QSize size;
    QImage img;
    const QString error = GYCLoadFile::get().load(source, wanted, size, img);
    if (!img.isNull())
        stepDone();
    if (img.isNull())
        return unrendered(error);
    // handed over: what is transparent is laid on white in its own memory
    const QSize rendered = img.size();
    QString writeError;
    if (paths.saveImageToTempFile(std::move(img), &writeError).isEmpty()) {
        qCritical().noquote() << "Unable to write the rendered picture to" << escaped(tmp) << "-" << writeError;
        return false;
    }

    line("display mime: ", QStringLiteral("image/jpeg"));
    line("source mime: ", mime);
    line("tmp path: ", tmp);
    line("file name: ", name);
    // rendered smaller than the file's own size, to stay within the budget
    // or within what a JPEG holds
    if (size.isValid() && (rendered.width() < size.width() || rendered.height() < size.height()))
        line("scaled down from: ", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    if (isDocument) {
        line("file number: ", QString::number(fileNumber));
        line("file count: ", QString::number(images.getDocumentPageCount(path)));
    } else if (isArchive) {
        line("file number: ", QString::number(fileNumber));
        line("file name (inside): ", inside);
        line("file count: ", QString::number(entries.size()));
    }
    return true;
}

int GYCSpecialActions::processOnlyBeside(int argc, char **argv)
{
    if (!asksForReport(argc, argv))
        return -1;

    // The run beside: its steps go to the run that waits for it.
    const char *waiting = std::getenv(reportForVariable);
    if (waiting != nullptr && std::to_string(::getppid()) == waiting) {
        struct stat st{};
        if (::fstat(stepDescriptor, &st) == 0 && S_ISFIFO(st.st_mode)) {
            stepsTo = stepDescriptor;
            // (not for the decoder and the programs it starts)
            ::fcntl(stepsTo, F_SETFD, FD_CLOEXEC);
        }
        ::unsetenv(reportForVariable);
        return -1;
    }

    int out[2];
    int err[2];
    int steps[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0 || ::pipe(steps) != 0) {
        qCritical() << "Unable to start the report beside this run:" << std::strerror(errno);
        return 1;
    }
    for (int *fds : {out, err, steps}) {
        fds[0] = movedUp(fds[0]);
        fds[1] = movedUp(fds[1]);
    }

    // (made before the fork: the new process only calls what is safe there)
    const std::string waitingFor = std::string(reportForVariable) + '=' + std::to_string(::getpid());
    std::vector<char *> environment;
    for (char **variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, reportForVariable, std::strlen(reportForVariable)) != 0
            || (*variable)[std::strlen(reportForVariable)] != '=')
            environment.push_back(*variable);
    }
    environment.push_back(const_cast<char *>(waitingFor.c_str()));
    environment.push_back(nullptr);
    const pid_t parent = ::getpid();

    const pid_t child = ::fork();
    if (child < 0) {
        qCritical() << "Unable to start the report beside this run:" << std::strerror(errno);
        return 1;
    }
    if (child == 0) {
        // Ends with this run, also when it is killed.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        const int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (nothing < 0 || ::dup2(nothing, STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0
            || ::dup2(err[1], STDERR_FILENO) < 0 || ::dup2(steps[1], stepDescriptor) < 0)
            ::_exit(1);
        ::execve("/proc/self/exe", argv, environment.data());
        ::_exit(127);
    }
    for (int *fds : {out, err, steps})
        ::close(fds[1]);

    // The run beside has the load time limit and a margin for each step.
    const int stepLimitMs = GYCDecoderClient::get().loadTimeLimit() + 5000;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(stepLimitMs);
    struct pollfd watched[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {steps[0], POLLIN, 0}};
    const int passedTo[2] = {STDOUT_FILENO, STDERR_FILENO};
    char buffer[65536];
    // whether the run beside has said why it renders nothing
    bool reasonGiven = false;

    // Passes on what the run beside wrote, without waiting: after its end
    // a process it started may still hold the pipes.
    const auto passOn = [&](bool stepsToo) {
        for (int i = 0; i < 3; ++i) {
            if (watched[i].fd < 0)
                continue;
            const ssize_t got = ::read(watched[i].fd, buffer, sizeof buffer);
            if (got > 0 && i < 2) {
                writeAll(passedTo[i], buffer, got);
                if (i == 1 && QByteArrayView(buffer, got).contains("Unable to render"))
                    reasonGiven = true;
            } else if (got > 0) {
                if (stepsToo)
                    deadline = Clock::now() + std::chrono::milliseconds(stepLimitMs);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::close(watched[i].fd);
                watched[i].fd = -1;
            }
        }
    };
    for (const pollfd &p : watched)
        ::fcntl(p.fd, F_SETFL, ::fcntl(p.fd, F_GETFL) | O_NONBLOCK);

    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // (the end of the run is looked for at least ten times a second)
        const int waitMs = int(std::clamp<long long>(left, 0, 100));
        if (::poll(watched, 3, waitMs) > 0) {
            for (pollfd &p : watched) {
                if (p.fd >= 0 && p.revents != 0) {
                    passOn(true);
                    break;
                }
            }
        }
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
            for (int i = 0; i < 64; ++i)
                passOn(false);
            if (WIFEXITED(status))
                return WEXITSTATUS(status);
            const QString name = escaped(reportedName(argc, argv));
            qCritical().noquote() << "Unable to render" << name << "-"
                                  << QStringLiteral("The report ended by signal %1").arg(WTERMSIG(status));
            return 1;
        }
        if (Clock::now() >= deadline) {
            // A run inside a read the file system has taken ends only once
            // that read returns: it is left behind.
            ::kill(child, SIGKILL);
            passOn(false);
            const QString name = escaped(reportedName(argc, argv));
            if (!reasonGiven)
                qCritical().noquote() << "Unable to render" << name << "-" << GYCLoadHelpers::leftBehindText(name);
            ::waitpid(child, &status, WNOHANG);
            return 1;
        }
    }
}

void GYCSpecialActions::stepDone()
{
    if (stepsTo >= 0) {
        const char step = '.';
        // (a run that no longer waits has closed its end: nothing to tell)
        [[maybe_unused]] const ssize_t written = ::write(stepsTo, &step, 1);
    }
}

QString GYCSpecialActions::getSelectedFile()
{
    return getSelectedFile_dolphin();
}

QString GYCSpecialActions::getSelectedFile_dolphin()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return {};

    QString service;
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString &name : names) {
        if (!name.contains(QLatin1String("dolphin")))
            continue;
        QDBusInterface window(name, QStringLiteral("/dolphin/Dolphin_1"), QStringLiteral("org.qtproject.Qt.QWidget"), bus);
        const QVariant active = window.isValid() ? window.property("isActiveWindow") : QVariant();
        if (active.isValid() && active.toBool()) {
            service = name;
            break;
        }
    }
    if (service.isEmpty())
        return {};

    const QString previous = clipboardGet();

    QDBusInterface copyLocation(service, QStringLiteral("/dolphin/Dolphin_1/actions/copy_location"),
                                QStringLiteral("org.qtproject.Qt.QAction"), bus);
    if (!copyLocation.isValid())
        return {};
    const QDBusMessage reply = copyLocation.call(QStringLiteral("trigger"));
    if (reply.type() == QDBusMessage::ErrorMessage)
        return {};

    qDebug() << "Triggered copy_location action successfully";
    QThread::msleep(50);
    const QString copied = clipboardGet();

    QString result;
    if (QFileInfo(copied).isFile()) {
        qDebug() << "Successfully read copied file from clipboard:" << copied;
        result = copied;
    } else {
        qDebug() << "Failed to read copied file from clipboard";
    }
    clipboardSet(previous);
    return result;
}

QString GYCSpecialActions::clipboardGet()
{
    QDBusInterface manager = klipper();
    if (!manager.isValid())
        return {};
    qDebug() << "Valid response received from klipper";
    const QDBusReply<QString> reply = manager.call(QStringLiteral("getClipboardContents"));
    if (!reply.isValid()) {
        qDebug() << "Invalid klipper reply received:" << reply.error().message();
        return {};
    }
    // The clipboard may hold a password: its length is all the log gets.
    qDebug() << "Received valid klipper reply of length" << reply.value().length();
    return reply.value();
}

void GYCSpecialActions::clipboardSet(const QString &text)
{
    QDBusInterface manager = klipper();
    if (manager.isValid())
        manager.call(QStringLiteral("setClipboardContents"), text);
}
