#pragma once

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QPageSize>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QHash>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

#include <sys/types.h>

namespace Magick {
class Image;
}

class QQmlApplicationEngine;

namespace GYTest {

// The engine prepared as the program prepares its own, with a QML harness
// loaded into it: the harness's one window once it is exposed, null when it
// did not load or show.
QObject *loadHarness(QQmlApplicationEngine &engine, const QByteArray &harness);

// ImageMagick's loader on a file with the codecs the format database names
// for its ending and MIME type, as the decoder process runs it.
QString magickLoad(const QString &file, const QSize &maxSize, QSize &origSize, QImage &img, Magick::Image &magickImg);

// What a test needs from the packages of scripts/packages.txt is there on
// every machine that ran the set-up: a missing one is a fault of the set-up,
// so the test fails (GY_REQUIRE_TOOL) naming the package that brings it.
// "" when the program (a name on the search path, or an absolute path to
// any file) is there, else a message naming it and its package.
QString missingTool(const QString &program, const QString &package);
// The same for GStreamer elements, pairs of element and package (looked up
// with gst-inspect-1.0): "" when all of them are there.
QString missingGstElements(const QList<std::pair<QString, QString>> &elements);
// Runs one gst-launch-1.0 pipeline (quoted as a shell would); false when it
// failed.
bool gstLaunch(const QString &pipeline);

// The reason of a skip for something that no package can give a machine
// (privileges, a kernel feature, a process of its own), with the marker
// that the ctest entries let pass (see tests/CMakeLists.txt): any other
// skip fails its entry. Used through GY_SKIP_UNAVAILABLE.
QString unavailableReason(const QString &reason);

// A fresh, private HOME with its own XDG configuration, cache and runtime
// folders (the runtime folder with mode 0700, as the desktop makes it).
// Everything is removed when the object goes.
class IsolatedEnvironment
{
public:
    IsolatedEnvironment();

    QString root() const { return m_dir.path(); }
    QString home() const { return root() + QStringLiteral("/home"); }
    QString configHome() const { return home() + QStringLiteral("/.config"); }
    QString cacheHome() const { return home() + QStringLiteral("/.cache"); }
    QString runtimeDir() const { return root() + QStringLiteral("/runtime"); }

    // The program's own folders inside them.
    QString appConfigDir() const { return configHome() + QStringLiteral("/Glimmora"); }
    QString appCacheDir() const { return cacheHome() + QStringLiteral("/Glimmora"); }

    // The environment for a child process (offscreen platform).
    QProcessEnvironment processEnvironment() const;

    // Points this process's HOME and XDG variables here; call before the
    // application object exists.
    void applyToThisProcess() const;

    // The program's settings file in appConfigDir(), with the given content.
    void writeSettings(const QByteArray &content) const;

private:
    QTemporaryDir m_dir;
};

// A private X server (Xvfb) for the programs a test starts, with a window
// manager (openbox) when asked for: windows then get frames, are placed,
// maximized and moved as on a desktop. Both end with the object.
class PrivateDisplay
{
public:
    ~PrivateDisplay();

    // Starts the server with one screen of the given size and a white
    // root window; "" when it runs, else why it does not (a missing tool
    // is named with its package, see missingTool).
    QString start(const QSize &screen, bool windowManager);
    QString name() const { return m_name; }
    // base with this display and Qt's X11 platform.
    QProcessEnvironment environment(QProcessEnvironment base) const;
    // What a tool run on this display wrote ("" when it failed).
    QByteArray run(const QString &program, const QStringList &arguments) const;
    // The whole screen.
    QImage screenshot() const;

private:
    QProcess m_server;
    QProcess m_windowManager;
    QString m_name;
};

// Polls cond while the event loop runs, up to timeoutMs.
bool waitFor(const std::function<bool()> &cond, int timeoutMs = 15000);

// Notes whether anyone opens a FIFO for reading while it exists: a
// writer's open that does not wait succeeds only while a reader has it
// open. A reader that waits for a writer is let go at once (it reads
// nothing), so a program that opens the FIFO fails a test instead of
// hanging it.
class FifoWatch
{
public:
    explicit FifoWatch(const QString &path);
    ~FifoWatch();
    FifoWatch(const FifoWatch &) = delete;
    FifoWatch &operator=(const FifoWatch &) = delete;
    bool opened() const { return m_opened; }

private:
    const QByteArray m_name;
    std::atomic_bool m_stop{false};
    std::atomic_bool m_opened{false};
    std::thread m_thread;
};

// What the program chooses before its application object exists so that
// the web engine, loaded later with the first web view, finds OpenGL
// contexts that share their resources.
void prepareForWebViews();

// An e-book's package document: the title, manifest items as "id=href",
// the spine's ids, more metadata and the guide's references (hrefs).
QByteArray epubPackageDocument(const QString &title, const QStringList &items, const QStringList &spine,
                               const QString &metadata = {}, const QStringList &guide = {});

// Starts program with arguments as they are, byte for byte (QProcess
// spells every argument in UTF-8: a file name of another encoding would
// not reach the program), in the process's environment. With
// quitSignalsAtDefault, SIGTERM and SIGINT reach it at their default
// action, whatever this process inherited (a shell starts its background
// jobs with SIGINT ignored, and a program keeps what it inherited ignored);
// with ownProcessGroup, it leads a process group of its own, as a
// terminal's foreground job does (the group's id is its process id).
void startWithBytes(QProcess &process, const QString &program, const QList<QByteArray> &arguments,
                    bool quitSignalsAtDefault = false, bool ownProcessGroup = false);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &content);

// A BMP of 64 x 64 and 8 bits a pixel whose palette holds 97 colours, its
// count not given (Qt's reader alone takes 256, reads the pixels from
// where those would end and leaves the last rows unset): the upper half of
// index 5 (red), the lower of index 40 (blue), the others green.
QByteArray redOverBlueBitmap();

// Leaves the memory this thread frees next allocated from full of
// `pattern`: blocks of every size up to a few megabytes are filled and
// freed, so that a picture allocated next (by a reader in this process)
// starts from what no file said rather than from the zeroes of fresh
// pages. (A decode in the decoder process needs its own: pictures read
// there in between.)
void leaveBytesInMemory(char pattern);
// The environment of a program whose every allocation starts from
// `pattern` and whose freed memory is overwritten (glibc's
// MALLOC_PERTURB_): two runs with other patterns tell any pixel read from
// memory that nothing set.
QProcessEnvironment withDirtyMemory(QProcessEnvironment environment, quint8 pattern);
// Sets the time a file was last modified.
void setModified(const QString &path, const QDateTime &when);
// Replaces the file at path by content of its own size, its time of
// modification kept to the nanosecond, as cp -p writes it (inPlace: the
// same inode) or as rsync -t and unpacking do (a new file renamed over it).
void replaceKeepingSizeAndTime(const QString &path, const QByteArray &content, bool inPlace);
// The permission bits of a file (0 when it cannot be read).
mode_t modeOf(const QString &path);
// This process's settings file (in GYCConfigFiles' folder), with the given
// content.
void writeSettings(const QByteArray &content);
// A folder of programs made the whole search path: `which` and the given
// stand-ins (name to script).
void onlyPrograms(const QTemporaryDir &bin, const QMap<QString, QByteArray> &scripts);

// The lines a process or a program wrote, without the empty rest after
// the last line break.
QStringList logLines(const QByteArray &stderrOutput);

// The regular expression of one log line with the given letter and text.
QString logLinePattern(char letter, const QString &message);

// Runs job(0) ... job(threads - 1), each on a thread of its own, and waits
// for all of them (each up to timeoutMs).
void runConcurrently(int threads, const std::function<void(int)> &job, int timeoutMs = 60000);

// The kind code the image area picks for a path: the first of its kind
// tests, in its order, that answers true ("img" when none does).
QString kindOf(const QString &path);

// The bytes of a Little CMS profile (a cmsHPROFILE), which is closed.
QByteArray takeIccProfile(void *lcmsProfile);
// ProPhoto RGB as Little CMS builds it: its primaries, D50 white and a
// plain gamma of 1.8.
QByteArray proPhotoProfile();

// Fixtures made on the fly.
// One entry of an archive fixture: a regular file with the given data, a
// folder when the name ends with "/", or a symbolic link when linkTarget is
// set. sparseSize makes a file of that many zero bytes stored as a hole
// ("pax" format), so that huge entries cost nothing to make. rawName, when
// set, is stored byte for byte in place of the name (e.g. invalid UTF-8).
struct ArchiveEntry
{
    QString name;
    QByteArray data = {};
    QString linkTarget = {};
    qint64 sparseSize = 0;
    QByteArray rawName = {};
};
// Writes the entries in order with libarchive's writer; format is one of
// its format names ("zip", "7zip", "pax", ...). Names are stored as given.
void makeArchive(const QString &path, const QList<ArchiveEntry> &entries, const char *format = "zip");
// The entry names an archive holds, as libarchive reads them.
QStringList archiveNames(const QString &path);
// A PNG whose header claims width x height pixels, followed by almost no
// data: a decompression bomb as far as any header check can tell. RGBA
// with 8 or 16 bits a sample.
QByteArray pngClaiming(quint32 width, quint32 height, quint8 bitDepth = 8);
// The same for a GIF (35 bytes) and for a JPEG of Qt's writer, baseline
// or progressive, whose frame header is made to claim the size.
QByteArray gifClaiming(quint16 width, quint16 height);
QByteArray jpegClaiming(quint16 width, quint16 height, bool progressive = false);
// A complete grey baseline JPEG of any size, two bits an 8 x 8 block
// (a 10000 x 10000 picture is about 390 KB): every block mid-grey.
QByteArray greyJpeg(quint16 width, quint16 height);
// Peak memory (VmHWM, KiB) of a running process, 0 when it has gone.
qint64 peakMemoryKiB(qint64 pid);
// Whether some process runs whose command line holds all these arguments
// (a script's own path is one of them). A process that has ended holds
// none, also before its parent has collected it.
bool processRunningWith(const QStringList &arguments);
// The libraries of Qt Quick Controls a process (0: this one) has mapped:
// the module's libraries, its styles and the QML plug-ins of the controls
// and of their templates. (The templates' own library is not among them:
// the tray icon's platform module brings it for every file.)
QStringList controlsLibraries(qint64 pid = 0);

// What a run of a child process came to: whether it finished in time, how,
// its peak memory while it ran, and what it wrote.
struct WatchedRun
{
    bool finished = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int code = -1;
    qint64 peakKiB = 0;
    qint64 ms = 0;
    QByteArray out;
    QByteArray err;
};
// Runs the program, sampling its peak memory, for at most timeoutMs (then
// it is killed and `finished` stays false).
WatchedRun runWatchingMemory(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                             int timeoutMs);
// Runs the program for at most timeoutMs as runWatchingMemory does; its
// peakKiB is the largest peak of the program and of each process it
// started and waited for (its decoder), as the kernel counts them once it
// has ended (nothing between two samples is missed). Its standard input is
// empty.
WatchedRun runCountingStartedProcesses(const QString &program, const QStringList &args,
                                       const QProcessEnvironment &env, int timeoutMs);
// An image of one colour, the same as bytes in a format of Qt's writers,
// and as PNG bytes.
QImage solidImage(const QSize &size, const QColor &colour);
QByteArray imageBytes(const QSize &size, const QColor &colour, const char *format);
QByteArray pngBytes(const QSize &size, const QColor &colour);
// The first 64 bytes of a 16-bit PNG: Qt and libvips refuse it at once,
// DevIL spins on it until the decoder's time limit stops it.
QByteArray pngThatStallsDevil();
// data compressed as gzip writes it (one member), as in an ".svgz" file.
QByteArray gzipped(const QByteArray &data);
// An SVG drawing of one rectangle in one colour, filling its width x height.
QByteArray svgDrawing(const QSize &size, const QColor &colour);
// netpbm's PAM (which only ImageMagick reads) of one colour.
QByteArray pamPicture(const QSize &size, const QColor &colour);
// A small image in the format its ending names (Qt's writers).
void makeImage(const QString &path, const QSize &size = QSize(16, 12), const char *format = nullptr);
// A PDF of blank A4 pages (Qt's writer).
void makePdf(const QString &path, int pages);
// A PDF of pages (A4 unless given) each filled with one colour, in order
// (Qt's writer).
void makeColouredPdf(const QString &path, const QList<QColor> &colours, const QPageSize &pageSize = QPageSize(QPageSize::A4));
// A GIF with the given number of frames (ImageMagick's writer), each of
// one colour of its own: gifFrameColour(frame, frames).
void makeGif(const QString &path, int frames, const QSize &size = QSize(8, 8));
QColor gifFrameColour(int frame, int frames);
// Puts an XMP packet with the given rdf:Description attributes into an
// existing image, e.g. xmlns:GPano="..." GPano:ProjectionType="equirectangular".
void setXmpAttributes(const QString &path, const QString &attributes);
// Sets the EXIF orientation tag of an existing image to value ("1" ... "8",
// or anything else a camera might write).
void setExifOrientation(const QString &path, const QString &value);
// A picture of four colours, one in each quarter, as stored: red at the
// top left, green at the top right, blue at the bottom left and yellow at
// the bottom right; 64 x 32, wider than high, so that a quarter turn shows
// in its size too (quarters of 32 x 16 keep JPEG's blocks of one colour).
QImage fourColours();
// The colours of img's corners, looked at a little inside (top left, top
// right, bottom left, bottom right), each named as the nearest of the four
// of fourColours(): "red green blue yellow" for it as stored.
QString cornerColours(const QImage &img);
// The rows of the format database for JPEG and for TIFF, by uniqueid.
constexpr int jpegFormatRow = 11485;
constexpr int tiffFormatRow = 20742;
// Has only `library` (the column of a library that reads pictures: "qt",
// "imagemagick", "libvips" or "devil") read the formats of the rows given
// in a format database file, as a user does. Returns the rows' flags as
// they were, for restoreLibraries(); fails the calling test when a row or
// the file cannot be changed.
QHash<int, QList<int>> onlyLibraryReads(const QString &databaseFile, const QString &library, const QList<int> &rows);
void restoreLibraries(const QString &databaseFile, const QHash<int, QList<int>> &flags);
// A short silent video (make_motion_video.py): QuickTime for a ".mov"
// ending, otherwise MP4 with the 24-byte "ftypmp42" box of motion photos.
void makeMotionVideo(const QString &path, int frames = 100);
// Runs a script of tests/fixtures with python3 and the given arguments.
void runFixtureScript(const QString &script, const QStringList &arguments);
// A decoder that answers what the test tells it (tests/data/decoder-
// standin.py): a program beside answersFile, to be named by
// GLIMMORA_DECODER, that takes each answer from that file and logs each
// request to answersFile + ".log"; "--facts" it leaves to the decoder that
// GLIMMORA_DECODER names while it is made.
QString decoderStandIn(const QString &answersFile);
// A small DNG photo; options as make_dng.py takes them, e.g.
// {"--raw", "320x240", "--preview", "160x120"}.
void makeDng(const QString &path, const QStringList &options);
// A GIMP image of one layer in one colour (make_xcf.py).
void makeXcf(const QString &path, const QSize &size, const QColor &colour);
// An ILBM picture in one colour (netpbm's ppmmake | ppmtoilbm).
void makeIlbm(const QString &path, const QSize &size, const QColor &colour);
// A JPEG XL picture in one colour, lossless, from libvips's own writer.
void makeJxl(const QString &path, const QSize &size, const QColor &colour);
// A HEIF picture of these pixels, alpha included, lossless, from libvips's
// own writer (through libheif): AV1 coded for a name ending in ".avif",
// else HEVC coded (HEIC).
void makeHeif(const QString &path, const QImage &picture);
// A Softimage PIC picture in one colour, uncompressed, with an opaque alpha
// channel (DevIL writes the rows of one without alpha past its buffer).
QByteArray softimagePic(const QSize &size, const QColor &colour);
// One page of a DjVu document: a picture of one colour, or (with no
// colour) a page that only claims its size and holds nothing to draw.
struct DjvuPage
{
    QSize size;
    QColor colour = {};
};
// A DjVu document of these pages, in order: one page as c44 (package
// djvulibre-bin) writes it, several bundled with djvm. Without those
// programs the calling test fails.
void makeDjvu(const QString &path, const QList<DjvuPage> &pages);

// The set-up object of a Qt Quick test runner: the isolated environment
// and the web engine's needs before the application object exists, the
// program's names once it does. Runners add their engine set-up.
class QuickTestSetup : public QObject
{
    Q_OBJECT

public:
    QuickTestSetup()
    {
        m_environment.applyToThisProcess();
        prepareForWebViews();
    }

public slots:
    void applicationAvailable()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
        QCoreApplication::setOrganizationName(QString());
    }

protected:
    IsolatedEnvironment m_environment;
};

// main() of a Qt Quick test runner, after its set-up object exists: the
// tests of sourceDir, or of the file that -input names. A run in which no
// test function ran fails, which Qt Quick Test alone lets pass (a file
// without test_ functions, or whose TestCase never runs).
int runQuickTests(int argc, char **argv, const char *name, const char *sourceDir, QObject *setup);

// A small web server on the loopback address, for downloads. Every path
// answers as route() set it (the query is ignored); any other path gets a
// 404 page.
class HttpServer : public QObject
{
    Q_OBJECT

public:
    struct Route
    {
        QByteArray body;
        int status = 200;
        // the Content-Length sent: -1 for the body's size, -2 for none at
        // all (the end of the body is then told by closing the connection)
        qint64 length = -1;
        // how much of the body is sent: -1 for all of it; a transfer that
        // sends less then stalls with the connection kept open
        qint64 sent = -1;
        // a pause between the head and the body
        int delayMs = 0;
    };

    HttpServer();

    void route(const QByteArray &path, const Route &answer) { m_routes.insert(path, answer); }
    Q_INVOKABLE QString url(const QString &path) const;
    QString origin() const;
    // The requests received so far, each as its head arrived.
    QList<QByteArray> requests() const { return m_requests; }
    Q_INVOKABLE int requestCount() const { return int(m_requests.size()); }

private:
    void answer(QTcpSocket *socket, const QByteArray &request);

    QTcpServer m_server;
    QHash<QByteArray, Route> m_routes;
    QList<QByteArray> m_requests;
};

// The body of a test's main(): runs the test object inside an isolated
// environment of its own, as the program "Glimmora".
template<typename TestObject>
int runIsolated(int argc, char **argv)
{
    IsolatedEnvironment environment;
    environment.applyToThisProcess();
    prepareForWebViews();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
    QCoreApplication::setOrganizationName(QString());
    TestObject tc;
    return QTest::qExec(&tc, argc, argv);
}

} // namespace GYTest

Q_DECLARE_METATYPE(GYTest::ArchiveEntry)

// Fails the calling test function when a program or file that a package of
// scripts/packages.txt brings is missing (see GYTest::missingTool).
#define GY_REQUIRE_TOOL(program, package)                                                                              \
    do {                                                                                                               \
        const QString gyMissingTool = GYTest::missingTool(program, package);                                           \
        if (!gyMissingTool.isEmpty())                                                                                  \
            QFAIL(qPrintable(gyMissingTool));                                                                          \
    } while (false)

// Skips the calling test function for something no package can give (see
// GYTest::unavailableReason).
#define GY_SKIP_UNAVAILABLE(reason) QSKIP(qPrintable(GYTest::unavailableReason(reason)))

// main() of a test that runs inside an isolated environment of its own.
#define GY_TEST_MAIN(TestObject)                                                                                       \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return GYTest::runIsolated<TestObject>(argc, argv);                                                            \
    }
