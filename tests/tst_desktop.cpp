// The program on a desktop of its own: a private X server with a window
// manager (openbox), the program started as a user starts it (the file on
// the command line, later files from later starts), and its window checked
// as the window manager sees it.
#include "gytesthelper.h"

#include <Magick++.h>

#include <QFileInfo>
#include <QMargins>
#include <QRegularExpression>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QByteArray kSettings = "[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n";

// The main window as the window manager has it.
struct WindowInfo
{
    QString id;
    QRect client; // the window's own area, in screen coordinates
    QMargins frame; // title bar and borders around it
    QByteArray state; // _NET_WM_STATE

    QRect framed() const { return client.marginsAdded(frame); }
    bool maximized() const { return state.contains("_NET_WM_STATE_MAXIMIZED_VERT"); }
};

QString describe(const WindowInfo &info)
{
    const QRect f = info.framed();
    return QStringLiteral("window %1,%2 %3x%4, frame %5,%6 %7x%8, state [%9]")
        .arg(info.client.x()).arg(info.client.y()).arg(info.client.width()).arg(info.client.height())
        .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
        .arg(QString::fromLatin1(info.state.trimmed()));
}

int numberAfter(const QByteArray &text, const char *label)
{
    const QRegularExpression pattern(QRegularExpression::escape(QLatin1String(label)) + QStringLiteral(":\\s*(-?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toInt() : INT_MIN;
}

} // namespace

class TestDesktop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void fitAtStart_data();
    void fitAtStart();
    void documentPageFromLaterStart();
    void fitKeepsTheFrameOnScreen();
    void titleBarDoubleClick();
    void textFilesFromLaterStarts();
    void largeTextThenPicture_data();
    void largeTextThenPicture();
    void backAndForth_data();
    void backAndForth();
    void largeTextCutWhileShown();
    void webPagesAsRoot_data();
    void webPagesAsRoot();
    void webEngineMissing_data();
    void webEngineMissing();
    void viewersWithoutControls_data();
    void viewersWithoutControls();

private:
    // Starts the program with these arguments; it becomes the running
    // instance.
    void startProgram(const QStringList &arguments);
    // Starts the program on a 4:3 picture and waits until its window fits
    // it: 400 x 300 (or 200 x 150) plus the frame of 5 pixels fitted into
    // the default 500 x 400, and the top bar, make 500 x 417.
    bool startFitted(const QString &name, WindowInfo *info);
    // A later start of the program; its exit status.
    int laterStart(const QStringList &arguments);
    // The main window whose title is "<name> | Glimmora", once the window
    // manager shows it; an empty id while there is none.
    WindowInfo window(const QString &name) const;
    // Waits until that window is shown and test holds for it; the last
    // state seen.
    bool waitForWindow(const QString &name, const std::function<bool(const WindowInfo &)> &test, WindowInfo *last,
                       int timeoutMs = 40000) const;
    QString file(const QString &name) const { return m_environment.root() + QLatin1Char('/') + name; }

    GYTest::IsolatedEnvironment m_environment;
    GYTest::PrivateDisplay m_display;
    QProcess m_program;
};

void TestDesktop::initTestCase()
{
    // all of them come with the set-up: a missing one is a fault of it
    GY_REQUIRE_TOOL(QStringLiteral("xdotool"), QStringLiteral("xdotool"));
    GY_REQUIRE_TOOL(QStringLiteral("xwininfo"), QStringLiteral("x11-utils"));
    GY_REQUIRE_TOOL(QStringLiteral("xprop"), QStringLiteral("x11-utils"));
    const QString failure = m_display.start(QSize(1280, 1024), true);
    if (!failure.isEmpty())
        QFAIL(qPrintable(failure));

    GYTest::solidImage(QSize(400, 300), Qt::red).save(file(QStringLiteral("picture.png")));
    GYTest::solidImage(QSize(150, 400), Qt::green).save(file(QStringLiteral("tall.png")));
    GYTest::makeGif(file(QStringLiteral("animated.gif")), 3, QSize(200, 150));
    GYTest::makePdf(file(QStringLiteral("document.pdf")), 3);
    // text files the format lists do not name: their type tells
    GYTest::writeFile(file(QStringLiteral("notes.md")), "# Notes\n\nSome *text*.\n");
    GYTest::writeFile(file(QStringLiteral("build.log")), "[1/2] compiling\n[2/2] linking\n");
    // a web page and an e-book, each all of one colour
    GYTest::writeFile(file(QStringLiteral("page.html")),
                      "<!DOCTYPE html><html><head><title>green</title></head>"
                      "<body style=\"background:#00c000;margin:0;height:100vh\"></body></html>");
    GYTest::makeArchive(
        file(QStringLiteral("book.epub")),
        {{QStringLiteral("mimetype"), "application/epub+zip"},
         {QStringLiteral("META-INF/container.xml"), "<?xml version=\"1.0\"?><container version=\"1.0\"/>"},
         {QStringLiteral("OEBPS/content.opf"),
          GYTest::epubPackageDocument(QStringLiteral("A Blue Book"), {QStringLiteral("c1=one.xhtml")}, {QStringLiteral("c1")})},
         {QStringLiteral("OEBPS/one.xhtml"),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>one</title></head>"
          "<body style=\"background:#0000c0;margin:0;height:100vh\"></body></html>"}});
    // a picture only ImageMagick reads, in the decoder process: not
    // decoded ahead at start-up
    Magick::InitializeMagick(nullptr);
    Magick::Image miff(Magick::Geometry(400, 300), Magick::Color("red"));
    miff.write(qPrintable(file(QStringLiteral("picture.miff"))));
    QVERIFY(QFileInfo::exists(file(QStringLiteral("picture.miff"))));
}

void TestDesktop::init()
{
    // not the first start: no Welcome window
    m_environment.writeSettings(kSettings);
}

void TestDesktop::cleanup()
{
    if (m_program.state() == QProcess::NotRunning)
        return;
    laterStart({QStringLiteral("--quit")});
    if (!m_program.waitForFinished(20000)) {
        m_program.kill();
        m_program.waitForFinished(5000);
    }
}

void TestDesktop::startProgram(const QStringList &arguments)
{
    m_program.setProcessEnvironment(m_display.environment(m_environment.processEnvironment()));
    m_program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_program.start(QStringLiteral(GY_BINARY), arguments);
    QVERIFY(m_program.waitForStarted(10000));
}

bool TestDesktop::startFitted(const QString &name, WindowInfo *info)
{
    startProgram({file(name)});
    return waitForWindow(name, [](const WindowInfo &w) { return w.client.size() == QSize(500, 417); }, info);
}

int TestDesktop::laterStart(const QStringList &arguments)
{
    QProcess later;
    later.setProcessEnvironment(m_display.environment(m_environment.processEnvironment()));
    later.start(QStringLiteral(GY_BINARY), arguments);
    if (!later.waitForFinished(60000)) {
        later.kill();
        later.waitForFinished(5000);
        return -1;
    }
    return later.exitStatus() == QProcess::NormalExit ? later.exitCode() : -2;
}

WindowInfo TestDesktop::window(const QString &name) const
{
    WindowInfo info;
    const QString title = QStringLiteral("^%1 \\| Glimmora$").arg(QRegularExpression::escape(name));
    const QList<QByteArray> ids = m_display.run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                                             QStringLiteral("--name"), title})
                                      .split('\n');
    if (ids.isEmpty() || ids.first().trimmed().isEmpty())
        return info;
    info.id = QString::fromLatin1(ids.first().trimmed());

    const QByteArray geometry = m_display.run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), info.id});
    info.client = QRect(numberAfter(geometry, "Absolute upper-left X"), numberAfter(geometry, "Absolute upper-left Y"),
                        numberAfter(geometry, "Width"), numberAfter(geometry, "Height"));
    // left, right, top, bottom
    const QByteArray extents = m_display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), info.id, QStringLiteral("_NET_FRAME_EXTENTS")});
    const QRegularExpressionMatch frame =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(QString::fromLatin1(extents));
    if (frame.hasMatch())
        info.frame = QMargins(frame.captured(1).toInt(), frame.captured(3).toInt(), frame.captured(2).toInt(),
                              frame.captured(4).toInt());
    info.state = m_display.run(QStringLiteral("xprop"), {QStringLiteral("-id"), info.id, QStringLiteral("_NET_WM_STATE")});
    return info;
}

bool TestDesktop::waitForWindow(const QString &name, const std::function<bool(const WindowInfo &)> &test,
                                WindowInfo *last, int timeoutMs) const
{
    return GYTest::waitFor(
        [&] {
            *last = window(name);
            if (!last->id.isEmpty() && test(*last))
                return true;
            QTest::qWait(100);
            return false;
        },
        timeoutMs);
}

void TestDesktop::fitAtStart_data()
{
    QTest::addColumn<QString>("name");
    // decoded ahead while the window is made, so ready as the viewer is
    QTest::newRow("PNG") << QStringLiteral("picture.png");
    // decoded by the decoder process after the window shows
    QTest::newRow("MIFF") << QStringLiteral("picture.miff");
    // an animation, which has its first frame at once
    QTest::newRow("GIF") << QStringLiteral("animated.gif");
}

void TestDesktop::fitAtStart()
{
    QFETCH(QString, name);
    WindowInfo info;
    QVERIFY2(startFitted(name, &info), qPrintable(describe(info)));

    // the window manager placed the window of the default 500 x 400 in the
    // middle of the empty screen, frame and all, and the fit kept its
    // centre there (within the pixel that halving the growth rounds off),
    // with the whole frame on the screen: the title bar too
    QVERIFY2(!info.frame.isNull(), qPrintable(describe(info)));
    const QRect screen(0, 0, 1280, 1024);
    const QSize placedFrame = QSize(500, 400).grownBy(info.frame);
    const QRect placedFramed(QPoint((screen.width() - placedFrame.width()) / 2, (screen.height() - placedFrame.height()) / 2),
                             placedFrame);
    const QPoint placedCentre = placedFramed.marginsRemoved(info.frame).center();
    const auto keptCentre = [&](const WindowInfo &w) {
        const QPoint off = w.client.center() - placedCentre;
        return screen.contains(w.framed()) && qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2;
    };
    const auto told = [&](const WindowInfo &w) {
        return describe(w) + QStringLiteral(", placed around %1,%2").arg(placedCentre.x()).arg(placedCentre.y());
    };
    QVERIFY2(keptCentre(info), qPrintable(told(info)));
    // and it stays so: no late move to the screen's edge (a move would
    // follow the fit at once; nothing can be waited on for its absence)
    QTest::qWait(1000);
    info = window(name);
    QCOMPARE(info.client.size(), QSize(500, 417));
    QVERIFY2(keptCentre(info), qPrintable(told(info)));
}

void TestDesktop::documentPageFromLaterStart()
{
    WindowInfo info;
    QVERIFY2(startFitted(QStringLiteral("picture.png"), &info), qPrintable(describe(info)));

    // the third page of an A4 document: loaded in step, at once, and the
    // window follows the upright page (the narrowest window is 300 wide, as
    // high as the default 400 and the bar allow; the page's rendering may
    // round its height by a pixel)
    QCOMPARE(laterStart({QStringLiteral("--file-num"), QStringLiteral("2"), file(QStringLiteral("document.pdf"))}), 0);
    QVERIFY2(waitForWindow(QStringLiteral("document.pdf"),
                           [](const WindowInfo &w) { return w.client.width() == 300 && qAbs(w.client.height() - 440) <= 2; },
                           &info),
             qPrintable(describe(info)));
}

void TestDesktop::fitKeepsTheFrameOnScreen()
{
    WindowInfo info;
    QVERIFY2(startFitted(QStringLiteral("picture.png"), &info), qPrintable(describe(info)));

    // moved by hand to the top of the screen, its title bar above it
    m_display.run(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), info.id, QStringLiteral("100"), QStringLiteral("0")});
    QVERIFY2(waitForWindow(QStringLiteral("picture.png"), [](const WindowInfo &w) { return w.client.y() == 0; }, &info),
             qPrintable(describe(info)));

    // a taller window for an upright picture would grow above the screen
    // around its centre: it is kept below the top edge, title bar and all
    QCOMPARE(laterStart({file(QStringLiteral("tall.png"))}), 0);
    QVERIFY2(waitForWindow(QStringLiteral("tall.png"), [](const WindowInfo &w) { return w.client.size() == QSize(300, 440); },
                           &info),
             qPrintable(describe(info)));
    QVERIFY2(!info.frame.isNull(), qPrintable(describe(info)));
    QVERIFY2(info.framed().top() >= 0, qPrintable(describe(info)));
}

void TestDesktop::titleBarDoubleClick()
{
    WindowInfo info;
    QVERIFY2(startFitted(QStringLiteral("picture.png"), &info), qPrintable(describe(info)));
    const QRect normal = info.client;

    // the empty part of the top bar, between the buttons on the left and
    // those on the right
    const auto doubleClickBar = [&] {
        m_display.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), info.id,
                                                  QString::number(info.client.width() / 2 + 20), QStringLiteral("20"),
                                                  QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
                                                  QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
    };
    for (int round = 0; round < 2; ++round) {
        doubleClickBar();
        QVERIFY2(waitForWindow(QStringLiteral("picture.png"), [](const WindowInfo &w) { return w.maximized(); }, &info, 15000),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(describe(info))));
        doubleClickBar();
        QVERIFY2(waitForWindow(QStringLiteral("picture.png"),
                               [&](const WindowInfo &w) { return !w.maximized() && w.client == normal; }, &info, 15000),
                 qPrintable(QStringLiteral("round %1: %2").arg(round).arg(describe(info))));
    }

    // a drag on the bar still moves the window
    const QString x = QString::number(info.client.width() / 2 + 20);
    m_display.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), info.id, x,
                                              QStringLiteral("20"), QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 5; ++step) {
        m_display.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                                                  QStringLiteral("20"), QStringLiteral("-10")});
        QTest::qWait(100);
    }
    m_display.run(QStringLiteral("xdotool"), {QStringLiteral("mouseup"), QStringLiteral("1")});
    QVERIFY2(waitForWindow(QStringLiteral("picture.png"),
                           [&](const WindowInfo &w) { return w.client.x() > normal.x() + 40 && w.client.size() == normal.size(); },
                           &info, 15000),
             qPrintable(describe(info)));
}

void TestDesktop::textFilesFromLaterStarts()
{
    // what the program shows when started on it, it shows when handed over
    startProgram({file(QStringLiteral("notes.md"))});
    WindowInfo info;
    QVERIFY2(waitForWindow(QStringLiteral("notes.md"), [](const WindowInfo &) { return true; }, &info), "no window for notes.md");
    QCOMPARE(laterStart({file(QStringLiteral("picture.png"))}), 0);
    QVERIFY2(waitForWindow(QStringLiteral("picture.png"), [](const WindowInfo &) { return true; }, &info), "no window for picture.png");
    for (const QString &name : {QStringLiteral("build.log"), QStringLiteral("notes.md")}) {
        QCOMPARE(laterStart({file(name)}), 0);
        QVERIFY2(waitForWindow(name, [](const WindowInfo &) { return true; }, &info), qPrintable(QStringLiteral("no window for ") + name));
    }
}

void TestDesktop::largeTextThenPicture_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::newRow("lines wrapped") << true;
    QTest::newRow("lines not wrapped") << false;
}

// A log of 50 MB opens, and the next file handed over shows: neither
// reading and laying out the whole text nor laying it out again while the
// viewer goes may keep the program waiting (a hang shows as the bound
// reached).
void TestDesktop::largeTextThenPicture()
{
    QFETCH(bool, wrap);
    const QString log = file(QStringLiteral("large.log"));
    if (!QFileInfo::exists(log)) {
        QByteArray content;
        content.reserve(50 * 1024 * 1024 + 200);
        for (int i = 0; content.size() < 50 * 1024 * 1024; ++i)
            content += "Jan  1 00:00:00 host service[" + QByteArray::number(i)
                       + "]: connection accepted from port, session opened for user, unit started\n";
        GYTest::writeFile(log, content);
    }
    m_environment.writeSettings(kSettings + (wrap ? "textWordWrap=true\n" : "textWordWrap=false\n"));

    startProgram({log});
    WindowInfo info;
    QVERIFY2(waitForWindow(QStringLiteral("large.log"), [](const WindowInfo &) { return true; }, &info, 60000),
             "no window for large.log");
    QCOMPARE(laterStart({file(QStringLiteral("picture.png"))}), 0);
    QVERIFY2(waitForWindow(QStringLiteral("picture.png"), [](const WindowInfo &w) { return w.client.size() == QSize(500, 417); },
                           &info, 60000),
             qPrintable(describe(info)));
}

// A large log cut to a few lines while its end is shown: Home shows the
// lines the file still holds, drawn on the screen (Qt's text item drew a
// new text only near where the view had been, so a text that ends above
// that place stayed blank).
void TestDesktop::largeTextCutWhileShown()
{
    const QString log = file(QStringLiteral("cut.log"));
    QByteArray content;
    for (int i = 0; i < 80000; ++i)
        content += "line " + QByteArray::number(i).rightJustified(6, '0') + " INFO worker finished its piece of work\n";
    GYTest::writeFile(log, content);
    startProgram({log});
    WindowInfo info;
    QVERIFY2(waitForWindow(QStringLiteral("cut.log"), [](const WindowInfo &w) { return w.client.height() > 200; }, &info),
             qPrintable(describe(info)));
    // The dark pixels on the screen within area.
    const auto darkIn = [&](const QRect &area) {
        const QImage shot = m_display.screenshot();
        int dark = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                dark += qRed(shot.pixel(x, y)) < 100 ? 1 : 0;
        return dark;
    };
    // those of the text area: below the top bar, clear of the corner
    // buttons and the scroll bar
    const auto ink = [&]() { return darkIn(info.client.adjusted(10, 50, -40, -40)); };
    const auto key = [&](const char *name) {
        m_display.run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), info.id});
        m_display.run(QStringLiteral("xdotool"), {QStringLiteral("key"), QLatin1String(name)});
    };
    QVERIFY2(GYTest::waitFor([&] { return ink() > 500; }, 40000), "the text is not drawn");

    key("End");
    // the last line, at the bottom of the text area
    const QRect bottom(info.client.left() + 10, info.client.bottom() - 60, info.client.width() - 60, 40);
    QVERIFY2(GYTest::waitFor([&] { return darkIn(bottom) > 50; }, 40000), "End shows nothing");
    const QImage before = m_display.screenshot();
    // twenty lines and the beginning of the next
    QVERIFY(QFile::resize(log, 1024));
    key("Home");
    // something moves: the view goes to the top of the file
    QVERIFY2(GYTest::waitFor([&] { return m_display.screenshot() != before; }, 40000), "Home changes nothing");
    QVERIFY2(GYTest::waitFor([&] { return ink() > 500; }, 10000),
             qPrintable(QStringLiteral("the lines left in the file are not drawn (%1 dark pixels)").arg(ink())));
}

// Going back and forth between a picture and other content gives the
// picture the same window every time, to the pixel: the one it had at
// start. Neither the window before it nor the number of trips counts.
void TestDesktop::backAndForth_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<QSize>("betweenSize");
    // a text file: about the default size, a little narrower and taller
    QTest::newRow("text") << QStringLiteral("build.log") << QSize(497, 440);
    // an upright picture: the narrowest window, in which the picture is
    // shown smaller than in its own
    QTest::newRow("upright picture") << QStringLiteral("tall.png") << QSize(300, 440);
}

void TestDesktop::backAndForth()
{
    QFETCH(QString, between);
    QFETCH(QSize, betweenSize);
    const QString picture = QStringLiteral("picture.png");
    WindowInfo start;
    QVERIFY2(startFitted(picture, &start), qPrintable(describe(start)));

    QRect betweenFirst;
    for (int trip = 1; trip <= 5; ++trip) {
        const QString round = QStringLiteral("trip %1: ").arg(trip);
        WindowInfo info;
        QCOMPARE(laterStart({file(between)}), 0);
        QVERIFY2(waitForWindow(between, [&](const WindowInfo &w) { return w.client.size() == betweenSize; }, &info),
                 qPrintable(round + describe(info)));
        // the other content, too, has its window in the same place each time
        if (trip == 1)
            betweenFirst = info.client;
        QVERIFY2(waitForWindow(between, [&](const WindowInfo &w) { return w.client == betweenFirst; }, &info),
                 qPrintable(round + describe(info)));

        QCOMPARE(laterStart({file(picture)}), 0);
        QVERIFY2(waitForWindow(picture, [&](const WindowInfo &w) { return w.client == start.client; }, &info),
                 qPrintable(round + describe(info) + QStringLiteral(", at start ") + describe(start)));
    }
}

void TestDesktop::webPagesAsRoot_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("web page") << QStringLiteral("page.html") << QColor(0, 0xc0, 0);
    QTest::newRow("e-book") << QStringLiteral("book.epub") << QColor(0, 0, 0xc0);
}

// Run as root (as here) with nothing in the environment about the web
// engine's sandbox: the program itself starts the engine so that it runs,
// and stays up.
void TestDesktop::webPagesAsRoot()
{
    QFETCH(QString, name);
    QFETCH(QColor, colour);
    if (::geteuid() != 0)
        GY_SKIP_UNAVAILABLE(QStringLiteral("not run as root"));

    QProcessEnvironment env = m_display.environment(m_environment.processEnvironment());
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    m_program.start(QStringLiteral(GY_BINARY), {file(name)});
    QVERIFY(m_program.waitForStarted(10000));

    // a large area of the page's colour on the screen
    const auto shown = [&] {
        const QImage shot = m_display.screenshot();
        int count = 0;
        for (int y = 0; y < shot.height(); y += 4)
            for (int x = 0; x < shot.width(); x += 4)
                count += QColor(shot.pixel(x, y)) == colour;
        return count > 2000;
    };
    QVERIFY2(GYTest::waitFor([&] { return m_program.state() != QProcess::Running || shown(); }, 60000),
             "the page never showed");
    const QByteArray log = m_program.readAllStandardError();
    QVERIFY2(m_program.state() == QProcess::Running, log.right(2000).constData());
    QVERIFY2(log.contains("without the web engine's sandbox"), log.right(2000).constData());
}

void TestDesktop::webEngineMissing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("web page, no helper program") << QStringLiteral("page.html") << QByteArray("QTWEBENGINEPROCESS_PATH");
    QTest::newRow("e-book, no helper program") << QStringLiteral("book.epub") << QByteArray("QTWEBENGINEPROCESS_PATH");
    QTest::newRow("web page, no resources") << QStringLiteral("page.html") << QByteArray("QTWEBENGINE_RESOURCES_PATH");
}

// A web engine that cannot start would end the whole program: the viewer
// says why instead, and the next file shows.
void TestDesktop::webEngineMissing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, variable);

    QProcessEnvironment env = m_display.environment(m_environment.processEnvironment());
    env.insert(QString::fromLatin1(variable), file(QStringLiteral("nowhere/QtWebEngineProcess")));
    m_program.setProcessEnvironment(env);
    m_program.setProcessChannelMode(QProcess::SeparateChannels);
    m_program.start(QStringLiteral(GY_BINARY), {file(name)});
    QVERIFY(m_program.waitForStarted(10000));

    QByteArray log;
    QVERIFY2(GYTest::waitFor(
                 [&] {
                     log += m_program.readAllStandardError();
                     return m_program.state() != QProcess::Running || log.contains("The web engine cannot start");
                 },
                 60000),
             "the viewer never told the problem");
    QVERIFY2(m_program.state() == QProcess::Running, log.right(2000).constData());

    QCOMPARE(laterStart({file(QStringLiteral("picture.png"))}), 0);
    WindowInfo info;
    QVERIFY2(waitForWindow(QStringLiteral("picture.png"), [](const WindowInfo &) { return true; }, &info),
             "no window for picture.png");
    log += m_program.readAllStandardError();
    QVERIFY2(m_program.state() == QProcess::Running, log.right(2000).constData());
}

void TestDesktop::viewersWithoutControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("GIF") << QStringLiteral("animated.gif");
    QTest::newRow("text") << QStringLiteral("build.log");
}

// An animation or a text is shown, as a picture is, without the controls
// module; the first right-click menu brings it.
void TestDesktop::viewersWithoutControls()
{
    QFETCH(QString, name);
    // the pointer on the empty desktop, away from the window's buttons
    m_display.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")});
    startProgram({file(name)});
    // the viewer is up: the animation has its first frame and the window
    // fits it; the text's light page fills the window's middle
    const bool animation = name.endsWith(QLatin1String(".gif"));
    const auto shown = [&](const WindowInfo &w) {
        if (animation)
            return w.client.size() == QSize(500, 417);
        return qGray(m_display.screenshot().pixel(w.client.center())) > 200;
    };
    WindowInfo info;
    QVERIFY2(waitForWindow(name, shown, &info), qPrintable(describe(info)));
    const qint64 pid = m_program.processId();
    QCOMPARE(GYTest::controlsLibraries(pid), QStringList());

    m_display.run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), info.id,
                                              QString::number(info.client.width() / 2),
                                              QString::number(info.client.height() / 2), QStringLiteral("click"),
                                              QStringLiteral("3")});
    QVERIFY2(GYTest::waitFor([&] { return !GYTest::controlsLibraries(pid).isEmpty(); }, 30000),
             "no menu came with the right click");
}

GY_TEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
