// The program as a user starts it: "glimmora red.png" on an X display of
// its own, checked on screenshots of that display.
#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <QColor>
#include <QDirIterator>
#include <QImage>
#include <QLocalSocket>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

namespace {

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}
bool isDark(QRgb pixel)
{
    return qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}
bool isWhite(QRgb pixel)
{
    return qRed(pixel) > 240 && qGreen(pixel) > 240 && qBlue(pixel) > 240;
}
bool isGreen(QRgb pixel)
{
    return qGreen(pixel) > 200 && qRed(pixel) < 60 && qBlue(pixel) < 60;
}
bool isBlue(QRgb pixel)
{
    return qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
}

// A PDF of one page of the given size in points, filled with one colour.
void writePdfPage(const QString &path, const QSize &points, const QColor &colour)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(points), QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    painter.fillRect(QRect(QPoint(0, 0), points), colour);
}

// The decoders started for the program with this process id: their
// process ids, found by the "--parent" they are started with (which they
// keep also once the program is gone).
QList<qint64> decodersOf(qint64 program)
{
    QList<qint64> found;
    QDirIterator entries(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        bool number = false;
        const qint64 pid = entries.fileName().toLongLong(&number);
        if (!number)
            continue;
        const QList<QByteArray> args = GYTest::readFile(entries.filePath() + QStringLiteral("/cmdline")).split('\0');
        const qsizetype parent = args.indexOf(QByteArray("--parent"));
        if (!args.isEmpty() && args.first().endsWith("glimmora-decoder") && parent > 0 && parent + 1 < args.size()
            && args.at(parent + 1) == QByteArray::number(program))
            found << pid;
    }
    return found;
}

// How long the program may take to start and show a file on a slow, busy
// machine (the decoder's own time limit on a hostile file included), and
// to end once asked to.
constexpr int showMs = 120000;
constexpr int endMs = 60000;

// The smallest rectangle around all pixels that pass the test.
QRect boundingBox(const QImage &image, bool (*test)(QRgb))
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class TestShowPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void redPicture_data();
    void redPicture();
    void contextMenuOnRightClick();
    void topBarOverPicture();
    void transparentPicture_data();
    void transparentPicture();
    void damagedPicture_data();
    void damagedPicture();
    void largeDrawingAtStartUp();
    void startUpWithAwkwardNames_data();
    void startUpWithAwkwardNames();
    void quitWhileDecoding();
    void quitWhileAReadStalls();
    void decoderStartedAheadIsShared();
    void testPatternVideo();

private:
    QImage screenshot();
    // Starts the program on a red 200 x 100 picture and waits until it is
    // shown and the window has stopped moving: the last screenshot and the
    // red area on it. "" when so, else what went wrong.
    // name: the picture's file name, whose ending chooses its format.
    QString showRedPicture(QProcess &program, QImage *shot, QRect *red, const QString &name = QStringLiteral("red.png"));
    // Takes screenshots until the box of the pixels of `colour` is wider
    // than minWidth and stays where it is over three screenshots in a row
    // (or the program ends); the last screenshot and box. False when it
    // never settles.
    bool waitForSettledArea(const QProcess &program, bool (*colour)(QRgb), int minWidth,
                            QImage *shot, QRect *area);
    // Starts the program with args, waits for a settled area of `colour`
    // (as waitForSettledArea) and ends the program; what it wrote to its
    // standard error goes to log.
    bool settledRun(const QStringList &args, bool (*colour)(QRgb), int minWidth, QImage *shot, QRect *area,
                    QString *log);
    // The same, with the program ended once the screenshot is taken.
    QString shotOfRedPicture(QImage *shot, QRect *red, const QString &name = QStringLiteral("red.png"));
    QProcessEnvironment displayEnvironment() const;

    GYTest::IsolatedEnvironment m_environment;
    GYTest::PrivateDisplay m_display;
};

void TestShowPicture::initTestCase()
{
    // it takes the screenshots
    GY_REQUIRE_TOOL(QStringLiteral("import"), QStringLiteral("imagemagick"));
    // a white root window, so that the dark window stands out
    const QString failure = m_display.start(QSize(1024, 768), false);
    if (!failure.isEmpty())
        QFAIL(qPrintable(failure));
}

QImage TestShowPicture::screenshot()
{
    return m_display.screenshot();
}

QProcessEnvironment TestShowPicture::displayEnvironment() const
{
    return m_display.environment(m_environment.processEnvironment());
}

QString TestShowPicture::showRedPicture(QProcess &program, QImage *shot, QRect *red, const QString &name)
{
    // not the first start: no Welcome window over the picture
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString picture = m_environment.root() + QLatin1Char('/') + name;
    if (name.endsWith(QLatin1String(".pam"))) {
        GYTest::writeFile(picture, GYTest::pamPicture(QSize(200, 100), Qt::red));
    } else if (name.endsWith(QLatin1String(".pdf"))) {
        writePdfPage(picture, QSize(200, 100), Qt::red);
    } else if (name.endsWith(QLatin1String(".dng"))) {
        // the photo's preview stands in for it at any size the window asks
        const QString preview = picture + QStringLiteral(".jpg");
        if (!GYTest::solidImage(QSize(1600, 800), Qt::red).save(preview, "JPEG"))
            return QStringLiteral("the preview could not be written");
        GYTest::makeDng(picture, {QStringLiteral("--raw"), QStringLiteral("1600x800"), QStringLiteral("--preview-jpeg"), preview});
    } else if (name.endsWith(QLatin1String(".svg"))) {
        GYTest::writeFile(picture, GYTest::svgDrawing(QSize(200, 100), Qt::red));
    } else if (name.endsWith(QLatin1String(".svgz"))) {
        GYTest::writeFile(picture, GYTest::gzipped(GYTest::svgDrawing(QSize(200, 100), Qt::red)));
    } else if (!GYTest::solidImage(QSize(200, 100), Qt::red).save(picture)) {
        return QStringLiteral("the picture could not be written");
    }

    program.setProcessEnvironment(displayEnvironment());
    program.start(QStringLiteral(GY_BINARY), {picture});
    if (!program.waitForStarted())
        return QStringLiteral("the program did not start");

    // wait until the picture is shown and the window has stopped moving
    const bool settled = waitForSettledArea(program, isRed, 0, shot, red);
    if (program.state() != QProcess::Running)
        return QStringLiteral("the program ended: ") + QString::fromLocal8Bit(program.readAllStandardError().right(2000));
    if (!settled)
        return QStringLiteral("red area: %1,%2 %3x%4").arg(red->x()).arg(red->y()).arg(red->width()).arg(red->height());
    return {};
}

bool TestShowPicture::waitForSettledArea(const QProcess &program, bool (*colour)(QRgb), int minWidth,
                                         QImage *shot, QRect *area)
{
    *area = QRect();
    int unchanged = 0;
    return GYTest::waitFor(
        [&] {
            if (program.state() == QProcess::NotRunning)
                return true;
            const QImage next = screenshot();
            const QRect box = boundingBox(next, colour);
            unchanged = !box.isEmpty() && box.width() > minWidth && box == *area ? unchanged + 1 : 0;
            *shot = next;
            *area = box;
            if (unchanged < 2)
                QTest::qWait(300);
            return unchanged >= 2;
        },
        showMs);
}

bool TestShowPicture::settledRun(const QStringList &args, bool (*colour)(QRgb), int minWidth, QImage *shot,
                                 QRect *area, QString *log)
{
    QProcess program;
    program.setProcessEnvironment(displayEnvironment());
    program.start(QStringLiteral(GY_BINARY), args);
    if (!program.waitForStarted()) {
        *log = QStringLiteral("the program did not start");
        return false;
    }
    const bool settled = waitForSettledArea(program, colour, minWidth, shot, area);
    program.kill();
    program.waitForFinished(endMs);
    *log = QString::fromLocal8Bit(program.readAllStandardError());
    return settled;
}

QString TestShowPicture::shotOfRedPicture(QImage *shot, QRect *red, const QString &name)
{
    QProcess program;
    const QString failure = showRedPicture(program, shot, red, name);
    program.kill();
    program.waitForFinished(5000);
    return failure;
}

void TestShowPicture::redPicture_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("PNG, read by Qt in the previewer") << QStringLiteral("red.png");
    QTest::newRow("PAM, read by ImageMagick in the decoder process") << QStringLiteral("red.pam");
    QTest::newRow("PDF page, rendered by Qt PDF in the decoder process") << QStringLiteral("red.pdf");
    QTest::newRow("DNG photo, read by LibRaw in the decoder process") << QStringLiteral("red.dng");
    // drawn for the image area by Qt SVG in the decoder process
    QTest::newRow("SVG") << QStringLiteral("red.svg");
    QTest::newRow("SVGZ") << QStringLiteral("red.svgz");
}

void TestShowPicture::redPicture()
{
    QFETCH(QString, name);
    QImage shot;
    QRect red;
    const QString failure = shotOfRedPicture(&shot, &red, name);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    // the whole picture, in its own proportions
    QVERIFY(red.width() >= 100);
    QVERIFY2(qAbs(red.width() - 2 * red.height()) <= 2, qPrintable(QStringLiteral("%1x%2").arg(red.width()).arg(red.height())));
    for (int y = red.top(); y <= red.bottom(); y += 7)
        for (int x = red.left(); x <= red.right(); x += 7)
            QVERIFY2(isRed(shot.pixel(x, y)), qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));

    // inside the dark window, below the room of the top bar, within the
    // frame of the image area
    const QRect window = boundingBox(shot, [](QRgb pixel) { return !isWhite(pixel); });
    QVERIFY(window.contains(red));
    QVERIFY(red.left() - window.left() >= 5);
    QVERIFY(window.right() - red.right() >= 5);
    QVERIFY(window.bottom() - red.bottom() >= 5);
    QVERIFY(red.top() - window.top() >= 45);
    for (const QPoint &outside : {QPoint(red.left() - 3, red.center().y()), QPoint(red.right() + 3, red.center().y()),
                                  QPoint(red.center().x(), red.bottom() + 3), QPoint(window.left() + 2, window.top() + 2)})
        QVERIFY2(isDark(shot.pixel(outside)), qPrintable(QStringLiteral("at %1,%2").arg(outside.x()).arg(outside.y())));
}

// A right click on the picture, sent through the X server as a mouse
// would: the context menu opens at the pointer, over the picture.
void TestShowPicture::contextMenuOnRightClick()
{
    // it moves the pointer and clicks
    GY_REQUIRE_TOOL(QStringLiteral("xdotool"), QStringLiteral("xdotool"));

    // the program is ended with the QProcess, also when a check fails
    QProcess program;
    QImage shot;
    QRect red;
    const QString failure = showRedPicture(program, &shot, &red);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QRect window = boundingBox(shot, [](QRgb pixel) { return !isWhite(pixel); });
    // light pixels inside the dark window below the top bar (whose lines
    // and glyphs are white): none before the click
    const QRect below = window.adjusted(0, 40, 0, 0);
    const auto lightArea = [&below](const QImage &image) {
        return boundingBox(image.copy(below), [](QRgb pixel) {
                   return qRed(pixel) > 180 && qGreen(pixel) > 180 && qBlue(pixel) > 180;
               }).translated(below.topLeft());
    };
    QVERIFY(lightArea(shot).isEmpty());

    const QPoint click = red.center();
    QProcess xdotool;
    QProcessEnvironment env = displayEnvironment();
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(click.x()), QString::number(click.y()),
                                              QStringLiteral("click"), QStringLiteral("3")});
    QVERIFY(xdotool.waitForFinished(endMs));
    QCOMPARE(xdotool.exitCode(), 0);

    // a light panel of a menu's size appears at the pointer, over the picture
    QRect menu;
    const bool opened = GYTest::waitFor(
        [&] {
            shot = screenshot();
            menu = lightArea(shot);
            if (menu.width() < 80 || menu.height() < 100) {
                QTest::qWait(200);
                return false;
            }
            return true;
        },
        showMs);
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(opened, qPrintable(QStringLiteral("light area: %1,%2 %3x%4").arg(menu.x()).arg(menu.y()).arg(menu.width()).arg(menu.height())));
    QVERIFY(window.contains(menu));
    QVERIFY2(menu.intersects(red), qPrintable(QStringLiteral("menu at %1,%2").arg(menu.x()).arg(menu.y())));
    // opened where the pointer is: its top left corner at the click, unless
    // the window's edge pushed it back
    QVERIFY2(qAbs(menu.left() - click.x()) <= 20 || menu.right() >= window.right() - 20,
             qPrintable(QStringLiteral("menu at %1,%2, click at %3,%4").arg(menu.x()).arg(menu.y()).arg(click.x()).arg(click.y())));
}

// The bar of buttons along the window's top edge, above the picture: the
// six buttons a picture has on the left, the three on the right, white
// separators and glyphs on dark squares, and the bar's white bottom line.
void TestShowPicture::topBarOverPicture()
{
    QImage shot;
    QRect red;
    const QString failure = shotOfRedPicture(&shot, &red);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QRect window = boundingBox(shot, [](QRgb pixel) { return !isWhite(pixel); });
    QVERIFY(window.contains(red));
    const auto at = [&](int x, int y) { return shot.pixel(window.left() + x, window.top() + y); };
    const auto where = [](int x, int y) { return qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)); };
    const auto isButton = [](QRgb pixel) { return qRed(pixel) == 0x22 && qGreen(pixel) == 0x22 && qBlue(pixel) == 0x22; };

    // the bar's bottom line, at window row 38, from edge to edge; the
    // picture below it
    for (int x = 0; x < window.width(); x += 5)
        QVERIFY2(isWhite(at(x, 38)), where(x, 38));
    QVERIFY(red.top() > window.top() + 38);

    // a button's square: dark grey, a white line along its right edge and
    // a white glyph in its middle
    const auto checkButton = [&](int left, int top) {
        QVERIFY2(isButton(at(left + 3, top + 3)), where(left + 3, top + 3));
        QVERIFY2(isButton(at(left + 34, top + 34)), where(left + 34, top + 34));
        for (int y = top; y < top + 38; y += 6)
            QVERIFY2(isWhite(at(left + 37, y)), where(left + 37, y));
        int white = 0;
        for (int y = top + 9; y < top + 29; ++y)
            for (int x = left + 9; x < left + 29; ++x)
                white += isWhite(at(x, y)) ? 1 : 0;
        QVERIFY2(white >= 20, qPrintable(QStringLiteral("glyph at %1,%2: %3 white pixels").arg(left).arg(top).arg(white)));
    };
    // the left group from window column -1, rows 0 to 37: six buttons
    for (int i = 0; i < 6; ++i)
        checkButton(38 * i - 1, 0);
    // and nothing after the sixth but the bar's black
    QVERIFY2(!isButton(at(38 * 6 + 3, 10)) && isDark(at(38 * 6 + 3, 10)), where(38 * 6 + 3, 10));
    // the right group, rows -1 to 36, ending one column past the window:
    // three buttons, the first with a line on its left as well
    const int right = window.width() + 1 - 3 * 38;
    for (int i = 0; i < 3; ++i) {
        const int left = right + 38 * i;
        QVERIFY2(isButton(at(left + 3, 3)), where(left + 3, 3));
        int white = 0;
        for (int y = 8; y < 28; ++y)
            for (int x = left + 9; x < left + 29; ++x)
                white += isWhite(at(x, y)) ? 1 : 0;
        QVERIFY2(white >= 20, qPrintable(QStringLiteral("right glyph %1: %2 white pixels").arg(i).arg(white)));
    }
    for (int y = 0; y < 36; y += 6)
        QVERIFY2(isWhite(at(right, y)), where(right, y));
}

void TestShowPicture::transparentPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("HEIC, read by libvips in the decoder process") << QStringLiteral("halves.heic");
    QTest::newRow("AVIF, read by libvips in the decoder process") << QStringLiteral("halves.avif");
}

// A picture of 200 x 100 whose left half is transparent (red beneath) and
// whose right half is blue: the window shows through the left half.
void TestShowPicture::transparentPicture()
{
    QFETCH(QString, name);
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString file = m_environment.root() + QLatin1Char('/') + name;
    QImage halves(200, 100, QImage::Format_ARGB32);
    for (int y = 0; y < halves.height(); ++y)
        for (int x = 0; x < halves.width(); ++x)
            halves.setPixel(x, y, x < halves.width() / 2 ? qRgba(255, 0, 0, 0) : qRgb(0, 0, 255));
    GYTest::makeHeif(file, halves);

    QImage shot;
    QRect blue;
    QString log;
    const bool settled = settledRun({file}, isBlue, 0, &shot, &blue, &log);
    QVERIFY2(settled && !blue.isEmpty(), qPrintable(log.right(2000)));

    // the blue half, and beside it, where the other half lies, the dark
    // window and nothing red
    QVERIFY(blue.width() >= 50);
    QVERIFY2(qAbs(blue.width() - blue.height()) <= 2, qPrintable(QStringLiteral("%1x%2").arg(blue.width()).arg(blue.height())));
    for (int y = blue.top(); y <= blue.bottom(); y += 7) {
        for (int x = blue.left() - blue.width(); x < blue.left() - 1; x += 7)
            QVERIFY2(isDark(shot.pixel(x, y)),
                     qPrintable(QStringLiteral("at %1,%2: %3").arg(x).arg(y).arg(QColor(shot.pixel(x, y)).name())));
    }
    QVERIFY(boundingBox(shot, isRed).isEmpty());
}

void TestShowPicture::damagedPicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hostile");       // written by make_hostile.py
    QTest::addColumn<QByteArray>("content"); // otherwise

    QByteArray noise(8192, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919 + 13) & 0xff);
    QTest::newRow("JPEG that claims 65500 x 65500 pixels") << QStringLiteral("declares-65500.jpg") << true << QByteArray();
    QTest::newRow("PNG signature followed by noise") << QStringLiteral("png_with_noise_after_signature.png") << false
                                                     << QByteArray("\x89PNG\r\n\x1a\n", 8) + noise;
    QTest::newRow("SVGZ that inflates to 1 GiB") << QStringLiteral("inflates-1gib.svgz") << true << QByteArray();
    QTest::newRow("SVG of no size") << QStringLiteral("no-size.svg") << false
                                    << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
}

// A picture that cannot be decoded, named at start-up (and so decoded while
// the window is being built): the window shows the error image and still
// obeys a later start's quit request.
void TestShowPicture::damagedPicture()
{
    QFETCH(QString, name);
    QFETCH(bool, hostile);
    QFETCH(QByteArray, content);
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString file = m_environment.root() + QLatin1Char('/') + name;
    if (hostile)
        GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {m_environment.root(), name});
    else
        GYTest::writeFile(file, content);
    QProcess program;
    program.setProcessEnvironment(displayEnvironment());
    program.start(QStringLiteral(GY_BINARY), {file});
    QVERIFY(program.waitForStarted());

    // the white strokes of the error image inside the dark window
    const auto strokes = [](const QImage &shot) {
        const QRect window = boundingBox(shot, [](QRgb pixel) { return !isWhite(pixel); });
        int count = 0;
        for (int y = window.top() + 45; y < window.bottom() - 5; ++y)
            for (int x = window.left() + 5; x < window.right() - 5; ++x)
                count += isWhite(shot.pixel(x, y)) ? 1 : 0;
        return count;
    };
    int shown = 0;
    QVERIFY2(GYTest::waitFor(
                 [&] {
                     if (program.state() == QProcess::NotRunning)
                         return true;
                     shown = strokes(screenshot());
                     if (shown < 200)
                         QTest::qWait(300);
                     return shown >= 200;
                 },
                 showMs),
             qPrintable(QStringLiteral("white pixels in the window: %1").arg(shown)));
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended: ") + QString::fromLocal8Bit(program.readAllStandardError().right(2000))));

    QProcess quit;
    quit.setProcessEnvironment(displayEnvironment());
    quit.start(QStringLiteral(GY_BINARY), {QStringLiteral("--quit")});
    QVERIFY(quit.waitForFinished(showMs));
    QCOMPARE(quit.exitCode(), 0);
    QVERIFY(program.waitForFinished(endMs));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// A drawing far larger than the window, named at start-up, is drawn for
// the image area alone: no request leaves before the area has its size,
// which an empty size would have the decoder take as "no bound" (and draw
// at its whole pixel budget). Started a few times: the window may learn
// what the file is before its area has a size, or after.
namespace {

// Writes content at path (the file system's bytes), making its folders.
bool writeAt(const QByteArray &path, const QByteArray &content)
{
    QDir().mkpath(QFile::decodeName(path.first(path.lastIndexOf('/'))));
    FILE *file = std::fopen(path.constData(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(content.constData(), 1, size_t(content.size()), file) == size_t(content.size());
    return std::fclose(file) == 0 && written;
}

} // namespace

void TestShowPicture::startUpWithAwkwardNames_data()
{
    QTest::addColumn<QList<QByteArray>>("args"); // the file's name last, in the folder of the files
    QTest::addColumn<QString>("colour");         // what is shown

    // a name written elsewhere in Latin-1 (no UTF-8)
    QTest::newRow("Latin-1 name") << QList<QByteArray>{"caf\xe9.png"} << "red";
    // paths that hold the markers with which older starts set a number or a
    // name apart
    QTest::newRow("number marker in the path") << QList<QByteArray>{"a:/#/:2.png"} << "green";
    QTest::newRow("name marker in the path") << QList<QByteArray>{"b:/:/:c.png"} << "blue";
    // a name that looks like an option, after the end of the options
    QTest::newRow("end of options") << QList<QByteArray>{"--", "-lead.png"} << "green";
    // the third page (pages red, green, blue)
    QTest::newRow("a page") << QList<QByteArray>{"--file-num", "2", "pages.pdf"} << "blue";
    // the second member of an archive whose name ends in a blank (members
    // red, green, blue)
    QTest::newRow("archive ending in a blank") << QList<QByteArray>{"--file-num", "1", "trail.cbz "} << "green";
}

// The program as a user starts it, on files whose names the file system
// holds but that are awkward to hand over: each is shown.
void TestShowPicture::startUpWithAwkwardNames()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QString, colour);

    // not the first start: no Welcome window over the picture
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    QTemporaryDir dir(m_environment.root() + QStringLiteral("/awkward-XXXXXX"));
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // (Qt lists no name it cannot spell: the folder's removal leaves it)
    const auto removeLatin1 = qScopeGuard([&] { ::unlink(QByteArray(folder + "caf\xe9.png").constData()); });
    const QSize size(200, 100);
    QVERIFY(writeAt(folder + "caf\xe9.png", GYTest::pngBytes(size, Qt::red)));
    QVERIFY(writeAt(folder + "a:/#/:2.png", GYTest::pngBytes(size, Qt::green)));
    QVERIFY(writeAt(folder + "b:/:/:c.png", GYTest::pngBytes(size, Qt::blue)));
    QVERIFY(writeAt(folder + "-lead.png", GYTest::pngBytes(size, Qt::green)));
    GYTest::makeColouredPdf(dir.filePath(QStringLiteral("pages.pdf")), {Qt::red, Qt::green, Qt::blue}, QPageSize(QSizeF(200, 100), QPageSize::Point));
    GYTest::makeArchive(dir.filePath(QStringLiteral("trail.cbz ")), {{QStringLiteral("p1.png"), GYTest::pngBytes(size, Qt::red)},
                                                                     {QStringLiteral("p2.png"), GYTest::pngBytes(size, Qt::green)},
                                                                     {QStringLiteral("p3.png"), GYTest::pngBytes(size, Qt::blue)}});
    args.last() = folder + args.last();

    bool (*shows)(QRgb) = colour == QLatin1String("red") ? isRed : colour == QLatin1String("green") ? isGreen : isBlue;
    QProcess program;
    program.setProcessEnvironment(displayEnvironment());
    GYTest::startWithBytes(program, QStringLiteral(GY_BINARY), args);
    QVERIFY(program.waitForStarted());
    QImage shot;
    QRect area;
    const bool settled = waitForSettledArea(program, shows, 100, &shot, &area);
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(endMs);
    QVERIFY2(settled && running, program.readAllStandardError().right(3000).constData());
}

void TestShowPicture::largeDrawingAtStartUp()
{
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString drawing = m_environment.root() + QStringLiteral("/big.svg");
    GYTest::writeFile(drawing, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40000\" height=\"40000\">"
                               "<rect width=\"40000\" height=\"40000\" fill=\"red\"/></svg>");
    static const QRegularExpression asked(QStringLiteral("args: requestedSize = QSize\\((-?\\d+), (-?\\d+)\\)"));
    for (int start = 0; start < 3; ++start) {
        QImage shot;
        QRect red;
        QString log;
        const bool settled = settledRun({QStringLiteral("--debug"), drawing}, isRed, 100, &shot, &red, &log);
        QVERIFY2(settled, qPrintable(log.right(2000)));
        QStringList sizes;
        for (QRegularExpressionMatchIterator it = asked.globalMatch(log); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            sizes << match.captured(1) + QLatin1Char('x') + match.captured(2);
            const int width = match.captured(1).toInt();
            const int height = match.captured(2).toInt();
            QVERIFY2(width >= 1 && height >= 1 && width <= 500 && height <= 400, qPrintable(sizes.join(QLatin1Char(' '))));
        }
        QVERIFY(!sizes.isEmpty());
    }
}

// A quit request ends the program at once, also while the decoder works
// on the file shown (here a decoder that never answers, long within its
// time limit): nothing at the end waits for the decode, which the
// program's end stops, not its time limit. The file is handed over once
// the window runs, and the quit as soon as the decoder has the request.
void TestShowPicture::quitWhileDecoding()
{
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString drawing = m_environment.root() + QStringLiteral("/waiting.svg");
    GYTest::writeFile(drawing, GYTest::svgDrawing(QSize(200, 100), Qt::red));
    const QString marker = m_environment.root() + QStringLiteral("/silent.pid");
    const QString silent = m_environment.root() + QStringLiteral("/silent-decoder");
    // what the program asks of its decoder's libraries, the real one tells
    QByteArray realDecoder = qgetenv("GLIMMORA_DECODER");
    if (realDecoder.isEmpty())
        realDecoder = QFile::encodeName(QFileInfo(QStringLiteral(GY_BINARY)).absolutePath() + QStringLiteral("/glimmora-decoder"));
    GYTest::writeFile(silent, "#!/bin/sh\nif [ \"$1\" = --facts ]; then exec '" + realDecoder + "' --facts; fi\necho $$ > '"
                                  + QFile::encodeName(marker) + "'\nexec sleep 600\n");
    QVERIFY(QFile::setPermissions(silent, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QProcessEnvironment environment = displayEnvironment();
    environment.insert(QStringLiteral("GLIMMORA_DECODER"), silent);
    const auto silentPid = [&marker] { return GYTest::readFile(marker).trimmed().toLongLong(); };

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(GY_BINARY), {QStringLiteral("--debug")});
    QVERIFY(program.waitForStarted());
    const auto cleanUp = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(5000);
        if (silentPid() > 0)
            ::kill(pid_t(silentPid()), SIGKILL);
    });
    QByteArray log;
    QVERIFY2(GYTest::waitFor(
                 [&] {
                     log += program.readAllStandardError();
                     return program.state() == QProcess::NotRunning || log.contains("args: msg =");
                 },
                 showMs),
             log.right(2000).constData());
    QVERIFY2(program.state() == QProcess::Running, log.right(2000).constData());

    QProcess later;
    later.setProcessEnvironment(environment);
    later.start(QStringLiteral(GY_BINARY), {drawing});
    QVERIFY(later.waitForFinished(showMs));
    QCOMPARE(later.exitCode(), 0);
    // the drawing's request is on its way to the decoder, which keeps it
    // (the decoder may have been started ahead of any request)
    QVERIFY(GYTest::waitFor(
        [&] {
            log += program.readAllStandardError();
            return program.state() == QProcess::NotRunning || (silentPid() > 0 && log.contains("decoder runs svg on"));
        },
        showMs));
    QVERIFY2(program.state() == QProcess::Running,
             qPrintable(QStringLiteral("the program ended: ") + QString::fromLocal8Bit(program.readAllStandardError().right(2000))));

    // the quit request, as a later start hands it over
    QLocalSocket quit;
    quit.connectToServer(m_environment.runtimeDir() + QStringLiteral("/org.glimmora.Glimmora"));
    QVERIFY(quit.waitForConnected(endMs));
    quit.write("--quit--\n");
    QVERIFY(GYTest::waitFor([&] { return quit.bytesAvailable() >= 6 || quit.state() != QLocalSocket::ConnectedState; }, endMs));
    QCOMPARE(quit.readAll(), QByteArray("taken\n"));
    QVERIFY2(program.waitForFinished(endMs), "still running after the quit request");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    log += program.readAllStandardError();
    QVERIFY2(log.contains(" - the program is ending") && !log.contains("no answer within"), log.right(3000).constData());
    // the decoder was stopped with it
    QCOMPARE(::kill(pid_t(silentPid()), 0), -1);
}

// The quit request of a later start ends the program while a read of its
// stalls (a file system that stopped answering): the read is left behind,
// not waited for. The thread that sits in it is the kernel's until the file
// system answers, so the process is gone, or only its stuck thread is left
// (a zombie), within a moment; it is gone once the read is answered. (The
// file system holds the read far longer than the test waits.)
void TestShowPicture::quitWhileAReadStalls()
{
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    const QString stalled = stalling.addFile(QStringLiteral("stall.txt"), QByteArray("never read\n").repeated(100));
    stalling.holdReadsFrom(0, 4 * endMs);
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString green = m_environment.root() + QStringLiteral("/green.png");
    QVERIFY(GYTest::solidImage(QSize(200, 100), Qt::green).save(green));

    QProcess program;
    program.setProcessEnvironment(displayEnvironment());
    program.start(QStringLiteral(GY_BINARY), {QStringLiteral("--debug"), green});
    QVERIFY(program.waitForStarted());
    const auto cleanUp = qScopeGuard([&] {
        stalling.release();
        program.kill();
        program.waitForFinished(endMs);
    });
    QByteArray log;
    const auto logged = [&](const char *text) {
        return GYTest::waitFor(
            [&] {
                log += program.readAllStandardError();
                return program.state() == QProcess::NotRunning || log.contains(text);
            },
            showMs);
    };
    QVERIFY2(logged("detected type: img") && program.state() == QProcess::Running, log.right(2000).constData());

    QProcess later;
    later.setProcessEnvironment(displayEnvironment());
    later.start(QStringLiteral(GY_BINARY), {stalled});
    QVERIFY(later.waitForFinished(endMs));
    QCOMPARE(later.exitCode(), 0);
    QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0; }, showMs), "the file is being read");
    // and a picture after it, whose decode nothing holds
    const QString blue = m_environment.root() + QStringLiteral("/blue.png");
    QVERIFY(GYTest::solidImage(QSize(200, 100), Qt::blue).save(blue));
    later.start(QStringLiteral(GY_BINARY), {blue});
    QVERIFY(later.waitForFinished(endMs));
    QCOMPARE(later.exitCode(), 0);
    const QByteArray decoding = "args: filename = \"" + QFile::encodeName(blue) + '"';
    QVERIFY2(logged(decoding.constData()) && program.state() == QProcess::Running, log.right(2000).constData());

    QProcess quit;
    quit.setProcessEnvironment(displayEnvironment());
    quit.start(QStringLiteral(GY_BINARY), {QStringLiteral("--quit")});
    QVERIFY(quit.waitForFinished(endMs));
    QCOMPARE(quit.exitCode(), 0);
    // only the thread in the read is left, if anything
    const auto state = [&program]() {
        const QByteArray stat = GYTest::readFile(QStringLiteral("/proc/%1/stat").arg(program.processId()));
        const qsizetype close = stat.lastIndexOf(") ");
        return close < 0 ? 'X' : stat.at(close + 2);
    };
    QVERIFY2(GYTest::waitFor([&] { return program.state() == QProcess::NotRunning || state() == 'Z'; }, endMs),
             qPrintable(QStringLiteral("the process is still in state %1 after the quit request").arg(QLatin1Char(state()))));
    QVERIFY2(stalling.heldNow() > 0, "the read was answered before the program ended");

    stalling.release();
    QVERIFY2(program.waitForFinished(endMs), "the process stays after its read was answered");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    log += program.readAllStandardError();
    QVERIFY2(log.contains("left behind"), log.right(3000).constData());
}

// The decoder that a start on a document begins at once, beside the
// window, is the program's one decoder: it draws the document, stays when
// a picture of Qt's own replaces it, decodes the next file that needs it,
// and ends with the program. There is never a second one, nor one left
// behind. (A page still being drawn when another file comes is given up,
// and its decoder with it: the next file is handed over once the page is
// shown.)
void TestShowPicture::decoderStartedAheadIsShared()
{
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString document = m_environment.root() + QStringLiteral("/ahead.pdf");
    writePdfPage(document, QSize(200, 100), Qt::red);
    const QString green = m_environment.root() + QStringLiteral("/green.png");
    QVERIFY(GYTest::solidImage(QSize(200, 100), Qt::green).save(green));
    const QString blue = m_environment.root() + QStringLiteral("/blue.pam");
    GYTest::writeFile(blue, GYTest::pamPicture(QSize(200, 100), Qt::blue));

    const auto laterStart = [this](const QString &argument) {
        QProcess later;
        later.setProcessEnvironment(displayEnvironment());
        later.start(QStringLiteral(GY_BINARY), {argument});
        if (!later.waitForFinished(60000)) {
            later.kill();
            later.waitForFinished(5000);
            return -1;
        }
        return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -2;
    };
    // (the log goes to a file: nobody reads a pipe while a later start waits)
    const QString logFile = m_environment.root() + QStringLiteral("/ahead.log");
    QProcess program;
    program.setProcessEnvironment(displayEnvironment());
    program.setStandardErrorFile(logFile);
    program.start(QStringLiteral(GY_BINARY), {QStringLiteral("--debug"), document});
    QVERIFY(program.waitForStarted());
    const qint64 pid = program.processId();
    const auto cleanUp = qScopeGuard([&] {
        program.kill();
        program.waitForFinished(5000);
    });
    const auto shown = [&](bool (*colour)(QRgb)) {
        QImage shot;
        QRect area;
        return waitForSettledArea(program, colour, 100, &shot, &area) && program.state() == QProcess::Running;
    };

    // the decoder starts once the program is the running instance, before
    // the window asks for anything
    QVERIFY2(GYTest::waitFor([&] { return !decodersOf(pid).isEmpty() || program.state() != QProcess::Running; }, 40000),
             "no decoder started");
    const QList<qint64> decoders = decodersOf(pid);
    QCOMPARE(decoders.size(), 1);

    QVERIFY2(shown(isRed), "the document was not shown");
    QCOMPARE(decodersOf(pid), decoders);

    QCOMPARE(laterStart(green), 0);
    QVERIFY2(shown(isGreen), "the green picture was not shown");
    QCOMPARE(decodersOf(pid), decoders);

    QCOMPARE(laterStart(blue), 0);
    QVERIFY2(shown(isBlue), "the blue picture was not shown");
    QCOMPARE(decodersOf(pid), decoders);

    QCOMPARE(laterStart(QStringLiteral("--quit")), 0);
    QVERIFY2(program.waitForFinished(20000), "still running after the quit request");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(GYTest::waitFor([&] { return decodersOf(pid).isEmpty(); }, 20000), "a decoder outlived the program");

    // started ahead for the document, and prepared for the picture that
    // only ImageMagick reads; Qt's picture needs none of it
    const QByteArray log = GYTest::readFile(logFile);
    QVERIFY(log.contains("decoder prepares pdf"));
    QVERIFY(log.contains("decoder prepares magick"));
    QCOMPARE(log.count("decoder prepares"), 2);
    QCOMPARE(log.count("decoder started"), 1);
}

// The colour bars of a test-pattern video (white, yellow, cyan, green,
// magenta, red, blue), drawn in the rectangle that the video's
// proportions fit into the image area.
void TestShowPicture::testPatternVideo()
{
    // it makes the video
    GY_REQUIRE_TOOL(QStringLiteral("gst-launch-1.0"), QStringLiteral("gstreamer1.0-tools"));
    m_environment.writeSettings("[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n");
    const QString video = m_environment.root() + QStringLiteral("/bars.webm");
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=600"),
               QStringLiteral("pattern=smpte"), QStringLiteral("!"),
               QStringLiteral("video/x-raw,width=320,height=240,framerate=10/1"), QStringLiteral("!"),
               QStringLiteral("vp8enc"), QStringLiteral("!"), QStringLiteral("webmmux"), QStringLiteral("!"),
               QStringLiteral("filesink"), QStringLiteral("location=") + video});
    QVERIFY(gst.waitForFinished(300000));
    QCOMPARE(gst.exitCode(), 0);

    const auto isYellow = [](QRgb p) { return qRed(p) > 140 && qGreen(p) > 140 && qBlue(p) < 80; };
    QImage shot;
    QRect yellow;
    QString log;
    const bool settled = settledRun({video}, isYellow, 20, &shot, &yellow, &log);
    QVERIFY2(settled, qPrintable(QStringLiteral("yellow bar: %1,%2 %3x%4").arg(yellow.x()).arg(yellow.y())
                                     .arg(yellow.width()).arg(yellow.height())));

    // the second of seven bars, over the upper two thirds of the picture
    const double width = 7.0 * yellow.width();
    const double height = 1.5 * yellow.height();
    const QRectF picture(yellow.left() - width / 7, yellow.top(), width, height);
    QVERIFY2(qAbs(width / height - 4.0 / 3.0) < 0.08, qPrintable(QStringLiteral("%1x%2").arg(width).arg(height)));

    const QList<std::function<bool(QRgb)>> bars = {
        [](QRgb p) { return qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; },
        isYellow,
        [](QRgb p) { return qRed(p) < 80 && qGreen(p) > 140 && qBlue(p) > 140; },
        [](QRgb p) { return qRed(p) < 80 && qGreen(p) > 140 && qBlue(p) < 80; },
        [](QRgb p) { return qRed(p) > 140 && qGreen(p) < 80 && qBlue(p) > 140; },
        [](QRgb p) { return qRed(p) > 140 && qGreen(p) < 80 && qBlue(p) < 80; },
        [](QRgb p) { return qRed(p) < 80 && qGreen(p) < 80 && qBlue(p) > 140; }};
    for (int i = 0; i < bars.size(); ++i) {
        const QPoint at(qRound(picture.left() + (i + 0.5) * width / 7), qRound(picture.top() + height / 3));
        const QRgb pixel = shot.pixel(at);
        QVERIFY2(bars[i](pixel), qPrintable(QStringLiteral("bar %1 at %2,%3: %4").arg(i).arg(at.x()).arg(at.y())
                                                .arg(QColor(pixel).name())));
    }

    // inside the dark window, which fitted itself to the video
    const QRect window = boundingBox(shot, [](QRgb pixel) { return !isWhite(pixel); });
    QVERIFY(window.contains(picture.toAlignedRect().adjusted(2, 2, -2, -2)));
    const QPoint leftOfPicture(qRound(picture.left()) - 3, qRound(picture.top() + height / 3));
    QVERIFY2(isDark(shot.pixel(leftOfPicture)), qPrintable(QColor(shot.pixel(leftOfPicture)).name()));
}

QTEST_GUILESS_MAIN(TestShowPicture)

#include "tst_showpicture.moc"
