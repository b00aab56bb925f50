// The decoder process as the previewer sees it: loaders give there what
// they give in-process, a decoder that dies or hangs in the middle of a
// request is replaced, and what it tells of its libraries is kept in the
// cache directory until they change.
#include "decoder/gyc_decoderprotocol.h"
#include "files/gyc_decoderclient.h"
#include "files/gyc_loadhelpers.h"
#include "files/plugins/gyc_loadfile_devil.h"
#include "files/plugins/gyc_loadfile_libvips.h"
#include "files/plugins/gyc_loadfile_qtpdf.h"
#include "files/plugins/gyc_loadfile_qtsvg.h"
#include "files/plugins/gyc_loadfile_raw.h"
#include "gyc_imagelibraries.h"
#include "gyc_startup.h"
#include "singletons/gyc_configfiles.h"

#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <Magick++.h>

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <signal.h>

namespace {

// A picture of four coloured quarters, so that a wrong line length or
// channel order shows.
QImage quarters(const QSize &size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const QColor colour = y < h ? (x < w ? QColor(255, 0, 0) : QColor(0, 255, 0, 128))
                                        : (x < w ? QColor(0, 0, 255) : QColor(250, 200, 10));
            img.setPixelColor(x, y, colour);
        }
    }
    return img;
}

// What a loader gives in this process.
QString inProcess(const QString &loader, const QString &file, const QSize &maxSize, QSize &orig, QImage &img)
{
    QImage full;
    if (loader == QLatin1String("pdf"))
        return GYCLoadFileQtPDF::load(file, maxSize, orig, img, GYCLoadHelpers::screenResolution());
    if (loader == QLatin1String("raw"))
        return GYCLoadFileRAW::load(file, maxSize, orig, img, full);
    if (loader == QLatin1String("libvips"))
        return GYCLoadFileLibVips::load(file, maxSize, orig, img, full);
    if (loader == QLatin1String("devil"))
        return GYCLoadFileDevil::load(file, maxSize, orig, img);
    if (loader == QLatin1String("svg"))
        return GYCLoadFileQtSVG::load(file, maxSize, orig, img);
    Magick::Image magickImg;
    return GYTest::magickLoad(file, maxSize, orig, img, magickImg);
}

// The decoding libraries and decoder modules a process has mapped, by
// short names ("Magick", "vips", "raw", "IL", "Qt6Pdf", "Qt6Svg",
// "glimmora_decoder_pdf", ...).
QSet<QString> mappedLibraries(qint64 pid)
{
    static const QRegularExpression library(
        QStringLiteral("/lib(Magick|vips|raw|IL|Qt6Pdf|Qt6Svg|glimmora_decoder_[a-z]+)[^/]*\\.so"));
    QSet<QString> names;
    const QList<QByteArray> lines = GYTest::readFile(QStringLiteral("/proc/%1/maps").arg(pid)).split('\n');
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch match = library.match(QString::fromLocal8Bit(line));
        if (match.hasMatch())
            names.insert(match.captured(1));
    }
    return names;
}

QStringList decoderFolders()
{
    return QDir(GYCConfigFiles::get().getCacheDir()).entryList({QStringLiteral("decoder-*")}, QDir::Dirs);
}

// The time limit of a request in these tests, but for those of the limit
// itself: a decode here is no hostile file, only a slow and busy machine
// makes it take long.
constexpr int generousLimitMs = 120000;

// Whether a process has the file open or mapped into its memory (it is
// reading it).
bool isReading(qint64 pid, const QString &file)
{
    const QString target = QFileInfo(file).canonicalFilePath();
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        if (QFileInfo(fds + QLatin1Char('/') + fd).symLinkTarget() == target)
            return true;
    }
    const QByteArray maps = GYTest::readFile(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.contains(' ' + QFile::encodeName(target) + '\n');
}

// A PDF of pages of noise, which compresses little (some 70 KB a page),
// its cross-reference table at the end.
QByteArray noisyPdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        QImage picture(QSize(256, 256), QImage::Format_RGB32);
        QRandomGenerator(page + 1).fillRange(reinterpret_cast<quint32 *>(picture.bits()), int(picture.sizeInBytes() / 4));
        painter.drawImage(QRect(0, 0, 400, 400), picture);
    }
    painter.end();
    return bytes;
}

// The decoders this process started that have not ended (left behind or
// running).
int decoderChildren()
{
    int count = 0;
    const QString parent = QString::number(QCoreApplication::applicationPid());
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QByteArray stat = GYTest::readFile(QStringLiteral("/proc/%1/stat").arg(entry));
        // "pid (name) state ppid ..."
        const qsizetype end = stat.lastIndexOf(')');
        if (end < 0 || !stat.contains("(glimmora-decode"))
            continue;
        const QList<QByteArray> fields = stat.mid(end + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1) == parent.toLatin1())
            ++count;
    }
    return count;
}

} // namespace

class TestDecoderClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // first: a new decoder
    void librariesLoadOnFirstNeed();
    void prepareAhead();
    void sameAsInProcess_data();
    void sameAsInProcess();
    void cachedSizes();
    void killedInTheMiddle();
    void timeLimit();
    void stoppedInAReadThatStalls_data();
    void stoppedInAReadThatStalls();
    void pageCount();
    void falseAnswers_data();
    void falseAnswers();
    void factsAreCached();
    // last: the client stays abandoned
    void abandonEndsEveryRequest();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    // A picture whose decode takes ImageMagick a while.
    QString slowFile();
    // From the next request on, the decoder is the program at decoder; one
    // that runs now is stopped (the request that finds it gone fails).
    void useDecoder(const QString &decoder);

    QTemporaryDir m_dir;
};

void TestDecoderClient::initTestCase()
{
    gycInitImageLibraries();
    QCOMPARE(GYCDecoderClient::get().timeLimit(), 20000);
    GYCDecoderClient::get().setTimeLimit(generousLimitMs);
    QVERIFY(quarters(QSize(64, 48)).save(path("quarters.png")));
    Magick::Image image(path("quarters.png").toStdString());
    const QByteArray icc = GYTest::proPhotoProfile();
    image.iccColorProfile(Magick::Blob(icc.constData(), size_t(icc.size())));
    image.write(path("quarters.miff").toStdString());
    GYTest::makePdf(path("two.pdf"), 2);
    GYTest::makeDng(path("photo.dng"), {"--raw", "320x240", "--preview", "160x120"});
    GYTest::makeIlbm(path("flat.iff"), QSize(30, 20), QColor(10, 120, 200));
    GYTest::makeDjvu(path("pages.djvu"), {{QSize(64, 48), QColor(Qt::red)},
                                          {QSize(40, 80), QColor(Qt::blue)},
                                          {QSize(30000, 30000)}});
    GYTest::writeFile(path("drawing.svg"), GYTest::svgDrawing(QSize(64, 48), QColor(200, 30, 90)));
    GYTest::writeFile(path("drawing.svgz"), GYTest::gzipped(GYTest::svgDrawing(QSize(30, 60), Qt::blue)));
    // text needs the fonts of a GUI application
    GYTest::writeFile(path("words.svg"), "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" height=\"40\">"
                                         "<text x=\"4\" y=\"30\" font-size=\"24\">Glimmora</text></svg>");
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_dir.path(), QStringLiteral("inflates-1gib.svgz")});
}

// The decoder starts with none of its decoding libraries: each comes with
// the first file that needs it, and only that one.
void TestDecoderClient::librariesLoadOnFirstNeed()
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    QCOMPARE(client.processId(), 0);
    QSize orig;
    QImage img;
    bool held = false;
    QCOMPARE(client.decode(path("two.pdf"), QSize(40, 40), {QStringLiteral("pdf")}, {}, orig, img, held), QString());
    QVERIFY(!img.isNull());
    const qint64 pid = client.processId();
    QVERIFY(pid > 0);
    QCOMPARE(mappedLibraries(pid), (QSet<QString>{QStringLiteral("Qt6Pdf"), QStringLiteral("glimmora_decoder_pdf")}));

    QCOMPARE(client.decode(path("quarters.miff"), QSize(40, 40), {QStringLiteral("magick")}, {QStringLiteral("MIFF")},
                           orig, img, held),
             QString());
    QCOMPARE(client.processId(), pid);
    const QSet<QString> now = mappedLibraries(pid);
    QVERIFY2(now.contains(QStringLiteral("Magick")) && now.contains(QStringLiteral("glimmora_decoder_magick")),
             qPrintable(now.values().join(QLatin1Char(' '))));
    for (const char *other : {"raw", "IL", "vips", "Qt6Svg", "glimmora_decoder_raw", "glimmora_decoder_devil"})
        QVERIFY2(!now.contains(QLatin1String(other)), other);
}

// A decoder prepared ahead is there at once, has the libraries asked for
// by the time it answers the next request, and answers every request
// with its own answer; a loader it has no module for only fails the
// files that need it.
void TestDecoderClient::prepareAhead()
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    const qint64 running = client.processId();
    QVERIFY(running > 0);
    QCOMPARE(::kill(pid_t(running), SIGKILL), 0);
    // (the client learns of the death with its next request)
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder failed to count the pages of")));
    QCOMPARE(client.pageCount(path("two.pdf")), 0);
    QCOMPARE(client.processId(), 0);

    client.prepare({QStringLiteral("raw")});
    const qint64 pid = client.processId();
    QVERIFY(pid > 0);
    client.prepare({QStringLiteral("no-such-loader"), QStringLiteral("devil")});
    client.prepare({QStringLiteral("../../escape")});
    QCOMPARE(client.processId(), pid);

    QCOMPARE(client.pageCount(path("two.pdf")), 2);
    const QSet<QString> libraries = mappedLibraries(pid);
    for (const char *name : {"raw", "IL", "glimmora_decoder_raw", "glimmora_decoder_devil", "Qt6Pdf"})
        QVERIFY2(libraries.contains(QLatin1String(name)), name);

    QSize orig;
    QImage img;
    bool held = false;
    QCOMPARE(client.decode(path("photo.dng"), QSize(-1, -1), {QStringLiteral("raw")}, {}, orig, img, held), QString());
    QCOMPARE(orig, QSize(320, 240));
    QCOMPARE(client.decode(path("quarters.png"), QSize(10, 10), {QStringLiteral("no-such-loader")}, {}, orig, img, held),
             QStringLiteral("Unknown loader: no-such-loader"));
    QCOMPARE(client.pageCount(path("two.pdf")), 2);
    QCOMPARE(client.processId(), pid);
}

void TestDecoderClient::sameAsInProcess_data()
{
    QTest::addColumn<QString>("loader");
    QTest::addColumn<QString>("file");
    struct Case
    {
        const char *loader;
        const char *file;
    };
    const Case cases[] = {
        {"magick", "quarters.miff"}, {"magick", "quarters.png"}, {"libvips", "quarters.png"},
        {"devil", "quarters.png"},   {"devil", "flat.iff"},      {"raw", "photo.dng"},
        {"pdf", "two.pdf"},          {"pdf", "1::PDF::two.pdf"}, {"magick", "missing.miff"},
        {"pdf", "7::PDF::two.pdf"},  {"svg", "drawing.svg"},     {"svg", "drawing.svgz"},
        {"svg", "words.svg"},        {"svg", "inflates-1gib.svgz"}, {"svg", "quarters.png"},
        // the first page, one named, and one beyond the budget named
        {"magick", "pages.djvu"},    {"magick", "1::PDF::pages.djvu"}, {"magick", "2::PDF::pages.djvu"},
    };
    for (const Case &c : cases) {
        const QString file = QString::fromLatin1(c.file);
        const QString full = file.contains(QLatin1String("::PDF::"))
                                 ? file.section(QStringLiteral("::PDF::"), 0, 0) + QStringLiteral("::PDF::") + path(file.section(QStringLiteral("::PDF::"), 1))
                                 : path(file);
        QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(c.loader), file)))
            << QString::fromLatin1(c.loader) << full;
    }
}

// The move out of the process changes nothing of what a loader gives:
// text, full size, pixels, format and colour profile, at full size and in
// a box.
void TestDecoderClient::sameAsInProcess()
{
    QFETCH(QString, loader);
    QFETCH(QString, file);
    for (const QSize &maxSize : {QSize(-1, -1), QSize(40, 40)}) {
        QSize localOrig;
        QImage local;
        const QString localText = inProcess(loader, file, maxSize, localOrig, local);

        QSize orig;
        QImage img;
        bool held = false;
        const QStringList codecs = loader == QLatin1String("magick")
                                       ? QStringList{QFileInfo(file).suffix().toUpper()}
                                       : QStringList();
        const QString text =
            GYCDecoderClient::get().decode(file, maxSize, {loader}, codecs, orig, img, held);
        QCOMPARE(text, localText);
        QCOMPARE(orig, localOrig);
        QCOMPARE(img.isNull(), local.isNull());
        QCOMPARE(img.format(), local.format());
        QCOMPARE(img.size(), local.size());
        QVERIFY(img == local);
        QCOMPARE(img.colorSpace(), local.colorSpace());
        if (file.endsWith(QLatin1String(".miff")) && !img.isNull())
            QVERIFY(img.colorSpace().isValid());
    }
}

// The decoder keeps ImageMagick's image as read: another size of the same
// unchanged file comes from there, a changed file does not.
void TestDecoderClient::cachedSizes()
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    const QString file = path("cache.miff");
    QVERIFY(QFile::copy(path("quarters.miff"), file));
    QSize orig;
    QImage img;
    bool held = false;
    QCOMPARE(client.decode(file, QSize(32, 32), {QStringLiteral("magick")}, {QStringLiteral("MIFF")}, orig, img, held),
             QString());
    QVERIFY(held);
    QCOMPARE(img.size(), QSize(32, 24));

    QString text = QStringLiteral("unchanged");
    QVERIFY(client.cached(file, QSize(16, 16), orig, img, text));
    QCOMPARE(text, QString());
    QCOMPARE(orig, QSize(64, 48));
    QCOMPARE(img.size(), QSize(16, 12));

    GYTest::setModified(file, QDateTime::currentDateTime().addSecs(120));
    QVERIFY(!client.cached(file, QSize(16, 16), orig, img, text));
}

QString TestDecoderClient::slowFile()
{
    const QString file = path("slow.png");
    if (!QFileInfo::exists(file)) {
        QImage big(7000, 7000, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        for (int y = 0; y < big.height(); y += 7)
            std::fill_n(reinterpret_cast<QRgb *>(big.scanLine(y)), big.width(), qRgb(y % 256, 40, 90));
        if (!big.save(file))
            return {};
    }
    return file;
}

// A decoder killed while it decodes gives the failure text; the next
// request gets a new decoder, and the dead one's folder is gone.
void TestDecoderClient::killedInTheMiddle()
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    const QString slow = slowFile();
    QVERIFY(!slow.isEmpty());
    QSize orig;
    QImage img;
    bool held = false;
    QCOMPARE(client.decode(path("quarters.png"), QSize(10, 10), {QStringLiteral("libvips")}, {}, orig, img, held),
             QString());
    const qint64 first = client.processId();
    QVERIFY(first > 0);
    QVERIFY(decoderFolders().contains(QStringLiteral("decoder-%1").arg(first)));

    QString text;
    std::atomic<bool> done{false};
    std::thread request([&] {
        QSize o;
        QImage i;
        bool h = false;
        text = client.decode(slow, QSize(100, 100), {QStringLiteral("magick")}, {QStringLiteral("PNG")}, o, i, h);
        done = true;
    });
    const auto join = qScopeGuard([&request] { request.join(); });
    // killed while it reads the picture
    const bool reading = GYTest::waitFor([&] { return done || isReading(first, slow); }, generousLimitMs);
    QVERIFY2(reading && !done, "the decoder was not seen reading the picture");
    QCOMPARE(::kill(pid_t(first), SIGKILL), 0);
    QVERIFY(GYTest::waitFor([&] { return done.load(); }, generousLimitMs));
    QCOMPARE(text, GYCDecoderClient::failureText());
    QCOMPARE(client.processId(), 0);
    QVERIFY(!decoderFolders().contains(QStringLiteral("decoder-%1").arg(first)));

    img = QImage();
    QCOMPARE(client.decode(path("quarters.png"), QSize(10, 10), {QStringLiteral("libvips")}, {}, orig, img, held),
             QString());
    QCOMPARE(img.size(), QSize(10, 7));
    QVERIFY(client.processId() > 0);
    QVERIFY(client.processId() != first);
}

// A request beyond the time limit stops the decoder; when it was busy
// decoding (not waiting in a read), that file is not tried again until it
// changes, other files are.
void TestDecoderClient::timeLimit()
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    const QString slow = slowFile();
    client.setTimeLimit(100);
    const auto reset = qScopeGuard([&client] { client.setTimeLimit(generousLimitMs); });
    QSize orig;
    QImage img;
    bool held = false;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder failed to decode .*slow.png - no answer within 100 ms")));
    QCOMPARE(client.decode(slow, QSize(100, 100), {QStringLiteral("magick")}, {QStringLiteral("PNG")}, orig, img, held),
             GYCDecoderClient::failureText());
    QCOMPARE(client.processId(), 0);
    // busy decoding, it ended when killed: nothing is left behind
    QVERIFY(client.leftBehind().isEmpty());

    client.setTimeLimit(generousLimitMs);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder is not asked again to decode .*slow.png")));
    QCOMPARE(client.decode(slow, QSize(100, 100), {QStringLiteral("magick")}, {QStringLiteral("PNG")}, orig, img, held),
             GYCDecoderClient::failureText());
    QCOMPARE(client.processId(), 0);

    QCOMPARE(client.decode(path("quarters.png"), QSize(10, 10), {QStringLiteral("devil")}, {}, orig, img, held),
             QString());
    QCOMPARE(img.size(), QSize(10, 7));

    GYTest::setModified(slow, QDateTime::currentDateTime().addSecs(60));
    QCOMPARE(client.decode(slow, QSize(100, 100), {QStringLiteral("magick")}, {QStringLiteral("PNG")}, orig, img, held),
             QString());
    QCOMPARE(img.size(), QSize(100, 100));
}

// A decoder inside a read that does not return (a share that stopped
// answering) cannot end, whatever signal it gets. Stopped past its time or
// given up for another picture, it is left behind: the request ends at
// once, showing() does not wait, the next request gets a new decoder, and
// the one left behind is collected, its folder removed, once its read
// returns. Its file is not read again while that read waits (refused at
// once, no second read waits on the share), and is decoded again once it
// has returned. No more than maxLeftBehind decoders are left behind: past
// that, every file is refused at once until one of them has ended. The
// folders of decoders gone go at the program's start, those that live
// decoders hold stay. (The reads are held far longer than this takes, then
// answered, so that a client that waits for them fails here in words.)
void TestDecoderClient::stoppedInAReadThatStalls_data()
{
    QTest::addColumn<bool>("givenUp");
    // documents stalled one after the other, a drawing and a PDF in turn
    QTest::addColumn<int>("documents");
    QTest::newRow("past its time") << false << 1;
    QTest::newRow("given up for another picture") << true << 1;
    QTest::newRow("PDF and drawings given up, one past the bound") << true << GYCDecoderClient::maxLeftBehind + 1;
}

void TestDecoderClient::stoppedInAReadThatStalls()
{
    QFETCH(bool, givenUp);
    QFETCH(int, documents);
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    GYCDecoderClient &client = GYCDecoderClient::get();
    constexpr int holdMs = 60000;
    // (those of a row before that failed have their reads answered by now)
    QVERIFY(GYTest::waitFor([&] { return client.leftBehind().isEmpty(); }, generousLimitMs));
    const auto reset = qScopeGuard([&client] { client.setTimeLimit(generousLimitMs); });
    // The decoder has the libraries of both ready: one still loading them
    // when a short time is up would be busy, not waiting in a read.
    client.setTimeLimit(generousLimitMs);
    QCOMPARE(client.pageCount(path("two.pdf")), 2);
    QSize orig;
    QImage img;
    bool heldPicture = false;
    QCOMPARE(client.decode(path("drawing.svg"), QSize(10, 10), {QStringLiteral("svg")}, {}, orig, img, heldPicture),
             QString());

    // a drawing of some 200 KB and a PDF of some 600 KB, their reads waiting
    // from the middle of the drawing on
    constexpr qint64 middle = 100 * 1024;
    QByteArray drawing = GYTest::svgDrawing(QSize(64, 48), Qt::darkGreen);
    drawing.insert(drawing.lastIndexOf("</svg>"), QByteArray("<!-- a long drawing -->\n").repeated(9000));
    QVERIFY(drawing.size() > 2 * middle);
    const QByteArray pdf = noisyPdf(3);
    QVERIFY2(pdf.size() > 2 * middle, qPrintable(QString::number(pdf.size())));
    QStringList stalled;
    for (int i = 0; i < documents; ++i) {
        const bool isPdf = i % 2 == 1;
        stalled << stalling.addFile(QStringLiteral("stalled%1.%2").arg(i).arg(isPdf ? "pdf" : "svg"), isPdf ? pdf : drawing);
    }
    const auto decode = [&client](const QString &file, QImage &picture) {
        const QString loader = file.endsWith(QLatin1String(".pdf")) ? QStringLiteral("pdf") : QStringLiteral("svg");
        QSize size;
        bool held = false;
        picture = QImage();
        return client.decode(file, QSize(100, 100), {loader}, {}, size, picture, held);
    };
    stalling.holdReadsFrom(middle, holdMs);
    QElapsedTimer held;
    held.start();

    std::atomic<bool> done{false};
    QString text;
    std::thread request;
    const auto join = qScopeGuard([&] {
        stalling.release();
        if (request.joinable())
            request.join();
    });
    QList<qint64> stuck;
    for (int i = 0; i < std::min(documents, int(GYCDecoderClient::maxLeftBehind)); ++i) {
        const QString file = stalled.at(i);
        client.setTimeLimit(givenUp ? holdMs : 1000);
        const int heldBefore = stalling.heldSoFar();
        done = false;
        request = std::thread([&, file] {
            const GYCDecoderClient::ForPicture forPicture(file);
            QImage picture;
            text = decode(file, picture);
            done = true;
        });
        QVERIFY2(GYTest::waitFor([&] { return stalling.heldSoFar() > heldBefore; }, holdMs / 2),
                 qPrintable(QStringLiteral("the decoder does not read %1").arg(file)));
        const qint64 pid = client.processId();
        QVERIFY(pid > 0);
        if (givenUp) {
            client.showing(path("quarters.png"));
            QVERIFY2(stalling.heldNow() > 0, "showing() waited for the stalled read");
        }
        QVERIFY2(GYTest::waitFor([&] { return done.load(); }, holdMs / 2), "the request waits for its decoder to end");
        request.join();
        QCOMPARE(text, givenUp ? GYCDecoderClient::givenUpText() : GYCDecoderClient::failureText());
        QCOMPARE(client.processId(), 0);
        QVERIFY2(stalling.heldNow() > 0 && held.elapsed() < holdMs, "the request ended only with the read's answer");
        // still there: it cannot end before its read
        QCOMPARE(::kill(pid_t(pid), 0), 0);
        QVERIFY(decoderFolders().contains(GYCDecoderProtocol::folderName(pid)));
        stuck << pid;
        QList<qint64> left = client.leftBehind();
        std::sort(left.begin(), left.end());
        QList<qint64> expected = stuck;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(left, expected);

        // its file is refused at once meanwhile, and no second read waits
        // for the share (a client that read it would fail here, past a
        // short time)
        client.setTimeLimit(1000);
        const int heldNow = stalling.heldSoFar();
        const QString refused = QStringLiteral("^The decoder is not asked now to %1 ") + QRegularExpression::escape(file)
                                + QStringLiteral(" - a read of it left behind has not returned yet$");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(refused.arg(QStringLiteral("decode"))));
        QCOMPARE(decode(file, img), GYCDecoderClient::notNowText());
        QVERIFY(img.isNull());
        if (file.endsWith(QLatin1String(".pdf"))) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(refused.arg(QStringLiteral("count the pages of"))));
            QCOMPARE(client.pageCount(file), 0);
            // a page of it as well
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder is not asked now to decode 2::PDF::")));
            QCOMPARE(decode(QStringLiteral("2::PDF::") + file, img), GYCDecoderClient::notNowText());
        }
        QCOMPARE(stalling.heldSoFar(), heldNow);
        QCOMPARE(client.processId(), 0);
    }
    client.setTimeLimit(generousLimitMs);

    if (documents > GYCDecoderClient::maxLeftBehind) {
        // past the bound every file is refused at once, and no decoder starts
        const int heldBefore = stalling.heldSoFar();
        const QString bound = QStringLiteral(" - %1 reads left behind have not returned yet$").arg(GYCDecoderClient::maxLeftBehind);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder is not asked now to decode ")
                                                              + QRegularExpression::escape(stalled.last()) + bound));
        QCOMPARE(decode(stalled.last(), img), GYCDecoderClient::notNowText());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder is not asked now to decode .*quarters.png") + bound));
        QCOMPARE(client.decode(path("quarters.png"), QSize(10, 10), {QStringLiteral("libvips")}, {}, orig, img, heldPicture),
                 GYCDecoderClient::notNowText());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder is not asked now to count the pages of .*two.pdf") + bound));
        QCOMPARE(client.pageCount(path("two.pdf")), 0);
        QCOMPARE(stalling.heldSoFar(), heldBefore);
        QCOMPARE(client.processId(), 0);
        QCOMPARE(decoderChildren(), stuck.size());
    } else {
        // the next request is answered by a new decoder meanwhile (a picture
        // that runs past its time is not asked for again)
        QCOMPARE(client.decode(path("quarters.png"), QSize(10, 10), {QStringLiteral("libvips")}, {}, orig, img, heldPicture),
                 QString());
        QCOMPARE(img.size(), QSize(10, 7));
        QVERIFY(client.processId() > 0 && !stuck.contains(client.processId()));
        QVERIFY2(stalling.heldNow() > 0, "the next request waited for the stalled read");
    }
    QCOMPARE(decoderChildren(), stuck.size() + (client.processId() > 0 ? 1 : 0));

    // At the start, the folders of decoders gone go (one whose process
    // number is no process's, one whose number is now another process's:
    // the first process's), those that live decoders hold stay.
    const QString cacheDir = GYCConfigFiles::get().getCacheDir();
    const qint64 noProcess = GYTest::readFile(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed().toLongLong() + 1;
    QVERIFY(noProcess > 1);
    QCOMPARE(::kill(pid_t(noProcess), 0), -1);
    const QStringList gone = {GYCDecoderProtocol::folderName(noProcess), GYCDecoderProtocol::folderName(1)};
    for (const QString &folder : gone) {
        QVERIFY(QDir(cacheDir).mkpath(folder + QStringLiteral("/magick-temporary")));
        GYTest::writeFile(cacheDir + QLatin1Char('/') + folder + QStringLiteral("/magick-temporary/pixels"), "left");
    }
    GYCStartup::removeStaleDecoderFolders();
    QVERIFY2(GYTest::waitFor([&] { return !decoderFolders().contains(gone.at(0)) && !decoderFolders().contains(gone.at(1)); }),
             qPrintable(decoderFolders().join(QLatin1Char(' '))));
    // (once more here, so that what it did is all done)
    GYCDecoderProtocol::removeStaleFolders(cacheDir);
    for (const qint64 pid : std::as_const(stuck))
        QVERIFY2(decoderFolders().contains(GYCDecoderProtocol::folderName(pid)), qPrintable(QString::number(pid)));
    if (client.processId() > 0)
        QVERIFY(decoderFolders().contains(GYCDecoderProtocol::folderName(client.processId())));

    // Once the reads return they end, and are collected with what they
    // left; then every document decodes, also the one refused.
    stalling.release();
    QVERIFY2(GYTest::waitFor([&] { return client.leftBehind().isEmpty(); }, generousLimitMs),
             "the decoders left behind are not collected");
    for (const qint64 pid : std::as_const(stuck)) {
        QVERIFY(::kill(pid_t(pid), 0) != 0);
        QVERIFY(GYTest::waitFor([&] { return !decoderFolders().contains(GYCDecoderProtocol::folderName(pid)); }));
    }
    for (const QString &file : std::as_const(stalled)) {
        QCOMPARE(decode(file, img), QString());
        QVERIFY2(!img.isNull(), qPrintable(file));
        if (file.endsWith(QLatin1String(".pdf")))
            QCOMPARE(client.pageCount(file), 3);
    }
}

void TestDecoderClient::pageCount()
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    QCOMPARE(client.pageCount(path("two.pdf")), 2);
    QTest::ignoreMessage(QtWarningMsg, "Error occured loading PDF");
    QCOMPARE(client.pageCount(path("quarters.png")), 0);
}

void TestDecoderClient::useDecoder(const QString &decoder)
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    if (qEnvironmentVariable("GLIMMORA_DECODER") == decoder)
        return;
    qputenv("GLIMMORA_DECODER", QFile::encodeName(decoder));
    if (client.processId() > 0) {
        QCOMPARE(::kill(pid_t(client.processId()), SIGKILL), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder failed to count the pages of")));
        QCOMPARE(client.pageCount(path("two.pdf")), 0);
    }
    QCOMPARE(client.processId(), 0);
}

void TestDecoderClient::falseAnswers_data()
{
    QTest::addColumn<QJsonObject>("entry");
    QTest::addColumn<QString>("reason");

    // What the stand-in says (see tests/data/decoder-standin.py): a picture
    // of size, format and line length, with pixels of that many bytes.
    const auto picture = [](const QJsonValue &size, const QJsonValue &format, const QJsonValue &bytesPerLine,
                            int bytes, const QJsonObject &more = {}) {
        QJsonObject entry{{"answer", QJsonObject{{"text", ""}, {"origSize", size}, {"size", size},
                                                 {"format", format}, {"bytesPerLine", bytesPerLine}}},
                          {"pixels", QJsonObject{{"bytes", bytes}, {"argb", "ff102030"}}}};
        for (auto it = more.begin(); it != more.end(); ++it)
            entry.insert(it.key(), it.value());
        return entry;
    };
    const QJsonArray size{4, 3};
    const int argb = int(QImage::Format_ARGB32);
    const QString notAPicture = QStringLiteral("a picture that cannot be");
    const QString unmappable = QStringLiteral("the pixels cannot be mapped");

    // the truth: 4 x 3 in 48 bytes, which it then tries to cut
    QTest::newRow("truthful") << picture(size, argb, 16, 48, {{"shrinkLater", true}}) << QString();
    QTest::newRow("pixels it could cut while they are shown")
        << picture(size, argb, 16, 48, {{"shrinkLater", true}, {"pixels", QJsonObject{{"bytes", 48}, {"seal", false}}}})
        << QStringLiteral("the pixels are not sealed against change");
    QTest::newRow("fewer bytes than the size needs") << picture(QJsonArray{64, 48}, argb, 256, 48) << unmappable;
    QTest::newRow("line shorter than a row") << picture(size, argb, 8, 48) << notAPicture;
    QTest::newRow("negative line length") << picture(size, argb, -16, 48) << notAPicture;
    QTest::newRow("line length beyond any number") << picture(size, argb, 1e300, 48) << notAPicture;
    QTest::newRow("absurd size") << picture(QJsonArray{2147483647, 2147483647}, argb, 8589934588.0, 48) << notAPicture;
    QTest::newRow("negative size") << picture(QJsonArray{-4, 3}, argb, 16, 48) << notAPicture;
    QTest::newRow("empty size") << picture(QJsonArray{0, 0}, argb, 16, 48) << notAPicture;
    QTest::newRow("no size") << picture(QJsonValue(), argb, 16, 48) << notAPicture;
    QTest::newRow("no such format") << picture(size, 999, 16, 48) << notAPicture;
    QTest::newRow("invalid format") << picture(size, 0, 16, 48) << notAPicture;
    QTest::newRow("descriptor it does not have")
        << picture(size, argb, 16, 48, {{"answer", QJsonObject{{"text", ""}, {"size", size}, {"format", argb},
                                                               {"bytesPerLine", 16}, {"pixelsFd", 987}}}})
        << QStringLiteral("the pixels cannot be opened");
    QTest::newRow("descriptor of its requests")
        << picture(size, argb, 16, 48, {{"answer", QJsonObject{{"text", ""}, {"size", size}, {"format", argb},
                                                               {"bytesPerLine", 16}, {"pixelsFd", 0}}}})
        << QStringLiteral("the pixels cannot be opened");
    QTest::newRow("pipe nobody writes to")
        << QJsonObject{{"answer", QJsonObject{{"text", ""}, {"size", size}, {"format", argb}, {"bytesPerLine", 16}}},
                       {"pipe", true}}
        << unmappable;
    QTest::newRow("cut off, then gone") << QJsonObject{{"raw", R"({"text": "", "size": [4,)"}, {"exit", true}}
                                        << QStringLiteral("ended with status 0");
    QTest::newRow("no JSON") << QJsonObject{{"raw", "pixels!\n"}} << QStringLiteral("an answer that cannot be read");
    QTest::newRow("no text") << QJsonObject{{"raw", "{\"size\": [4, 3]}\n"}}
                             << QStringLiteral("an answer that cannot be read");
    QTest::newRow("a line without end") << QJsonObject{{"endless", true}}
                                        << QStringLiteral("an answer longer than");
}

// The decoder is what a hostile file reaches: whatever it says, the
// previewer gives an error and no picture, never reads beyond the pixels it
// got nor waits for pixels that never come, and the next decoder is
// started afresh. A picture it really gave stays whole whatever it does
// afterwards.
void TestDecoderClient::falseAnswers()
{
    QFETCH(QJsonObject, entry);
    QFETCH(QString, reason);
    GYCDecoderClient &client = GYCDecoderClient::get();
    const QString answers = path("answers.json");
    GYTest::writeFile(answers, QJsonDocument(QJsonObject{{"*", entry}}).toJson());
    const QString real = qEnvironmentVariable("GLIMMORA_DECODER");
    const QString standIn = GYTest::decoderStandIn(answers);
    useDecoder(standIn);
    const auto back = qScopeGuard([&] { useDecoder(real); });

    QSize orig;
    QImage img;
    bool held = false;
    if (!reason.isEmpty()) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^The decoder failed to decode .* - ")
                                                              + QRegularExpression::escape(reason)));
    }
    // On a thread of its own: a request that waits for ever holds the
    // client, and every later request with it, so that ends the test.
    QString text;
    std::atomic<bool> done{false};
    std::thread request([&] {
        text = client.decode(path("quarters.png"), QSize(-1, -1), {QStringLiteral("magick")}, {}, orig, img, held);
        done = true;
    });
    if (!GYTest::waitFor([&done] { return done.load(); }, 60000))
        qFatal("The request still waits for the decoder");
    request.join();
    if (!reason.isEmpty()) {
        QCOMPARE(text, GYCDecoderClient::failureText());
        QVERIFY(img.isNull());
        QCOMPARE(client.processId(), 0);
        return;
    }
    QCOMPARE(text, QString());
    QCOMPARE(img.size(), QSize(4, 3));
    // its next request comes before the picture is looked at
    QCOMPARE(client.pageCount(path("two.pdf")), 0);
    QVERIFY(client.processId() > 0);
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x)
            QCOMPARE(img.pixel(x, y), qRgba(0x10, 0x20, 0x30, 0xff));
    }
}

// What the decoder told is read back from the cache directory while the
// decoder and its libraries are those it was told for; a changed library
// makes the next start ask again.
void TestDecoderClient::factsAreCached()
{
    GYTest::IsolatedEnvironment env;
    const QString cacheFile = env.appCacheDir() + QStringLiteral("/decoder-facts.json");
    const auto version = [&env] {
        QProcess child;
        child.setProcessEnvironment(env.processEnvironment());
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--print-magick-version")});
        if (!child.waitForFinished(generousLimitMs))
            return QByteArray("(still running)");
        return child.readAllStandardOutput().trimmed();
    };
    const auto rewrite = [&cacheFile](const std::function<void(QJsonObject &)> &change) {
        QJsonObject facts = QJsonDocument::fromJson(GYTest::readFile(cacheFile)).object();
        change(facts);
        GYTest::writeFile(cacheFile, QJsonDocument(facts).toJson());
    };

    const QByteArray real = version();
    QVERIFY2(real.startsWith(QByteArray::number(MagickLibVersion >> 8, 16) + '.'), real.constData());
    const QJsonObject stored = QJsonDocument::fromJson(GYTest::readFile(cacheFile)).object();
    QVERIFY(stored.value(QStringLiteral("readableCoders")).toArray().contains(QStringLiteral("PNG")));
    QVERIFY(!stored.value(QStringLiteral("libraries")).toArray().isEmpty());

    // a later start reads the file: a changed text there shows
    rewrite([](QJsonObject &facts) {
        QJsonObject versions = facts.value(QStringLiteral("versions")).toObject();
        versions.insert(QStringLiteral("ImageMagick"), QStringLiteral("from the cache"));
        facts.insert(QStringLiteral("versions"), versions);
    });
    QCOMPARE(version(), QByteArray("from the cache"));

    // a library that changed since: asked again, and stored again
    rewrite([](QJsonObject &facts) {
        QJsonArray libraries = facts.value(QStringLiteral("libraries")).toArray();
        QJsonObject first = libraries.at(0).toObject();
        first.insert(QStringLiteral("size"), first.value(QStringLiteral("size")).toDouble() + 1);
        libraries.replace(0, first);
        facts.insert(QStringLiteral("libraries"), libraries);
    });
    QCOMPARE(version(), real);
    QCOMPARE(version(), real);
}

// At the end of the program nothing waits for the decoder: a request
// waiting for a decoder that does not answer fails at once (long before
// the time limit), the decoder is stopped, and every later request fails
// without starting one.
void TestDecoderClient::abandonEndsEveryRequest()
{
    GYCDecoderClient &client = GYCDecoderClient::get();
    const QString marker = path("silent.pid");
    const QString silent = path("silent-decoder");
    GYTest::writeFile(silent, "#!/bin/sh\necho $$ > '" + QFile::encodeName(marker) + "'\nexec sleep 600\n");
    QVERIFY(QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray realDecoder = qgetenv("GLIMMORA_DECODER");
    qputenv("GLIMMORA_DECODER", QFile::encodeName(silent));
    // a request that waited for its end would be ended by the time limit,
    // and say so
    client.setTimeLimit(300000);
    const auto reset = qScopeGuard([&] {
        qputenv("GLIMMORA_DECODER", realDecoder);
        client.setTimeLimit(generousLimitMs);
    });

    // the real decoder of the tests before goes, so that the silent one starts
    QSize orig;
    QImage img;
    bool held = false;
    if (client.processId() > 0) {
        QCOMPARE(::kill(pid_t(client.processId()), SIGKILL), 0);
        QCOMPARE(client.decode(path("quarters.png"), QSize(10, 10), {QStringLiteral("devil")}, {}, orig, img, held),
                 GYCDecoderClient::failureText());
    }
    QCOMPARE(client.processId(), 0);

    std::atomic<bool> done{false};
    QString text;
    std::thread request([&] {
        QSize o;
        QImage i;
        bool h = false;
        text = client.decode(path("drawing.svg"), QSize(100, 100), {QStringLiteral("svg")}, {}, o, i, h);
        done = true;
    });
    // a failing check below leaves no request waiting through its time
    // limit: the function's end abandons the decoder first
    const auto join = qScopeGuard([&] {
        if (!done)
            client.abandon();
        request.join();
    });
    QVERIFY(GYTest::waitFor([&] { return GYTest::readFile(marker).trimmed().toLongLong() > 0; }, generousLimitMs));
    const pid_t silentPid = pid_t(GYTest::readFile(marker).trimmed().toLongLong());
    // (the client knows the process once its start has returned, which may
    // come after the decoder itself is running)
    QVERIFY(GYTest::waitFor([&] { return client.processId() == qint64(silentPid); }, generousLimitMs));
    QVERIFY(!done);

    // ended by the program's end, not by its time limit
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^The decoder failed to decode .*drawing.svg - the program is ending, stopped$")));
    client.abandon();
    QVERIFY2(GYTest::waitFor([&] { return done.load(); }, generousLimitMs), "the request still waits");
    QCOMPARE(text, GYCDecoderClient::failureText());
    QCOMPARE(client.processId(), 0);
    // stopped, and collected (beside, when it took a moment to be gone)
    QVERIFY(GYTest::waitFor([&] { return ::kill(silentPid, 0) == -1; }, generousLimitMs));

    QVERIFY(QFile::remove(marker));
    QCOMPARE(client.decode(path("drawing.svg"), QSize(100, 100), {QStringLiteral("svg")}, {}, orig, img, held),
             GYCDecoderClient::failureText());
    QCOMPARE(client.pageCount(path("two.pdf")), 0);
    QCOMPARE(client.processId(), 0);
    QVERIFY(!QFileInfo::exists(marker));
}

// Child role of factsAreCached: prints ImageMagick's version as the
// previewer knows it.
int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--print-magick-version") == 0) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Glimmora"));
        QCoreApplication::setOrganizationName(QString());
        std::printf("%s\n", qPrintable(GYCDecoderClient::libraryVersion(QStringLiteral("ImageMagick"))));
        return 0;
    }
    return GYTest::runIsolated<TestDecoderClient>(argc, argv);
}

#include "tst_gyc_decoderclient.moc"
