// Helper of scripts/bench.sh: writes the benchmark's files and measures
// the time from starting a program until its picture is on screen, or
// from a key until what it brings is.
//
//   glimmora-bench fixtures DIR
//       DIR/noise-24mp.jpg (6000x4000) and DIR/screen-1080p.png (1920x1080):
//       a noisy background with a large red block in the middle;
//       DIR/photo-24mp.jpg (6000x4000): the block on a picture like a
//       photograph (smooth light and shapes, a little fine texture);
//       DIR/handover-1080p.png the noise with a green block;
//       DIR/document-1page.pdf: an A4 page of text around a red block;
//       DIR/animation-800x600.gif: eight frames of a landscape with a
//       moving ball, the red block in each of them;
//       DIR/markdown/many-pictures.md: one paragraph of 8,000 references
//       to ten pictures beside it (DIR/markdown/c0.png ... c9.png, 300 x
//       200, each a red of its own, all of the red block's look).
//   glimmora-bench textlog PATH MB
//       PATH: a system log of MB megabytes (lines like a syslog's), ending
//       with 48 lines of 40 full blocks ("\u2588") and a last line with a
//       word found nowhere else in the log, which it prints.
//   glimmora-bench glyphs PATH COUNT
//       PATH: a UTF-8 text of COUNT distinct characters, 60 to a line,
//       taken evenly from the printable characters of every plane (no
//       control, format, private-use or unassigned code point, no
//       separator): many scripts, each character once.
//   glimmora-bench paint LOOK TIMEOUT_MS PROGRAM [ARGS...]
//       waits until the screen ($DISPLAY) is back to its background (one
//       colour everywhere: the previous window has gone), starts PROGRAM
//       and polls the screen until LOOK shows: for red and green a large
//       area of the colour, for "text" many glyph edges (dark pixels
//       beside light ones, as lines of dark text on a light page give),
//       for "blocks" the solid area of the log's block lines, for
//       "selection" a word selected in the highlight colour; prints "<pid>
//       <milliseconds>" and leaves the program running (the caller ends
//       it). Prints "<pid> timeout" when it did not show in time, and "-
//       unclear" without starting anything when the screen did not clear.
//   glimmora-bench handover LOOK TIMEOUT_MS PROGRAM [ARGS...]
//       the same, but before the start it only waits until the colour (or
//       text) looked for is gone: a running instance's window stays.
//   glimmora-bench press LOOK TIMEOUT_MS COMMAND...
//       gives the largest window on the screen the keyboard focus, has
//       xdotool carry out the COMMANDs one after the other (lines of its
//       script: "key ctrl+End", "type word", "sleep 0.5") and polls the
//       screen until LOOK shows; prints the milliseconds from the last
//       command, "timeout", or "early" when LOOK showed before the last
//       command (which is then not sent).
//   glimmora-bench run TIMEOUT_MS PROGRAM [ARGS...]
//       starts PROGRAM and prints the milliseconds until it ended.
//   glimmora-bench measure TIMEOUT_MS PROGRAM [ARGS...]
//       runs PROGRAM to its end and prints "<exit status> <milliseconds>
//       <peak MB of PROGRAM> <peak MB of its largest child>" (the child
//       being glimmora-decoder); "timeout" in place of the status when it
//       was killed.
//   With $DISPLAY set, run and measure too start only once the screen is
//   back to its background, and print "unclear" when it did not clear.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <sys/ioctl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#include <fcntl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// How long the screen may take to clear before a start.
constexpr double clearTimeoutMs = 10000;

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

constexpr QRgb red = qRgb(230, 20, 20);
constexpr QRgb green = qRgb(20, 230, 20);

[[noreturn]] void cannotWrite(const QString &path)
{
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    std::exit(1);
}

uint32_t xorshift(uint32_t &state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// Noise that never passes for the block's colour, even after scaling.
QImage noise(int width, int height)
{
    QImage img(width, height, QImage::Format_RGB32);
    uint32_t state = 0x9E3779B9u;
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const uint32_t n = xorshift(state);
            line[x] = qRgb(60 + (n & 0x7f), 60 + ((n >> 8) & 0x7f), 60 + ((n >> 16) & 0x7f));
        }
    }
    return img;
}

struct Colour {
    double r, g, b;
};

Colour mix(Colour a, Colour b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double smoothstep(double from, double to, double x)
{
    const double t = std::clamp((x - from) / (to - from), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A landscape as a photograph shows one: a sky that lightens towards the
// hills, soft clouds, a sun, fields with rows of a crop that darken
// towards the viewer, and the fine grain of a camera (stronger in the
// grass). `ball` (0 to 1) puts a blue ball at that point of its way across
// the field, a negative one none. No colour of it passes for the red or
// the green block.
QImage landscape(int width, int height, double ball)
{
    QImage img(width, height, QImage::Format_RGB32);
    const double aspect = double(width) / height;
    std::vector<double> hillLine(static_cast<size_t>(width)), fieldLine(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x) {
        const double u = (x + 0.5) / width;
        hillLine[size_t(x)] = 0.52 + 0.05 * std::sin(u * 5.1 + 0.4) + 0.02 * std::sin(u * 13.7);
        fieldLine[size_t(x)] = 0.70 + 0.06 * std::sin(u * 3.3 + 2.0);
    }
    struct Cloud {
        double u, v, rx, ry;
    };
    static const Cloud clouds[] = {{0.18, 0.16, 0.16, 0.05}, {0.42, 0.26, 0.22, 0.06}, {0.62, 0.10, 0.12, 0.04}};
    const double ballU = 0.1 + 0.8 * ball, ballV = 0.84, ballR = 0.06;
    uint32_t state = 0x85EBCA6Bu;
    for (int y = 0; y < height; ++y) {
        const double v = (y + 0.5) / height;
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width;
            const double horizon = hillLine[size_t(x)], fields = fieldLine[size_t(x)];
            Colour c;
            double grain = 3;
            if (v < horizon) {
                c = mix({38, 88, 168}, {178, 206, 232}, v / horizon);
                for (const Cloud &cloud : clouds) {
                    const double d = std::hypot((u - cloud.u) / cloud.rx, (v - cloud.v) / cloud.ry);
                    if (d < 1)
                        c = mix(c, {244, 246, 250}, 0.85 * (1 - smoothstep(0.3, 1.0, d)));
                }
                const double sun = std::hypot((u - 0.8) * aspect, v - 0.17);
                if (sun < 0.3)
                    c = mix(c, {250, 236, 190}, 0.35 * (1 - smoothstep(0.07, 0.3, sun)));
                c = mix(c, {255, 246, 220}, 1 - smoothstep(0.05, 0.06, sun));
            } else if (v < fields) {
                c = mix({96, 130, 104}, {72, 114, 60}, (v - horizon) / (fields - horizon));
                grain = 5;
            } else {
                const double t = (v - fields) / (1 - fields);
                c = mix({108, 152, 62}, {50, 84, 30}, t);
                // rows of a crop, running towards the hills
                const double rows = 0.5 + 0.5 * std::sin((u - 0.5) / (v - 0.45) * 90);
                c = mix(c, {c.r * 0.82, c.g * 0.86, c.b * 0.8}, rows * (0.3 + 0.4 * t));
                grain = 6 + 10 * t;
            }
            if (ball >= 0) {
                const double d = std::hypot((u - ballU) * aspect, v - ballV);
                if (d < ballR * 1.1) {
                    const double shade = 1.15 - 0.6 * d / ballR;
                    c = mix(c, {40 * shade, 72 * shade, 200 * shade}, 1 - smoothstep(ballR * 0.95, ballR * 1.05, d));
                }
            }
            const double n = (int(xorshift(state) & 0xff) - 127.5) / 127.5 * grain;
            const auto channel = [n](double value) { return std::clamp(int(std::lround(value + n)), 0, 255); };
            line[x] = qRgb(channel(c.r), channel(c.g), channel(c.b));
        }
    }
    return img;
}

// The marker the probe looks for: a block of 2/5 of each side, centred.
void drawBlock(QImage &img, QRgb block)
{
    const int width = img.width(), height = img.height();
    const int bw = width * 2 / 5, bh = height * 2 / 5;
    for (int y = (height - bh) / 2; y < (height + bh) / 2; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = (width - bw) / 2; x < (width + bw) / 2; ++x)
            line[x] = block;
    }
}

void writePicture(const QString &path, QImage img, QRgb block, int quality)
{
    drawBlock(img, block);
    if (!img.save(path, nullptr, quality))
        cannotWrite(path);
}

// Rendered Markdown that names a few small pictures many times:
// DIR/c0.png ... c9.png, 300 x 200, each of its own red (all of them the
// red block's look), and DIR/many-pictures.md, a heading and one paragraph
// of 8,000 references to them in turn, ten to a line.
void writeMarkdownOfPictures(const QString &dir)
{
    QDir().mkpath(dir);
    for (int picture = 0; picture < 10; ++picture) {
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(qRgb(230, 20 + picture, 20));
        const QString path = dir + QStringLiteral("/c%1.png").arg(picture);
        if (!img.save(path))
            cannotWrite(path);
    }
    QByteArray markdown = "# Many pictures\n\n";
    for (int reference = 0; reference < 8000; ++reference)
        markdown += "![p" + QByteArray::number(reference) + "](c" + QByteArray::number(reference % 10) + ".png)"
                    + (reference % 10 == 9 ? "\n" : " ");
    const QString path = dir + QStringLiteral("/many-pictures.md");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(markdown) != markdown.size())
        cannotWrite(path);
}

// An A4 page of a report: a title, paragraphs of text, and the red block
// (half the page wide, a third high) between them.
void writeDocument(const QString &path)
{
    QPdfWriter pdf(path);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    pdf.setResolution(300);
    pdf.setTitle(QStringLiteral("Quarterly report"));
    QPainter painter;
    if (!painter.begin(&pdf))
        cannotWrite(path);
    const double width = pdf.width(), height = pdf.height();
    const QString paragraph = QStringLiteral(
        "The figures of the quarter follow the plan in most regions. Deliveries rose by a tenth against the same "
        "quarter of last year, while the cost of transport fell slightly after the new contracts took effect. "
        "Stock levels stayed within the agreed range; two warehouses reported short delays in the first weeks, "
        "which the teams made up by the end of the month. The table below summarises the results by region. ");
    QFont title = painter.font();
    title.setPointSizeF(20);
    title.setBold(true);
    QFont body = painter.font();
    body.setPointSizeF(10.5);
    painter.setPen(QColor(30, 30, 30));
    painter.setFont(title);
    painter.drawText(QRectF(0, 0, width, height * 0.06), Qt::AlignLeft | Qt::AlignVCenter, pdf.title());
    painter.setFont(body);
    painter.drawText(QRectF(0, height * 0.08, width, height * 0.22), Qt::TextWordWrap, paragraph.repeated(3));
    painter.fillRect(QRectF(width * 0.2, height * 0.32, width * 0.6, height * 0.36), QColor(red));
    painter.drawText(QRectF(0, height * 0.71, width, height * 0.29), Qt::TextWordWrap, paragraph.repeated(4));
    if (!painter.end())
        cannotWrite(path);
}

// GIF's LZW coding of one frame of 8-bit palette indices, as giflib codes
// it: after each code the width grows once the next free code needs it,
// and the table starts afresh when it is full.
QByteArray lzw(const std::vector<uint8_t> &pixels)
{
    constexpr int clearCode = 256, endCode = 257, lastCode = 4095;
    QByteArray out;
    uint32_t bits = 0;
    int held = 0, width = 9, next = endCode + 1;
    const auto put = [&](int code) {
        bits |= uint32_t(code) << held;
        held += width;
        while (held >= 8) {
            out.append(char(bits & 0xff));
            bits >>= 8;
            held -= 8;
        }
        if (next >= (1 << width) && width < 12)
            ++width;
    };
    std::unordered_map<uint32_t, int> table;
    table.reserve(lastCode);
    put(clearCode);
    int prefix = pixels.front();
    for (size_t i = 1; i < pixels.size(); ++i) {
        const uint32_t key = uint32_t(prefix) << 8 | pixels[i];
        const auto found = table.find(key);
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        prefix = pixels[i];
        if (next >= lastCode) {
            put(clearCode);
            table.clear();
            next = endCode + 1;
            width = 9;
        } else {
            table.emplace(key, next++);
        }
    }
    put(prefix);
    put(endCode);
    if (held > 0)
        out.append(char(bits & 0xff));
    return out;
}

// An animated GIF like one made from a clip: FRAMES full frames of the
// landscape at 12.5 frames a second, the ball moving, the red block in
// every frame; colours dithered (4x4 Bayer) to a 6x7x6 cube, the block's
// colour an entry of its own. Read back to check the coding.
void writeAnimation(const QString &path, int width, int height, int frames)
{
    QVector<QRgb> palette(256, qRgb(0, 0, 0));
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 7; ++g) {
            for (int b = 0; b < 6; ++b)
                palette[r * 42 + g * 6 + b] = qRgb(r * 255 / 5, g * 255 / 6, b * 255 / 5);
        }
    }
    constexpr int blockIndex = 252;
    palette[blockIndex] = red;
    static const int bayer[16] = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};

    QByteArray gif("GIF89a");
    const auto bytes = [&gif](std::initializer_list<int> list) {
        for (const int byte : list)
            gif.append(char(byte));
    };
    const auto word = [&bytes](int value) { bytes({value & 0xff, value >> 8}); };
    word(width);
    word(height);
    bytes({0xF7, 0, 0}); // a global table of 256 colours
    for (const QRgb colour : palette)
        bytes({qRed(colour), qGreen(colour), qBlue(colour)});
    bytes({0x21, 0xFF, 11});
    gif.append("NETSCAPE2.0");
    bytes({3, 1, 0, 0, 0}); // loop for ever

    std::vector<std::vector<uint8_t>> coded;
    for (int f = 0; f < frames; ++f) {
        QImage scene = landscape(width, height, double(f) / std::max(1, frames - 1));
        drawBlock(scene, red);
        std::vector<uint8_t> pixels(size_t(width) * height);
        for (int y = 0; y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(scene.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                const QRgb p = line[x];
                uint8_t &index = pixels[size_t(y) * width + x];
                if (p == red) {
                    index = blockIndex;
                    continue;
                }
                const double t = (bayer[(y & 3) * 4 + (x & 3)] + 0.5) / 16;
                const auto level = [t](int value, int levels) {
                    return std::min(levels - 1, int(value * (levels - 1) / 255.0 + t));
                };
                index = uint8_t(level(qRed(p), 6) * 42 + level(qGreen(p), 7) * 6 + level(qBlue(p), 6));
            }
        }
        bytes({0x21, 0xF9, 4, 0x04}); // graphic control: the frame stays until the next
        word(8);
        bytes({0, 0});
        bytes({0x2C});
        word(0);
        word(0);
        word(width);
        word(height);
        bytes({0, 8});
        const QByteArray data = lzw(pixels);
        for (qsizetype at = 0; at < data.size(); at += 255) {
            const qsizetype n = std::min<qsizetype>(255, data.size() - at);
            bytes({int(n)});
            gif.append(data.constData() + at, n);
        }
        bytes({0});
        coded.push_back(std::move(pixels));
    }
    bytes({0x3B});
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(gif) != gif.size() || !file.flush())
        cannotWrite(path);
    file.close();

    QImageReader reader(path);
    for (int f = 0; f < frames; ++f) {
        const QImage frame = reader.read().convertToFormat(QImage::Format_RGB32);
        bool same = frame.size() == QSize(width, height);
        for (int y = 0; same && y < height; ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; same && x < width; ++x)
                same = (line[x] & 0xffffff) == (palette[coded[size_t(f)][size_t(y) * width + x]] & 0xffffff);
        }
        if (!same) {
            std::fprintf(stderr, "%s: frame %d does not read back as written\n", qPrintable(path), f);
            std::exit(1);
        }
    }
}

// The log's last line, and the one word of it found nowhere else in the
// log (what the benchmark searches for).
constexpr char lastLine[] = "Dec 28 23:59:59 host logrotate[4242]: log rotated, closing\n";
constexpr char lastWord[] = "rotated";
// Before it, the log's end: lines of a full block, which draw as one large
// solid area in the text's colour (ordinary lines never do), short enough
// that a small window does not wrap them.
constexpr int endLines = 48;
constexpr int endBlocks = 40;

// Lines like a system log's, 60 to 120 bytes each, MB megabytes in all,
// ending with the block lines and lastLine. Written a megabyte at a time
// (a gigabyte takes a few seconds).
void writeLog(const QString &path, qint64 megabytes)
{
    FILE *out = std::fopen(qPrintable(path), "w");
    if (!out)
        cannotWrite(path);
    static const char *const services[] = {"sshd", "kernel", "systemd", "cron", "NetworkManager", "dbus-daemon"};
    static const char *const words[] = {"connection", "accepted", "from", "port", "session", "opened", "closed",
                                        "for", "user", "started", "finished", "unit", "failed", "link", "timeout"};
    QByteArray ending;
    for (int i = 0; i < endLines; ++i)
        ending += QByteArray("\xe2\x96\x88").repeated(endBlocks) + '\n';
    ending += lastLine;

    uint32_t state = 0x2545F491u;
    const auto next = [&] { return xorshift(state); };
    const qint64 total = std::max<qint64>(0, megabytes * 1024 * 1024 - ending.size());
    std::vector<char> buffer(1024 * 1024 + 256);
    size_t held = 0;
    const auto flush = [&] {
        if (held > 0 && std::fwrite(buffer.data(), 1, held, out) != held)
            cannotWrite(path);
        held = 0;
    };
    const auto put = [&](const char *text, size_t n) {
        std::memcpy(buffer.data() + held, text, n);
        held += n;
    };
    const auto number = [&](uint32_t value, int width, char pad) {
        char digits[12];
        int n = 0;
        do {
            digits[n++] = char('0' + value % 10);
            value /= 10;
        } while (value > 0);
        for (; n < width; --width)
            buffer[held++] = pad;
        while (n > 0)
            buffer[held++] = digits[--n];
    };
    qint64 written = 0;
    for (qint64 i = 0; written < total; ++i) {
        const size_t begin = held;
        put("Dec ", 4);
        number(uint32_t(1 + i / 86400 % 28), 2, ' ');
        buffer[held++] = ' ';
        number(uint32_t(i / 3600 % 24), 2, '0');
        buffer[held++] = ':';
        number(uint32_t(i / 60 % 60), 2, '0');
        buffer[held++] = ':';
        number(uint32_t(i % 60), 2, '0');
        put(" host ", 6);
        const char *service = services[next() % 6];
        put(service, std::strlen(service));
        buffer[held++] = '[';
        number(next() % 99999, 1, ' ');
        put("]:", 2);
        for (int w = 4 + int(next() % 9); w > 0; --w) {
            const char *word = words[next() % 15];
            buffer[held++] = ' ';
            put(word, std::strlen(word));
        }
        buffer[held++] = '\n';
        written += qint64(held - begin);
        if (held >= 1024 * 1024)
            flush();
    }
    flush();
    if (std::fwrite(ending.constData(), 1, size_t(ending.size()), out) != size_t(ending.size()) || std::fclose(out) != 0)
        cannotWrite(path);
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

// The log's end: a row of it crosses the solid area of the block lines,
// a run of at least 160 dark pixels between the light page on its left
// and at least 16 light pixels of the page on its right (the rest of the
// lines). Neither ordinary lines nor a dark window or screen around the
// page give that.
bool crossesBlocks(const uint32_t *line, int width)
{
    const auto light = [](uint32_t p) { return ((p >> 16) & 0xff) > 200 && ((p >> 8) & 0xff) > 200 && (p & 0xff) > 200; };
    const auto dark = [](uint32_t p) { return ((p >> 16) & 0xff) < 90 && ((p >> 8) & 0xff) < 90 && (p & 0xff) < 90; };
    for (int x = 0; x < width;) {
        if (!dark(line[x])) {
            ++x;
            continue;
        }
        const int from = x;
        while (x < width && dark(line[x]))
            ++x;
        if (x - from < 160)
            continue;
        bool pageBefore = false;
        for (int b = std::max(0, from - 6); b < from; ++b)
            pageBefore = pageBefore || light(line[b]);
        // a smoothed edge, then the page
        int after = x;
        while (after < std::min(width, x + 3) && !light(line[after]))
            ++after;
        int page = 0;
        while (after + page < width && page < 16 && light(line[after + page]))
            ++page;
        if (pageBefore && page >= 16)
            return true;
    }
    return false;
}

// The selection of the text: the highlight of Qt's own default palette,
// dark blue (the benchmark's X server has no desktop whose theme would
// give another; Glimmora's search box is framed in the system palette's
// lighter blue). A selected word fills a block with it (its letters cut
// into it), a frame would only draw lines: a pixel of it counts when the
// colour reaches 2 pixels to each side of it and 2 above and below.
constexpr QRgb highlight = qRgb(0, 0, 128);
bool isHighlight(uint32_t pixel)
{
    return std::abs(int((pixel >> 16) & 0xff) - qRed(highlight)) < 12 && std::abs(int((pixel >> 8) & 0xff) - qGreen(highlight)) < 12
        && std::abs(int(pixel & 0xff) - qBlue(highlight)) < 12;
}
int selectionPixels(const XImage *image, int y)
{
    if (y < 2 || y + 2 >= image->height)
        return 0;
    const auto row = [image](int at) { return reinterpret_cast<const uint32_t *>(image->data + size_t(at) * image->bytes_per_line); };
    const uint32_t *line = row(y), *above = row(y - 2), *below = row(y + 2);
    int count = 0;
    for (int x = 2; x + 2 < image->width; ++x) {
        count += isHighlight(line[x]) && isHighlight(line[x - 2]) && isHighlight(line[x + 2]) && isHighlight(above[x])
                 && isHighlight(below[x]);
    }
    return count;
}

enum class Look { Red, Green, Text, Blocks, Selection };
// What must be gone from the screen before the start: everything but the
// background, or only the marker looked for (a hand-over to a running
// instance, whose window stays).
enum class Before { Background, Marker };

// A block of at least 120 x 80 screen pixels, sampled every 8 pixels; for
// text, a few lines of it (every other row of a 500 x 400 window of text
// has about 800 edges, Glimmora's bar of icons about 200, a picture none);
// for the log's end 80 rows of its blocks (every other row counted), for
// a selection a selected word of five letters or so (every row counted:
// it is only a line high; the 7 letters of the log's last word give about
// 110).
constexpr int stride = 8;
int neededFor(Look look)
{
    switch (look) {
    case Look::Text:
        return 500;
    case Look::Blocks:
        return 40;
    case Look::Selection:
        return 60;
    default:
        return (120 / stride) * (80 / stride);
    }
}

// The marker's count on the screen, up to `enough`.
int markerCount(const XImage *image, Look look, int enough)
{
    int count = 0;
    const int step = look == Look::Selection ? 1 : (look == Look::Text || look == Look::Blocks) ? 2 : stride;
    for (int y = 0; y < image->height && count < enough; y += step) {
        const auto *line = reinterpret_cast<const uint32_t *>(image->data + size_t(y) * image->bytes_per_line);
        switch (look) {
        case Look::Text:
            count += textEdges(line, image->width);
            break;
        case Look::Blocks:
            count += crossesBlocks(line, image->width);
            break;
        case Look::Selection:
            count += selectionPixels(image, y);
            break;
        default:
            for (int x = 0; x < image->width; x += stride)
                count += isColour(line[x], look == Look::Red);
        }
    }
    return count;
}

// One colour everywhere (sampled every 4 pixels): no window is on screen.
bool isBackground(const XImage *image)
{
    const uint32_t background = *reinterpret_cast<const uint32_t *>(image->data) & 0xffffff;
    for (int y = 0; y < image->height; y += 4) {
        const auto *line = reinterpret_cast<const uint32_t *>(image->data + size_t(y) * image->bytes_per_line);
        for (int x = 0; x < image->width; x += 4) {
            if ((line[x] & 0xffffff) != background)
                return false;
        }
    }
    return true;
}

// The screen of $DISPLAY, read whole through shared memory.
class Screen
{
public:
    Screen() = default;
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;
    ~Screen()
    {
        if (m_image) {
            XShmDetach(m_display, &m_shm);
            shmdt(m_shm.shmaddr);
        }
        if (m_display)
            XCloseDisplay(m_display);
    }

    bool open()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display || !XShmQueryExtension(m_display))
            return false;
        const int screen = DefaultScreen(m_display);
        m_root = RootWindow(m_display, screen);
        const int width = DisplayWidth(m_display, screen), height = DisplayHeight(m_display, screen);
        m_image = XShmCreateImage(m_display, DefaultVisual(m_display, screen), DefaultDepth(m_display, screen),
                                  ZPixmap, nullptr, &m_shm, width, height);
        m_shm.shmid = shmget(IPC_PRIVATE, size_t(m_image->bytes_per_line) * height, IPC_CREAT | 0600);
        m_shm.shmaddr = m_image->data = static_cast<char *>(shmat(m_shm.shmid, nullptr, 0));
        m_shm.readOnly = False;
        XShmAttach(m_display, &m_shm);
        XSync(m_display, False);
        shmctl(m_shm.shmid, IPC_RMID, nullptr);
        return true;
    }

    const XImage *grab()
    {
        XShmGetImage(m_display, m_root, m_image, 0, 0, AllPlanes);
        return m_image;
    }

    // Before a start: the previous program's window may still be closing,
    // and a frame of it must neither pass for the new one nor its end
    // cost the new start time. False when `clear` did not come true in time.
    template<typename Clear>
    bool waitUntil(Clear clear)
    {
        const double start = nowMs();
        while (!clear(grab())) {
            if (nowMs() - start > clearTimeoutMs)
                return false;
            usleep(10000);
        }
        return true;
    }

    // Without a window manager the keys go where the pointer is, unless a
    // window takes the focus: the largest window on the screen (the
    // program's own; the benchmark shows one at a time) is given it, and
    // half a second to make itself the active window (keys before then may
    // find its focus not yet in place, which no user's keys do).
    bool focusLargestWindow()
    {
        Window rootReturn = 0, parent = 0, *children = nullptr, largest = 0;
        unsigned int count = 0;
        long largestArea = 0;
        if (!XQueryTree(m_display, m_root, &rootReturn, &parent, &children, &count))
            return false;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable
                || attributes.c_class != InputOutput)
                continue;
            const long area = long(attributes.width) * attributes.height;
            if (area > largestArea) {
                largestArea = area;
                largest = children[i];
            }
        }
        if (children)
            XFree(children);
        if (!largest)
            return false;
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focused, &revert);
        if (focused == largest)
            return true;
        XSetInputFocus(m_display, largest, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
        usleep(500000);
        return true;
    }

private:
    Display *m_display = nullptr;
    Window m_root = 0;
    XImage *m_image = nullptr;
    XShmSegmentInfo m_shm{};
};

int paint(Look look, Before before, int timeoutMs, char **argv)
{
    Screen screen;
    if (!screen.open()) {
        std::fprintf(stderr, "no X display with MIT-SHM\n");
        return 1;
    }
    const int needed = neededFor(look);
    const bool cleared = screen.waitUntil([&](const XImage *image) {
        if (before == Before::Background)
            return isBackground(image);
        return markerCount(image, look, needed) < (look == Look::Text ? needed / 5 : 1);
    });
    if (!cleared) {
        std::printf("- unclear\n");
        return 0;
    }

    const double start = nowMs();
    const pid_t pid = launch(argv);
    bool seen = false;
    while (nowMs() - start < timeoutMs) {
        if (markerCount(screen.grab(), look, needed) >= needed) {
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
    return 0;
}

// True once xdotool, reading its commands from a pipe, waits for the next
// one: the pipe is empty and the process is back in read() on its
// standard input (what /proc says it is in). False after 10 s.
bool xdotoolIdle(pid_t pid, int pipe)
{
    char name[64];
    std::snprintf(name, sizeof name, "/proc/%d/syscall", int(pid));
    const double start = nowMs();
    while (nowMs() - start < 10000) {
        int pending = 0;
        if (ioctl(pipe, FIONREAD, &pending) == 0 && pending == 0) {
            char state[64] = {};
            FILE *file = std::fopen(name, "r");
            if (!file) {
                // no such view of it: the command surely ran meanwhile
                usleep(200000);
                return true;
            }
            const bool read = std::fgets(state, sizeof state, file) && std::strncmp(state, "0 0x0 ", 6) == 0;
            std::fclose(file);
            if (read)
                return true;
        }
        usleep(500);
    }
    return false;
}

int press(Look look, int timeoutMs, int count, char **commands)
{
    Screen screen;
    if (!screen.open()) {
        std::fprintf(stderr, "no X display with MIT-SHM\n");
        return 1;
    }
    screen.focusLargestWindow();
    int fds[2];
    if (pipe(fds) != 0) {
        std::perror("pipe");
        return 1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[0], STDIN_FILENO);
        close(fds[0]);
        close(fds[1]);
        execlp("xdotool", "xdotool", "-", static_cast<char *>(nullptr));
        std::perror("exec xdotool");
        _exit(127);
    }
    close(fds[0]);
    signal(SIGPIPE, SIG_IGN);
    const auto send = [&](const char *command) {
        const std::string line = std::string(command) + '\n';
        return write(fds[1], line.data(), line.size()) == ssize_t(line.size());
    };
    const auto finish = [&](const char *result) {
        close(fds[1]);
        waitpid(pid, nullptr, 0);
        std::printf("%s\n", result);
        return 0;
    };
    // connected, then each command but the last carried out in turn
    bool ready = xdotoolIdle(pid, fds[1]);
    for (int i = 0; ready && i + 1 < count; ++i)
        ready = send(commands[i]) && xdotoolIdle(pid, fds[1]);
    if (!ready)
        return finish("failed");
    const int needed = neededFor(look);
    if (markerCount(screen.grab(), look, needed) >= needed)
        return finish("early");

    const double start = nowMs();
    if (!send(commands[count - 1]))
        return finish("failed");
    while (nowMs() - start < timeoutMs) {
        if (markerCount(screen.grab(), look, needed) >= needed) {
            char figure[32];
            std::snprintf(figure, sizeof figure, "%.0f", nowMs() - start);
            return finish(figure);
        }
        usleep(2000);
    }
    return finish("timeout");
}

// For the programs that show nothing: on a screen ($DISPLAY set), the
// previous window has gone before the start, as for paint.
bool screenClear()
{
    if (!std::getenv("DISPLAY"))
        return true;
    Screen screen;
    return !screen.open() || screen.waitUntil(isBackground);
}

int run(int timeoutMs, char **argv)
{
    if (!screenClear()) {
        std::printf("unclear\n");
        return 0;
    }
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
    if (!screenClear()) {
        std::printf("unclear - - -\n");
        return 0;
    }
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

void writeGlyphs(const QString &path, int count)
{
    std::vector<char32_t> printable;
    for (char32_t c = 0x21; c <= QChar::LastValidCodePoint; ++c) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            break;
        default:
            printable.push_back(c);
        }
    }
    QString text;
    const size_t n = std::min(printable.size(), size_t(std::max(0, count)));
    for (size_t k = 0; k < n; ++k) {
        const char32_t c = printable[k * printable.size() / n];
        text += QString::fromUcs4(&c, 1);
        if (k % 60 == 59 || k + 1 == n)
            text += QLatin1Char('\n');
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
        cannotWrite(path);
}

bool lookOf(const char *name, Look *look)
{
    static const std::pair<const char *, Look> looks[] = {
        {"red", Look::Red}, {"green", Look::Green}, {"text", Look::Text}, {"blocks", Look::Blocks}, {"selection", Look::Selection}};
    for (const auto &[known, value] : looks) {
        if (std::strcmp(name, known) == 0) {
            *look = value;
            return true;
        }
    }
    std::fprintf(stderr, "no such look: %s\n", name);
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "fixtures") == 0) {
        // the document's fonts need the application, but no screen
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        const QString dir = QString::fromLocal8Bit(argv[2]);
        QDir().mkpath(dir);
        writePicture(dir + QStringLiteral("/noise-24mp.jpg"), noise(6000, 4000), red, 90);
        writePicture(dir + QStringLiteral("/photo-24mp.jpg"), landscape(6000, 4000, -1), red, 90);
        writePicture(dir + QStringLiteral("/screen-1080p.png"), noise(1920, 1080), red, -1);
        writePicture(dir + QStringLiteral("/handover-1080p.png"), noise(1920, 1080), green, -1);
        writeDocument(dir + QStringLiteral("/document-1page.pdf"));
        writeAnimation(dir + QStringLiteral("/animation-800x600.gif"), 800, 600, 8);
        writeMarkdownOfPictures(dir + QStringLiteral("/markdown"));
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "textlog") == 0) {
        writeLog(QString::fromLocal8Bit(argv[2]), std::atoll(argv[3]));
        std::printf("%s\n", lastWord);
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "glyphs") == 0) {
        writeGlyphs(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
        return 0;
    }
    const bool handover = argc >= 5 && std::strcmp(argv[1], "handover") == 0;
    if (handover || (argc >= 5 && std::strcmp(argv[1], "paint") == 0)) {
        Look look = Look::Green;
        if (!lookOf(argv[2], &look))
            return 2;
        return paint(look, handover ? Before::Marker : Before::Background, std::atoi(argv[3]), argv + 4);
    }
    if (argc >= 5 && std::strcmp(argv[1], "press") == 0) {
        Look look = Look::Green;
        if (!lookOf(argv[2], &look))
            return 2;
        return press(look, std::atoi(argv[3]), argc - 4, argv + 4);
    }
    if (argc >= 4 && std::strcmp(argv[1], "run") == 0)
        return run(std::atoi(argv[2]), argv + 3);
    if (argc >= 4 && std::strcmp(argv[1], "measure") == 0)
        return measure(std::atoi(argv[2]), argv + 3);
    std::fprintf(stderr, "usage: glimmora-bench fixtures DIR | textlog PATH MB | glyphs PATH COUNT | paint|handover LOOK TIMEOUT_MS "
                         "PROGRAM [ARGS...] | press LOOK TIMEOUT_MS COMMAND... | run|measure TIMEOUT_MS PROGRAM [ARGS...]\n"
                         "  LOOK: red, green, text, blocks or selection\n");
    return 2;
}
