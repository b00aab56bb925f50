// GLib's headers use the name "signals": libvips comes before anything of Qt.
#include <vips/vips.h>

#include "gytesthelper.h"

#include "files/plugins/gyc_loadfile_libvips.h"
#include "files/plugins/gyc_loadfile_magick.h"
#include "gyc_startup.h"
#include "singletons/gyc_fileformats.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_scriptsimages.h"

#include <Magick++.h>
// Exiv2 0.27's image handle is a std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include <archive.h>
#include <archive_entry.h>
#include <lcms2.h>
#include <zlib.h>

#include <QDataStream>
#include <QProcess>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPdfWriter>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <malloc.h>
#include <QThread>

#include <chrono>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace GYTest {

// Prepares the engine as the program does, then loads the QML text. Null unless exactly one root
// object results and it is shown as a window.
QObject *loadHarness(QQmlApplicationEngine &engine, const QByteArray &harness)
{
    GYCStartup::prepareEngine(engine);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.loadData(harness);
    if (engine.rootObjects().size() != 1)
        return nullptr;
    QObject *window = engine.rootObjects().constFirst();
    return QTest::qWaitForWindowExposed(qobject_cast<QQuickWindow *>(window)) ? window : nullptr;
}

// Chooses the codecs from the file's suffix and the MIME type found by name and content, from the
// format tables, then loads with them; the sizes and images come back through the reference
// arguments.
QString magickLoad(const QString &file, const QSize &maxSize, QSize &origSize, QImage &img, Magick::Image &magickImg)
{
    const GYCFileFormats &formats = GYCFileFormats::get();
    const QString mime = QMimeDatabase().mimeTypeForFile(file, QMimeDatabase::MatchDefault).name();
    const QStringList codecs = GYCLoadFileMagick::candidates(QFileInfo(file).suffix(), mime, formats.getMagick(),
                                                             formats.getMagickMimeType());
    return GYCLoadFileMagick::load(file, maxSize, codecs, origSize, img, magickImg);
}

// A name starting with '/' is checked as a path, any other is searched for in PATH. Empty means
// present; missingTool("xprop", "x11-utils") otherwise reads "xprop is not installed: it comes
// with the package x11-utils (scripts/packages.txt)".
QString missingTool(const QString &program, const QString &package)
{
    const bool there = program.startsWith(QLatin1Char('/')) ? QFileInfo::exists(program)
                                                             : !QStandardPaths::findExecutable(program).isEmpty();
    if (there)
        return {};
    return QStringLiteral("%1 is not installed: it comes with the package %2 (scripts/packages.txt)").arg(program, package);
}

// The pipeline is split like a shell command line, so quoting in it counts. True only when
// gst-launch ends normally with code 0 within 60 s.
bool gstLaunch(const QString &pipeline)
{
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"), QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
    return gst.waitForFinished(60000) && gst.exitStatus() == QProcess::NormalExit && gst.exitCode() == 0;
}

// Without gst-inspect no element is checked and that alone is reported. Each element is asked for
// with --exists; every missing one adds its own sentence, and the result is empty when all are
// there.
QString missingGstElements(const QList<std::pair<QString, QString>> &elements)
{
    const QString inspect = missingTool(QStringLiteral("gst-inspect-1.0"), QStringLiteral("gstreamer1.0-tools"));
    if (!inspect.isEmpty())
        return inspect;
    QStringList missing;
    for (const auto &[element, package] : elements) {
        QProcess gst;
        gst.start(QStringLiteral("gst-inspect-1.0"), {QStringLiteral("--exists"), element});
        if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0)
            missing << QStringLiteral("the GStreamer element %1 is not installed: it comes with the package %2").arg(element, package);
    }
    if (missing.isEmpty())
        return {};
    return missing.join(QStringLiteral("; ")) + QStringLiteral(" (scripts/packages.txt)");
}

// Runs the Qt Quick tests and fails a run in which no test function ran. Listing options are
// passed on unchanged, as they run no function and would otherwise count as such a run.
int runQuickTests(int argc, char **argv, const char *name, const char *sourceDir, QObject *setup)
{
    QList<QByteArray> arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QByteArray(argv[i]);
    // a listing runs no test function
    for (const char *listing : {"-functions", "-datatags", "-help", "--help", "-h"}) {
        if (arguments.contains(listing))
            return quick_test_main_with_setup(argc, argv, name, sourceDir, setup);
    }
    // The results are also written as text into a file of their own, where
    // the test functions that ran are counted; the output asked for (by
    // default plain text on stdout) stays as it is.
    QTemporaryDir resultsDir;
    const QString results = resultsDir.filePath(QStringLiteral("results.txt"));
    // Any -o replaces Qt Test's default output, so when the caller gave none, plain text on stdout
    // is asked for explicitly before the file's.
    if (!arguments.contains("-o"))
        arguments << "-o" << "-,txt";
    arguments << "-o" << QFile::encodeName(results) + ",txt";
    // The pointers point into the QByteArrays of arguments, which are not changed until the call
    // returns.
    std::vector<char *> pointers;
    for (QByteArray &argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    const int code = quick_test_main_with_setup(int(arguments.size()), pointers.data(), name, sourceDir, setup);

    // Matches a result line and captures the function: "PASS   : tst_x::test_open(row)" gives
    // test_open. Each data row is a line of its own, so one function can count several times; only
    // whether any ran matters.
    static const QRegularExpression resultLine(QStringLiteral("^(?:PASS|FAIL!|SKIP|XFAIL|XPASS) +: .*?::(\\w+)\\("),
                                               QRegularExpression::MultilineOption);
    int ran = 0;
    QRegularExpressionMatchIterator it = resultLine.globalMatch(QString::fromUtf8(readFile(results)));
    while (it.hasNext()) {
        const QString function = it.next().captured(1);
        if (function != QLatin1String("initTestCase") && function != QLatin1String("cleanupTestCase"))
            ++ran;
    }
    // Only a run that otherwise passed is turned into a failure; a failing run keeps its code.
    if (code == 0 && ran == 0) {
        std::printf("FAIL!  : %s no test function ran: a test file needs a TestCase with test_ functions that runs\n", name);
        return 1;
    }
    return code;
}

// unavailableReason("no GPU") gives "unavailable here | no GPU".
QString unavailableReason(const QString &reason)
{
    // the "|" is what the entries' skip check looks for
    return QStringLiteral("unavailable here | ") + reason;
}

// The runtime folder is made owner-only, as the XDG rules want it 0700 and Qt warns about other
// permissions.
IsolatedEnvironment::IsolatedEnvironment()
{
    QDir().mkpath(configHome());
    QDir().mkpath(cacheHome());
    QDir().mkpath(runtimeDir());
    QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No sound device here: media would stall without a sink that takes
    // their sound, so ALSA gets its null device.
    writeFile(home() + QStringLiteral("/.asoundrc"),
              "pcm.!default { type null }\nctl.!default { type hw card 0 }\n");
}

// A copy of this process's environment with the four folders replaced and the offscreen platform,
// so the program started with it needs no display and writes nothing of the real user.
QProcessEnvironment IsolatedEnvironment::processEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
    env.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

// Only the four folders; the platform is left as it is. Processes started afterwards inherit them
// too.
void IsolatedEnvironment::applyToThisProcess() const
{
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(configHome()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheHome()));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
}

void IsolatedEnvironment::writeSettings(const QByteArray &content) const
{
    QDir().mkpath(appConfigDir());
    writeFile(appConfigDir() + QStringLiteral("/settings"), content);
}

// Takes effect only when called before the application object is created.
void prepareForWebViews()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Each item is "id=href", split at its first '=': "c1=ch1.xhtml" gives id c1 and href ch1.xhtml.
// Title, metadata and hrefs are put in as they stand, so they are XML of their own. The guide
// element is written only when guide is not empty.
QByteArray epubPackageDocument(const QString &title, const QStringList &items, const QStringList &spine,
                               const QString &metadata, const QStringList &guide)
{
    QString manifest;
    for (const QString &item : items)
        manifest += QStringLiteral("<item id=\"%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>")
                        .arg(item.section('=', 0, 0), item.section('=', 1));
    QString itemrefs;
    for (const QString &id : spine)
        itemrefs += QStringLiteral("<itemref idref=\"%1\"/>").arg(id);
    QString references;
    for (const QString &href : guide)
        references += QStringLiteral("<reference type=\"text\" href=\"%1\"/>").arg(href);
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">"
                          "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>%1</dc:title>%2</metadata>"
                          "<manifest>%3</manifest><spine toc=\"ncx\">%4</spine>%5</package>\n")
        .arg(title, metadata, manifest, itemrefs, guide.isEmpty() ? QString() : QStringLiteral("<guide>%1</guide>").arg(references))
        .toUtf8();
}

// The window manager goes before the server. Each is asked to end, then killed after 5 s.
PrivateDisplay::~PrivateDisplay()
{
    for (QProcess *process : {&m_windowManager, &m_server}) {
        if (process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
}

// Both tools are checked before anything starts, so a missing one leaves no process behind.
QString PrivateDisplay::start(const QSize &screen, bool windowManager)
{
    if (windowManager) {
        const QString missing = missingTool(QStringLiteral("openbox"), QStringLiteral("openbox"));
        if (!missing.isEmpty())
            return missing;
    }
    const QString missing = missingTool(QStringLiteral("Xvfb"), QStringLiteral("xvfb"));
    if (!missing.isEmpty())
        return missing;
    // -displayfd: the server takes the first display number free of
    // listening sockets (binding the abstract socket is what reserves it, so
    // two servers started at once cannot get the same one) and writes it
    // once it accepts connections.
    // -noreset: by default the server resets itself whenever its last client
    // leaves and drops every connection it has accepted but not yet set up;
    // a program connecting as the previous one (or a screenshot) ends would
    // fail with "could not connect to display".
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-wr"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!m_server.waitForStarted(60000))
        return QStringLiteral("Xvfb could not be started");
    if (!waitFor([&] { return m_server.canReadLine(); }, 60000))
        return QStringLiteral("Xvfb did not start");
    // The number the server writes on its stdout becomes the name: "99" gives ":99".
    m_name = QLatin1Char(':') + QString::fromLatin1(m_server.readLine().trimmed());
    if (!windowManager)
        return {};

    // The window manager is started on this display, so it needs m_name set above.
    m_windowManager.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    m_windowManager.start(QStringLiteral("openbox"), {});
    if (!m_windowManager.waitForStarted(60000))
        return QStringLiteral("openbox did not start");
    // the manager announces itself on the root window once it runs
    if (!waitFor([&] { return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                  .contains("window id"); },
                 60000))
        return QStringLiteral("openbox did not take over the display");
    return {};
}

// WAYLAND_DISPLAY is removed so that a program that would prefer Wayland uses this X display.
QProcessEnvironment PrivateDisplay::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("DISPLAY"), m_name);
    base.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    base.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return base;
}

// Empty when the tool fails, ends with a code other than 0, or does not end within 60 s (then it
// is killed).
QByteArray PrivateDisplay::run(const QString &program, const QStringList &arguments) const
{
    QProcess tool;
    tool.setProcessEnvironment(environment(QProcessEnvironment::systemEnvironment()));
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000)) {
        tool.kill();
        tool.waitForFinished(5000);
        return {};
    }
    return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0 ? tool.readAllStandardOutput() : QByteArray();
}

// Captures the root window as PNG on stdout; when import fails the data are empty and the image is
// null.
QImage PrivateDisplay::screenshot() const
{
    const QByteArray png = run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")});
    return QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGB32);
}

// Every 10 ms the thread opens the path for writing without blocking and closes it at once,
// writing nothing. On a FIFO such an open fails unless some process has it open for reading, so
// m_opened becomes true once a reader appears, and stays true.
FifoWatch::FifoWatch(const QString &path)
    : m_name(QFile::encodeName(path))
    , m_thread([this] {
        while (!m_stop) {
            const int fd = ::open(m_name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    })
{
}

// The thread sees m_stop within one 10 ms sleep.
FifoWatch::~FifoWatch()
{
    m_stop = true;
    m_thread.join();
}

// cond is checked before any wait, so a condition already true returns at once. qWait processes
// events between checks, so signals and queued work go on while waiting.
bool waitFor(const std::function<bool()> &cond, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!cond()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// A 64×64 8-bit BMP with 97 palette entries, where entry 5 is red, 40 blue and every other green.
// The pixels begin after the 14-byte file header, the 40-byte info header and the 388-byte
// palette, at 442.
QByteArray redOverBlueBitmap()
{
    constexpr int side = 64;
    constexpr int entries = 97;
    QByteArray bmp;
    QDataStream stream(&bmp, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    const quint32 pixelsAt = 14 + 40 + entries * 4;
    stream.writeRawData("BM", 2);
    stream << quint32(pixelsAt + side * side) << quint32(0) << pixelsAt;
    stream << quint32(40) << qint32(side) << qint32(side) << quint16(1) << quint16(8) << quint32(0)
           << quint32(side * side) << qint32(2835) << qint32(2835) << quint32(0) << quint32(0);
    for (int i = 0; i < entries; ++i) {
        const QRgb colour = i == 5 ? qRgb(255, 0, 0) : i == 40 ? qRgb(0, 0, 255) : qRgb(0, 255, 0);
        stream << quint8(qBlue(colour)) << quint8(qGreen(colour)) << quint8(qRed(colour)) << quint8(0);
    }
    // rows from the bottom up
    for (int y = 0; y < side; ++y)
        bmp += QByteArray(side, char(y < side / 2 ? 40 : 5));
    return bmp;
}

// Allocates many blocks over a range of sizes, fills each one's whole usable size with the pattern
// and frees them, so that later allocations of this process may get memory still holding the
// pattern.
void leaveBytesInMemory(char pattern)
{
    // (small ones step by step, as the allocator keeps them apart by size;
    // larger ones by doubling, which freed once are kept on the heap too)
    std::vector<void *> blocks;
    // 4096 blocks, 16 bytes up to 64 KiB.
    for (std::size_t size = 16; size <= 64 * 1024; size += 16)
        blocks.push_back(std::malloc(size));
    // Each size and one and a half times it: 128 and 192 KiB, 256 and 384 KiB, and so on up to 8
    // and 12 MiB.
    for (std::size_t size = 128 * 1024; size <= 8 * 1024 * 1024; size *= 2) {
        for (const std::size_t more : {std::size_t(0), size / 2})
            blocks.push_back(std::malloc(size + more));
    }
    for (void *block : blocks) {
        if (block != nullptr)
            std::memset(block, pattern, malloc_usable_size(block));
    }
    // a block after them, kept, so that the freed ones are not handed back
    // to the system as the heap's free end
    static std::vector<void *> guards;
    // guards is static and never freed.
    guards.push_back(std::malloc(16));
    for (void *block : blocks)
        std::free(block);
}

// glibc's MALLOC_PERTURB_ fills freed memory with the pattern and new allocations with its
// complement; 0 turns it off.
QProcessEnvironment withDirtyMemory(QProcessEnvironment environment, quint8 pattern)
{
    environment.insert(QStringLiteral("MALLOC_PERTURB_"), QString::number(pattern));
    return environment;
}

// Starts the program with its arguments as raw bytes, so bytes not valid in the locale reach it
// unchanged. QProcess forks and runs the modifier in the child before its own exec; the modifier's
// execve replaces the child, so the program path is used as given, without PATH search. If execve
// fails the child ends with 127.
void startWithBytes(QProcess &process, const QString &program, const QList<QByteArray> &arguments,
                    bool quitSignalsAtDefault, bool ownProcessGroup)
{
    // (made before the fork: the child only calls execve)
    auto strings = std::make_shared<std::vector<QByteArray>>();
    strings->push_back(QFile::encodeName(program));
    for (const QByteArray &argument : arguments)
        strings->push_back(argument);
    auto environment = std::make_shared<std::vector<QByteArray>>();
    // With no environment set on the process, the child gets this process's.
    const QStringList variables = process.processEnvironment().isEmpty() ? QProcessEnvironment::systemEnvironment().toStringList()
                                                                          : process.processEnvironment().toStringList();
    for (const QString &variable : variables)
        environment->push_back(variable.toLocal8Bit());
    auto argv = std::make_shared<std::vector<char *>>();
    for (QByteArray &string : *strings)
        argv->push_back(string.data());
    argv->push_back(nullptr);
    auto envp = std::make_shared<std::vector<char *>>();
    for (QByteArray &variable : *environment)
        envp->push_back(variable.data());
    envp->push_back(nullptr);
    // The vectors are captured by shared pointer, so they live as long as the copies of the
    // modifier QProcess keeps.
    process.setChildProcessModifier([strings, environment, argv, envp, quitSignalsAtDefault, ownProcessGroup] {
        // Signals ignored in the parent stay ignored across exec; these two are set back so that
        // terminating the child works.
        if (quitSignalsAtDefault) {
            ::signal(SIGTERM, SIG_DFL);
            ::signal(SIGINT, SIG_DFL);
        }
        // The child leads a new process group, so a signal sent to that group reaches it and its
        // children but not the test.
        if (ownProcessGroup)
            ::setpgid(0, 0);
        ::execve(argv->at(0), argv->data(), envp->data());
        ::_exit(127);
    });
    process.start(program, QStringList());
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// QVERIFY and QCOMPARE in a helper return from the helper only; the calling test goes on unless it
// checks for a failure itself.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(content), content.size());
}

// Opened for reading and writing because setting the time needs an open file; a missing file is
// created.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Writes new content of the same size over the file, in place or by renaming a sibling ".new" over
// it (a new inode), then sets the access and modification times back, so size and time match the
// old file. The final check requires the inode to be the same exactly when inPlace is set.
void replaceKeepingSizeAndTime(const QString &path, const QByteArray &content, bool inPlace)
{
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QCOMPARE(qint64(content.size()), qint64(before.st_size));
    const QString written = inPlace ? path : path + QStringLiteral(".new");
    writeFile(written, content);
    if (!inPlace)
        QCOMPARE(::rename(QFile::encodeName(written).constData(), QFile::encodeName(path).constData()), 0);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_ino == before.st_ino, inPlace);
}

// The permission and special bits, following symlinks: a 0644 file gives 0100644 & 07777 = 0644. 0
// when stat fails.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// The folder is the one the config singleton gives at the time of the call.
void writeSettings(const QByteArray &content)
{
    const QString folder = GYCConfigFiles::get().getConfigDir();
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/settings"), content);
}

// PATH becomes only the folder, so the scripts and `which` are the only programs found by name.
// Scripts need their own #! line; the variable is not set back here.
void onlyPrograms(const QTemporaryDir &bin, const QMap<QString, QByteArray> &scripts)
{
    // a second call for the same folder finds `which` there already
    const QString which = bin.filePath(QStringLiteral("which"));
    QVERIFY(QFileInfo(which).isSymLink() || QFile::link(QStringLiteral("/usr/bin/which"), which));
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        const QString file = bin.filePath(it.key());
        writeFile(file, it.value());
        QVERIFY(QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner));
    }
    qputenv("PATH", QFile::encodeName(bin.path()));
}

// The final newline's empty piece is dropped, so empty output gives an empty list.
QStringList logLines(const QByteArray &stderrOutput)
{
    QStringList lines = QString::fromLocal8Bit(stderrOutput).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Matches one whole log line: date, time with milliseconds, the letter in brackets, a name without
// colons, "::", anything, "::", a line number, ": " and the message, escaped so it is matched
// literally. Anchored at both ends.
QString logLinePattern(char letter, const QString &message)
{
    return QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[%1\] [^:]+::.*::\d+: %2$)")
        .arg(QString(QLatin1Char(letter)), QRegularExpression::escape(message));
}

// All threads start before any is waited for; each is then given timeoutMs in turn. The job gets
// the thread's index, 0 to threads - 1.
void runConcurrently(int threads, const std::function<void(int)> &job, int timeoutMs)
{
    QList<QThread *> running;
    for (int t = 0; t < threads; ++t) {
        running << QThread::create(job, t);
        running.last()->start();
    }
    for (QThread *thread : std::as_const(running)) {
        QVERIFY(thread->wait(timeoutMs));
        delete thread;
    }
}

namespace {

// The reflected CRC-32 as PNG chunks carry it, bit by bit: 0u - (crc & 1u) is all ones when the
// low bit is set, so the polynomial is applied only then.
quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Big-endian length of the data alone, the type, the data, and the CRC over type and data.
QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray chunk;
    QDataStream(&chunk, QIODevice::WriteOnly) << quint32(data.size());
    QByteArray crc;
    QDataStream(&crc, QIODevice::WriteOnly) << crc32(type + data);
    return chunk + type + data + crc;
}

} // namespace

// The first test that holds wins, so the order of the list sets precedence; "img" when none does.
QString kindOf(const QString &path)
{
    GYCScriptsImages &images = GYCScriptsImages::get();
    const std::initializer_list<std::pair<const char *, bool (GYCScriptsImages::*)(QString)>> tests = {
        {"url", &GYCScriptsImages::isURL},         {"doc", &GYCScriptsImages::isPDFDocument},
        {"bok", &GYCScriptsImages::isEpub},        {"arc", &GYCScriptsImages::isArchive},
        {"mpv", &GYCScriptsImages::isMpvVideo},    {"vid", &GYCScriptsImages::isQtVideo},
        {"ani", &GYCScriptsImages::isItAnimated},  {"sph", &GYCScriptsImages::isPhotoSphere},
        {"svg", &GYCScriptsImages::isSVG},         {"txt", &GYCScriptsImages::isTextDocument},
        {"aud", &GYCScriptsImages::isAudio},
    };
    for (const auto &[code, test] : tests) {
        if ((images.*test)(path))
            return QString::fromLatin1(code);
    }
    return QStringLiteral("img");
}

// The first call gets only the size, the second fills the buffer. The profile is closed here, so
// the caller must not use it afterwards.
QByteArray takeIccProfile(void *lcmsProfile)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(lcmsProfile, nullptr, &size);
    QByteArray icc(qsizetype(size), '\0');
    cmsSaveProfileToMem(lcmsProfile, icc.data(), &size);
    cmsCloseProfile(lcmsProfile);
    return icc;
}

QByteArray proPhotoProfile()
{
    const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    cmsToneCurve *gamma = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve *curves[3] = {gamma, gamma, gamma};
    cmsHPROFILE profile = cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves);
    cmsFreeToneCurve(gamma);
    return takeIccProfile(profile);
}

// The header states the given size and depth with colour type 6 (RGBA), while the image data are a
// fixed few bytes that do not hold that many pixels.
QByteArray pngClaiming(quint32 width, quint32 height, quint8 bitDepth)
{
    QByteArray ihdr;
    QDataStream(&ihdr, QIODevice::WriteOnly) << width << height << bitDepth << quint8(6) << quint8(0) << quint8(0)
                                             << quint8(0);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
           + pngChunk("IDAT", QByteArray::fromHex("789c030000000001")) + pngChunk("IEND", {});
}

// The screen and the one image both state the given size; 0x80 marks a global colour table of two
// entries, black and white. All numbers are little-endian, as GIF stores them.
QByteArray gifClaiming(quint16 width, quint16 height)
{
    QByteArray gif("GIF89a");
    QDataStream stream(&gif, QIODevice::Append);
    stream.setByteOrder(QDataStream::LittleEndian);
    // screen with a global table of two colours, one image filling it, a
    // minimal code stream
    stream << width << height << quint8(0x80) << quint8(0) << quint8(0);
    stream << quint8(0) << quint8(0) << quint8(0) << quint8(255) << quint8(255) << quint8(255);
    stream << quint8(',') << quint16(0) << quint16(0) << width << height << quint8(0);
    stream << quint8(2) << quint8(2) << quint8(0x44) << quint8(0x01) << quint8(0) << quint8(';');
    return gif;
}

// Writes a real 16×16 JPEG, then overwrites the height and width in its frame header, so the
// header claims a size the data do not hold. Empty when writing fails or no frame header is found.
QByteArray jpegClaiming(quint16 width, quint16 height, bool progressive)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "JPEG");
    writer.setProgressiveScanWrite(progressive);
    QImage small(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            small.setPixel(x, y, qRgb(x * 16, y * 16, 128));
    }
    if (!writer.write(small))
        return {};
    // the segments up to the frame header: its height and width follow
    // the marker, the length and the precision
    for (qsizetype at = 2; at + 9 <= jpeg.size();) {
        const quint8 marker = quint8(jpeg.at(at + 1));
        if (marker == 0xc0 || marker == 0xc2) {
            QByteArray size;
            QDataStream(&size, QIODevice::WriteOnly) << height << width;
            // At offset 5 from the FF: after the marker (2), the length (2) and the precision (1),
            // the height then the width, big-endian.
            jpeg.replace(at + 5, 4, size);
            return jpeg;
        }
        // A segment whose length reads 16 moves at on by 18.
        at += 2 + (quint8(jpeg.at(at + 2)) << 8 | quint8(jpeg.at(at + 3)));
    }
    return {};
}

// Builds a baseline grey JPEG by hand: a quantisation table of ones, one 8-bit component, a DC and
// an AC table of one one-bit code each, and entropy data of all zero bits, so every block has DC
// difference 0 and ends at once.
QByteArray greyJpeg(quint16 width, quint16 height)
{
    QByteArray jpeg;
    QDataStream stream(&jpeg, QIODevice::WriteOnly);
    // The stored length counts its own two bytes besides the data.
    const auto segment = [&stream](quint8 marker, const QByteArray &data) {
        stream << quint8(0xff) << marker << quint16(data.size() + 2);
        stream.writeRawData(data.constData(), int(data.size()));
    };
    stream << quint8(0xff) << quint8(0xd8);
    segment(0xdb, QByteArray(1, '\0') + QByteArray(64, '\1'));
    QByteArray frame;
    QDataStream(&frame, QIODevice::WriteOnly) << quint8(8) << height << width << quint8(1) << quint8(1) << quint8(0x11)
                                              << quint8(0);
    segment(0xc0, frame);
    // one code of one bit in each table: "0" is a DC difference of 0, and
    // "0" ends the block
    const QByteArray oneCode = QByteArray(1, '\1') + QByteArray(15, '\0') + QByteArray(1, '\0');
    segment(0xc4, QByteArray(1, '\x00') + oneCode);
    segment(0xc4, QByteArray(1, '\x10') + oneCode);
    segment(0xda, QByteArray::fromHex("010100003f00"));
    // Two bits a block, rounded up to bytes: 100×50 gives 13 × 7 = 91 blocks, 182 bits, (182 + 7)
    // / 8 = 23 bytes.
    const qint64 blocks = qint64((width + 7) / 8) * ((height + 7) / 8);
    jpeg += QByteArray((blocks * 2 + 7) / 8, '\0');
    jpeg += QByteArray::fromHex("ffd9");
    return jpeg;
}

// VmHWM, the peak resident size in kB, which never falls while the process lives. 0 when the
// status cannot be read, as for a process that has ended.
qint64 peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    static const QRegularExpression line(QStringLiteral("^VmHWM:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    return line.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

// A process matches when each given argument is among its command-line arguments, in any order;
// this process itself is checked too. An empty list matches the first process found.
bool processRunningWith(const QStringList &arguments)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool number = false;
        entry.toLongLong(&number);
        if (!number)
            continue;
        QStringList held;
        for (const QByteArray &argument : readFile(QStringLiteral("/proc/%1/cmdline").arg(entry)).split('\0'))
            held << QString::fromLocal8Bit(argument);
        if (std::all_of(arguments.begin(), arguments.end(), [&](const QString &a) { return held.contains(a); }))
            return true;
    }
    return false;
}

// pid 0 reads this process's maps. A library mapped in several regions has several lines, hence
// the removal of duplicates.
QStringList controlsLibraries(qint64 pid)
{
    const QString maps = pid == 0 ? QStringLiteral("/proc/self/maps") : QStringLiteral("/proc/%1/maps").arg(pid);
    QStringList found;
    for (const QByteArray &line : readFile(maps).split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromLocal8Bit(line.mid(slash));
        const QString name = path.section(QLatin1Char('/'), -1).toLower();
        if (name.contains(QLatin1String("quickcontrols2")) || name.contains(QLatin1String("quicktemplates2plugin")))
            found.append(path);
    }
    found.removeDuplicates();
    return found;
}

// Polls the peak every 5 ms while waiting. VmHWM is a high-water mark, so sampling misses only
// what grows in the last moments before the process ends. On timeout the process is killed and
// finished stays unset.
WatchedRun runWatchingMemory(const QString &program, const QStringList &args, const QProcessEnvironment &env,
                             int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, args);
    WatchedRun run;
    if (!process.waitForStarted())
        return run;
    QElapsedTimer timer;
    timer.start();
    const qint64 pid = process.processId();
    while (!process.waitForFinished(5)) {
        run.peakKiB = std::max(run.peakKiB, peakMemoryKiB(pid));
        if (timer.elapsed() > timeoutMs) {
            process.kill();
            process.waitForFinished();
            run.ms = timer.elapsed();
            return run;
        }
    }
    run.ms = timer.elapsed();
    run.finished = true;
    run.status = process.exitStatus();
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Starts the program with posix_spawn, by its path and with exactly env (an empty env gives an
// empty environment), stdin from /dev/null and stdout and stderr into temporary files, so no pipe
// can fill and block it. It is reaped with wait4 for its resource use.
WatchedRun runCountingStartedProcesses(const QString &program, const QStringList &args,
                                       const QProcessEnvironment &env, int timeoutMs)
{
    WatchedRun run;
    QTemporaryFile out;
    QTemporaryFile err;
    if (!out.open() || !err.open())
        return run;
    QList<QByteArray> words{QFile::encodeName(program)};
    for (const QString &arg : args)
        words << arg.toLocal8Bit();
    QList<QByteArray> settings;
    for (const QString &entry : env.toStringList())
        settings << entry.toLocal8Bit();
    const auto pointers = [](QList<QByteArray> &list) {
        std::vector<char *> all;
        for (QByteArray &item : list)
            all.push_back(item.data());
        all.push_back(nullptr);
        return all;
    };
    std::vector<char *> argv = pointers(words);
    std::vector<char *> envp = pointers(settings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The duplicated descriptors share the files' offsets with the child, which is why both files
    // are rewound before they are read.
    posix_spawn_file_actions_adddup2(&actions, out.handle(), 1);
    posix_spawn_file_actions_adddup2(&actions, err.handle(), 2);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;

    QElapsedTimer timer;
    timer.start();
    int status = 0;
    rusage usage{};
    // Polls without blocking every 10 ms; an interrupted wait is retried. On timeout the child is
    // killed and reaped, so no zombie is left.
    for (;;) {
        const pid_t ended = ::wait4(pid, &status, WNOHANG, &usage);
        if (ended == pid)
            break;
        if (ended < 0 && errno != EINTR)
            return run;
        if (timer.elapsed() > timeoutMs) {
            ::kill(pid, SIGKILL);
            while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
            }
            run.ms = timer.elapsed();
            return run;
        }
        QThread::msleep(10);
    }
    run.ms = timer.elapsed();
    run.finished = true;
    // A child ended by a signal counts as crashed, with code -1.
    run.status = WIFEXITED(status) ? QProcess::NormalExit : QProcess::CrashExit;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // (Linux counts it in KiB)
    run.peakKiB = usage.ru_maxrss;
    out.seek(0);
    err.seek(0);
    run.out = out.readAll();
    run.err = err.readAll();
    return run;
}

QImage solidImage(const QSize &size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The format is a QImage format name; an unsupported one gives empty bytes.
QByteArray imageBytes(const QSize &size, const QColor &colour, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    solidImage(size, colour).save(&buffer, format);
    return bytes;
}

// MAX_WBITS + 16 asks zlib for a gzip wrapper instead of a zlib one. The output buffer has
// deflateBound's size, enough for one deflate call with Z_FINISH to end the stream; anything else
// gives empty bytes.
QByteArray gzipped(const QByteArray &data)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

// One rect filling the drawing in the colour's #rrggbb name: QSize(40, 20) and red give width="40"
// height="20" fill="#ff0000".
QByteArray svgDrawing(const QSize &size, const QColor &colour)
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\">"
                          "<rect width=\"%1\" height=\"%2\" fill=\"%3\"/></svg>\n")
        .arg(size.width())
        .arg(size.height())
        .arg(colour.name())
        .toUtf8();
}

QByteArray pngBytes(const QSize &size, const QColor &colour)
{
    return imageBytes(size, colour, "png");
}

QByteArray pngThatStallsDevil()
{
    return QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000400000003010020000007eb9370b0000000467414d41"
                               "0000b18f0bfc6105000000206348524d00007a26000080");
}

// A PAM header for 8-bit RGB, then width × height pixels of three bytes: 2×2 gives the header and
// 12 bytes.
QByteArray pamPicture(const QSize &size, const QColor &colour)
{
    QByteArray pam = QStringLiteral("P7\nWIDTH %1\nHEIGHT %2\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n")
                         .arg(size.width())
                         .arg(size.height())
                         .toLatin1();
    const char pixel[3] = {char(colour.red()), char(colour.green()), char(colour.blue())};
    for (int i = 0; i < size.width() * size.height(); ++i)
        pam.append(pixel, 3);
    return pam;
}

void makeImage(const QString &path, const QSize &size, const char *format)
{
    QVERIFY2(solidImage(size, Qt::darkCyan).save(path, format), qPrintable(path));
}

// The painter's start makes the first page and each newPage one more, so there are pages pages,
// and one for any count below 2. The file is finished when the painter ends at the end of the
// scope.
void makePdf(const QString &path, int pages)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int p = 1; p < pages; ++p)
        writer.newPage();
}

// One page per colour, each filled over the whole paintable area in the writer's device units.
void makeColouredPdf(const QString &path, const QList<QColor> &colours, const QPageSize &pageSize)
{
    QPdfWriter writer(path);
    writer.setPageSize(pageSize);
    QPainter painter(&writer);
    for (qsizetype p = 0; p < colours.size(); ++p) {
        if (p > 0)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), colours.at(p));
    }
}

// Hues spread evenly round the circle: 4 frames give 0, 90, 180 and 270 degrees. qMax keeps a
// frame count of 0 from dividing by zero.
QColor gifFrameColour(int frame, int frames)
{
    // through its name, so that it holds 8 bits a channel as the GIF does
    return QColor(QColor::fromHsv(frame * 360 / qMax(1, frames), 255, 255).name());
}

void makeGif(const QString &path, int frames, const QSize &size)
{
    std::vector<Magick::Image> images;
    for (int i = 0; i < frames; ++i) {
        const std::string colour = gifFrameColour(i, frames).name().toStdString();
        Magick::Image frame(Magick::Geometry(size.width(), size.height()), Magick::Color(colour));
        // Magick's delay is in hundredths of a second: 100 ms a frame.
        frame.animationDelay(10);
        images.push_back(frame);
    }
    // All frames go into one file, its format taken from the path's suffix.
    Magick::writeImages(images.begin(), images.end(), path.toStdString());
    QVERIFY(QFileInfo::exists(path));
}

// The attributes are put as they stand into the Description element, and the packet replaces the
// file's whole XMP. Reading the metadata first keeps the rest of it when all is written back.
void setXmpAttributes(const QString &path, const QString &attributes)
{
    const QString packet = QStringLiteral(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" %1/></rdf:RDF></x:xmpmeta>").arg(attributes);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    image->setXmpPacket(packet.toStdString());
    image->writeMetadata();
#pragma GCC diagnostic pop
}

void setExifOrientation(const QString &path, const QString &value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
    image->readMetadata();
    // The text, such as "6", is parsed into the tag's type on assignment.
    image->exifData()["Exif.Image.Orientation"] = value.toStdString();
    image->writeMetadata();
#pragma GCC diagnostic pop
}

// Quadrants of a 64×32 picture: red top left, green top right, blue bottom left, yellow bottom
// right.
QImage fourColours()
{
    const QSize size(64, 32);
    QImage img(size, QImage::Format_RGB32);
    QPainter painter(&img);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, w, h, Qt::green);
    painter.fillRect(0, h, w, h, Qt::blue);
    painter.fillRect(w, h, w, h, Qt::yellow);
    return img;
}

// Samples one point an eighth of each side in from each corner and names the nearest of the four
// colours by the sum of channel differences, top left, top right, bottom left, bottom right. For
// 64×32 the points are x 8 and 55, y 4 and 27; fourColours() gives "red green blue yellow". Every
// point gets one of the four names, however far its colour is from all.
QString cornerColours(const QImage &img)
{
    if (img.isNull())
        return QStringLiteral("no picture");
    const std::pair<const char *, QColor> colours[] = {
        {"red", Qt::red}, {"green", Qt::green}, {"blue", Qt::blue}, {"yellow", Qt::yellow}};
    const int left = img.width() / 8;
    const int right = img.width() - 1 - left;
    const int top = img.height() / 8;
    const int bottom = img.height() - 1 - top;
    QStringList names;
    for (const QPoint &at : {QPoint(left, top), QPoint(right, top), QPoint(left, bottom), QPoint(right, bottom)}) {
        const QColor seen = img.pixelColor(at);
        const auto distance = [&seen](const QColor &c) {
            return qAbs(seen.red() - c.red()) + qAbs(seen.green() - c.green()) + qAbs(seen.blue() - c.blue());
        };
        const auto *nearest = std::min_element(std::begin(colours), std::end(colours), [&](const auto &a, const auto &b) {
            return distance(a.second) < distance(b.second);
        });
        names << QLatin1String(nearest->first);
    }
    return names.join(QLatin1Char(' '));
}

namespace {

// Flag lists follow this order.
const QStringList libraryColumns{QStringLiteral("qt"), QStringLiteral("imagemagick"), QStringLiteral("libvips"),
                                 QStringLiteral("devil")};

// Runs `work` on a connection of its own to the database file.
void withFormatDatabase(const QString &databaseFile, const std::function<void(QSqlDatabase &)> &work)
{
    // A fixed connection name, so these calls cannot nest. The inner scope ends the handle before
    // removeDatabase, which warns about a connection still in use.
    const QString name = QStringLiteral("gytest-formats");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databaseFile);
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Sets all four columns from flags, in libraryColumns order, then the row's id; exactly one row
// must change, so an unknown id fails.
void setLibraryFlags(QSqlDatabase &db, int row, const QList<int> &flags)
{
    QStringList assignments;
    for (const QString &column : libraryColumns)
        assignments << column + QStringLiteral("=?");
    QSqlQuery query(db);
    query.prepare(QStringLiteral("UPDATE imageformats SET %1 WHERE uniqueid=?").arg(assignments.join(QLatin1Char(','))));
    for (const int flag : flags)
        query.addBindValue(flag);
    query.addBindValue(row);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QCOMPARE(query.numRowsAffected(), 1);
}

} // namespace

// For each row, remembers its four flags, then sets the named library's column to 1 and the others
// to 0. A name not among the columns fails the contains check. A row listed twice is remembered
// with the flags already changed.
QHash<int, QList<int>> onlyLibraryReads(const QString &databaseFile, const QString &library, const QList<int> &rows)
{
    QHash<int, QList<int>> before;
    withFormatDatabase(databaseFile, [&](QSqlDatabase &db) {
        QList<int> only;
        for (const QString &column : libraryColumns)
            only << (column == library ? 1 : 0);
        QVERIFY(only.contains(1));
        for (const int row : rows) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT %1 FROM imageformats WHERE uniqueid=?").arg(libraryColumns.join(QLatin1Char(','))));
            query.addBindValue(row);
            QVERIFY2(query.exec() && query.next(), qPrintable(QStringLiteral("no format row %1").arg(row)));
            QList<int> flags;
            for (int i = 0; i < libraryColumns.size(); ++i)
                flags << query.value(i).toInt();
            before.insert(row, flags);
            setLibraryFlags(db, row, only);
        }
    });
    return before;
}

void restoreLibraries(const QString &databaseFile, const QHash<int, QList<int>> &flags)
{
    withFormatDatabase(databaseFile, [&](QSqlDatabase &db) {
        for (auto it = flags.cbegin(); it != flags.cend(); ++it)
            setLibraryFlags(db, it.key(), it.value());
    });
}

void makeMotionVideo(const QString &path, int frames)
{
    runFixtureScript(QStringLiteral("make_motion_video.py"), {path, QStringLiteral("--frames"), QString::number(frames)});
}

// A libarchive format name selects the format. An entry with linkTarget becomes a symlink, a name
// ending in '/' a folder, anything else a regular file. A raw name goes in as bytes unchanged.
// Every entry gets the same modification time.
void makeArchive(const QString &path, const QList<ArchiveEntry> &entries, const char *format)
{
    archive *writer = archive_write_new();
    QCOMPARE(archive_write_set_format_by_name(writer, format), ARCHIVE_OK);
    QCOMPARE(archive_write_open_filename(writer, QFile::encodeName(path).constData()), ARCHIVE_OK);
    for (const ArchiveEntry &item : entries) {
        archive_entry *entry = archive_entry_new();
        if (item.rawName.isEmpty())
            archive_entry_update_pathname_utf8(entry, item.name.toUtf8().constData());
        else
            archive_entry_copy_pathname(entry, item.rawName.constData());
        archive_entry_set_mtime(entry, 1700000000, 0);
        if (!item.linkTarget.isEmpty()) {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_perm(entry, 0777);
            archive_entry_update_symlink_utf8(entry, item.linkTarget.toUtf8().constData());
        } else if (item.name.endsWith(QLatin1Char('/'))) {
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
        } else {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_perm(entry, 0644);
            // A sparse entry states sparseSize and has one byte of data at its end, the rest a
            // hole; only that one zero byte is written.
            archive_entry_set_size(entry, item.sparseSize > 0 ? item.sparseSize : item.data.size());
            // all hole but the last byte
            if (item.sparseSize > 0)
                archive_entry_sparse_add_entry(entry, item.sparseSize - 1, 1);
        }
        // a raw name the format cannot mark as UTF-8 is written with a warning
        const int written = archive_write_header(writer, entry);
        // A warning is accepted only for an entry with a raw name.
        QVERIFY(written == ARCHIVE_OK || (written == ARCHIVE_WARN && !item.rawName.isEmpty()));
        const QByteArray data = item.sparseSize > 0 ? QByteArray(1, '\0') : item.data;
        if (!data.isEmpty())
            QCOMPARE(archive_write_data(writer, data.constData(), size_t(data.size())), la_ssize_t(data.size()));
        archive_entry_free(entry);
    }
    QCOMPARE(archive_write_close(writer), ARCHIVE_OK);
    archive_write_free(writer);
}

// Reads with every filter and format. Names are taken until the first error or the end; a file
// that cannot be opened gives an empty list.
QStringList archiveNames(const QString &path)
{
    archive *reader = archive_read_new();
    archive_read_support_filter_all(reader);
    archive_read_support_format_all(reader);
    QStringList names;
    archive_entry *entry = nullptr;
    if (archive_read_open_filename(reader, QFile::encodeName(path).constData(), 10240) == ARCHIVE_OK) {
        for (int r = archive_read_next_header(reader, &entry); r == ARCHIVE_OK || r == ARCHIVE_WARN;
             r = archive_read_next_header(reader, &entry))
            names << QString::fromUtf8(archive_entry_pathname_utf8(entry));
    }
    archive_read_free(reader);
    return names;
}

// python3 is found by PATH and the script in the source tree's fixtures; the failure message
// carries the script's stderr. Allowed 60 s.
void runFixtureScript(const QString &script, const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(GY_TESTS_SOURCE_DIR "/fixtures/") + script} + arguments);
    QVERIFY2(process.waitForFinished(60000), qPrintable(script));
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(script + QLatin1String(": ") + QString::fromLocal8Bit(process.readAllStandardError())));
}

QString decoderStandIn(const QString &answersFile)
{
    const QString program = answersFile + QStringLiteral(".decoder");
    writeFile(program, "#!/bin/sh\n[ \"$1\" = --facts ] && exec '" + qgetenv("GLIMMORA_DECODER")
                           + "' \"$@\"\nexec python3 '" GY_TESTS_SOURCE_DIR "/data/decoder-standin.py' '"
                           + QFile::encodeName(answersFile) + "'\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return program;
}

void makeDng(const QString &path, const QStringList &options)
{
    runFixtureScript(QStringLiteral("make_dng.py"), QStringList{path} + options);
}

// The colour is passed as hex digits without the '#': #008b8b gives 008b8b.
void makeXcf(const QString &path, const QSize &size, const QColor &colour)
{
    runFixtureScript(QStringLiteral("make_xcf.py"), {path, QString::number(size.width()), QString::number(size.height()),
                                                     colour.name().mid(1)});
}

// ppmmake's output is piped into ppmtoilbm, whose output goes to the file; both must end with code
// 0 and the file must not be empty.
void makeIlbm(const QString &path, const QSize &size, const QColor &colour)
{
    QProcess make;
    QProcess convert;
    make.setStandardOutputProcess(&convert);
    convert.setStandardOutputFile(path);
    make.start(QStringLiteral("ppmmake"), {colour.name(), QString::number(size.width()), QString::number(size.height())});
    convert.start(QStringLiteral("ppmtoilbm"), {});
    QVERIFY(make.waitForFinished(30000) && convert.waitForFinished(30000));
    QVERIFY2(make.exitCode() == 0 && convert.exitCode() == 0, qPrintable(convert.readAllStandardError()));
    QVERIFY(QFileInfo(path).size() > 0);
}

// A one-pixel image is repeated to the size and saved losslessly. The error buffer is cleared
// afterwards, so a later check starts empty.
void makeJxl(const QString &path, const QSize &size, const QColor &colour)
{
    GYCLoadFileLibVips::initialise();
    const unsigned char rgb[3] = {uchar(colour.red()), uchar(colour.green()), uchar(colour.blue())};
    VipsImage *pixel = vips_image_new_from_memory_copy(rgb, sizeof rgb, 1, 1, 3, VIPS_FORMAT_UCHAR);
    QVERIFY(pixel);
    VipsImage *image = nullptr;
    const bool made = vips_replicate(pixel, &image, size.width(), size.height(), nullptr) == 0
                      && vips_jxlsave(image, QFile::encodeName(path).constData(), "lossless", TRUE, nullptr) == 0;
    g_object_unref(pixel);
    if (image)
        g_object_unref(image);
    QVERIFY2(made, vips_error_buffer());
    vips_error_clear();
}

void makeHeif(const QString &path, const QImage &picture)
{
    GYCLoadFileLibVips::initialise();
    // four bytes a pixel and no padding between the rows
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    VipsImage *image = vips_image_new_from_memory_copy(rgba.constBits(), size_t(rgba.sizeInBytes()), rgba.width(),
                                                       rgba.height(), 4, VIPS_FORMAT_UCHAR);
    QVERIFY(image);
    // .avif gets AV1, every other suffix HEVC.
    const VipsForeignHeifCompression compression = path.endsWith(QLatin1String(".avif"), Qt::CaseInsensitive)
                                                       ? VIPS_FOREIGN_HEIF_COMPRESSION_AV1
                                                       : VIPS_FOREIGN_HEIF_COMPRESSION_HEVC;
    const bool made = vips_heifsave(image, QFile::encodeName(path).constData(), "compression", compression, "lossless",
                                    TRUE, nullptr)
                      == 0;
    g_object_unref(image);
    QVERIFY2(made, vips_error_buffer());
    vips_error_clear();
}

QByteArray softimagePic(const QSize &size, const QColor &colour)
{
    QByteArray pic;
    QDataStream out(&pic, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    // QDataStream writes floats as doubles by default; the format wants four-byte floats.
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // magic, version, comment, id, size, pixel ratio, fields (both), padding
    out << quint32(0x5380f634) << float(3.71);
    out.writeRawData(QByteArray("made for a test").leftJustified(80, '\0').constData(), 80);
    out.writeRawData("PICT", 4);
    out << qint16(size.width()) << qint16(size.height()) << float(1.0) << qint16(3) << qint16(0);
    // one packet, not chained: 8 bits, uncompressed, red, green, blue, alpha
    out << quint8(0) << quint8(8) << quint8(0) << quint8(0xf0);
    const char pixel[4] = {char(colour.red()), char(colour.green()), char(colour.blue()), char(255)};
    for (int i = 0; i < size.width() * size.height(); ++i)
        out.writeRawData(pixel, 4);
    return pic;
}

namespace {

// A DjVu page of nothing but its INFO chunk: size, version 26, 300 dpi,
// gamma 2.2, upright.
QByteArray blankDjvuPage(const QSize &size)
{
    // Width and height are big-endian; the resolution is written little-endian, the remaining
    // fields single bytes.
    QByteArray info;
    QDataStream out(&info, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint16(size.width()) << quint16(size.height()) << quint8(26) << quint8(0);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint16(300) << quint8(22) << quint8(1);
    const QByteArray chunk = "INFO" + QByteArray::fromHex("0000000a") + info;
    QByteArray form;
    QDataStream length(&form, QIODevice::WriteOnly);
    length.setByteOrder(QDataStream::BigEndian);
    // The form's length counts "DJVU" and the chunk: 4 + 18 = 22.
    length << quint32(4 + chunk.size());
    return "AT&TFORM" + form + "DJVU" + chunk;
}

} // namespace

// Coloured pages are encoded by c44 from a PPM; a page with no valid colour is a blank page of
// only its INFO chunk. One page is copied to the path, several are bundled by djvm.
void makeDjvu(const QString &path, const QList<DjvuPage> &pages)
{
    // they come with the set-up (scripts/packages.txt): a missing one is a
    // fault of it
    for (const char *tool : {"c44", "djvm"}) {
        const QString missing = missingTool(QLatin1String(tool), QStringLiteral("djvulibre-bin"));
        if (!missing.isEmpty())
            QFAIL(qPrintable(missing));
    }
    QVERIFY(!pages.isEmpty());
    QTemporaryDir dir;
    QStringList files;
    for (const DjvuPage &page : pages) {
        const QString file = dir.filePath(QStringLiteral("page%1.djvu").arg(files.size()));
        if (page.colour.isValid()) {
            const QString picture = dir.filePath(QStringLiteral("page.ppm"));
            QVERIFY(solidImage(page.size, page.colour).save(picture, "PPM"));
            QProcess c44;
            c44.start(QStringLiteral("c44"), {picture, file});
            QVERIFY(c44.waitForFinished(30000));
            QVERIFY2(c44.exitCode() == 0, c44.readAllStandardError().constData());
        } else {
            writeFile(file, blankDjvuPage(page.size));
        }
        files << file;
    }
    // Removed first because QFile::copy does not overwrite.
    QFile::remove(path);
    if (files.size() == 1) {
        QVERIFY(QFile::copy(files.first(), path));
        return;
    }
    QProcess djvm;
    djvm.start(QStringLiteral("djvm"), QStringList{QStringLiteral("-c"), path} + files);
    QVERIFY(djvm.waitForFinished(30000));
    QVERIFY2(djvm.exitCode() == 0, djvm.readAllStandardError().constData());
}

// Listens on localhost on a free port. Each connection gathers bytes until a blank line ends a
// request's head, then answers that head; a request's body is not read and would be taken as the
// start of the next request.
HttpServer::HttpServer()
{
    m_server.listen(QHostAddress::LocalHost);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = m_server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
                *buffer += socket->readAll();
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                const QByteArray request = buffer->left(end + 4);
                buffer->remove(0, end + 4);
                answer(socket, request);
            });
        }
    });
}

QString HttpServer::url(const QString &path) const
{
    return origin() + path;
}

QString HttpServer::origin() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
}

// Records the raw head, takes the path from its second word without the query and answers with its
// route, or 404 "not here". The head goes at once, the body after delayMs. length -1 states the
// body's size, -2 states none and closes after the body, any other value is stated as it is. With
// sent set, only that many bytes are sent and the connection stays open: a 100-byte body with sent
// 40 leaves the client waiting for 60.
void HttpServer::answer(QTcpSocket *socket, const QByteArray &request)
{
    m_requests << request;
    const QByteArray path = request.split(' ').value(1).split('?').first();
    const Route route = m_routes.value(path, Route{QByteArray("not here"), 404});

    const QByteArray reason = route.status == 200 ? "OK" : (route.status == 404 ? "Not Found" : "Status");
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason + "\r\n";
    if (route.length == -2)
        head += "Connection: close\r\n";
    else
        head += "Content-Length: " + QByteArray::number(route.length == -1 ? route.body.size() : route.length) + "\r\n";
    socket->write(head + "\r\n");
    socket->flush();
    // The timer belongs to the socket, so a socket deleted on disconnect takes the pending write
    // with it.
    QTimer::singleShot(route.delayMs, socket, [socket, route] {
        socket->write(route.sent < 0 ? route.body : route.body.left(route.sent));
        socket->flush();
        if (route.length == -2 && route.sent < 0)
            socket->disconnectFromHost();
    });
}

} // namespace GYTest
