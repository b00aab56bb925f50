// The URL viewer in the image area, in a real window with the web engine:
// local pages, web pages, and online videos found by a stand-in yt-dlp
// that answers with addresses of local media files.
#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include "singletons/gyc_scriptsexternaltools.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_settingscpp.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <memory>

namespace {

// The window: the image area, and what the hub and the shared state said.
const char *harness = R"(
import QtQuick
import QtQuick.Window
import Glimmora 1.0

Window {
    id: win
    width: 660
    height: 520
    visible: true

    property var titles: []
    property var notices: []
    property double finishedAt: 0
    property double noticeAt: 0

    GYImage { id: area; objectName: "area" }

    Component { id: urlComponent; GYURL {} }

    Connections {
        target: GYCConstants
        function onMainwindowOverrideTitleChanged() { win.titles.push(GYCConstants.mainwindowOverrideTitle) }
    }
    Connections {
        target: GYCNotify
        function onTrayiconShowNotification(title, text) {
            win.noticeAt = Date.now()
            win.notices.push(title + "|" + text)
        }
    }
    Connections {
        target: GYCScriptsExternalTools
        function onYtdlpFinished() { win.finishedAt = Date.now() }
    }

    function reset(processing) {
        GYCSettings.topBarAutoHide = false
        GYCConstants.mainwindowWidth = 650
        GYCConstants.mainwindowHeight = 500
        GYCSettings.processUrlWithYtdlp = processing
        titles = []
        notices = []
        finishedAt = 0
        noticeAt = 0
    }
    function load(path) { GYCNotify.loadNewFile(path) }
    // a viewer of our own, not the image area's
    function createViewer(path) {
        GYCConstants.currentSource = path
        return urlComponent.createObject(area, { imageParent: area })
    }
    function answerError(err) { GYCScriptsExternalTools.ytdlpReceivedStreamError(err) }
    function answerSupported(supp) { GYCScriptsExternalTools.ytdlpReceivedStreamSupported(supp) }
    function answerStreamURL(url) { GYCScriptsExternalTools.ytdlpReceivedStreamURL(url) }
    function constant(name) { return GYCConstants[name] }
}
)";

} // namespace

// One engine and harness window are made in initTestCase and shared by every test; each test loads
// through load(), which resets the harness and deletes the yt-dlp log, so runs() counts only that
// test's calls.
class TstGYURL : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Paths of the generated clip and sound file; the yt-dlp script prints their file URLs as
    // stream addresses.
    QString m_video;
    QString m_audio;
    // Owns the harness; reset in cleanupTestCase.
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Root Window of the harness, owned by the engine.
    QObject *m_window = nullptr;

    QString log() const { return m_dir.filePath(QStringLiteral("yt-dlp.log")); }
    // The script appends its whole argument list as one line per run, so the line count is the
    // number of runs and filtering by an option such as --print counts runs of that kind.
    QStringList runs() const
    {
        return QString::fromUtf8(GYTest::readFile(log())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // FullyEncoded turns spaces and # into percent escapes, so "a page #1.html" becomes
    // a%20page%20%231.html; the viewer's properties and the script's output are compared in this
    // form.
    static QString fileUrl(const QString &path) { return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded); }

    // The viewer is what the image area's loader named imageloader holds; null while it holds
    // nothing.
    QObject *viewer() const
    {
        auto *loader = m_window->findChild<QObject *>(QStringLiteral("imageloader"));
        return loader ? loader->property("item").value<QObject *>() : nullptr;
    }
    // Shared constants are read through the harness's constant function, since the singleton is
    // reached from QML.
    QVariant constant(const char *name) const
    {
        QVariant value;
        QMetaObject::invokeMethod(m_window, "constant", Q_RETURN_ARG(QVariant, value),
                                  Q_ARG(QVariant, QString::fromLatin1(name)));
        return value;
    }
    QStringList list(const char *name) const { return m_window->property(name).toStringList(); }
    // Null-safe, so chains of lookups on a missing viewer yield null instead of crashing.
    QObject *child(QObject *parent, const char *name) const
    {
        return parent ? parent->findChild<QObject *>(QString::fromLatin1(name)) : nullptr;
    }
    // the item a loader of the viewer holds, null for none
    QObject *loaded(QObject *v, const char *loader) const
    {
        QObject *l = child(v, loader);
        return l ? l->property("item").value<QObject *>() : nullptr;
    }

    // Settings, recorded titles, notices and times are reset and the log removed before loading,
    // so nothing left from an earlier test is counted; processing sets whether web addresses go to
    // yt-dlp.
    void load(const QString &path, bool processing)
    {
        QMetaObject::invokeMethod(m_window, "reset", Q_ARG(QVariant, processing));
        QFile::remove(log());
        QMetaObject::invokeMethod(m_window, "load", Q_ARG(QVariant, path));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // it makes the media the stand-in yt-dlp points at
        GY_REQUIRE_TOOL(QStringLiteral("gst-launch-1.0"), QStringLiteral("gstreamer1.0-tools"));
        m_video = m_dir.filePath(QStringLiteral("stream.webm"));
        m_audio = m_dir.filePath(QStringLiteral("stream.ogg"));
        // 30 frames at 10 per second give a 3 s clip of 320 x 240, the painted size stream()
        // expects.
        QVERIFY(GYTest::gstLaunch(QStringLiteral("videotestsrc num-buffers=30 ! video/x-raw,width=320,height=240,"
                                         "framerate=10/1 ! vp8enc ! webmmux ! filesink location=\"%1\"")
                              .arg(m_video)));
        // A sound-only file, which the script returns for addresses containing "audio".
        QVERIFY(GYTest::gstLaunch(QStringLiteral("audiotestsrc num-buffers=100 ! audioconvert ! vorbisenc ! oggmux ! "
                                         "filesink location=\"%1\"")
                              .arg(m_audio)));

        // yt-dlp: every address is a stream but those named after what
        // goes wrong; the stream address is a local file
        const QString program = m_dir.filePath(QStringLiteral("yt-dlp"));
        // The script logs its arguments and takes the last as the address: --print runs answer a
        // title, --simulate runs report support unless the address holds "unsupported", and stream
        // runs act on the address's wording: the sound file, a sign-in message, a 403 error, a
        // blank line, no output, a 30 s sleep, a 1 s delay, or else the video file.
        GYTest::writeFile(program, QStringLiteral(R"sh(#!/bin/sh
echo "$*" >> "%1"
for url; do :; done
case "$*" in
*--print*) echo "Stream Title" ;;
*--simulate*)
  case "$url" in
  *unsupported*) echo "ERROR: Unsupported URL: $url" >&2 ;;
  *) echo "[info] Downloading 1 format(s)" ;;
  esac ;;
*)
  case "$url" in
  *audio*) echo "%2" ;;
  *bot*) printf 'Sign in to confirm you\342\200\231re not a bot\n' >&2 ;;
  *forbidden*) echo "ERROR: HTTP Error 403: Forbidden" >&2 ;;
  *blank*) echo "   " ;;
  *nothing*) ;;
  *waits*) exec sleep 30 ;;
  *slow*) sleep 1; echo "%3" ;;
  *) echo "%3" ;;
  esac ;;
esac
)sh")
                                      .arg(log(), fileUrl(m_audio), fileUrl(m_video))
                                      .toUtf8());
        // The script must be executable to be run as yt-dlp.
        QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        // Points the settings at the script; the comparison confirms the C++ settings read it back
        // before any viewer asks for yt-dlp.
        GYTest::writeSettings("[General]\nexecutableYtDlp=" + QFile::encodeName(program) + "\n");
        QCOMPARE(GYCSettingsCPP::get().executableYtDlp(), program);

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_window = GYTest::loadHarness(*m_engine, harness);
        QVERIFY(m_window);
    }

    void cleanup()
    {
        // Loading an empty path after each test leaves the image area empty, so the next test
        // starts without a viewer.
        if (m_window)
            QMetaObject::invokeMethod(m_window, "load", Q_ARG(QVariant, QString()));
    }

    // A local page shows, once its file has been looked at, through the
    // file-address helper, with processing on, and yt-dlp is never asked.
    void localPage()
    {
        // The space and # force encoding, so the helper's URL is checked against the FullyEncoded
        // form.
        const QString page = m_dir.filePath(QStringLiteral("a page #1.html"));
        GYTest::writeFile(page, "<html><head><title>Local page</title></head><body>here</body></html>");
        load(page, true);
        QVERIFY(GYTest::waitFor([&] { return viewer() != nullptr; }, 30000));
        QObject *v = viewer();
        QCOMPARE(v->objectName(), QStringLiteral("GYURL"));
        const QString expected = GYCScriptsFilesPaths::get().toFileUrl(page);
        QCOMPARE(expected, fileUrl(page));
        QCOMPARE(v->property("isWebsite").toString(), expected);
        QCOMPARE(v->property("isVideo").toString(), QString());
        QObject *view = loaded(v, "websiteloader");
        QVERIFY(view);
        QCOMPARE(view->property("url").toUrl(), QUrl(expected));
        // Waits up to 30 s for the page's own title, which shows that the web view actually loaded
        // the file.
        QVERIFY(GYTest::waitFor([&] { return view->property("title").toString() == "Local page"; }, 30000));
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), false);
        // Gives a yt-dlp run started late 300 ms to write the log; the log must still not exist.
        QTest::qWait(300);
        QVERIFY(!QFileInfo::exists(log()));
        QCOMPARE(list("notices"), QStringList());
    }

    // A local page whose picture lies on a share that stops answering while
    // the picture is read: the window goes on to the next file meanwhile,
    // and the page handed over again once the share answers shows its
    // picture, read afresh.
    void pagePictureAfterAStall()
    {
        // problem() is empty only when the stalling file system could be set up; otherwise the
        // test is skipped.
        GYTest::StallingFileSystem stalling;
        if (!stalling.problem().isEmpty())
            GY_SKIP_UNAVAILABLE(stalling.problem());
        // (noise: a picture of many reads)
        QImage noise(800, 800, QImage::Format_RGB32);
        // Random pixels barely compress, so 800 x 800 at 4 bytes each yields a PNG well above 1.5
        // MiB, enough for its reads to pass the 1 MiB point where holding starts.
        for (int y = 0; y < noise.height(); ++y)
            for (int x = 0; x < noise.width(); ++x)
                noise.setPixel(x, y, QRandomGenerator::global()->generate());
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && noise.save(&buffer, "PNG"));
        // 1536 * 1024 is 1,572,864 bytes, half a megabyte beyond the held offset.
        QVERIFY(png.size() > 1536 * 1024);
        stalling.addFile(QStringLiteral("noise.png"), png);
        // the page tells in its title whether its picture came
        const QString page = stalling.addFile(QStringLiteral("page.html"), R"(<!DOCTYPE html>
<html><head><title>loading</title></head><body><img id="picture" src="noise.png"><script>
window.addEventListener('load', function () {
  var picture = document.getElementById('picture');
  document.title = picture.naturalWidth > 0 ? 'picture ' + picture.naturalWidth : 'no picture';
});
</script></body></html>)");
        const QString next = m_dir.filePath(QStringLiteral("next.html"));
        GYTest::writeFile(next, "<html><head><title>Next page</title></head><body>next</body></html>");
        const auto title = [&]() -> QString {
            QObject *view = loaded(viewer(), "websiteloader");
            return view ? view->property("title").toString() : QString();
        };

        // the reads past the picture's first megabyte wait (the page's are
        // answered)
        constexpr int holdMs = 60000;
        // Reads from offset 1,048,576 on are held for holdMs; page.html is far smaller, so only
        // the picture waits.
        stalling.holdReadsFrom(1024 * 1024, holdMs);
        QElapsedTimer held;
        held.start();
        load(page, false);
        // A held read together with the title still "loading" shows that the page's load event has
        // not fired because the picture is stuck; waiting at most half the hold ends the check
        // before the hold would.
        QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0 && title() == QLatin1String("loading"); }, holdMs / 2),
                 qPrintable(QStringLiteral("%1 read(s) held, title %2").arg(stalling.heldNow()).arg(title())));
        load(next, false);
        QVERIFY2(GYTest::waitFor([&] { return title() == QLatin1String("Next page"); }, holdMs / 2),
                 qPrintable(title()));
        // An elapsed time under 60 s while reads are still held shows the next page appeared
        // during the stall, not after it expired.
        QVERIFY2(stalling.heldNow() > 0 && held.elapsed() < holdMs, "the next page showed only once the read was answered");

        stalling.release();
        // Once released, the held reads drain before the page is loaded again, so the picture must
        // be read afresh.
        QVERIFY(GYTest::waitFor([&] { return stalling.heldNow() == 0; }));
        load(page, false);
        // Accepting either title lets a failure report "no picture" instead of timing out; the
        // width 800 is then required.
        QVERIFY2(GYTest::waitFor([&] { return title().startsWith(QLatin1String("picture")) || title() == QLatin1String("no picture"); },
                                 30000),
                 qPrintable(title()));
        QCOMPARE(title(), QStringLiteral("picture 800"));
    }

    // With processing off a web address is shown at once, and stays so.
    void processingOff()
    {
        const QString address = QStringLiteral("https://example.invalid/watch");
        load(address, false);
        // No wait: with processing off, the viewer exists as soon as load returns.
        QObject *v = viewer();
        QVERIFY(v);
        QCOMPARE(v->property("isWebsite").toString(), address);
        QVERIFY(loaded(v, "websiteloader"));
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), false);
        // 700 ms gives any delayed switch time to happen; the address and the hidden loading text
        // must be unchanged and the script never run.
        QTest::qWait(700);
        QCOMPARE(v->property("isWebsite").toString(), address);
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), false);
        QVERIFY(!QFileInfo::exists(log()));
        QCOMPARE(list("notices"), QStringList());
    }

    // A stream: title and address are asked for, the player replaces
    // "Loading..." and the window is named after the stream.
    void stream_data()
    {
        QTest::addColumn<QString>("address");
        // supportRuns is the number of --simulate runs expected: one for an unknown host, none for
        // the known host.
        QTest::addColumn<int>("supportRuns");
        QTest::newRow("asked of yt-dlp") << "https://example.invalid/video" << 1;
        // a known host is answered inside the request, while the viewer is
        // still being completed
        QTest::newRow("known host") << "https://www.youtube.com/watch?v=abc" << 0;
    }

    void stream()
    {
        QFETCH(QString, address);
        QFETCH(int, supportRuns);
        load(address, true);
        QObject *v = viewer();
        QVERIFY(v);
        // The loading text shows straight after load, before the stream address has come back.
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), true);
        QVERIFY(GYTest::waitFor([&] { return loaded(v, "videoloader") != nullptr; }));
        QObject *player = loaded(v, "videoloader");
        // The script's stream run printed the clip's file URL, which the player takes as its
        // source.
        QCOMPARE(player->property("overrideSource").toString(), fileUrl(m_video));
        QCOMPARE(v->property("isWebsite").toString(), QString());
        QVERIFY(!loaded(v, "websiteloader"));
        QVERIFY(!loaded(v, "mpvloader"));
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), false);
        QCOMPARE(constant("currentStreamVideoDirectURL").toString(), fileUrl(m_video));
        // the player moved onto the image area and plays the local file
        QCOMPARE(qobject_cast<QQuickItem *>(player)->parentItem(), m_window->findChild<QQuickItem *>("area"));
        QVERIFY(GYTest::waitFor([&] { return constant("imageStatus").toInt() == 1; }));
        // The 320 x 240 of the generated clip.
        QCOMPARE(constant("imagePaintedSize").toSize(), QSize(320, 240));
        QVERIFY(GYTest::waitFor([&] { return list("titles").contains(QStringLiteral("Stream Title")); }));
        QCOMPARE(child(v, "musicnote")->property("visible").toBool(), false);

        QStringList asked = runs();
        // --print marks the title run and "-g " the stream-address run; with the support runs that
        // gives 1 + 2 = 3 lines for an unknown host and 0 + 2 for the known one.
        QCOMPARE(asked.filter(QStringLiteral("--print")).size(), 1);
        QCOMPARE(asked.filter(QStringLiteral("-g ")).size(), 1);
        QCOMPARE(asked.size(), supportRuns + 2);
        QCOMPARE(list("notices"), QStringList());

        // another answer that it is a stream asks for both again
        QMetaObject::invokeMethod(m_window, "answerSupported", Q_ARG(QVariant, true));
        // One more title run and one more stream run: 5 and 4 lines for the two rows.
        QVERIFY(GYTest::waitFor([&] { return runs().size() == supportRuns + 4; }));
        asked = runs();
        QCOMPARE(asked.filter(QStringLiteral("--print")).size(), 2);
        QCOMPARE(asked.filter(QStringLiteral("-g ")).size(), 2);
        QCOMPARE(loaded(v, "videoloader")->property("overrideSource").toString(), fileUrl(m_video));
    }

    // What the page falls back to, and the notice each problem gives.
    void fallbacks_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("answer"); // an error sent in place of yt-dlp's
        QTest::addColumn<QString>("notice");
        // Whether the website is expected as the fallback.
        QTest::addColumn<bool>("page");

        const QString err = QStringLiteral("Stream error|");
        // The support run reports the address unsupported: the page shows and no notice is given.
        QTest::newRow("unsupported") << "https://example.invalid/unsupported" << QString() << QString() << true;
        QTest::newRow("no_stream_found") << "https://example.invalid/blank" << QString()
                                         << err + "No stream at that URL was found, showing normal website." << true;
        QTest::newRow("signin_bot")
            << "https://example.invalid/bot" << QString()
            << err + "You need to sign in to YouTube. Are you connected to a VPN? Showing normal website." << true;
        QTest::newRow("plugin_error")
            << "https://example.invalid/forbidden" << QString()
            << err + "The relevant yt-dlp plugin seems to have some issues, showing normal website." << true;
        // Both rows use an address whose stream run sleeps 30 s, so the error sent through the
        // harness is the only answer: an unknown code gives the generic notice and the page, an
        // empty code the same notice but no page, with the loading text left visible.
        QTest::newRow("other code") << "https://example.invalid/waits" << "geo_blocked"
                                    << err + "The video stream could not be determined, showing normal website."
                                    << true;
        QTest::newRow("empty code") << "https://example.invalid/waits" << ""
                                    << err + "The video stream could not be determined, showing normal website."
                                    << false;
    }

    void fallbacks()
    {
        QFETCH(QString, address);
        QFETCH(QString, answer);
        QFETCH(QString, notice);
        QFETCH(bool, page);

        load(address, true);
        QObject *v = viewer();
        QVERIFY(v);
        // Waits for two --simulate runs in the log, so any error sent below arrives after the
        // support test has begun.
        if (QTest::currentDataTag() != QLatin1String("unsupported"))
            QVERIFY(GYTest::waitFor([&] { return runs().filter(QStringLiteral("--simulate ")).size() == 2; }));
        // isNull rather than isEmpty: the empty-code row still sends its empty string, while rows
        // with a null answer rely on the script's own output.
        if (!answer.isNull())
            QMetaObject::invokeMethod(m_window, "answerError", Q_ARG(QVariant, answer));
        if (page) {
            QVERIFY(GYTest::waitFor([&] { return v->property("isWebsite").toString() == address; }));
            QVERIFY(loaded(v, "websiteloader"));
        }
        // the fallback timer after the end of the run adds nothing
        QTest::qWait(900);
        // Exactly the one expected notice, or none for the unsupported row.
        QCOMPARE(list("notices"), notice.isEmpty() ? QStringList() : QStringList{notice});
        QCOMPARE(v->property("isVideo").toString(), QString());
        QCOMPARE(v->property("isWebsite").toString(), page ? address : QString());
        // The loading text stays visible exactly when no page is shown, the empty-code case.
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), !page);
        QCOMPARE(constant("currentStreamVideoDirectURL").toString(), QString());
    }

    // A run that ends without an address: "Loading..." for 500 ms more,
    // then the notice and the page.
    void finishedWithoutAddress()
    {
        const QString address = QStringLiteral("https://example.invalid/nothing");
        load(address, true);
        QObject *v = viewer();
        QVERIFY(v);
        // finishedAt is stamped when the run signals its end; at that moment the loading text must
        // still show.
        QVERIFY(GYTest::waitFor([&] { return m_window->property("finishedAt").toDouble() > 0; }));
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), true);
        QVERIFY(GYTest::waitFor([&] { return !list("notices").isEmpty(); }));
        QCOMPARE(list("notices"), QStringList{"No stream found|No stream at that URL was found, showing normal website."});
        // At least 450 ms between the end of the run and the notice, 50 ms less than the 500 ms
        // delay, as slack for timer and timestamp granularity.
        QVERIFY(m_window->property("noticeAt").toDouble() - m_window->property("finishedAt").toDouble() >= 450);
        QCOMPARE(v->property("isWebsite").toString(), address);
        QVERIFY(loaded(v, "websiteloader"));
        QCOMPARE(child(v, "loadingtext")->property("visible").toBool(), false);
    }

    // Media with sound and no picture: the music note, centred, and the
    // window is not fitted.
    void audioOnly()
    {
        load(QStringLiteral("https://example.invalid/audio"), true);
        QObject *v = viewer();
        QVERIFY(v);
        QObject *note = child(v, "musicnote");
        QVERIFY(GYTest::waitFor([&] { return note->property("visible").toBool(); }));
        QVERIFY(loaded(v, "videoloader"));
        const auto *item = qobject_cast<QQuickItem *>(note);
        const auto *viewerItem = qobject_cast<QQuickItem *>(v);
        // The viewer was not shrunk to fit the media: at least 300 on each side.
        QVERIFY(viewerItem->width() >= 300 && viewerItem->height() >= 300);
        QCOMPARE(item->width(), 200.0);
        QCOMPARE(item->height(), 200.0);
        // Centred: in a viewer 600 wide the 200-wide note sits at x = 200.
        QCOMPARE(item->x(), (viewerItem->width() - 200) / 2);
        QCOMPARE(item->y(), (viewerItem->height() - 200) / 2);
        // The image status here is 2, where the video stream gave 1.
        QCOMPARE(constant("imageStatus").toInt(), 2);
    }

    // An answer that comes for the address shown before is not taken up.
    void lateAnswerIsIgnored()
    {
        const QString slow = QStringLiteral("https://example.invalid/slow");
        load(slow, true);
        // the support test, the title and the stream runs have begun
        QVERIFY(GYTest::waitFor([&] {
            const QStringList asked = runs();
            // Two --simulate lines and one "-g " line mean the slow stream run has started and is
            // in its one-second sleep.
            return asked.filter(QStringLiteral("--simulate ")).size() == 2
                   && asked.filter(QStringLiteral("-g ")).size() == 1;
        }));
        const QString address = QStringLiteral("https://example.invalid/page");
        // With processing off, the new address starts no runs of its own.
        load(address, false);
        QObject *v = viewer();
        QVERIFY(v);
        // the first address's stream run answers a second after it began:
        // once it has ended, what it said comes before the answer of a
        // later run
        const QString program = m_dir.filePath(QStringLiteral("yt-dlp"));
        // Matches both the script path and the slow address, so it waits only for that run to
        // exit.
        QVERIFY(GYTest::waitFor([&] { return !GYTest::processRunningWith({program, slow}); }));
        GYCScriptsExternalTools &tools = GYCScriptsExternalTools::get();
        QSignalSpy later(&tools, &GYCScriptsExternalTools::ytdlpReceivedStreamTitle);
        tools.ytdlpRequestStreamTitle(QStringLiteral("https://example.invalid/later"));
        // A signal for a fresh title request arriving within 10 s means the slow run's answer,
        // which came earlier, has been handled by now.
        QVERIFY(later.wait(10000));
        // an answer from anywhere else is not taken either
        QMetaObject::invokeMethod(m_window, "answerStreamURL", Q_ARG(QVariant, fileUrl(m_video)));
        QMetaObject::invokeMethod(m_window, "answerError", Q_ARG(QVariant, QStringLiteral("signin_bot")));
        QCOMPARE(v->property("isWebsite").toString(), address);
        QCOMPARE(v->property("isVideo").toString(), QString());
        QVERIFY(!loaded(v, "videoloader"));
        QCOMPARE(constant("currentStreamVideoDirectURL").toString(), QString());
        QCOMPARE(list("notices"), QStringList());
    }

    // Going away empties the window-title override and the stream address.
    void destructionClearsState()
    {
        // Resets with processing on, so the viewer made by createViewer asks yt-dlp for the title
        // and the stream.
        QMetaObject::invokeMethod(m_window, "reset", Q_ARG(QVariant, true));
        QVariant created;
        QMetaObject::invokeMethod(m_window, "createViewer", Q_RETURN_ARG(QVariant, created),
                                  Q_ARG(QVariant, QStringLiteral("https://example.invalid/video")));
        // QPointer becomes null once the object is deleted, which the check after delete relies
        // on.
        QPointer<QObject> v = created.value<QObject *>();
        QVERIFY(v);
        QVERIFY(GYTest::waitFor([&] { return loaded(v, "videoloader") != nullptr; }));
        // Waits until the title override is set, so its clearing below is a real change.
        QVERIFY(GYTest::waitFor([&] { return constant("mainwindowOverrideTitle").toString() != ""; }));
        QCOMPARE(constant("currentStreamVideoDirectURL").toString(), fileUrl(m_video));
        // Deleting directly runs the viewer's destruction at once, so both constants can be
        // checked right after without spinning the event loop.
        delete v.data();
        QVERIFY(v.isNull());
        QCOMPARE(constant("mainwindowOverrideTitle").toString(), QString());
        QCOMPARE(constant("currentStreamVideoDirectURL").toString(), QString());
    }

    void cleanupTestCase()
    {
        // Destroys the engine, and with it the harness window, before the test object goes away.
        m_engine.reset();
    }
};

GY_TEST_MAIN(TstGYURL)

#include "tst_gyurl.moc"
