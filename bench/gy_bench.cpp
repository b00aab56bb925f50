// Helper of scripts/bench.sh: writes the benchmark's pictures and measures
// the time from starting a program until its picture is on screen.
//
//   glimmora-bench fixtures DIR
//       DIR/photo-24mp.jpg (6000x4000) and DIR/screen-1080p.png (1920x1080):
//       a noisy background with a large red block in the middle;
//       DIR/handover-1080p.png the same with a green block.
//   glimmora-bench textlog PATH MB
//       PATH: a system log of MB megabytes (lines like a syslog's).
//   glimmora-bench paint red|green|text TIMEOUT_MS PROGRAM [ARGS...]
//       starts PROGRAM and polls the X screen ($DISPLAY) until a large area
//       of the colour is visible, or for "text" many glyph edges (dark
//       pixels beside light ones, as lines of dark text on a light page
//       give); prints "<pid> <milliseconds>" and leaves the program
//       running (the caller ends it). Prints "<pid> timeout" when it did
//       not show in time.
//   glimmora-bench run TIMEOUT_MS PROGRAM [ARGS...]
//       starts PROGRAM and prints the milliseconds until it ended.
//   glimmora-bench measure TIMEOUT_MS PROGRAM [ARGS...]
//       runs PROGRAM to its end and prints "<exit status> <milliseconds>
//       <peak MB of PROGRAM> <peak MB of its largest child>" (the child
//       being glimmora-decoder); "timeout" in place of the status when it
//       was killed.

#include <QDir>
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Noise that never passes for the block's colour, even after scaling.
void writePicture(const QString &path, int width, int height, QRgb block, int quality)
{
    QImage img(width, height, QImage::Format_RGB32);
    uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            line[x] = qRgb(60 + (state & 0x7f), 60 + ((state >> 8) & 0x7f), 60 + ((state >> 16) & 0x7f));
        }
    }
    const int bw = width * 2 / 5, bh = height * 2 / 5;
    for (int y = (height - bh) / 2; y < (height + bh) / 2; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = (width - bw) / 2; x < (width + bw) / 2; ++x)
            line[x] = block;
    }
    if (!img.save(path, nullptr, quality)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

// Lines like a system log's, 60 to 120 bytes each.
void writeLog(const QString &path, qint64 megabytes)
{
    FILE *out = std::fopen(qPrintable(path), "w");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    static const char *const services[] = {"sshd", "kernel", "systemd", "cron", "NetworkManager", "dbus-daemon"};
    static const char *const words[] = {"connection", "accepted", "from", "port", "session", "opened", "closed",
                                        "for", "user", "started", "finished", "unit", "failed", "link", "timeout"};
    uint32_t state = 0x2545F491u;
    const auto next = [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    const qint64 total = megabytes * 1024 * 1024;
    qint64 written = 0;
    for (qint64 i = 0; written < total; ++i) {
        char line[256];
        int n = std::snprintf(line, sizeof line, "Dec %2d %02d:%02d:%02d host %s[%u]:", int(1 + i / 86400 % 28),
                              int(i / 3600 % 24), int(i / 60 % 60), int(i % 60), services[next() % 6], next() % 99999);
        for (int w = 4 + int(next() % 9); w > 0; --w)
            n += std::snprintf(line + n, sizeof line - n, " %s", words[next() % 15]);
        line[n++] = '\n';
        std::fwrite(line, 1, size_t(n), out);
        written += n;
    }
    std::fclose(out);
}

pid_t launch(char **argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        // the program's report is not ours: the caller reads only our figures
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0)
            dup2(devNull, STDOUT_FILENO);
        execvp(argv[0], argv);
        std::perror("exec");
        _exit(127);
    }
    return pid;
}

bool isColour(uint32_t pixel, bool red)
{
    const int r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    return red ? (r > 200 && g < 50 && b < 50) : (g > 200 && r < 50 && b < 50);
}

// Glyph edges in a row: an inked pixel right after a light one (glyphs
// are smoothed, so their ink is grey as often as black).
int textEdges(const uint32_t *line, int width)
{
    const auto light = [](uint32_t p) { return ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) > 200 && (p & 0xff) > 200; };
    const auto dark = [](uint32_t p) { return ((p >> 16) & 0xff) < 160 && ((p >> 8) & 0xff) < 160 && (p & 0xff) < 160; };
    int edges = 0;
    for (int x = 1; x < width; ++x)
        edges += light(line[x - 1]) && dark(line[x]);
    return edges;
}

enum class Look { Red, Green, Text };

int paint(Look look, int timeoutMs, char **argv)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "no X display with MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const Window root = RootWindow(display, screen);
    const int width = DisplayWidth(display, screen), height = DisplayHeight(display, screen);
    XShmSegmentInfo shm{};
    XImage *image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &shm, width, height);
    shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * height, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char *>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);

    // A block of at least 120 x 80 screen pixels; for text, a few lines
    // of it (every other row of a 500 x 400 window of text has about 800
    // edges, Glimmora's bar of icons about 200, a picture none).
    constexpr int stride = 8;
    const int needed = look == Look::Text ? 500 : (120 / stride) * (80 / stride);

    const double start = nowMs();
    const pid_t pid = launch(argv);
    bool seen = false;
    while (nowMs() - start < timeoutMs) {
        XShmGetImage(display, root, image, 0, 0, AllPlanes);
        int count = 0;
        for (int y = 0; y < height && count < needed; y += look == Look::Text ? 2 : stride) {
            const auto *line = reinterpret_cast<const uint32_t *>(image->data + size_t(y) * image->bytes_per_line);
            if (look == Look::Text) {
                count += textEdges(line, width);
                continue;
            }
            for (int x = 0; x < width; x += stride)
                count += isColour(line[x], look == Look::Red);
        }
        if (count >= needed) {
            seen = true;
            break;
        }
        usleep(2000);
        waitpid(pid, nullptr, WNOHANG);
    }
    if (seen)
        std::printf("%d %.0f\n", int(pid), nowMs() - start);
    else
        std::printf("%d timeout\n", int(pid));
    XShmDetach(display, &shm);
    shmdt(shm.shmaddr);
    XCloseDisplay(display);
    return 0;
}

int run(int timeoutMs, char **argv)
{
    const double start = nowMs();
    const pid_t pid = launch(argv);
    while (nowMs() - start < timeoutMs) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::printf("%.0f\n", nowMs() - start);
            return 0;
        }
        usleep(500);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::printf("timeout\n");
    return 0;
}

// Peak resident memory (VmHWM) of a process in KiB, 0 when it has gone.
long peakKiB(pid_t pid)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/status", int(pid));
    FILE *status = std::fopen(name, "r");
    if (!status)
        return 0;
    long kib = 0;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib;
}

// The children of a process, from each of its threads' lists.
std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        FILE *list = std::fopen(qPrintable(tasks.filePath(task) + QStringLiteral("/children")), "r");
        if (!list)
            continue;
        int child = 0;
        while (std::fscanf(list, "%d", &child) == 1)
            children.push_back(pid_t(child));
        std::fclose(list);
    }
    return children;
}

int measure(int timeoutMs, char **argv)
{
    const double start = nowMs();
    const pid_t pid = launch(argv);
    long own = 0;
    std::map<pid_t, long> children;
    while (nowMs() - start < timeoutMs) {
        // VmHWM only grows: the last sample before a process ends is its peak.
        own = std::max(own, peakKiB(pid));
        for (const pid_t child : childrenOf(pid))
            children[child] = std::max(children[child], peakKiB(child));
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            long largest = 0;
            for (const auto &child : children)
                largest = std::max(largest, child.second);
            std::printf("%d %.0f %ld %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                        nowMs() - start, own / 1024, largest / 1024);
            return 0;
        }
        usleep(1000);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    std::printf("timeout %d - -\n", timeoutMs);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "fixtures") == 0) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
        writePicture(dir + QStringLiteral("/photo-24mp.jpg"), 6000, 4000, qRgb(230, 20, 20), 90);
        writePicture(dir + QStringLiteral("/screen-1080p.png"), 1920, 1080, qRgb(230, 20, 20), -1);
        writePicture(dir + QStringLiteral("/handover-1080p.png"), 1920, 1080, qRgb(20, 230, 20), -1);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "textlog") == 0) {
        writeLog(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]));
        return 0;
    }
    if (argc >= 5 && std::strcmp(argv[1], "paint") == 0) {
        const Look look = std::strcmp(argv[2], "red") == 0 ? Look::Red : std::strcmp(argv[2], "text") == 0 ? Look::Text : Look::Green;
        return paint(look, std::atoi(argv[3]), argv + 4);
    }
    if (argc >= 4 && std::strcmp(argv[1], "run") == 0)
        return run(std::atoi(argv[2]), argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "measure") == 0)
        return measure(std::atoi(argv[2]), argv + 3);
    std::fprintf(stderr, "usage: glimmora-bench fixtures DIR | textlog PATH MB | paint red|green|text TIMEOUT_MS PROGRAM [ARGS...] | "
                         "run|measure TIMEOUT_MS PROGRAM [ARGS...]\n");
    return 2;
}
