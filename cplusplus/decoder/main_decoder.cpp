// glimmora-decoder: decodes pictures for the previewer in a process of its
// own. It reads one request a line on standard input and answers one line
// on standard output (see gyc_decoderprotocol.h); the pixels of a picture
// go into an anonymous shared-memory file that stays open until the next
// request, for the previewer to map. Anything the libraries print goes to
// standard error. It ends when its input ends or the previewer is gone.
// The decoding libraries come in modules that it loads on first need
// (GYCDecoderModules): at start it has Qt and nothing more.
//
//     glimmora-decoder --parent <previewer's process id>
//     glimmora-decoder --facts     (what the previewer caches, as JSON)

#include "decoder/gyc_decoderprotocol.h"
#include "decoder/gyc_decoderserver.h"
#include "gyc_imagelibraries.h"
#include "gyc_messagehandler.h"

#include <QColorSpace>
#include <QGuiApplication>
#include <QDebug>
#include <QJsonDocument>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The most address space the decoder may take: the pixel budget's decode
// with its copies and the libraries fit; a file that gets a library past
// its own checks fails an allocation instead of taking the machine's memory.
constexpr rlim_t addressSpaceLimit = rlim_t(2) << 30;

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The picture's pixels in a new anonymous file, sealed: the previewer maps
// only pixels that can no longer shrink or change. -1 when that fails.
int pixelsFile(const QImage &img)
{
    const int fd = ::memfd_create("glimmora-pixels", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    const qsizetype bytes = img.sizeInBytes();
    if (::ftruncate(fd, off_t(bytes)) != 0 || !writeAll(fd, reinterpret_cast<const char *>(img.constBits()), size_t(bytes))
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        qWarning() << "Unable to hand the pixels over:" << std::strerror(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

bool readLine(std::string &line)
{
    line.clear();
    for (;;) {
        const int c = std::getchar();
        if (c == EOF)
            return !line.empty();
        if (c == '\n')
            return true;
        line.push_back(char(c));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    bool factsOnly = false;
    long parent = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--facts")
            factsOnly = true;
        else if (arg == "--parent" && i + 1 < argc)
            parent = std::strtol(argv[++i], nullptr, 10);
    }

    // Ends with the previewer, also in the middle of a decode.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (parent > 0 && ::getppid() != pid_t(parent))
        return 0;

    // Few malloc arenas: each reserves address space the limit counts.
    ::mallopt(M_ARENA_MAX, 2);
    const rlimit limit{addressSpaceLimit, addressSpaceLimit};
    ::setrlimit(RLIMIT_AS, &limit);

    // Answers go on a descriptor of their own; the libraries' chatter on
    // standard output joins standard error.
    const int answers = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);

    QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setOrganizationDomain(QStringLiteral("glimmora.org"));
    // Text in a drawing needs Qt's fonts, and so a GUI application; it
    // never shows anything, whatever display the previewer has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler(gycMessageHandler);

    gycInitDecoding(argv[0]);

    if (factsOnly) {
        QByteArray facts = QJsonDocument(GYCDecoderServer::facts()).toJson(QJsonDocument::Compact);
        facts += '\n';
        const bool written = writeAll(answers, facts.constData(), size_t(facts.size()));
        GYCDecoderServer::shutdown();
        return written ? 0 : 1;
    }

    GYCDecoderServer server;
    int lastPixels = -1;
    std::string line;
    while (readLine(line)) {
        // The previewer has mapped the last picture by now.
        if (lastPixels >= 0) {
            ::close(lastPixels);
            lastPixels = -1;
        }

        GYCDecoderProtocol::Request request;
        GYCDecoderProtocol::Answer answer;
        QImage img;
        if (!GYCDecoderProtocol::decode(QByteArray::fromStdString(line), request)) {
            answer.text = QStringLiteral("Unreadable request");
            qWarning() << answer.text;
        } else {
            gycSetDebugMessages(request.debug);
            answer = server.handle(request, img);
        }
        if (!img.isNull()) {
            lastPixels = pixelsFile(img);
            if (lastPixels >= 0) {
                answer.pixelsFd = lastPixels;
                answer.size = img.size();
                answer.format = int(img.format());
                answer.bytesPerLine = img.bytesPerLine();
                if (img.colorSpace().isValid())
                    answer.iccProfile = img.colorSpace().iccProfile();
            } else if (answer.text.isEmpty()) {
                answer.text = QStringLiteral("Not enough memory to decode the image");
            }
        }
        QByteArray out = GYCDecoderProtocol::encode(answer);
        out += '\n';
        if (!writeAll(answers, out.constData(), size_t(out.size())))
            break;
    }

    GYCDecoderServer::shutdown();
    return 0;
}
