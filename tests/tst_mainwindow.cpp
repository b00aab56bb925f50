// The main window as the program builds it: start-up, later starts,
// hiding to the tray, window state and resizing to the content. Each test
// function runs in a process of its own, since the settings are read once.
#include "files/gyc_decoderclient.h"
#include "files/gyc_filelook.h"
#include "files/gyc_loadfile.h"
#include "files/gyc_providerfull.h"
#include "other/gyc_detachedwork.h"
#include "gyc_startup.h"
#include "singletons/gyc_cache.h"
#include "singletons/gyc_configfiles.h"
#include "singletons/gyc_notify.h"
#include "singletons/gyc_scriptsfilespaths.h"
#include "singletons/gyc_scriptsimages.h"
#include "singletons/gyc_scriptsother.h"

#include "gystallingfilesystem.h"
#include "other/gyc_textglyphs.h"
#include "gytesthelper.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QMimeData>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStringEncoder>
#include <QThread>
#include <QTreeView>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <private/qquickwindow_p.h>
#include <private/qsgadaptationlayer_p.h>
#include <private/qsgcontext_p.h>

#include <gst/base/gstbasesink.h>
#include <gst/gst.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kDefaultSettings = "[General]\nversion=5.0\ndefaultWindowWidth=500\ndefaultWindowHeight=400\n";

// The main window loaded as start-up loads it, with the given settings
// file and start-up message.
// Whether the desktop under the window has a system tray: the offscreen
// platform has none, so a test stands in for a desktop that has one, unless
// it asks for the platform's own answer.
enum class Tray { Present, AsThePlatformSays };

class MainWindow
{
public:
    // full: a "full" image provider in place of the program's own (the
    // engine takes it)
    // decodeAhead: the file of the start-up message is looked at and
    // decoded ahead while the interface is built, as main() has it
    explicit MainWindow(const QByteArray &settings = kDefaultSettings, const QString &startupMessage = QStringLiteral("-"),
                        Tray tray = Tray::Present, QQuickImageProvider *full = nullptr, bool decodeAhead = false)
    {
        if (tray == Tray::Present)
            GYCScriptsOther::get().setSystemTrayCheck([] { return true; });
        else
            GYCScriptsOther::get().setSystemTrayCheck({});
        QDir().mkpath(GYCConfigFiles::get().getConfigDir());
        // no settings at all: the very first start
        if (!settings.isNull())
            GYTest::writeSettings(settings);
        GYCScriptsOther::get().setStartupMessage(startupMessage);
        GYCStartup::prepareFolders();
        GYCStartup::prepareFormatDatabase();
        if (decodeAhead)
            GYCStartup::decodeStartupFileAhead();
        GYCStartup::prepareEngine(engine);
        if (full) {
            engine.removeImageProvider(QStringLiteral("full"));
            engine.addImageProvider(QStringLiteral("full"), full);
        }
        GYCStartup::loadMainWindow(engine, engine, QUrl(QStringLiteral("qrc:/qt/qml/Glimmora/qml/GYMainWindow.qml")));
        if (!engine.rootObjects().isEmpty())
            window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        constants = singleton("GYCConstants");
        settingsObject = singleton("GYCSettings");
        notify = singleton("GYCNotify");
    }

    QObject *singleton(const char *name)
    {
        const int id = qmlTypeId("Glimmora", 1, 0, name);
        return id < 0 ? nullptr : engine.singletonInstance<QObject *>(id);
    }
    QQuickItem *item(const char *name) const { return window->findChild<QQuickItem *>(QLatin1String(name)); }
    QObject *tray() const
    {
        QObject *loader = window->findChild<QObject *>(QStringLiteral("trayicon"));
        return loader ? loader->property("item").value<QObject *>() : nullptr;
    }
    bool toprowLoaded() const { return item("toprow") && item("toprow")->height() == 40; }
    QObject *object(const char *name) const { return window->findChild<QObject *>(QLatin1String(name)); }
    // The context menu, made as its first opening makes it.
    QObject *contextMenu() const
    {
        QVariant menu;
        QMetaObject::invokeMethod(window, "contextMenu", Q_RETURN_ARG(QVariant, menu));
        return menu.value<QObject *>();
    }
    GYCNotify *hub() const { return qobject_cast<GYCNotify *>(notify); }

    // What the image area shows, as "path (kind)".
    QString shown() const
    {
        return QStringLiteral("%1 (%2)").arg(constants->property("currentSource").toString(),
                                             constants->property("currentType").toString());
    }
    // Waits until the image area has chosen the viewer of path: it chooses
    // once what the file is has been read beside the interface. False when
    // that does not come.
    bool viewerChosen(const QString &path) const
    {
        return GYTest::waitFor([&] {
            return constants->property("currentSource").toString() == path
                   && !constants->property("currentType").toString().isEmpty();
        }, 30000);
    }

    // The window active, with the keys on its key item.
    bool activate()
    {
        window->requestActivate();
        return QTest::qWaitForWindowActive(window)
               && GYTest::waitFor([&] { return item("focusitem")->hasActiveFocus(); }, 5000);
    }

    QQmlApplicationEngine engine;
    QQuickWindow *window = nullptr;
    QObject *constants = nullptr;
    QObject *settingsObject = nullptr;
    QObject *notify = nullptr;
};

// The program's "full" provider, keeping every request it serves (from the
// loading thread too) as "address WIDTHxHEIGHT", the address decoded.
class RecordingProviderFull : public GYCProviderFull
{
public:
    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_requests << QStringLiteral("%1 %2x%3")
                              .arg(QString::fromUtf8(QByteArray::fromPercentEncoding(url.toUtf8())))
                              .arg(requestedSize.width())
                              .arg(requestedSize.height());
        }
        return GYCProviderFull::requestImage(url, size, requestedSize);
    }
    QStringList requests()
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }

private:
    QMutex m_mutex;
    QStringList m_requests;
};

// What the window asks of the rest of the program, in order: the hub's
// signals as "name" or "name:argument", "quit" for the end of the program
// and "dialog" for every open-file dialog answered by a DialogAnswerer
// writing into the same list.
class HubLog : public QObject
{
public:
    explicit HubLog(MainWindow &mw)
    {
        GYCNotify *hub = mw.hub();
        connect(hub, &GYCNotify::closeAllMenus, this, [this] { entries << QStringLiteral("closeAllMenus"); });
        connect(hub, &GYCNotify::requestNewFile, this, [this] { entries << QStringLiteral("requestNewFile"); });
        connect(hub, &GYCNotify::showSubWindow, this, [this](const QString &w) { entries << QStringLiteral("showSubWindow:") + w; });
        connect(hub, &GYCNotify::loadNewFile, this, [this](const QString &p) { entries << QStringLiteral("loadNewFile:") + p; });
        connect(hub, &GYCNotify::addRotation, this, [this](int r) { entries << QStringLiteral("addRotation:%1").arg(r); });
        connect(hub, &GYCNotify::trayiconShowNotification, this,
                [this](const QString &title, const QString &) { entries << QStringLiteral("notice:") + title; });
        connect(&mw.engine, &QQmlEngine::quit, this, [this] { entries << QStringLiteral("quit"); });
    }
    QStringList entries;
};

// Answers every modal file dialog that opens while it exists, from a timer
// while the dialog runs its own event loop: types choice and Return, or
// presses Esc when choice is empty; notes the folder the dialog started in
// and the texts of its buttons.
// The headings of the columns of a file dialog's detail view that are
// narrower than their heading or the widest entry they show.
QStringList cutColumnsOf(QFileDialog *dialog)
{
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->isVisible())
        return {};
    QHeaderView *header = view->header();
    const auto cut = [&] {
        QStringList columns;
        if (view->model()->rowCount(view->rootIndex()) == 0)
            return QStringList{QStringLiteral("(the folder was not read)")};
        for (int column = 0; column < header->count(); ++column)
            if (!header->isSectionHidden(column)
                && header->sectionSize(column) < std::max(static_cast<QAbstractItemView *>(view)->sizeHintForColumn(column), header->sectionSizeHint(column)))
                columns << view->model()->headerData(column, Qt::Horizontal).toString();
        return columns;
    };
    GYTest::waitFor([&] { return cut().isEmpty(); }, 10000);
    return cut();
}

class DialogAnswerer : public QObject
{
public:
    DialogAnswerer(QStringList *log, const QString &choice)
    {
        connect(&m_timer, &QTimer::timeout, this, [this, log, choice] {
            QFileDialog *dialog = nullptr;
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *candidate = qobject_cast<QFileDialog *>(widget); candidate && candidate->isVisible())
                    dialog = candidate;
            if (!dialog)
                return;
            m_timer.stop();
            ++dialogs;
            startFolder = dialog->directory().absolutePath();
            cutColumns = cutColumnsOf(dialog);
            buttons.clear();
            if (auto *box = dialog->findChild<QDialogButtonBox *>())
                for (QAbstractButton *button : box->buttons())
                    buttons << button->text().remove(QLatin1Char('&'));
            if (log)
                *log << QStringLiteral("dialog");
            if (choice.isEmpty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                // typed into the name field, as a user may
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                QVERIFY(name);
                name->setText(choice);
                QTest::keyClick(name, Qt::Key_Return);
            }
        });
        m_timer.start(50);
    }
    int dialogs = 0;
    QString startFolder;
    // the headings of the detail view's columns too narrow for what they
    // show, once the folder has been read
    QStringList cutColumns;
    // the texts of its buttons, without their shortcut marks
    QStringList buttons;

private:
    QTimer m_timer;
};

QString percent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

void laterStart(const QString &line)
{
    emit GYCScriptsOther::get().commandLineArgumentReceived(line);
}

// The pixels of a colour drawn in a window, every other one of each row
// and column counted.
int pixelsOfColour(QQuickWindow *window, const QColor &colour)
{
    const QImage shot = window->grabWindow().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); y += 2) {
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor pixel = shot.pixelColor(x, y);
            count += qAbs(pixel.red() - colour.red()) < 8 && qAbs(pixel.green() - colour.green()) < 8
                     && qAbs(pixel.blue() - colour.blue()) < 8;
        }
    }
    return count;
}

// Drops what a drag carries on the window.
void dropMime(QQuickWindow *window, const QMimeData &mime)
{
    const QPoint pos(200, 200);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QDropEvent dropped(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &dropped);
}

// Drops text on the window.
void dropText(QQuickWindow *window, const QString &text)
{
    QMimeData mime;
    mime.setText(text);
    dropMime(window, mime);
}

// The German text of a source text, as the translation file has it.
QString germanOf(const QString &source)
{
    const QString ts = QString::fromUtf8(GYTest::readFile(QStringLiteral(GY_TESTS_SOURCE_DIR "/../lang/glimmora_de_DE.ts")));
    const QRegularExpression entry(QStringLiteral("<source>%1</source>\\s*(?:<extracomment>[^<]*</extracomment>\\s*)?"
                                                   "<translation>([^<]*)</translation>")
                                       .arg(QRegularExpression::escape(source)));
    return entry.match(ts).captured(1);
}

// The window as a user finds it before opening a file: the pointer in its
// middle, on no button of the top bar (whose tooltips bring the controls
// module, as they do for every kind of file), the bar loaded and the
// keys given to the window once after the start. False when that does not
// come.
bool settledWithoutFile(MainWindow &mw)
{
    QTest::mouseMove(mw.window, QPoint(mw.window->width() / 2, mw.window->height() / 2));
    return GYTest::waitFor([&] { return mw.toprowLoaded() && !mw.object("focustimer")->property("running").toBool(); });
}

// Opens path in a window settled without a file, which has not brought the
// controls module, and waits until its viewer is ready; the viewer, or null
// with what went wrong in failure.
QQuickItem *readyViewerWithoutControls(MainWindow &mw, const QString &path, const QString &type, const QString &viewerName,
                                       QString *failure)
{
    const auto fail = [failure](const QString &why) -> QQuickItem * {
        *failure = why;
        return nullptr;
    };
    if (!mw.window || !mw.activate() || !settledWithoutFile(mw))
        return fail(QStringLiteral("the window did not settle"));
    if (!GYTest::controlsLibraries().isEmpty())
        return fail(QStringLiteral("controls module loaded before any file: ") + GYTest::controlsLibraries().join(QLatin1Char(' ')));
    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, path));
    if (!mw.viewerChosen(path))
        return fail(QStringLiteral("no viewer chosen: ") + mw.shown());
    const QString shownType = mw.constants->property("currentType").toString();
    if (shownType != type)
        return fail(QStringLiteral("kind %1 instead of %2").arg(shownType, type));
    if (!GYTest::waitFor([&] { return mw.constants->property("imageStatus").toInt() == 1; }))
        return fail(QStringLiteral("the viewer did not become ready"));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    if (!viewer || viewer->objectName() != viewerName)
        return fail(QStringLiteral("no viewer %1").arg(viewerName));
    return viewer;
}

// A sound output for the players of the test's own process, preferred to
// every other: it plays in real time (each buffer at its time) and notes
// that it did. While a SoundOutputHold exists, an output that lets go of
// its device (its change from paused to ready, once it got to paused)
// waits until the hold is released, as one whose sound server answers late
// does; the wait ends by itself once the hold's budget is spent, so that a
// fault fails in words. One that never got to paused (a player's new output
// that had nothing to play yet) had no device ready, and does not wait.
struct HeldAudioSink
{
    GstBaseSink parent;
};

struct HeldAudioSinkClass
{
    GstBaseSinkClass parent_class;
};

G_DEFINE_TYPE(HeldAudioSink, held_audio_sink, GST_TYPE_BASE_SINK)

struct SoundOutputs
{
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    std::chrono::steady_clock::time_point holdEnds;
    // outputs waiting to let go of their device now
    int waiting = 0;
    bool played = false;
};

SoundOutputs &soundOutputs()
{
    static SoundOutputs outputs;
    return outputs;
}

GstStateChangeReturn heldAudioSinkChangeState(GstElement *element, GstStateChange transition)
{
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY && GST_STATE(element) > GST_STATE_READY) {
        SoundOutputs &outputs = soundOutputs();
        std::unique_lock lock(outputs.mutex);
        ++outputs.waiting;
        outputs.changed.notify_all();
        outputs.changed.wait_until(lock, outputs.holdEnds, [&] { return !outputs.holding; });
        --outputs.waiting;
    }
    return GST_ELEMENT_CLASS(held_audio_sink_parent_class)->change_state(element, transition);
}

GstFlowReturn heldAudioSinkRender(GstBaseSink *, GstBuffer *)
{
    SoundOutputs &outputs = soundOutputs();
    std::lock_guard lock(outputs.mutex);
    outputs.played = true;
    return GST_FLOW_OK;
}

void held_audio_sink_class_init(HeldAudioSinkClass *klass)
{
    auto *element = GST_ELEMENT_CLASS(klass);
    static GstStaticPadTemplate sinkTemplate =
        GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS("audio/x-raw"));
    gst_element_class_add_static_pad_template(element, &sinkTemplate);
    gst_element_class_set_static_metadata(element, "Held audio sink", "Sink/Audio",
                                          "Plays in real time and lets go of its device when allowed", "Glimmora");
    element->change_state = heldAudioSinkChangeState;
    GST_BASE_SINK_CLASS(klass)->render = heldAudioSinkRender;
}

void held_audio_sink_init(HeldAudioSink *)
{
}

// Makes the held sound output the one players choose; false when it could
// not be registered.
bool preferHeldSoundOutput()
{
    if (!gst_is_initialized())
        gst_init(nullptr, nullptr);
    return gst_element_register(nullptr, "gyheldaudiosink", GST_RANK_PRIMARY + 100, held_audio_sink_get_type());
}

// Whether a held sound output has played something.
bool heldSoundOutputPlayed()
{
    SoundOutputs &outputs = soundOutputs();
    std::lock_guard lock(outputs.mutex);
    return outputs.played;
}

class SoundOutputHold
{
public:
    explicit SoundOutputHold(std::chrono::milliseconds budget)
    {
        SoundOutputs &outputs = soundOutputs();
        std::lock_guard lock(outputs.mutex);
        outputs.holding = true;
        outputs.holdEnds = std::chrono::steady_clock::now() + budget;
    }
    ~SoundOutputHold() { release(); }
    void release()
    {
        SoundOutputs &outputs = soundOutputs();
        std::lock_guard lock(outputs.mutex);
        outputs.holding = false;
        outputs.changed.notify_all();
    }
    // Whether an output waits to let go of its device, held by this.
    bool holdsOne() const
    {
        SoundOutputs &outputs = soundOutputs();
        std::lock_guard lock(outputs.mutex);
        return outputs.holding && outputs.waiting > 0 && std::chrono::steady_clock::now() < outputs.holdEnds;
    }
};

// The centre of an item, in the window.
QPoint centreOf(const QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// Texts under endings that other formats claim (a drawing's ".sk", a
// tracker module's ".it", a medical picture's ".dic", the last one listed
// for the picture loaders), music in a container of its own type, and
// files those formats own, and the other way: texts under the endings of
// formats whose viewers never show text, and such formats under the
// endings of texts. The file's name, its content ("" for the sound, made
// by makeKindCase), the kind the image area takes it for, and what it
// shows: its text for "txt", "picture" or "error icon" for "img", "doc"
// and "arc", "playing" for "aud".
struct KindCase
{
    QString name;
    QByteArray content;
    QString type;
    QString shows;
};

QList<KindCase> kindCases()
{
    // (prose, long enough for its encoding to be told)
    const QString slovak = QStringLiteral("Z\u00e1pisky zo stretnutia v\u00fdboru\nNa stretnut\u00ed sa "
                                          "z\u00fa\u010dastnili v\u0161etci \u010dlenovia v\u00fdboru. Predseda "
                                          "priv\u00edtal pr\u00edtomn\u00fdch a predniesol spr\u00e1vu o \u010dinnosti za "
                                          "uplynul\u00fd rok. Hovoril o tom, \u017ee spolok z\u00edskal nov\u00e9 "
                                          "priestory a \u017ee sa podarilo zorganizova\u0165 nieko\u013eko "
                                          "\u00faspe\u0161n\u00fdch podujat\u00ed. Pokladn\u00edk predniesol spr\u00e1vu o "
                                          "hospod\u00e1ren\u00ed. Pr\u00edjmy sa zv\u00fd\u0161ili a v\u00fddavky zostali "
                                          "na \u00farovni minul\u00e9ho roka. \u010clenovia schv\u00e1lili rozpo\u010det "
                                          "na bud\u00faci rok a rozhodli, \u017ee \u010dlensk\u00e9 pr\u00edspevky sa "
                                          "nebud\u00fa meni\u0165. Na z\u00e1ver sa diskutovalo o letnom t\u00e1bore pre "
                                          "deti, ktor\u00fd sa uskuto\u010dn\u00ed v j\u00fali.\n");
    const QString italian = QStringLiteral("Perch\u00e9 la citt\u00e0 \u00e8 pi\u00f9 bella di sera?\nNon lo so.\n");
    const QString dictionary = QStringLiteral("5\ncitt\u00e0/S\nperch\u00e9\nna\u00efve/MS\n\u017elt\u00fd\nstra\u00dfe\n");
    QStringEncoder latin2("ISO-8859-2");
    const QByteArray xpm = "/* XPM */\nstatic char *dot[] = {\n\"3 2 1 1\",\n\"a c #ff0000\",\n\"aaa\",\n\"aaa\"\n};\n";
    const QString twoLines = QStringLiteral("Two lines of text,\nno format's signature.\n");
    // what a helper writes
    const auto made = [](const std::function<void(const QString &)> &make) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("made"));
        make(file);
        QFile written(file);
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    };
    const QByteArray png = GYTest::pngBytes(QSize(30, 20), Qt::red);
    const QByteArray pdf = made([](const QString &file) { GYTest::makeColouredPdf(file, {Qt::red}); });
    const QByteArray zip = made([&](const QString &file) { GYTest::makeArchive(file, {{QStringLiteral("p1.png"), png}}); });
    return {
        {QStringLiteral("notes.ps"), twoLines.toUtf8(), QStringLiteral("txt"), twoLines},
        {QStringLiteral("notes.svg"), twoLines.toUtf8(), QStringLiteral("txt"), twoLines},
        {QStringLiteral("notes.zip"), twoLines.toUtf8(), QStringLiteral("txt"), twoLines},
        {QStringLiteral("notes.mp3"), twoLines.toUtf8(), QStringLiteral("txt"), twoLines},
        {QStringLiteral("red.txt"), png, QStringLiteral("img"), QStringLiteral("picture")},
        {QStringLiteral("page.md"), pdf, QStringLiteral("doc"), QStringLiteral("picture")},
        {QStringLiteral("comic.log"), zip, QStringLiteral("arc"), QStringLiteral("picture")},
        {QStringLiteral("notes.sk"), latin2.encode(slovak), QStringLiteral("txt"), slovak},
        {QStringLiteral("song.it"), italian.toUtf8(), QStringLiteral("txt"), italian},
        // (the picture loaders refuse it first)
        {QStringLiteral("words.dic"), dictionary.toUtf8(), QStringLiteral("txt"), dictionary},
        {QStringLiteral("tone.opus"), QByteArray(), QStringLiteral("aud"), QStringLiteral("playing")},
        {QStringLiteral("red.png"), GYTest::pngBytes(QSize(30, 20), Qt::red), QStringLiteral("img"), QStringLiteral("picture")},
        // a picture that is text
        {QStringLiteral("dot.xpm"), xpm, QStringLiteral("img"), QStringLiteral("picture")},
        {QStringLiteral("scan.dic"), QByteArray("\x00\x01\x02\x03DICM\x02\x00\x10\x00UL\x04\x00\xc8\x00\x00\x00\xff\xfe", 26),
         QStringLiteral("img"), QStringLiteral("error icon")},
    };
}

// Writes the file of a case; the sound is made here. "" when so, else
// what went wrong.
QString makeKindCase(const QString &path, const QByteArray &content)
{
    if (!path.endsWith(QLatin1String(".opus"))) {
        GYTest::writeFile(path, content);
        return {};
    }
    const QString missing = GYTest::missingTool(QStringLiteral("gst-launch-1.0"), QStringLiteral("gstreamer1.0-tools"));
    if (!missing.isEmpty())
        return missing;
    // some ten seconds: it still plays when it is looked at
    if (!GYTest::gstLaunch(QStringLiteral("audiotestsrc num-buffers=500 ! audioconvert ! audioresample ! opusenc ! oggmux ! "
                                          "filesink location=\"%1\"")
                               .arg(path)))
        return QStringLiteral("no Opus sound could be made");
    return {};
}

// Waits until the image area shows path as a case says (see KindCase). ""
// when it does, else what it shows.
QString showsAsExpected(MainWindow &mw, const QString &path, const QString &type, const QString &shows)
{
    const auto viewer = [&] { return mw.item("imageloader")->property("item").value<QQuickItem *>(); };
    const auto part = [&](const char *name) -> QObject * {
        QQuickItem *shown = viewer();
        return shown ? shown->findChild<QObject *>(QLatin1String(name)) : nullptr;
    };
    const auto state = [&]() -> QString {
        QQuickItem *shown = viewer();
        const QString name = shown ? shown->objectName() : QStringLiteral("no viewer");
        if (mw.constants->property("currentSource").toString() != path || mw.constants->property("currentType").toString() != type)
            return QStringLiteral("%1 in %2").arg(mw.shown(), name);
        if (type == QLatin1String("txt")) {
            QObject *text = part("imageitem");
            if (name != QLatin1String("GYTxt") || !text)
                return name;
            const QString shownText = text->property("text").toString();
            return shownText == shows ? QString() : QStringLiteral("the text \"%1\"").arg(shownText);
        }
        if (type == QLatin1String("aud")) {
            QObject *player = part("musicPlayer");
            if (name != QLatin1String("GYAudio") || !player)
                return name;
            const bool playing = player->property("playbackState").toInt() == 1 && player->property("position").toLongLong() > 0;
            return playing ? QString() : QStringLiteral("not playing");
        }
        const QString pictureViewer = type == QLatin1String("doc")   ? QStringLiteral("GYDocument")
                                      : type == QLatin1String("arc") ? QStringLiteral("GYArchive")
                                                                     : QStringLiteral("GYImageNormal");
        QObject *picture = part("imageitem");
        if (name != pictureViewer || !picture)
            return name;
        const QString source = picture->property("source").toString();
        const bool errorIcon = source == QLatin1String("image://svg/:/errorimage.svg");
        if (shows == QLatin1String("error icon"))
            return errorIcon ? QString() : QStringLiteral("not the error icon, status %1").arg(picture->property("status").toInt());
        return !errorIcon && picture->property("status").toInt() == 1 ? QString() : QStringLiteral("%1, status %2")
                                                                                             .arg(source)
                                                                                             .arg(picture->property("status").toInt());
    };
    QString last;
    GYTest::waitFor([&] {
        last = state();
        return last.isEmpty();
    }, 60000);
    return last;
}

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void startUpAndKeys();
    void title();
    void resizeToContent_data();
    void resizeToContent();
    void fitWithLateConfirmations();
    void noResizeWhenMaximizedOrByHand();
    void launchedHidden();
    void launchedHiddenWithFile();
    void startUpWithArchiveMember();
    void startUpFileKind_data();
    void startUpFileKind();
    void documentStartPage_data();
    void documentStartPage();
    void laterStarts();
    void refusalBeforeTheTray();
    void closeHidesToTrayOrQuits();
    void closesWhenLosingFocus();
    void maximizedByDefault();
    void welcomeAtFirstStartOnly();
    void drop_data();
    void drop();
    void keysPassTheViewer();
    void languageAtStart();
    void languageSwitchInWindows();
    void contextMenuFitsItsEntries_data();
    void contextMenuFitsItsEntries();
    void qtTextsFollowLanguage();
    void pathsAsUsersWriteThem_data();
    void pathsAsUsersWriteThem();

    void initTestCase();
    void shortcuts_data();
    void shortcuts();
    void overlay();
    void openExternally();
    void contextMenuStates_data();
    void contextMenuStates();
    void contextMenuByMouse();
    void secondaryWindows_data();
    void secondaryWindows();
    void fileDialog();
    void paste_data();
    void paste();
    void firstFitBeforeTopBar();
    void fitStaysOnScreen_data();
    void fitStaysOnScreen();
    void backAndForth_data();
    void backAndForth();
    void fitComesToRest_data();
    void fitComesToRest();
    void closingWithoutTray();
    void dropWithAddresses_data();
    void dropWithAddresses();
    void topBarTogglesMaximized();
    void topBarQuitsAtOnce();
    void topBarOpensExternally();
    void animationWithoutControls();
    void animationFramesFitted();
    void textWithoutControls();
    void manyDistinctCharactersHandedOver();
    void manyGlyphsScrolledThrough();
    void textTakesTheKeys_data();
    void textTakesTheKeys();
    void longLinesDrawnWhole_data();
    void longLinesDrawnWhole();
    void markdownOfManyPictures();
    void markdownCarriedBitmap();
    void textReadThatStalls_data();
    void textReadThatStalls();
    void notRegularFile_data();
    void notRegularFile();
    void laterFilesWhileAReadStalls_data();
    void laterFilesWhileAReadStalls();
    void animationShownAgainWhileItsReadsStall_data();
    void animationShownAgainWhileItsReadsStall();
    void playerWhoseReadsStall_data();
    void playerWhoseReadsStall();
    void pictureWhileAPlayerEnds_data();
    void pictureWhileAPlayerEnds();
    void unwantedDecodeIsGivenUp_data();
    void unwantedDecodeIsGivenUp();
    void extremeShapes_data();
    void extremeShapes();
    void videoStartsWhileBusy_data();
    void videoStartsWhileBusy();

private:
    // A picture, a program that writes down its arguments (the external
    // application of pictures), and the settings that name it.
    QTemporaryDir m_dir;
    QString m_picture;
    QString m_document;
    QString m_recorder;
    QByteArray m_externalSettings;
    QString recorderLog() const { return m_recorder + QStringLiteral(".log"); }
    // Hands one more file to the external application, as the window
    // does, and waits until no recorder runs any more: then every run
    // started so far has written its line to the log.
    bool recordOneMore(const QString &path) const
    {
        return GYCScriptsFilesPaths::get().openInDefault(path) && GYTest::waitFor([&] {
            return QFileInfo::exists(recorderLog()) && !GYTest::processRunningWith({m_recorder});
        });
    }
};

void TestMainWindow::startUpAndKeys()
{
    MainWindow mw;
    QVERIFY(mw.window);
    QVERIFY(mw.window->isVisible());
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("windowMainVisible").toBool(); }));
    QCOMPARE(mw.window->size(), QSize(500, 400));
    QCOMPARE(mw.window->color(), QColor::fromRgba(0xdd000000));
    QCOMPARE(mw.constants->property("mainwindowWidth").toInt(), 500);
    QCOMPARE(mw.constants->property("mainwindowHeight").toInt(), 400);
    // the start-up size does not come from the animation
    QVERIFY(mw.constants->property("mainwindowManuallyResized").toBool());
    QVERIFY(mw.item("clickhint")->isVisible());

    // the tray's logo is one of the built-in icons
    auto *icons = dynamic_cast<QQuickImageProvider *>(mw.engine.imageProvider(QStringLiteral("svg")));
    QVERIFY(icons);
    QSize logoSize;
    QVERIFY(!icons->requestImage(QStringLiteral(":/logo.svg"), &logoSize, QSize(32, 32)).isNull());
    QCOMPARE(logoSize, QSize(64, 64));

    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QCOMPARE(mw.item("image")->position(), QPointF(5, 45));
    QCOMPARE(mw.item("image")->size(), QSizeF(490, 350));
    QCOMPARE(mw.constants->property("imageAvailableSize").toSize(), QSize(490, 350));

    // every key press goes out through the one signal
    mw.window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(mw.window));
    QVERIFY(GYTest::waitFor([&] { return mw.item("focusitem")->hasActiveFocus(); }));
    QSignalSpy keys(mw.notify, SIGNAL(mainwindowKeyPress(int,int)));
    QTest::keyClick(mw.window, Qt::Key_E, Qt::ControlModifier);
    QTest::keyClick(mw.window, Qt::Key_F2);
    // the Ctrl key itself is a key press too
    QCOMPARE(keys.size(), 3);
    QCOMPARE(keys.at(0).at(1).toInt(), int(Qt::Key_Control));
    QCOMPARE(keys.at(1), (QVariantList{int(Qt::ControlModifier), int(Qt::Key_E)}));
    QCOMPARE(keys.at(2), (QVariantList{int(Qt::NoModifier), int(Qt::Key_F2)}));

    // a control that took the focus gives it back
    mw.item("image")->forceActiveFocus();
    QVERIFY(!mw.item("focusitem")->hasActiveFocus());
    QMetaObject::invokeMethod(mw.notify, "resetFocus");
    QVERIFY(mw.item("focusitem")->hasActiveFocus());
}

void TestMainWindow::title()
{
    MainWindow mw;
    QCOMPARE(mw.window->title(), QStringLiteral("Glimmora"));

    struct Row { QString source, overrideTitle, suffix, expected; };
    const QList<Row> rows = {
        {QStringLiteral("/some/where/photo one.png"), {}, {}, QStringLiteral("photo one.png | Glimmora")},
        {QStringLiteral("/some/where/notes.md"), {}, QStringLiteral(" (processed)"), QStringLiteral("notes.md (processed) | Glimmora")},
        {QStringLiteral("/some/where/song.mp3"), QStringLiteral("A Song"), {}, QStringLiteral("A Song | Glimmora")},
        {QStringLiteral("https://example.org/a.png"), {}, {}, QStringLiteral("https://example.org/a.png | Glimmora")},
        {QString(), {}, {}, QStringLiteral("Glimmora")},
        // a name in Shift-JIS as read byte for byte (C1 controls), a newline,
        // a tab, DEL and ESC: each shows as the replacement character
        {QStringLiteral("/some/where/\u0093\u00fa\u0096{.png"), {}, {}, QStringLiteral("\ufffd\u00fa\ufffd{.png | Glimmora")},
        {QStringLiteral("/some/where/a\nb\tc\u007f.png"), {}, QStringLiteral(" \u001b[2J"),
         QStringLiteral("a\ufffdb\ufffdc\ufffd.png \ufffd[2J | Glimmora")},
        {QStringLiteral("/some/where/song.mp3"), QStringLiteral("A\rSong\u009b"), {}, QStringLiteral("A\ufffdSong\ufffd | Glimmora")},
    };
    for (const Row &row : rows) {
        mw.constants->setProperty("currentSource", row.source);
        mw.constants->setProperty("mainwindowOverrideTitle", row.overrideTitle);
        mw.constants->setProperty("mainwindowOverrideTitleSuffix", row.suffix);
        QCOMPARE(mw.window->title(), row.expected);
        // the hint shows only while nothing is loaded
        QCOMPARE(mw.item("clickhint")->isVisible(), row.source.isEmpty());
    }
}

void TestMainWindow::resizeToContent_data()
{
    QTest::addColumn<QSize>("request");
    QTest::addColumn<bool>("autoHide");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("wide photo") << QSize(1010, 510) << false << QSize(500, 292);
    QTest::newRow("tiny content grows") << QSize(20, 20) << false << QSize(400, 440);
    QTest::newRow("minimum height") << QSize(1010, 60) << false << QSize(500, 200);
    QTest::newRow("minimum width") << QSize(60, 1010) << false << QSize(300, 440);
    QTest::newRow("auto-hiding top bar") << QSize(20, 20) << true << QSize(400, 401);
}

void TestMainWindow::resizeToContent()
{
    QFETCH(QSize, request);
    QFETCH(bool, autoHide);
    QFETCH(QSize, expected);

    MainWindow mw;
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    mw.settingsObject->setProperty("topBarAutoHide", autoHide);
    mw.window->setPosition(200, 150);
    mw.constants->setProperty("mainwindowManuallyResized", false);
    const QPoint centre = mw.window->geometry().center();

    QMetaObject::invokeMethod(mw.notify, "updateWindowSize", Q_ARG(int, request.width()), Q_ARG(int, request.height()));
    QVERIFY(GYTest::waitFor([&] { return mw.window->size() == expected; }, 3000));
    QTest::qWait(300);
    QCOMPARE(mw.window->size(), expected);
    // it keeps its centre, and its own animation is no resize by hand
    QVERIFY(qAbs(mw.window->geometry().center().x() - centre.x()) <= 2);
    QVERIFY(qAbs(mw.window->geometry().center().y() - centre.y()) <= 2);
    QVERIFY(!mw.constants->property("mainwindowManuallyResized").toBool());
    QCOMPARE(mw.constants->property("mainwindowWidth").toInt(), expected.width());
    QCOMPARE(mw.constants->property("mainwindowHeight").toInt(), expected.height());
}

// On a busy machine the window system confirms the fit's steps late: the
// window still lands exactly on the fit, and the late confirmations are no
// resize by hand.
void TestMainWindow::fitWithLateConfirmations()
{
    MainWindow mw;
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    mw.window->setPosition(200, 150);
    QVERIFY(GYTest::waitFor([&] { return mw.window->position() == QPoint(200, 150); }));
    mw.constants->setProperty("mainwindowManuallyResized", false);

    // every change the program hears of keeps it busy for a while, so the
    // confirmations of several steps queue up behind its next requests
    const auto busy = [] { QThread::msleep(40); };
    connect(mw.window, &QWindow::xChanged, mw.window, busy);
    connect(mw.window, &QWindow::yChanged, mw.window, busy);
    connect(mw.window, &QWindow::widthChanged, mw.window, busy);
    connect(mw.window, &QWindow::heightChanged, mw.window, busy);

    for (const QSize &request : {QSize(60, 1010), QSize(1010, 510), QSize(20, 20)}) {
        QMetaObject::invokeMethod(mw.notify, "updateWindowSize", Q_ARG(int, request.width()), Q_ARG(int, request.height()));
        QVERIFY(GYTest::waitFor([&] { return mw.window->property("fitSettling").toBool(); }));
        // settled once the window reports the fit's size, or a second after
        // the animation in any case
        QVERIFY(GYTest::waitFor([&] { return !mw.window->property("fitSettling").toBool(); }, 20000));
        const QRect target = mw.window->property("fitTo").toRectF().toRect();
        QCOMPARE(mw.window->geometry(), target);
        QVERIFY2(!mw.constants->property("mainwindowManuallyResized").toBool(), qPrintable(QString::number(request.width())));
    }

    // a fit to the size the window already has: no size report follows,
    // the fit settles all the same, and a resize by hand after it counts
    // as one
    const QRect fitted = mw.window->geometry();
    QMetaObject::invokeMethod(mw.notify, "updateWindowSize", Q_ARG(int, 20), Q_ARG(int, 20));
    QVERIFY(GYTest::waitFor([&] { return mw.window->property("fitSettling").toBool(); }));
    QCOMPARE(mw.window->property("fitTo").toRectF().toRect(), fitted);
    QVERIFY(GYTest::waitFor([&] { return !mw.window->property("fitSettling").toBool(); }, 20000));
    mw.window->resize(fitted.width() + 40, fitted.height());
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowManuallyResized").toBool(); }));
}

void TestMainWindow::noResizeWhenMaximizedOrByHand()
{
    MainWindow mw;
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    const auto request = [&] {
        QMetaObject::invokeMethod(mw.notify, "updateWindowSize", Q_ARG(int, 20), Q_ARG(int, 20));
        QTest::qWait(400);
    };

    // the start-up size counts as set by hand
    request();
    QCOMPARE(mw.window->size(), QSize(500, 400));

    mw.window->resize(600, 450);
    mw.constants->setProperty("mainwindowManuallyResized", false);
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleMaximized");
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowIsMaximized").toBool(); }));
    const QSize maximized = mw.window->size();
    mw.constants->setProperty("mainwindowManuallyResized", false);
    request();
    QCOMPARE(mw.window->size(), maximized);

    QMetaObject::invokeMethod(mw.notify, "mainwindowShowFullscreen");
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowIsFullscreen").toBool(); }));
    QVERIFY(!mw.constants->property("mainwindowIsMaximized").toBool());
    mw.constants->setProperty("mainwindowManuallyResized", false);
    const QSize fullscreen = mw.window->size();
    request();
    QCOMPARE(mw.window->size(), fullscreen);

    // restoring counts as a resize by hand
    QMetaObject::invokeMethod(mw.notify, "mainwindowShowNormal");
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Windowed; }));
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowManuallyResized").toBool(); }));
    const QSize normal = mw.window->size();
    request();
    QCOMPARE(mw.window->size(), normal);

    // the setting switches the rule off
    mw.settingsObject->setProperty("maximizeImageSizeAndAdjustWindow", false);
    mw.constants->setProperty("mainwindowManuallyResized", false);
    request();
    QCOMPARE(mw.window->size(), normal);
}

void TestMainWindow::launchedHidden()
{
    MainWindow mw(kDefaultSettings + "launchHiddenToSystemTray=true\n");
    QVERIFY(mw.window);
    QVERIFY(!mw.window->isVisible());
    QVERIFY(!mw.constants->property("windowMainVisible").toBool());
    QVERIFY(!mw.settingsObject->property("notifyNextLaunchHiddenToSystemTray").toBool());
    const QStringList notice{QStringLiteral("Glimmora launched"),
                             QStringLiteral("Glimmora has been launched and hidden to the system tray.")};
    QCOMPARE(mw.constants->property("trayiconShowNotificationWhenReady").toStringList(), notice);
    // the tray shows it once it exists, for 5 seconds
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    QCOMPARE(mw.tray()->property("lastNotice").toList(), (QVariantList{notice.at(0), notice.at(1), 5000}));
    QTest::qWait(300);
    QVERIFY(!mw.window->isVisible());
}

void TestMainWindow::launchedHiddenWithFile()
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("a photo #1.png"));
    GYTest::makeImage(photo);

    MainWindow mw(kDefaultSettings + "launchHiddenToSystemTray=true\n", percent(photo));
    QVERIFY(!mw.window->isVisible());
    QCOMPARE(mw.constants->property("currentSource").toString(), photo);
    QVERIFY2(mw.viewerChosen(photo), qPrintable(mw.shown()));
    QCOMPARE(mw.constants->property("currentType").toString(), QStringLiteral("img"));
    QVERIFY(!mw.window->isVisible());
    QVERIFY(mw.settingsObject->property("notifyNextLaunchHiddenToSystemTray").toBool());
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    QTest::qWait(200);
    QVERIFY(mw.tray()->property("lastNotice").toList().isEmpty());
}

void TestMainWindow::startUpWithArchiveMember()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("comic.zip"));
    GYTest::makeArchive(zip, {{QStringLiteral("p1.png"), QByteArray("x")}, {QStringLiteral("p2.png"), QByteArray("y")}});

    {
        MainWindow mw(kDefaultSettings, percent(dir.path() + QStringLiteral("/./comic.zip:/:/:p2.png")));
        // (whether the file is an archive is told once it has been looked at)
        QVERIFY2(mw.viewerChosen(QStringLiteral("p2.png::ARC::") + zip), qPrintable(mw.shown()));
        QCOMPARE(mw.constants->property("currentSource").toString(), QStringLiteral("p2.png::ARC::") + zip);
        QCOMPARE(mw.constants->property("currentType").toString(), QStringLiteral("arc"));
        QVERIFY(mw.window->isVisible());
    }
    // by its number (--file-num), the archive listed here
    MainWindow mw(kDefaultSettings, percent(zip + QStringLiteral(":/#/:1")));
    QVERIFY2(mw.viewerChosen(QStringLiteral("p2.png::ARC::") + zip), qPrintable(mw.shown()));
    QCOMPARE(mw.constants->property("currentType").toString(), QStringLiteral("arc"));
}

void TestMainWindow::startUpFileKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("shows");
    for (const KindCase &kind : kindCases())
        QTest::newRow(qPrintable(kind.name)) << kind.name << kind.content << kind.type << kind.shows;
}

// The file a start names shows in the viewer its content asks for, as the
// same file handed over does (see laterStarts).
void TestMainWindow::startUpFileKind()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, type);
    QFETCH(QString, shows);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString problem = makeKindCase(path, content);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    MainWindow mw(kDefaultSettings, percent(path), Tray::Present, nullptr, true);
    QVERIFY(mw.window);
    const QString failure = showsAsExpected(mw, path, type, shows);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestMainWindow::documentStartPage_data()
{
    QTest::addColumn<QString>("remembered"); // the position cache's entry; "" for none
    QTest::addColumn<QString>("named");      // the page the command line names; "" for none
    QTest::addColumn<int>("page");           // the page shown

    QTest::newRow("first page") << QString() << QString() << 0;
    QTest::newRow("remembered page") << "2" << QString() << 2;
    QTest::newRow("named page") << QString() << "1" << 1;
    // the last page, not a page that is not there
    QTest::newRow("named page past the end") << QString() << "3" << 2;
    QTest::newRow("named page far past the end") << QString() << "99" << 2;
}

// A document named at start-up opens at its page at once: the page is
// asked for once the image area knows its size, never at an empty size,
// and no other page is asked for.
void TestMainWindow::documentStartPage()
{
    QFETCH(QString, remembered);
    QFETCH(QString, named);
    QFETCH(int, page);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc3.pdf"));
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue};
    GYTest::makeColouredPdf(pdf, colours);
    if (!remembered.isEmpty())
        GYCCache().setEntry(pdf, remembered);

    auto *full = new RecordingProviderFull;
    MainWindow mw(kDefaultSettings, percent(named.isEmpty() ? pdf : pdf + QStringLiteral(":/:/:") + named), Tray::Present,
                  full);
    QVERIFY(mw.window);
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("imageStatus").toInt() == 1; }));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer);
    QCOMPARE(viewer->objectName(), QStringLiteral("GYDocument"));
    QCOMPARE(viewer->property("currentPage").toInt(), page);
    QCOMPARE(mw.item("pagenumber")->property("text").toString(), QStringLiteral("%1/3").arg(page + 1));
    const QString address = QStringLiteral("%1::PDF::%2").arg(page).arg(pdf);
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(
                 viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"))->property("source").toUrl().toString().toUtf8())),
             QStringLiteral("image://full/") + address);

    // on screen
    QVERIFY(GYTest::waitFor([&] {
        const QImage shot = mw.window->grabWindow();
        const QColor shown = shot.pixelColor(shot.width() / 2, shot.height() / 2);
        const QColor wanted = colours.at(page);
        return qAbs(shown.red() - wanted.red()) < 20 && qAbs(shown.green() - wanted.green()) < 20
               && qAbs(shown.blue() - wanted.blue()) < 20;
    }));
    // the window fits itself to the page, which is then rendered for the
    // new size: the same page, always at a size, once at each size
    const QStringList requests = full->requests();
    QVERIFY(!requests.isEmpty());
    QVERIFY2(QStringList(requests).removeDuplicates() == 0, qPrintable(requests.join(QLatin1String(", "))));
    for (const QString &request : requests) {
        QVERIFY2(request.startsWith(address + QLatin1Char(' ')), qPrintable(requests.join(QLatin1String(", "))));
        QVERIFY2(!request.endsWith(QLatin1String(" 0x0")), qPrintable(requests.join(QLatin1String(", "))));
    }
}

void TestMainWindow::laterStarts()
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    GYTest::makeImage(photo);
    const QString zip = dir.filePath(QStringLiteral("comic.zip"));
    GYTest::makeArchive(zip, {{QStringLiteral("p1.png"), QByteArray("x")}, {QStringLiteral("a%1.png"), QByteArray("y")}});
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    GYTest::makePdf(pdf, 2);
    // text the start file would show: endings no list holds, known to be
    // text by their "text/" types
    const QString readme = dir.filePath(QStringLiteral("README.md"));
    GYTest::writeFile(readme, "# Read me\n\nSome *text*.\n");
    const QString log = dir.filePath(QStringLiteral("build.log"));
    GYTest::writeFile(log, "12:00:01 started\n12:00:02 done\n");
    // and a script whose type is text/plain underneath
    const QString perl = dir.filePath(QStringLiteral("tool.pl"));
    GYTest::writeFile(perl, "#!/usr/bin/perl\nuse strict;\nprint \"hello\\n\";\n");
    // there, but nothing the program can show
    const QString data = dir.filePath(QStringLiteral("data.bin"));
    GYTest::writeFile(data, QByteArray("\x00\x01\x02\xff\xfe\x00\x7f", 7));
    const QString secondMember = GYCScriptsImages::get().getArchiveContent(zip, true).value(1);
    QVERIFY(!secondMember.isEmpty());
    // a name that is no UTF-8 (Latin-1, from a USB stick written elsewhere),
    // and paths that hold the markers with which older starts set a number
    // or a name apart: as a start hands them over
    const QByteArray latin1 = QFile::encodeName(dir.path()) + "/caf\xe9.png";
    // (Qt lists no name it cannot spell: the folder's removal leaves it)
    const auto removeLatin1 = qScopeGuard([&] { ::unlink(latin1.constData()); });
    {
        QFile file;
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        QVERIFY(file.write(GYTest::pngBytes(QSize(8, 6), Qt::red)) > 0);
    }
    const QString numberMarker = dir.filePath(QStringLiteral("a:/#/:2.png"));
    const QString nameMarker = dir.filePath(QStringLiteral("b:/:/:c.png"));
    for (const QString &marked : {numberMarker, nameMarker}) {
        QVERIFY(QDir().mkpath(QFileInfo(marked).path()));
        GYTest::makeImage(marked);
    }
    const auto handedOver = [](const QByteArray &path, int number = 0) {
        return GYCStartup::interfaceLine(GYCStartup::startMessage(path, number));
    };
    const QString latin1Line = handedOver(latin1);
    const QString latin1Link = QUrl::fromPercentEncoding(latin1Line.toLatin1());
    QCOMPARE(QFileInfo(latin1Link).fileName(), QStringLiteral("caf\u00e9.png"));

    MainWindow mw;
    QSignalSpy loads(mw.notify, SIGNAL(loadNewFile(QString)));
    QSignalSpy menus(mw.notify, SIGNAL(closeAllMenus()));

    // hidden to the tray first: the viewer goes
    mw.window->close();
    QVERIFY(GYTest::waitFor([&] { return !mw.window->isVisible(); }));
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads.takeFirst().at(0).toString(), QString());
    QVERIFY(!mw.constants->property("windowMainVisible").toBool());

    // type: the kind the image area took the loaded file for; notice: the
    // tray's notice of a refused file, title and text
    // shows: what the viewer shows, as for a KindCase
    struct Row { QString line; QString loaded; bool shown; QString type; QStringList notice = {}; QString shows = {}; };
    const auto missing = [&](const QString &path) {
        return QStringList{QStringLiteral("File does not exist."), QStringLiteral("The requested file does not exist: ") + path};
    };
    QList<Row> rows = {
        // the empty line after an activation token changes nothing
        {QString(), QString(), false, QString()},
        // a missing file: a notice from the tray and nothing else
        {percent(dir.filePath(QStringLiteral("gone.png"))), QString(), false, QString(), missing(dir.filePath(QStringLiteral("gone.png")))},
        {percent(dir.filePath(QStringLiteral("gone.md"))), QString(), false, QString(), missing(dir.filePath(QStringLiteral("gone.md")))},
        // control characters in a name reach no notice
        {percent(dir.filePath(QStringLiteral("go\nne\u0085.png"))), QString(), false, QString(),
         missing(dir.filePath(QStringLiteral("go\ufffdne\ufffd.png")))},
        // one that is there is not called missing
        {percent(data), QString(), false, QString(),
         {QStringLiteral("File not supported."), QStringLiteral("The requested file is not supported: ") + data}},
        {QStringLiteral("-"), QString(), true, QString()},
        {percent(pdf + QStringLiteral(":/:/:3")), QStringLiteral("3::PDF::") + pdf, true, QStringLiteral("doc")},
        {percent(dir.path() + QStringLiteral("//comic.zip:/:/:p1.png")), QStringLiteral("p1.png::ARC::") + zip, true,
         QStringLiteral("arc")},
        // a "%1" in a member's name is a name, not a place holder
        {percent(zip + QStringLiteral(":/:/:a%1.png")), QStringLiteral("a%1.png::ARC::") + zip, true, QStringLiteral("arc")},
        {percent(photo), photo, true, QStringLiteral("img")},
        // only the part before the separator is tested
        {percent(photo + QStringLiteral(":/:/:7")), photo, true, QStringLiteral("img")},
        {percent(dir.filePath(QStringLiteral("gone.png:/:/:1"))), QString(), false, QString(),
         missing(dir.filePath(QStringLiteral("gone.png")))},
        // by number (--file-num): a page, a member counted from 0 (listed
        // here), a number past the members, a file with neither
        {percent(pdf + QStringLiteral(":/#/:3")), QStringLiteral("3::PDF::") + pdf, true, QStringLiteral("doc")},
        {percent(zip + QStringLiteral(":/#/:1")), secondMember + QStringLiteral("::ARC::") + zip, true, QStringLiteral("arc")},
        {percent(zip + QStringLiteral(":/#/:5")), zip, true, QStringLiteral("arc")},
        {percent(photo + QStringLiteral(":/#/:2")), photo, true, QStringLiteral("img")},
        {percent(readme), readme, true, QStringLiteral("txt")},
        {percent(log), log, true, QStringLiteral("txt")},
        {percent(perl), perl, true, QStringLiteral("txt")},
        // every name the file system holds opens
        {latin1Line, latin1Link, true, QStringLiteral("img")},
        {handedOver(QFile::encodeName(numberMarker)), numberMarker, true, QStringLiteral("img")},
        {handedOver(QFile::encodeName(nameMarker)), nameMarker, true, QStringLiteral("img")},
        {handedOver(QFile::encodeName(pdf), 1), QStringLiteral("1::PDF::") + pdf, true, QStringLiteral("doc")},
    };
    // texts under endings other formats claim, music in a container of its
    // own type, and files of those formats, as at start-up
    for (const KindCase &kind : kindCases()) {
        const QString path = dir.filePath(kind.name);
        const QString problem = makeKindCase(path, kind.content);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        rows.append({percent(path), path, true, kind.type, {}, kind.shows});
    }
    // the refusals are told through the tray
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    for (const Row &row : rows) {
        if (mw.window->isVisible()) {
            mw.window->close();
            QVERIFY(GYTest::waitFor([&] { return !mw.window->isVisible(); }));
        }
        loads.clear();
        menus.clear();
        mw.tray()->setProperty("lastNotice", QVariantList());
        // (hiding the window removed the links of the names Qt cannot
        // spell: the running instance makes the link anew for each start)
        laterStart(row.line == latin1Line ? handedOver(latin1) : row.line);
        QVERIFY2(menus.size() >= 1, qPrintable(row.line));
        // a file that its name does not tell supported is answered once
        // its content has been looked at
        if (!row.notice.isEmpty() || !row.loaded.isEmpty())
            QVERIFY2(GYTest::waitFor([&] { return !mw.tray()->property("lastNotice").toList().isEmpty() || !loads.isEmpty(); },
                                     30000),
                     qPrintable(row.line));
        const QStringList notice = mw.tray()->property("lastNotice").toStringList();
        QCOMPARE(notice.mid(0, 2), row.notice);
        if (!row.notice.isEmpty())
            QCOMPARE(notice.value(2), QStringLiteral("10000"));
        QCOMPARE(loads.size(), row.loaded.isEmpty() ? 0 : 1);
        if (!row.loaded.isEmpty()) {
            QCOMPARE(loads.at(0).at(0).toString(), row.loaded);
            QVERIFY2(mw.viewerChosen(row.loaded), qPrintable(mw.shown()));
            if (row.shows.isEmpty()) {
                QCOMPARE(mw.constants->property("currentType").toString(), row.type);
            } else {
                const QString failure = showsAsExpected(mw, row.loaded, row.type, row.shows);
                QVERIFY2(failure.isEmpty(), qPrintable(row.loaded + QStringLiteral(": ") + failure));
            }
        }
        QCOMPARE(mw.window->isVisible(), row.shown);
    }

    // a name Qt cannot spell is shown under its own name, as far as it
    // can be read
    laterStart(handedOver(latin1));
    QVERIFY2(mw.viewerChosen(latin1Link), qPrintable(mw.shown()));
    QCOMPARE(mw.window->title(), QStringLiteral("caf\u00e9.png | Glimmora"));

    // a start without a file keeps the current one
    laterStart(percent(photo));
    QCOMPARE(mw.constants->property("currentSource").toString(), photo);
    laterStart(QStringLiteral("-"));
    QCOMPARE(mw.constants->property("currentSource").toString(), photo);
    QVERIFY(mw.window->isVisible());
}

// The tray icon is made after the window: a later start whose file is
// refused before it exists is told all the same, once it does.
void TestMainWindow::refusalBeforeTheTray()
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data.bin"));
    GYTest::writeFile(data, QByteArray("\x00\x01\x02\xff\xfe\x00\x7f", 7));

    MainWindow mw;
    QVERIFY(mw.window);
    QVERIFY(mw.tray() == nullptr);
    QSignalSpy loads(mw.notify, SIGNAL(loadNewFile(QString)));
    laterStart(percent(data));
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    QCOMPARE(mw.tray()->property("lastNotice").toList(),
             (QVariantList{QStringLiteral("File not supported."), QStringLiteral("The requested file is not supported: ") + data,
                           10000}));
    QCOMPARE(loads.size(), 0);
}

void TestMainWindow::closeHidesToTrayOrQuits()
{
    MainWindow mw(kDefaultSettings + "hideToSystemTray=false\n");
    QVERIFY(mw.window->isVisible());
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));

    // the tray's toggle hides the window and from then on closing hides
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(!mw.window->isVisible());
    QVERIFY(mw.settingsObject->property("hideToSystemTray").toBool());
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(mw.window->isVisible());
    QVERIFY(mw.constants->property("windowMainVisible").toBool());

    // the temporary files go with every close
    const QString extracted = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive/p1.png");
    QDir().mkpath(QFileInfo(extracted).absolutePath());
    GYTest::writeFile(extracted, "x");
    QMetaObject::invokeMethod(mw.notify, "mainwindowClose");
    QVERIFY(!mw.window->isVisible());
    QVERIFY(!QFileInfo::exists(extracted));

    // without hiding to the tray a close ends the event loop
    mw.settingsObject->setProperty("hideToSystemTray", false);
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(mw.window->isVisible());
    bool quitRequested = false;
    QObject::connect(&mw.engine, &QQmlEngine::quit, [&] { quitRequested = true; });
    mw.window->close();
    QVERIFY(quitRequested);
}

void TestMainWindow::closesWhenLosingFocus()
{
    MainWindow mw(kDefaultSettings + "closeWhenLosingFocus=true\n");
    QVERIFY(mw.window->isVisible());
    QWindow other;
    other.resize(100, 100);
    other.show();
    const auto deactivate = [&] {
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!mw.window->isActive());
    };
    const auto activate = [&] {
        mw.window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(mw.window));
    };

    // just shown: losing the focus is ignored for a second
    activate();
    deactivate();
    QVERIFY(mw.window->isVisible());

    // a listed secondary window keeps it open
    QTest::qWait(1100);
    activate();
    mw.constants->setProperty("windowSettingsVisible", true);
    deactivate();
    QVERIFY(mw.window->isVisible());
    mw.constants->setProperty("windowSettingsVisible", false);

    // the Welcome window does not
    activate();
    mw.constants->setProperty("windowWelcomeVisible", true);
    deactivate();
    QVERIFY(!mw.window->isVisible());
}

void TestMainWindow::maximizedByDefault()
{
    MainWindow mw(kDefaultSettings + "defaultWindowMaximized=true\n");
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Maximized; }));
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowIsMaximized").toBool(); }));

    // the top bar's double click toggles
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleMaximized");
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Windowed; }));
    QVERIFY(GYTest::waitFor([&] { return !mw.constants->property("mainwindowIsMaximized").toBool(); }));

    // a later start without a file shows a hidden window maximized again
    mw.window->close();
    QVERIFY(GYTest::waitFor([&] { return !mw.window->isVisible(); }));
    laterStart(QStringLiteral("-"));
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Maximized; }));
}

void TestMainWindow::welcomeAtFirstStartOnly()
{
    {
        MainWindow mw;
        QVERIFY(mw.window);
        QObject *loader = mw.window->findChild<QObject *>(QStringLiteral("welcomeloader"));
        QVERIFY(loader);
        QCOMPARE(loader->property("active").toBool(), false);
    }
    QFile::remove(GYCConfigFiles::get().getConfigDir() + QStringLiteral("/settings"));

    MainWindow first{QByteArray()};
    QVERIFY(first.window);
    QObject *loader = first.window->findChild<QObject *>(QStringLiteral("welcomeloader"));
    QVERIFY(loader && loader->property("active").toBool());
    auto *welcome = qobject_cast<QQuickWindow *>(loader->property("item").value<QObject *>());
    QVERIFY(welcome);
    QCOMPARE(welcome->title(), QStringLiteral("Welcome to Glimmora"));
    QCOMPARE(welcome->size(), QSize(500, 350));
    QVERIFY(GYTest::waitFor([&] { return welcome->isVisible(); }));
    QVERIFY(first.constants->property("windowWelcomeVisible").toBool());

    // shown after the main window, modal above it
    QVERIFY(first.window->isVisible());
    QCOMPARE(welcome->modality(), Qt::ApplicationModal);

    // its contact line follows the language, the address unchanged
    QObject *contact = welcome->findChild<QObject *>(QStringLiteral("contact"));
    QVERIFY(contact);
    const QString label = QStringLiteral("Questions? Feedback? Send me an email:");
    const QString english = contact->property("text").toString();
    QVERIFY(english.startsWith(label + QLatin1Char(' ')));
    const QString address = english.mid(label.size() + 1);
    QVERIFY(address.contains(QLatin1Char('@')));
    QMetaObject::invokeMethod(first.singleton("GYCScriptsConfig"), "updateTranslation", Q_ARG(QString, QStringLiteral("de_DE")));
    QVERIFY(!germanOf(label).isEmpty());
    QCOMPARE(contact->property("text").toString(), germanOf(label) + QLatin1Char(' ') + address);
    QCOMPARE(welcome->title(), germanOf(QStringLiteral("Welcome to Glimmora")));
    QMetaObject::invokeMethod(first.singleton("GYCScriptsConfig"), "updateTranslation", Q_ARG(QString, QStringLiteral("en")));
    QCOMPARE(contact->property("text").toString(), english);

    // Esc closes it; it stays for reuse, and nothing shows it again
    QTest::keyClick(welcome, Qt::Key_Escape);
    QVERIFY(GYTest::waitFor([&] { return !welcome->isVisible(); }));
    QVERIFY(!first.constants->property("windowWelcomeVisible").toBool());
    for (const QString &name : {QStringLiteral("welcome"), QStringLiteral("about"), QString()})
        QMetaObject::invokeMethod(first.notify, "showSubWindow", Q_ARG(QString, name));
    QTest::qWait(50);
    QVERIFY(!welcome->isVisible());
}

void TestMainWindow::keysPassTheViewer()
{
    MainWindow mw;
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("red.png"));
    QVERIFY(GYTest::solidImage(QSize(200, 100), Qt::red).save(picture));
    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, picture));
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("imageStatus").toInt() == 1; }));

    mw.window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(mw.window));
    // a click on the picture leaves the keys with the main window
    QQuickItem *image = mw.item("image");
    const QPoint middle = image->mapToScene(QPointF(image->width() / 2, image->height() / 2)).toPoint();
    QVERIFY(GYTest::waitFor([&] { return mw.item("focusitem")->hasActiveFocus(); }));
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::qWait(100);
    QVERIFY(mw.item("focusitem")->hasActiveFocus());

    QSignalSpy keys(mw.notify, SIGNAL(mainwindowKeyPress(int,int)));
    QTest::keyClick(mw.window, Qt::Key_Escape);
    QTest::keyClick(mw.window, Qt::Key_Left, Qt::KeypadModifier);
    QCOMPARE(keys.size(), 2);
    QCOMPARE(keys.at(0), (QVariantList{int(Qt::NoModifier), int(Qt::Key_Escape)}));
    QCOMPARE(keys.at(1), (QVariantList{int(Qt::KeypadModifier), int(Qt::Key_Left)}));
}

void TestMainWindow::languageAtStart()
{
    const QString german = germanOf(QStringLiteral("Click to open file"));
    QVERIFY(!german.isEmpty());

    MainWindow mw(kDefaultSettings + "language=de_DE\n");
    QVERIFY(mw.window);
    // the window's own texts, made before the language was known, too
    QCOMPARE(mw.item("clickhint")->property("text").toString(), german);
    QVERIFY(!germanOf(QStringLiteral("Open externally")).isEmpty());
    QVERIFY(mw.contextMenu());
    QCOMPARE(mw.object("menuopenexternally")->property("text").toString(), germanOf(QStringLiteral("Open externally")));
    QVERIFY(GYTest::waitFor([&] { return mw.tray() != nullptr; }));
    // the top bar's buttons; the shortcut part is never translated
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QVERIFY(!germanOf(QStringLiteral("Open a file (Ctrl+O)")).isEmpty());
    QCOMPARE(mw.item("openbut")->property("tooltip").toString(), germanOf(QStringLiteral("Open a file (Ctrl+O)")));
    QCOMPARE(mw.item("openwithdefaultbut")->property("tooltip").toString(),
             germanOf(QStringLiteral("Open in external application")) + QStringLiteral(" (E)"));
    // what is made only when first needed speaks the language as well: a
    // button's tooltip and menu, the notice's buttons
    QQuickItem *external = mw.item("openwithdefaultbut");
    external->setProperty("hovered", true);
    QObject *tip = external->findChild<QObject *>(QStringLiteral("tooltipitem"));
    QVERIFY(tip);
    QVERIFY(!germanOf(QStringLiteral("No file loaded")).isEmpty());
    QCOMPARE(tip->property("text").toString(), germanOf(QStringLiteral("No file loaded")));
    external->setProperty("hovered", false);
    QVariant buttonMenu;
    QVERIFY(QMetaObject::invokeMethod(mw.item("openbut"), "menu", Q_RETURN_ARG(QVariant, buttonMenu)));
    QObject *trigger = buttonMenu.value<QObject *>()->findChild<QObject *>(QStringLiteral("menutrigger"));
    QVERIFY(trigger);
    QCOMPARE(trigger->property("text").toString(), germanOf(QStringLiteral("Trigger action")));
    QMetaObject::invokeMethod(mw.notify, "showExtNotSet");
    QVERIFY(GYTest::waitFor([&] { return mw.item("extNotSetOk") != nullptr; }));
    QCOMPARE(mw.item("extNotSetOk")->property("text").toString(), germanOf(QStringLiteral("Ok")));
    QMetaObject::invokeMethod(mw.item("extNotSet"), "hide");

    // the page bar's label, in the document's and in the comic book's viewer
    const QString page = germanOf(QStringLiteral("Page"));
    QVERIFY(!page.isEmpty());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    GYTest::makePdf(pdf, 2);
    const QString cbz = dir.filePath(QStringLiteral("book.cbz"));
    GYTest::makeArchive(cbz, {{QStringLiteral("p1.png"), GYTest::pngBytes(QSize(8, 8), Qt::red)},
                              {QStringLiteral("p2.png"), GYTest::pngBytes(QSize(8, 8), Qt::blue)}});
    for (const auto &[path, viewerName] : {std::pair{pdf, QStringLiteral("GYDocument")}, std::pair{cbz, QStringLiteral("GYArchive")}}) {
        emit mw.hub()->loadNewFile(path);
        QVERIFY2(mw.viewerChosen(path), qPrintable(mw.shown()));
        QObject *viewer = mw.object("imageloader")->property("item").value<QObject *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->objectName(), viewerName);
        QObject *label = viewer->findChild<QObject *>(QStringLiteral("pagelabel"));
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), page);
    }

    QMetaObject::invokeMethod(mw.singleton("GYCScriptsConfig"), "updateTranslation", Q_ARG(QString, QStringLiteral("en")));
    // the hint has its text while it shows, with nothing loaded
    emit mw.hub()->loadNewFile(QString());
    QCOMPARE(mw.item("clickhint")->property("text").toString(), QStringLiteral("Click to open file"));
}

void TestMainWindow::contextMenuFitsItsEntries_data()
{
    // how much larger than the desktop's the font is
    QTest::addColumn<qreal>("fontScale");
    QTest::newRow("desktop font") << 1.0;
    QTest::newRow("larger font") << 1.5;
}

void TestMainWindow::contextMenuFitsItsEntries()
{
    QFETCH(qreal, fontScale);
    const QString german = germanOf(QStringLiteral("Show media info"));
    QVERIFY(!german.isEmpty());
    const char *entries[] = {"menuopenfile", "menuenterpath", "menusettings", "menuopenexternally",
                             "menurotateleft", "menurotateright", "menureload", "menumediainfo",
                             "menuabout", "menuhelp", "menuquit"};

    const QFont desktopFont = QGuiApplication::font();
    QFont font = desktopFont;
    font.setPointSizeF(desktopFont.pointSizeF() * fontScale);
    QGuiApplication::setFont(font);
    const auto restoreFont = qScopeGuard([&] { QGuiApplication::setFont(desktopFont); });

    MainWindow mw(kDefaultSettings + "language=de_DE\n");
    QVERIFY(mw.window);
    QObject *config = mw.singleton("GYCScriptsConfig");
    QVERIFY(config);
    // German at start, then switched while the program runs
    const QList<std::pair<QString, QString>> steps = {
        {QString(), german},
        {QStringLiteral("en"), QStringLiteral("Show media info")},
        {QStringLiteral("de_DE"), german},
    };
    for (const auto &[code, mediaInfo] : steps) {
        if (!code.isEmpty())
            QMetaObject::invokeMethod(config, "updateTranslation", Q_ARG(QString, code));
        QVERIFY(mw.activate());
        emit mw.hub()->showMainContextMenu();
        QObject *menu = mw.object("maincontextmenu");
        QVERIFY(menu);
        QVERIFY(GYTest::waitFor([&] { return menu->property("opened").toBool(); }, 3000));
        QCOMPARE(mw.object("menumediainfo")->property("text").toString(), mediaInfo);

        // every entry shows its whole text
        const qreal menuWidth = menu->property("width").toReal();
        const qreal menuPadding = menu->property("leftPadding").toReal() + menu->property("rightPadding").toReal();
        const qreal styleWidth = menu->property("implicitBackgroundWidth").toReal() + menu->property("leftInset").toReal()
                                 + menu->property("rightInset").toReal();
        qreal widest = 0;
        for (const char *name : entries) {
            auto *entry = qobject_cast<QQuickItem *>(mw.object(name));
            QVERIFY2(entry, name);
            // the text with the room around it
            const qreal needed = entry->property("implicitContentWidth").toReal() + entry->property("leftPadding").toReal()
                                 + entry->property("rightPadding").toReal();
            QVERIFY2(needed > 0, name);
            widest = qMax(widest, needed);
            const QString sizes = QStringLiteral("%1: menu %2, entry %3 of %4, implicit %5")
                                      .arg(QLatin1String(name))
                                      .arg(menuWidth)
                                      .arg(entry->width())
                                      .arg(needed)
                                      .arg(entry->implicitWidth());
            QVERIFY2(menuWidth >= entry->implicitWidth(), qPrintable(sizes));
            QVERIFY2(entry->width() >= needed, qPrintable(sizes));
        }
        // texts that fit the style's own width leave the menu as the style has it
        if (widest + menuPadding <= styleWidth)
            QCOMPARE(menuWidth, styleWidth);

        emit mw.hub()->closeAllMenus();
        QVERIFY(GYTest::waitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    }
}

void TestMainWindow::qtTextsFollowLanguage()
{
    const QString qtGerman = QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    GY_REQUIRE_TOOL(qtGerman, QStringLiteral("qt6-translations-l10n"));

    MainWindow mw(kDefaultSettings + "language=de_DE\nfiledialogLocation=" + QFile::encodeName(m_dir.path()) + "\n");
    QVERIFY(mw.window);
    QObject *config = mw.singleton("GYCScriptsConfig");
    QVERIFY(config);
    // the open-file dialog's buttons: German at start, then switched while
    // the program runs; every column of its list whole in both languages
    const QList<std::pair<QString, QStringList>> steps = {
        {QString(), {QString::fromUtf8("Öffnen"), QStringLiteral("Abbrechen")}},
        {QStringLiteral("en"), {QStringLiteral("Open"), QStringLiteral("Cancel")}},
        {QStringLiteral("de_DE"), {QString::fromUtf8("Öffnen"), QStringLiteral("Abbrechen")}},
    };
    for (const auto &[code, buttons] : steps) {
        if (!code.isEmpty())
            QMetaObject::invokeMethod(config, "updateTranslation", Q_ARG(QString, code));
        QVERIFY(mw.activate());
        DialogAnswerer answerer(nullptr, QString());
        QTest::keyClick(mw.window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(answerer.dialogs, 1);
        QStringList shown = answerer.buttons;
        shown.sort();
        QStringList expected = buttons;
        expected.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(answerer.cutColumns, QStringList());
    }
}

// The texts of a window's visible items that do not fit their item.
static QStringList truncatedTexts(QQuickWindow *window)
{
    QStringList cut;
    const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
        if (!item->isVisible())
            return;
        if (item->property("truncated").toBool())
            cut << item->property("text").toString();
        for (QQuickItem *child : item->childItems())
            visit(child);
    };
    visit(window->contentItem());
    return cut;
}

// A window's child by its object name.
static QObject *childOf(QObject *window, const char *name)
{
    return window ? window->findChild<QObject *>(QLatin1String(name)) : nullptr;
}

void TestMainWindow::languageSwitchInWindows()
{
    MainWindow mw;
    QVERIFY(mw.window);
    QObject *config = mw.singleton("GYCScriptsConfig");
    const auto request = [&](const char *name) {
        QMetaObject::invokeMethod(mw.notify, "showSubWindow", Q_ARG(QString, QLatin1String(name)));
        auto *window = qobject_cast<QQuickWindow *>(mw.object(name)->property("item").value<QObject *>());
        return window;
    };
    // Help made and closed again: hidden; About and Enter path shown
    QQuickWindow *help = request("help");
    QVERIFY(help);
    help->close();
    QVERIFY(GYTest::waitFor([&] { return !help->isVisible(); }));
    QQuickWindow *about = request("about");
    QQuickWindow *enterpath = request("enterpath");
    QVERIFY(about && about->isVisible() && enterpath && enterpath->isVisible());

    const QString helpParagraph = QStringLiteral(
        "In both the Help and About window, either one of Escape, Enter, and Return close the window.");
    const QString aboutParagraph = childOf(about, "paragraph")->property("text").toString();
    const QString halvane = aboutParagraph.section(QLatin1Char(' '), -1);
    QVERIFY(halvane.startsWith(QLatin1String("https://")));
    const QString version = childOf(about, "versionvalue")->property("text").toString();

    // the translated texts, each by its English source
    struct Text
    {
        QObject *object;
        const char *property;
        QString english;
        QString suffix = {};
    };
    const QList<Text> translated = {
        {help, "title", QStringLiteral("Help")},
        {childOf(help, "heading"), "text", QStringLiteral("Help")},
        {childOf(help, "helpaboutkeys"), "text", helpParagraph},
        {childOf(help, "stripbutton"), "text", QStringLiteral("Close")},
        {about, "title", QStringLiteral("About")},
        {childOf(about, "versionlabel"), "text", QStringLiteral("Version:")},
        {childOf(about, "configheading"), "text", QStringLiteral("Configuration")},
        {childOf(about, "copybutton"), "text", QStringLiteral("Copy to clipboard")},
        {childOf(about, "paragraph"), "text", aboutParagraph.chopped(halvane.size() + 1), QLatin1Char(' ') + halvane},
        {enterpath, "title", QStringLiteral("Enter a path or URL")},
    };
    // plain labels, the same in every language
    const QList<Text> plain = {
        {childOf(enterpath, "heading"), "text", QStringLiteral("Enter a path or URL")},
        {childOf(enterpath, "errormsg"), "text", QStringLiteral("The file does not exist.")},
        {childOf(enterpath, "loadbutton"), "text", QStringLiteral("Load")},
        {childOf(enterpath, "cancelbutton"), "text", QStringLiteral("Cancel")},
        {childOf(about, "versionvalue"), "text", version},
        {childOf(help, "websiteline"), "text", childOf(help, "websiteline")->property("text").toString()},
    };
    const auto check = [&](bool german) {
        for (const Text &text : translated) {
            QVERIFY2(text.object, qPrintable(text.english));
            const QString expected = german ? germanOf(text.english) : text.english;
            QVERIFY2(!expected.isEmpty(), qPrintable(text.english));
            QCOMPARE(text.object->property(text.property).toString(), expected + text.suffix);
        }
        for (const Text &text : plain) {
            QVERIFY2(text.object, qPrintable(text.english));
            QCOMPARE(text.object->property(text.property).toString(), text.english);
        }
    };

    check(false);
    QMetaObject::invokeMethod(config, "updateTranslation", Q_ARG(QString, QStringLiteral("de_DE")));
    check(true);

    // every German text whole at the windows' own sizes; the title too,
    // which the window manager draws, in a bold font, beside its icon and
    // buttons
    for (QQuickWindow *window : {about, enterpath}) {
        QCOMPARE(truncatedTexts(window), QStringList());
        QFont bold = QGuiApplication::font();
        bold.setBold(true);
        QVERIFY2(QFontMetrics(bold).horizontalAdvance(window->title()) + 100 <= window->width(),
                 qPrintable(window->title()));
    }
    QVERIFY(!help->isVisible());
    QVERIFY(germanOf(QStringLiteral("Help")) != QStringLiteral("Help"));

    // a file there but of no kind the program shows: the error line says so
    // in the words the program has for unsupported content, translated; a
    // missing one gets the plain text again
    QTemporaryDir dir;
    const QString unknown = dir.filePath(QStringLiteral("unknown.qqz"));
    GYTest::writeFile(unknown, QByteArray("\x01\x02\x03\x04\x05\x06\x07\x0e\x0f", 9));
    const QList<std::pair<QString, QString>> entries = {
        {unknown, germanOf(QStringLiteral("Content not supported"))},
        {dir.filePath(QStringLiteral("gone.png")), QStringLiteral("The file does not exist.")},
    };
    for (const auto &[entry, message] : entries) {
        QVERIFY(!message.isEmpty() && message != QLatin1String("Content not supported"));
        childOf(enterpath, "textinput")->setProperty("text", entry);
        QVERIFY(QMetaObject::invokeMethod(enterpath, "acceptPath"));
        // (a file that its name does not tell supported is answered once
        // its content has been looked at)
        QObject *error = childOf(enterpath, "errormsg");
        GYTest::waitFor([&] { return error->property("visible").toBool() && error->property("text").toString() == message; },
                        30000);
        QVERIFY(error->property("visible").toBool());
        QCOMPARE(error->property("text").toString(), message);
    }

    QMetaObject::invokeMethod(config, "updateTranslation", Q_ARG(QString, QStringLiteral("en")));
    check(false);
}

void TestMainWindow::pathsAsUsersWriteThem_data()
{
    // the name on disk, and the file URL a file manager gives for it
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("fileUrlName");
    QTest::newRow("blank") << QStringLiteral("My File.png") << QStringLiteral("My%20File.png");
    QTest::newRow("percent") << QStringLiteral("100%.png") << QStringLiteral("100%25.png");
    QTest::newRow("percent, blank and hash") << QStringLiteral("100% #1.png") << QStringLiteral("100%25%20%231.png");
    QTest::newRow("literal %20") << QStringLiteral("a%20b.png") << QStringLiteral("a%2520b.png");
}

void TestMainWindow::pathsAsUsersWriteThem()
{
    QFETCH(QString, name);
    QFETCH(QString, fileUrlName);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QVERIFY(GYTest::solidImage(QSize(64, 32), Qt::green).save(path, "PNG"));

    // the picture itself is shown (the error icon is square) under its name
    const auto shows = [&](MainWindow &mw) {
        if (!GYTest::waitFor([&] {
                return mw.constants->property("imageStatus").toInt() == 1
                       && mw.constants->property("imagePaintedSize").toSize().width()
                              == 2 * mw.constants->property("imagePaintedSize").toSize().height();
            }, 10000))
            return false;
        return mw.constants->property("currentSource").toString() == path
               && mw.window->title() == name + QStringLiteral(" | Glimmora");
    };
    const auto unload = [&](MainWindow &mw) {
        QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, QString()));
        QCOMPARE(mw.constants->property("currentSource").toString(), QString());
    };

    // the message of the start itself, as the application object makes it
    MainWindow mw(kDefaultSettings, percent(path));
    QVERIFY2(shows(mw), qPrintable(mw.window->title()));

    // a later start
    unload(mw);
    laterStart(percent(path));
    QVERIFY2(shows(mw), qPrintable(mw.window->title()));

    // dropped from a file manager
    unload(mw);
    dropText(mw.window, QStringLiteral("file://") + dir.path() + QLatin1Char('/') + fileUrlName);
    QVERIFY2(shows(mw), qPrintable(mw.window->title()));
}

void TestMainWindow::drop_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("supported");
    QTest::newRow("picture") << QStringLiteral("photo.png") << true;
    QTest::newRow("missing file") << QStringLiteral("gone.png") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
}

void TestMainWindow::drop()
{
    QFETCH(QString, name);
    QFETCH(bool, supported);
    QTemporaryDir dir;
    GYTest::makeImage(dir.filePath(QStringLiteral("photo.png")));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QString path = dir.filePath(name);

    MainWindow mw;
    QSignalSpy notices(mw.notify, SIGNAL(trayiconShowNotification(QString,QString)));
    dropText(mw.window, QStringLiteral("file://") + path);

    if (supported) {
        QCOMPARE(mw.constants->property("currentSource").toString(), path);
        QCOMPARE(notices.size(), 0);
    } else {
        QCOMPARE(mw.constants->property("currentSource").toString(), QString());
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0), (QVariantList{QStringLiteral("Content not supported"),
                                              QStringLiteral("The dropped file/content is currently not supported by Glimmora")}));
    }
}

void TestMainWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_picture = m_dir.filePath(QStringLiteral("picture.png"));
    QVERIFY(GYTest::solidImage(QSize(400, 300), Qt::red).save(m_picture));
    m_document = m_dir.filePath(QStringLiteral("paper.pdf"));
    GYTest::makePdf(m_document, 1);
    m_recorder = m_dir.filePath(QStringLiteral("recorder"));
    GYTest::writeFile(m_recorder, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"$0.log\"\n");
    QVERIFY(QFile::setPermissions(m_recorder, QFile::permissions(m_recorder) | QFileDevice::ExeOwner));
    // pictures go to the recorder; documents to a program that is not there
    m_externalSettings = kDefaultSettings + "defaultAppImages=" + QFile::encodeName(m_recorder)
                         + "\ndefaultAppDocuments=" + QFile::encodeName(m_dir.filePath(QStringLiteral("missing-program")))
                         + "\ncloseAfterDefaultApp=false\n";
}

void TestMainWindow::shortcuts_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("setting");
    QTest::addColumn<bool>("fullscreen");
    QTest::addColumn<bool>("menuOpen");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("visibleAfter");
    QTest::addColumn<bool>("fullscreenAfter");
    QTest::addColumn<bool>("opensExternally");

    struct Row
    {
        const char *tag;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QByteArray setting; // the external-application shortcut
        bool fullscreen;
        QStringList menuClosed; // what the hub carries with no menu open,
                                // closing the menus aside
        bool guarded;           // with a menu open, only the menus close
        bool hides = false;
        bool leavesFullscreen = false;
        bool opensExternally = false;
    };
    const QString picture = m_picture;
    const QList<Row> rows = {
        {"Esc", Qt::Key_Escape, {}, "E", false, {"loadNewFile:"}, true, true},
        {"Esc in full screen", Qt::Key_Escape, {}, "E", true, {}, true, false, true},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, "E", false, {"quit"}, false},
        // the window's handler, connected before the log, runs the dialog
        // before the log hears of the request
        {"Ctrl+O", Qt::Key_O, Qt::ControlModifier, "E", false, {"dialog", "requestNewFile"}, true},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "E", false, {"showSubWindow:settings"}, true},
        {"Ctrl+I", Qt::Key_I, Qt::ControlModifier, "E", false, {"showSubWindow:about"}, true},
        {"F1", Qt::Key_F1, {}, "E", false, {"showSubWindow:help"}, true},
        {"Ctrl+U", Qt::Key_U, Qt::ControlModifier, "E", false, {"showSubWindow:enterpath"}, true},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "E", false, {"loadNewFile:" + picture}, true},
        {"E", Qt::Key_E, {}, "E", false, {}, true, false, false, true},
        {"Alt+E as the shortcut", Qt::Key_E, Qt::AltModifier, "Alt+E", false, {}, true, false, false, true},
        {"Ctrl+Alt+E, shortcut Alt+E", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, "Alt+E", false, {}, false},
        {"E, shortcut Alt+E", Qt::Key_E, {}, "Alt+E", false, {}, false},
        {"F1 as the shortcut", Qt::Key_F1, {}, "F1", false, {"showSubWindow:help"}, true},
        {"Shift+Esc", Qt::Key_Escape, Qt::ShiftModifier, "E", false, {}, false},
        {"Ctrl+Shift+Q", Qt::Key_Q, Qt::ControlModifier | Qt::ShiftModifier, "E", false, {}, false},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "E", false, {}, false},
    };
    for (const Row &row : rows) {
        QTest::addRow("%s, no menu", row.tag) << int(row.key) << int(row.modifiers) << row.setting << row.fullscreen << false
                                            << row.menuClosed << !row.hides << (row.fullscreen && !row.leavesFullscreen)
                                            << row.opensExternally;
        // with a menu open the guarded keys only close it (the external
        // application opens all the same); Ctrl+Q still quits
        const QStringList open = row.guarded ? QStringList{"closeAllMenus"} : row.menuClosed;
        QTest::addRow("%s, menu open", row.tag) << int(row.key) << int(row.modifiers) << row.setting << row.fullscreen << true
                                              << open << true << row.fullscreen << row.opensExternally;
    }
}

void TestMainWindow::shortcuts()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, setting);
    QFETCH(bool, fullscreen);
    QFETCH(bool, menuOpen);
    QFETCH(QStringList, expected);
    QFETCH(bool, visibleAfter);
    QFETCH(bool, fullscreenAfter);
    QFETCH(bool, opensExternally);

    QFile::remove(recorderLog());
    QGuiApplication::clipboard()->setText(m_picture + QStringLiteral("\n"));
    MainWindow mw(m_externalSettings + "defaultAppShortcut=" + setting + "\n", percent(m_picture));
    QCOMPARE(mw.constants->property("currentSource").toString(), m_picture);
    if (fullscreen) {
        mw.window->showFullScreen();
        QVERIFY(GYTest::waitFor([&] { return mw.constants->property("mainwindowIsFullscreen").toBool(); }));
    }
    QVERIFY(mw.activate());
    // a menu of the window or a viewer's panel that passes its keys on
    mw.constants->setProperty("menuIsOpen", menuOpen);

    HubLog log(mw);
    DialogAnswerer answerer(&log.entries, QString());
    QTest::keyClick(mw.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // With no menu open, closing the menus is only what every hiding and
    // every loss of the activation (to a modal dialog) does as well.
    QStringList entries = log.entries;
    if (!menuOpen)
        entries.removeAll(QStringLiteral("closeAllMenus"));
    QCOMPARE(entries, expected);
    QCOMPARE(mw.window->isVisible(), visibleAfter);
    QCOMPARE(mw.constants->property("mainwindowIsFullscreen").toBool(), fullscreenAfter);
    if (opensExternally) {
        QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(recorderLog()); }, 5000));
        QCOMPARE(GYTest::readFile(recorderLog()), QFile::encodeName(m_picture) + "\n");
    } else {
        // a later run of the recorder is all it writes down
        const QString later = m_dir.filePath(QStringLiteral("later.png"));
        QVERIFY(recordOneMore(later));
        QCOMPARE(GYTest::readFile(recorderLog()), QFile::encodeName(later) + "\n");
    }
    QVERIFY(!mw.item("extNotSet")->isVisible());
}

void TestMainWindow::overlay()
{
    MainWindow mw(m_externalSettings, percent(m_document));
    QVERIFY2(mw.viewerChosen(m_document), qPrintable(mw.shown()));
    QCOMPARE(mw.constants->property("currentType").toString(), QStringLiteral("doc"));
    QQuickItem *overlay = mw.item("extNotSet");
    QVERIFY(!overlay->isVisible());
    QVERIFY(mw.activate());

    // the program for documents cannot be started
    QTest::keyClick(mw.window, Qt::Key_E);
    QVERIFY(overlay->isVisible());
    QVERIFY(GYTest::waitFor([&] { return overlay->opacity() == 1.0; }, 2000));

    // every other key does nothing while it is shown, the keypad's Enter too
    HubLog log(mw);
    DialogAnswerer answerer(&log.entries, QString());
    const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> ignored = {
        {Qt::Key_Q, Qt::ControlModifier}, {Qt::Key_O, Qt::ControlModifier}, {Qt::Key_P, Qt::ControlModifier},
        {Qt::Key_F1, {}}, {Qt::Key_E, {}}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Escape, Qt::ShiftModifier}};
    for (const auto &key : ignored)
        QTest::keyClick(mw.window, key.first, key.second);
    // nor does a click on what lies under it
    QTest::mouseClick(mw.window, Qt::RightButton, {}, QPoint(250, 200));
    QTest::qWait(50);
    QCOMPARE(log.entries, QStringList());
    QVERIFY(overlay->isVisible());
    QVERIFY(mw.window->isVisible());

    // Esc hides it and the keys are the window's again
    QTest::keyClick(mw.window, Qt::Key_Escape);
    QVERIFY(GYTest::waitFor([&] { return !overlay->isVisible(); }, 2000));
    QVERIFY(mw.item("focusitem")->hasActiveFocus());
    QCOMPARE(log.entries, QStringList());

    // Return and Enter lead to the settings on the external applications
    struct Way { const char *name; std::function<void()> act; };
    const QList<Way> ways = {
        {"Return", [&] { QTest::keyClick(mw.window, Qt::Key_Return); }},
        {"Enter", [&] { QTest::keyClick(mw.window, Qt::Key_Enter); }},
        {"Go to settings", [&] {
             QQuickItem *button = mw.item("extNotSetSettings");
             QTest::mouseClick(mw.window, Qt::LeftButton, {}, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
         }},
    };
    for (const Way &way : ways) {
        QMetaObject::invokeMethod(mw.notify, "showExtNotSet");
        QVERIFY(overlay->isVisible());
        QVERIFY(GYTest::waitFor([&] { return overlay->opacity() == 1.0; }, 2000));
        log.entries.clear();
        way.act();
        QCOMPARE(log.entries, QStringList{QStringLiteral("showSubWindow:settings")});
        QObject *settings = mw.object("settings")->property("item").value<QObject *>();
        QVERIFY2(settings, way.name);
        QCOMPARE(settings->findChild<QObject *>(QStringLiteral("tabbar"))->property("currentIndex").toInt(), 1);
        QCOMPARE(mw.constants->property("settingsTabNextTime").toInt(), -1);
        QVERIFY(GYTest::waitFor([&] { return !overlay->isVisible(); }, 2000));
        auto *settingsWindow = qobject_cast<QQuickWindow *>(settings);
        QVERIFY(settingsWindow->isVisible());
        settingsWindow->close();
        QVERIFY(mw.activate());
    }

    // "Ok" only hides it
    QMetaObject::invokeMethod(mw.notify, "showExtNotSet");
    QVERIFY(GYTest::waitFor([&] { return overlay->opacity() == 1.0; }, 2000));
    log.entries.clear();
    QQuickItem *ok = mw.item("extNotSetOk");
    QTest::mouseClick(mw.window, Qt::LeftButton, {}, ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    QVERIFY(GYTest::waitFor([&] { return !overlay->isVisible(); }, 2000));
    QCOMPARE(log.entries, QStringList());

    // hiding to the tray hides it as well
    QMetaObject::invokeMethod(mw.notify, "showExtNotSet");
    mw.window->close();
    QVERIFY(GYTest::waitFor([&] { return !overlay->isVisible(); }, 2000));
}

void TestMainWindow::openExternally()
{
    QFile::remove(recorderLog());
    QByteArray settings = m_externalSettings;
    settings.replace("closeAfterDefaultApp=false", "closeAfterDefaultApp=true");
    MainWindow mw(settings, percent(m_picture));
    QVERIFY(mw.contextMenu());
    QObject *entry = mw.object("menuopenexternally");
    QVERIFY(entry);

    // the menu entry hands the picture over as the one argument, and the
    // window closes afterwards: to the tray
    QMetaObject::invokeMethod(entry, "triggered");
    QVERIFY(GYTest::waitFor([&] { return QFileInfo::exists(recorderLog()); }, 5000));
    QCOMPARE(GYTest::readFile(recorderLog()), QFile::encodeName(m_picture) + "\n");
    QVERIFY(!mw.window->isVisible());
    QVERIFY(!mw.item("extNotSet")->isVisible());

    // a document whose program is missing: the overlay, and the window stays
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, m_document));
    QMetaObject::invokeMethod(entry, "triggered");
    QVERIFY(mw.item("extNotSet")->isVisible());
    QVERIFY(mw.window->isVisible());

    // with nothing loaded nothing happens
    mw.item("extNotSet")->setProperty("opacity", 0);
    QMetaObject::invokeMethod(mw.item("extNotSet"), "hide");
    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, QString()));
    QFile::remove(recorderLog());
    QVERIFY(mw.activate());
    QTest::keyClick(mw.window, Qt::Key_E);
    const QString later = m_dir.filePath(QStringLiteral("later.png"));
    QVERIFY(recordOneMore(later));
    QCOMPARE(GYTest::readFile(recorderLog()), QFile::encodeName(later) + "\n");
    QVERIFY(!mw.item("extNotSet")->isVisible());
    QVERIFY(mw.window->isVisible());
}

void TestMainWindow::contextMenuStates_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("type");
    // "Open externally", "Rotate left", "Rotate right", "Reload", "Show media info"
    QTest::addColumn<QList<bool>>("enabled");
    QTest::newRow("nothing loaded") << QString() << QString() << QList<bool>{false, false, false, false, false};
    QTest::newRow("picture") << "/a/b.png" << "img" << QList<bool>{true, true, true, false, false};
    QTest::newRow("animation") << "/a/b.gif" << "ani" << QList<bool>{true, true, true, false, false};
    QTest::newRow("svg") << "/a/b.svg" << "svg" << QList<bool>{true, true, true, false, false};
    QTest::newRow("document") << "/a/b.pdf" << "doc" << QList<bool>{true, true, true, false, false};
    QTest::newRow("archive") << "/a/b.cbz" << "arc" << QList<bool>{true, true, true, false, false};
    QTest::newRow("panorama") << "/a/b.jpg" << "sph" << QList<bool>{true, false, false, false, false};
    QTest::newRow("text") << "/a/b.txt" << "txt" << QList<bool>{true, false, false, false, false};
    QTest::newRow("e-book") << "/a/b.epub" << "bok" << QList<bool>{true, false, false, false, false};
    QTest::newRow("web address") << "https://example.org/" << "url" << QList<bool>{true, false, false, true, false};
    QTest::newRow("audio") << "/a/b.mp3" << "aud" << QList<bool>{true, false, false, false, true};
    QTest::newRow("video") << "/a/b.mp4" << "vid" << QList<bool>{true, false, false, false, true};
    QTest::newRow("audio, unloaded") << QString() << "aud" << QList<bool>{false, false, false, false, true};
    QTest::newRow("video, unloaded") << QString() << "vid" << QList<bool>{false, false, false, false, true};
    QTest::newRow("web address, unloaded") << QString() << "url" << QList<bool>{false, false, false, false, false};
}

void TestMainWindow::contextMenuStates()
{
    QFETCH(QString, source);
    QFETCH(QString, type);
    QFETCH(QList<bool>, enabled);

    MainWindow mw;
    mw.constants->setProperty("currentSource", source);
    mw.constants->setProperty("currentType", type);
    QVERIFY(mw.contextMenu());

    const char *always[] = {"menuopenfile", "menuenterpath", "menusettings", "menuabout", "menuhelp", "menuquit"};
    for (const char *name : always) {
        QVERIFY2(mw.object(name), name);
        QVERIFY2(mw.object(name)->property("enabled").toBool(), name);
    }
    const char *depending[] = {"menuopenexternally", "menurotateleft", "menurotateright", "menureload", "menumediainfo"};
    for (int i = 0; i < 5; ++i)
        QVERIFY2(mw.object(depending[i])->property("enabled").toBool() == enabled.at(i), depending[i]);
}

void TestMainWindow::contextMenuByMouse()
{
    MainWindow mw(kDefaultSettings, percent(m_picture));
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("imageStatus").toInt() == 1; }));
    QVERIFY(mw.activate());
    // made by its first opening
    QVERIFY(!mw.object("maincontextmenu"));
    QObject *menu = nullptr;
    QQuickItem *image = mw.item("image");
    const QPoint middle = image->mapToScene(QPointF(image->width() / 2, image->height() / 2)).toPoint();

    // entry, and what choosing it asks for
    struct Row { const char *entry; QStringList expected; };
    const QList<Row> rows = {
        {"menurotateleft", {"addRotation:-90"}},
        {"menurotateright", {"addRotation:90"}},
        {"menuopenfile", {"dialog", "requestNewFile"}},
        {"menusettings", {"showSubWindow:settings"}},
        {"menuenterpath", {"showSubWindow:enterpath"}},
        {"menuabout", {"showSubWindow:about"}},
        {"menuhelp", {"showSubWindow:help"}},
        {"menuquit", {"quit"}},
    };
    for (const Row &row : rows) {
        // the secondary windows are modal: back to the main window first
        for (QWindow *other : QGuiApplication::topLevelWindows())
            if (other != mw.window && other->isVisible())
                other->close();
        QVERIFY(mw.activate());
        QTest::mouseClick(mw.window, Qt::RightButton, {}, middle);
        QVERIFY2(GYTest::waitFor([&] {
                     menu = mw.object("maincontextmenu");
                     return menu && menu->property("opened").toBool();
                 }, 3000),
                 row.entry);
        QVERIFY(mw.constants->property("menuIsOpen").toBool());
        // the image area takes no input while a menu is open
        QVERIFY(!mw.item("imagemouse")->property("enabled").toBool());

        HubLog log(mw);
        DialogAnswerer answerer(&log.entries, QString());
        auto *entry = qobject_cast<QQuickItem *>(mw.object(row.entry));
        QVERIFY(entry && entry->isVisible());
        QTest::mouseClick(mw.window, Qt::LeftButton, {},
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2)).toPoint());
        // the menu closes by itself; the dialog and the windows take the
        // activation, which closes the menus once more
        log.entries.removeAll(QStringLiteral("closeAllMenus"));
        QCOMPARE(log.entries, row.expected);
        QVERIFY(GYTest::waitFor([&] { return !mw.constants->property("menuIsOpen").toBool(); }, 3000));
    }

    // closeAllMenus closes it, as a later start of the program does
    QVERIFY(mw.activate());
    QTest::mouseClick(mw.window, Qt::RightButton, {}, middle);
    QVERIFY(GYTest::waitFor([&] { return menu->property("opened").toBool(); }, 3000));
    laterStart(QString());
    QVERIFY(GYTest::waitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    QVERIFY(!mw.constants->property("menuIsOpen").toBool());
    QVERIFY(GYTest::waitFor([&] { return mw.item("focusitem")->hasActiveFocus(); }, 3000));
}

void TestMainWindow::secondaryWindows_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("flag");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("givesFocusBack");
    // the text of the button in the bottom strip, empty for none
    QTest::addColumn<QString>("button");
    QTest::newRow("settings") << "settings" << "GYSettings" << "windowSettingsVisible" << "Settings" << QSize(500, 500)
                              << true << "Close";
    QTest::newRow("about") << "about" << "GYAbout" << "windowAboutVisible" << "About" << QSize(500, 500) << true << "Close";
    QTest::newRow("help") << "help" << "GYHelp" << "windowHelpVisible" << "Help" << QSize(500, 500) << true << "Close";
    // the Enter-path window keeps its keys in its text input and closes
    // only as its own test shows (tests/qml/tst_gyenterpathurl.qml)
    QTest::newRow("mediainfo") << "mediainfo" << "GYMediaInfo" << "windowMediaInfoVisible" << "Media Info"
                               << QSize(400, 300) << true << "";
}

void TestMainWindow::secondaryWindows()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, flag);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(bool, givesFocusBack);
    QFETCH(QString, button);

    MainWindow mw;
    const auto windowsOfType = [&] {
        QList<QWindow *> found;
        for (QWindow *window : QGuiApplication::topLevelWindows())
            if (window->objectName() == type)
                found << window;
        return found;
    };
    const auto flagSet = [&] { return mw.constants->property(flag.toLatin1().constData()).toBool(); };
    QObject *windowLoader = mw.object(name.toLatin1().constData());
    QVERIFY(windowLoader);
    QVERIFY(!windowLoader->property("active").toBool());
    QVERIFY(windowsOfType().isEmpty());

    // names of no window change nothing
    for (const QString &other : {QStringLiteral("welcome"), QStringLiteral("Settings"), QString()})
        QMetaObject::invokeMethod(mw.notify, "showSubWindow", Q_ARG(QString, other));
    QVERIFY(!windowLoader->property("active").toBool());
    QCOMPARE(mw.object("welcomeloader")->property("active").toBool(), false);

    QMetaObject::invokeMethod(mw.notify, "showSubWindow", Q_ARG(QString, name));
    auto *window = qobject_cast<QQuickWindow *>(windowLoader->property("item").value<QObject *>());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->title(), title);
    QCOMPARE(window->size(), size);
    QCOMPARE(window->modality(), Qt::ApplicationModal);
    QCOMPARE(window->color(), QGuiApplication::palette().color(QPalette::Active, QPalette::Base));
    QVERIFY(flagSet());
    QCOMPARE(windowsOfType().size(), 1);
    auto *catcher = window->findChild<QQuickItem *>(QStringLiteral("catchKeyPress"));
    QVERIFY(catcher);
    QVERIFY(GYTest::waitFor([&] { return catcher->hasActiveFocus(); }, 3000));

    // the bottom strip: a line 45 pixels above the bottom and the button
    // centred below it, also after a resize
    auto *line = window->findChild<QQuickItem *>(QStringLiteral("stripline"));
    auto *stripButton = window->findChild<QQuickItem *>(QStringLiteral("stripbutton"));
    QVERIFY(line && stripButton);
    QCOMPARE(stripButton->isVisible(), !button.isEmpty());
    QCOMPARE(line->isVisible(), !button.isEmpty());
    if (!button.isEmpty()) {
        QCOMPARE(stripButton->property("text").toString(), button);
        for (const QSize &shape : {size, QSize(640, 380)}) {
            window->resize(shape);
            QVERIFY(GYTest::waitFor([&] { return line->width() == shape.width(); }, 3000));
            QCOMPARE(line->y(), shape.height() - 45.0);
            QCOMPARE(line->height(), 1.0);
            QCOMPARE(line->property("color").value<QColor>(), QColor(Qt::black));
            QCOMPARE(stripButton->x() + stripButton->width() / 2, shape.width() / 2.0);
            QCOMPARE(stripButton->y() + stripButton->height() / 2, shape.height() - 22.5);
        }
        window->resize(size);
    }

    // every way of closing only hides it; all but the Enter-path window
    // give the keys back to the main window
    const QList<std::pair<QString, std::function<void()>>> closers = {
        {"Esc", [&] { QTest::keyClick(window, Qt::Key_Escape); }},
        {"Return", [&] { QTest::keyClick(window, Qt::Key_Return); }},
        {"Enter", [&] { QTest::keyClick(window, Qt::Key_Enter, Qt::KeypadModifier); }},
        {"Shift+Esc", [&] { QTest::keyClick(window, Qt::Key_Escape, Qt::ShiftModifier); }},
        {"window manager", [&] { window->close(); }},
    };
    for (const auto &[how, closeIt] : closers) {
        QSignalSpy focusBack(mw.notify, SIGNAL(resetFocus()));
        closeIt();
        QVERIFY2(GYTest::waitFor([&] { return !window->isVisible(); }, 3000), qPrintable(how));
        QVERIFY2(!flagSet(), qPrintable(how));
        QVERIFY2(focusBack.size() == (givesFocusBack ? 1 : 0), qPrintable(how));

        // the next request reaches the same window
        QMetaObject::invokeMethod(mw.notify, "showSubWindow", Q_ARG(QString, name));
        QCOMPARE(windowLoader->property("item").value<QObject *>(), window);
        QVERIFY(window->isVisible());
        QVERIFY(flagSet());
        QCOMPARE(windowsOfType().size(), 1);
        QVERIFY(GYTest::waitFor([&] { return catcher->hasActiveFocus(); }, 3000));
    }

    // a request while it is shown makes nothing new and leaves it shown
    QMetaObject::invokeMethod(mw.notify, "showSubWindow", Q_ARG(QString, name));
    QVERIFY(window->isVisible());
    QCOMPARE(windowsOfType().size(), 1);

    if (!button.isEmpty()) {
        QSignalSpy focusBack(mw.notify, SIGNAL(resetFocus()));
        const QPointF centre = stripButton->mapToScene(QPointF(stripButton->width() / 2, stripButton->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        QVERIFY(GYTest::waitFor([&] { return !window->isVisible(); }, 3000));
        QVERIFY(!flagSet());
        QCOMPARE(focusBack.size(), 1);
    }
}

void TestMainWindow::fileDialog()
{
    MainWindow mw(kDefaultSettings + "filedialogLocation=" + QFile::encodeName(m_dir.path()) + "\n");
    QVERIFY(mw.activate());
    QSignalSpy loads(mw.notify, SIGNAL(loadNewFile(QString)));

    // Ctrl+O, cancelled: nothing changes; it started in the folder of the
    // settings
    {
        DialogAnswerer answerer(nullptr, QString());
        QTest::keyClick(mw.window, Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(answerer.dialogs, 1);
        QCOMPARE(answerer.startFolder, m_dir.path());
    }
    QCOMPARE(loads.size(), 0);
    QCOMPARE(mw.constants->property("currentSource").toString(), QString());

    // a click on "Click to open file", the picture chosen: it is loaded
    QQuickItem *hint = mw.item("clickhint");
    QVERIFY(hint->isVisible());
    QVERIFY(mw.activate());
    {
        DialogAnswerer answerer(nullptr, m_picture);
        QTest::mouseClick(mw.window, Qt::LeftButton, {}, hint->mapToScene(QPointF(hint->width() / 2, hint->height() / 2)).toPoint());
        QCOMPARE(answerer.dialogs, 1);
    }
    QCOMPARE(loads.size(), 1);
    QCOMPARE(loads.at(0).at(0).toString(), m_picture);
    QCOMPARE(mw.constants->property("currentSource").toString(), m_picture);
    QVERIFY(!hint->isVisible());

    // with a file shown, a click on the picture opens no dialog
    QVERIFY(mw.activate());
    DialogAnswerer answerer(nullptr, QString());
    QTest::mouseClick(mw.window, Qt::LeftButton, {}, QPoint(250, 200));
    QTest::qWait(200);
    QCOMPARE(answerer.dialogs, 0);
}

void TestMainWindow::paste_data()
{
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("loaded");
    QTest::addColumn<QString>("type");
    const QString picture = m_picture;
    QTest::newRow("path") << picture << picture << "img";
    QTest::newRow("path with a line break") << picture + "\n" << picture << "img";
    QTest::newRow("path among blanks") << "  " + picture + " \r\n" << picture << "img";
    QTest::newRow("file URL") << QUrl::fromLocalFile(picture).toString() + "\n" << picture << "img";
    QTest::newRow("web address") << "https://example.org/a.png" << "https://example.org/a.png" << "url";
    QTest::newRow("missing file") << m_dir.filePath("gone.png") << QString() << QString();
    QTest::newRow("folder") << m_dir.path() << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestMainWindow::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(QString, loaded);
    QFETCH(QString, type);

    QGuiApplication::clipboard()->setText(clipboard);
    QVERIFY2(QGuiApplication::clipboard()->text() == clipboard, "the platform kept no clipboard text");
    MainWindow mw;
    QVERIFY(mw.activate());
    HubLog log(mw);
    QTest::keyClick(mw.window, Qt::Key_V, Qt::ControlModifier);
    // (what its name does not tell supported is answered once its content
    // has been looked at)
    QVERIFY(GYTest::waitFor([&] { return !log.entries.isEmpty(); }, 30000));
    if (loaded.isEmpty()) {
        QCOMPARE(log.entries, QStringList{QStringLiteral("notice:Unsupported")});
        QCOMPARE(mw.constants->property("currentSource").toString(), QString());
    } else {
        QCOMPARE(log.entries.size(), 1);
        QCOMPARE(mw.constants->property("currentSource").toString(), loaded);
        QVERIFY2(mw.viewerChosen(loaded), qPrintable(mw.shown()));
        QCOMPARE(mw.constants->property("currentType").toString(), type);
        QCOMPARE(log.entries.size(), 1);
    }
}

void TestMainWindow::firstFitBeforeTopBar()
{
    // a 400 x 300 picture given at start, decoded before the bar is there
    MainWindow mw(kDefaultSettings, percent(m_picture));
    QObject *toprow = mw.object("toprow");
    toprow->setProperty("active", false);
    QCOMPARE(mw.item("toprow")->height(), 0.0);

    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("imageStatus").toInt() == 1; }));
    QVERIFY(GYTest::waitFor([&] { return mw.window->size() == QSize(500, 417); }, 3000));
    QTest::qWait(300);
    QCOMPARE(mw.window->size(), QSize(500, 417));
    QCOMPARE(mw.item("toprow")->height(), 0.0);

    // the bar that comes later fits in the room kept for it
    toprow->setProperty("active", true);
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QCOMPARE(mw.window->size(), QSize(500, 417));
    QCOMPARE(mw.item("image")->size(), QSizeF(490, 367));
}

void TestMainWindow::fitStaysOnScreen_data()
{
    QTest::addColumn<QRect>("before");
    QTest::addColumn<QPoint>("expectedPosition");
    QTest::addColumn<QSize>("expectedSize");
    // with the window's centre kept, a 400 x 300 picture (500 x 417) would
    // reach beyond each edge
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint origin = screen.topLeft();
    QTest::newRow("top edge") << QRect(origin + QPoint(150, 0), QSize(500, 300)) << origin + QPoint(150, 0) << QSize(500, 417);
    QTest::newRow("left edge") << QRect(origin + QPoint(0, 100), QSize(300, 417)) << origin + QPoint(0, 100) << QSize(500, 417);
    QTest::newRow("bottom edge") << QRect(QPoint(origin.x() + 150, screen.bottom() + 1 - 300), QSize(500, 300))
                                 << QPoint(origin.x() + 150, screen.bottom() + 1 - 417) << QSize(500, 417);
    QTest::newRow("right edge") << QRect(QPoint(screen.right() + 1 - 300, origin.y() + 100), QSize(300, 417))
                                << QPoint(screen.right() + 1 - 500, origin.y() + 100) << QSize(500, 417);
    QTest::newRow("partly off the screen") << QRect(origin + QPoint(-120, -80), QSize(500, 417)) << origin << QSize(500, 417);
    QTest::newRow("in the middle") << QRect(origin + QPoint(150, 100), QSize(500, 300)) << origin + QPoint(150, 41)
                                   << QSize(500, 417);
}

void TestMainWindow::fitStaysOnScreen()
{
    QFETCH(QRect, before);
    QFETCH(QPoint, expectedPosition);
    QFETCH(QSize, expectedSize);

    MainWindow mw;
    const QRect screen = GYCScriptsOther::get().getAvailableScreenGeometry(before.center().x(), before.center().y());
    QVERIFY(screen.width() >= 600 && screen.height() >= 500);
    // The platform keeps room for a window frame at the screen's edge, as
    // a window manager would, by moving the window that far.
    const QMargins frame = mw.window->frameMargins();
    const int slack = qMax(qMax(frame.left(), frame.top()), qMax(frame.right(), frame.bottom()));
    const auto near = [slack](const QPoint &a, const QPoint &b) {
        return qAbs(a.x() - b.x()) <= slack && qAbs(a.y() - b.y()) <= slack;
    };
    mw.window->setGeometry(before);
    QVERIFY(GYTest::waitFor([&] { return mw.window->size() == before.size() && near(mw.window->position(), before.topLeft()); }, 3000));
    mw.constants->setProperty("mainwindowManuallyResized", false);

    // what the image area asks for a 400 x 300 picture shown at 467 x 350
    QMetaObject::invokeMethod(mw.notify, "updateWindowSize", Q_ARG(int, 477), Q_ARG(int, 360));
    QVERIFY(GYTest::waitFor([&] { return mw.window->size() == expectedSize && near(mw.window->position(), expectedPosition); }, 3000));
    QTest::qWait(300);
    QCOMPARE(mw.window->size(), expectedSize);
    QVERIFY2(near(mw.window->position(), expectedPosition),
             qPrintable(QStringLiteral("%1,%2").arg(mw.window->x()).arg(mw.window->y())));
    QVERIFY(screen.contains(mw.window->geometry()));
}

// The same content gives the same window, to the pixel, however often the
// user goes back and forth: the window before it changes neither its size
// nor, the window kept in place, its position.
void TestMainWindow::backAndForth_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<QSize>("betweenSize");
    // a window a little narrower and taller: odd differences to halve
    QTest::newRow("text") << QStringLiteral("notes.txt") << QSize(497, 440);
    // the narrowest window, in which the picture first shows smaller
    QTest::newRow("upright picture") << QStringLiteral("tall.png") << QSize(300, 440);
    // a window of the same width, in which the picture first shows larger
    QTest::newRow("wide picture") << QStringLiteral("wide.png") << QSize(500, 233);
}

void TestMainWindow::backAndForth()
{
    QFETCH(QString, between);
    QFETCH(QSize, betweenSize);
    QTemporaryDir dir;
    GYTest::writeFile(dir.filePath(QStringLiteral("notes.txt")), "Some notes\nin a few lines\n");
    QVERIFY(GYTest::solidImage(QSize(150, 400), Qt::green).save(dir.filePath(QStringLiteral("tall.png"))));
    QVERIFY(GYTest::solidImage(QSize(800, 300), Qt::blue).save(dir.filePath(QStringLiteral("wide.png"))));

    MainWindow mw(kDefaultSettings, percent(m_picture));
    QSignalSpy fits(mw.notify, SIGNAL(updateWindowSize(int,int)));
    // a fit has come and the window has settled on it
    const auto fitted = [&](const QSize &size) {
        return GYTest::waitFor([&] {
            return !fits.isEmpty() && !mw.window->property("fitSettling").toBool() && mw.window->size() == size;
        }, 20000);
    };
    QVERIFY(fitted(QSize(500, 417)));
    // in the middle of the screen, where no edge holds the window back
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.width() >= 600 && screen.height() >= 540);
    QRect start(QPoint(), QSize(500, 417));
    start.moveCenter(screen.center());
    mw.window->setPosition(start.topLeft());
    QVERIFY(GYTest::waitFor([&] { return mw.window->geometry() == start; }));

    QRect betweenFirst;
    for (int trip = 1; trip <= 5; ++trip) {
        fits.clear();
        QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, dir.filePath(between)));
        QVERIFY2(fitted(betweenSize), qPrintable(QStringLiteral("trip %1: %2 x %3").arg(trip).arg(mw.window->width()).arg(mw.window->height())));
        if (trip == 1)
            betweenFirst = mw.window->geometry();
        QCOMPARE(mw.window->geometry(), betweenFirst);

        fits.clear();
        QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, m_picture));
        QVERIFY(GYTest::waitFor([&] { return !fits.isEmpty() && !mw.window->property("fitSettling").toBool(); }, 20000));
        QCOMPARE(mw.window->geometry(), start);
    }
}

void TestMainWindow::fitComesToRest_data()
{
    QTest::addColumn<QString>("name");
    // the drawing's text; the other files are made by their ending
    QTest::addColumn<QByteArray>("drawing");
    // the fit is the window the content came in
    QTest::addColumn<bool>("keepsWindow");
    const QByteArray circle = "<circle cx=\"50%\" cy=\"50%\" r=\"40%\" fill=\"red\"/></svg>";
    QTest::newRow("fractional size") << QStringLiteral("fractional.svg")
                                     << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"683.62323\" height=\"707.54388\" "
                                        "viewBox=\"0 0 683.62323 707.54388\">" + circle << false;
    QTest::newRow("viewBox only") << QStringLiteral("viewbox.svg")
                                  << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 1280 1024\">" + circle << false;
    QTest::newRow("sizes in points") << QStringLiteral("points.svg")
                                     << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"841.89pt\" height=\"595.28pt\">" + circle << false;
    // twice the image area of the default window: the fit is the window
    // as it is
    QTest::newRow("exact size") << QStringLiteral("exact.svg")
                                << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"980\" height=\"700\">" + circle << true;
    // a page and a picture of sizes that do not divide evenly either
    QTest::newRow("landscape page") << QStringLiteral("landscape.pdf") << QByteArray() << false;
    QTest::newRow("still picture") << QStringLiteral("picture.png") << QByteArray() << false;
}

// Content whose size scaled to the window has a fraction: the window fits
// itself once and then rests. Neither its size nor the provider's work
// goes on after that, however long the window stays open.
void TestMainWindow::fitComesToRest()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, drawing);
    QFETCH(bool, keepsWindow);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (name.endsWith(QLatin1String(".svg")))
        GYTest::writeFile(path, drawing);
    else if (name.endsWith(QLatin1String(".pdf")))
        GYTest::makeColouredPdf(path, {Qt::red}, QPageSize(QSizeF(842, 595), QPageSize::Point, QString(), QPageSize::ExactMatch));
    else
        QVERIFY(GYTest::solidImage(QSize(1283, 1021), Qt::red).save(path));

    auto *full = new RecordingProviderFull;
    MainWindow mw(kDefaultSettings, QStringLiteral("-"), Tray::Present, full);
    QVERIFY(mw.window);
    QObject *settleTimer = mw.object("settletimer");
    QVERIFY(settleTimer);
    const auto settling = [&] { return settleTimer->property("running").toBool(); };
    // the window as it starts, the size of its image area settled
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded() && !settling(); }));
    const QSize before = mw.window->size();

    QSignalSpy fits(mw.notify, SIGNAL(updateWindowSize(int,int)));
    QList<QSize> sizes;
    const auto sizeChanged = [&] {
        if (sizes.isEmpty() || sizes.constLast() != mw.window->size())
            sizes << mw.window->size();
    };
    connect(mw.window, &QWindow::widthChanged, mw.window, sizeChanged);
    connect(mw.window, &QWindow::heightChanged, mw.window, sizeChanged);
    const auto state = [&] {
        QStringList fitted;
        for (const QList<QVariant> &fit : fits)
            fitted << QStringLiteral("%1x%2").arg(fit.at(0).toInt()).arg(fit.at(1).toInt());
        QStringList seen;
        for (const QSize &size : sizes)
            seen << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return QStringLiteral("fits asked: %1; window sizes: %2; requests: %3")
            .arg(fitted.join(QLatin1Char(' ')), seen.join(QLatin1Char(' ')), full->requests().join(QStringLiteral(", ")));
    };

    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, path));
    // at rest: shown, fitted, the window at the fit's size and nothing
    // waiting for a size to settle
    const auto atRest = [&] {
        return mw.constants->property("imageStatus").toInt() == 1 && !fits.isEmpty()
               && !mw.window->property("fitSettling").toBool() && !settling()
               && mw.window->size() == mw.window->property("fitTo").toRectF().toRect().size();
    };
    QVERIFY2(GYTest::waitFor(atRest, 30000), qPrintable(state()));
    const qsizetype fitsAtRest = fits.size();
    const QStringList requestsAtRest = full->requests();
    const QSize rested = mw.window->size();
    // a fit to the size the window already has changes nothing and
    // decodes nothing again
    if (keepsWindow) {
        QCOMPARE(rested, before);
        QVERIFY2(sizes.isEmpty() && requestsAtRest.size() == 1, qPrintable(state()));
    }

    // Well beyond the settle timer: it runs three more times with the
    // size as it is, and nothing follows from any of its runs.
    QSignalSpy settleRuns(settleTimer, SIGNAL(triggered()));
    for (int run = 1; run <= 3; ++run) {
        QMetaObject::invokeMethod(settleTimer, "restart");
        QVERIFY(GYTest::waitFor([&] { return settleRuns.size() == run && !settling(); }));
    }
    QVERIFY2(GYTest::waitFor([&] { return !mw.window->property("fitSettling").toBool(); }), qPrintable(state()));
    QCOMPARE(mw.window->size(), rested);
    QVERIFY2(fits.size() == fitsAtRest && full->requests() == requestsAtRest, qPrintable(state()));
    QCOMPARE(mw.constants->property("imageStatus").toInt(), 1);
}

void TestMainWindow::closingWithoutTray()
{
    GYCScriptsOther::get().setSystemTrayCheck({});
    QVERIFY2(!GYCScriptsOther::get().isSystemTrayAvailable(), "the platform of the tests has a system tray");

    // a hidden launch shows the window all the same
    {
        MainWindow mw(kDefaultSettings + "launchHiddenToSystemTray=true\nhideToSystemTray=true\n", QStringLiteral("-"),
                      Tray::AsThePlatformSays);
        QVERIFY(mw.window->isVisible());
        QVERIFY(GYTest::waitFor([&] { return mw.constants->property("windowMainVisible").toBool(); }));
        QCOMPARE(mw.constants->property("trayiconShowNotificationWhenReady").toStringList(), (QStringList{QString(), QString()}));
        QVERIFY(mw.settingsObject->property("notifyNextLaunchHiddenToSystemTray").toBool());
    }

    // closing quits, hiding to the tray set or not, after the temporary
    // files have gone
    MainWindow mw(kDefaultSettings + "hideToSystemTray=true\n", percent(m_picture), Tray::AsThePlatformSays);
    const QString extracted = GYCConfigFiles::get().getCacheDir() + QStringLiteral("/archive/p1.png");
    QDir().mkpath(QFileInfo(extracted).absolutePath());
    GYTest::writeFile(extracted, "x");
    HubLog log(mw);
    mw.window->close();
    QCOMPARE(log.entries, QStringList{QStringLiteral("quit")});
    QVERIFY(!QFileInfo::exists(extracted));
    // the file stays: nothing unloads it before the end
    QCOMPARE(mw.constants->property("currentSource").toString(), m_picture);
}

void TestMainWindow::dropWithAddresses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("loaded");

    const auto file = [this](const QString &name) { return QUrl::fromLocalFile(m_dir.filePath(name)); };
    for (const QString &name : {QStringLiteral("My File.png"), QStringLiteral("100% #1.png"), QStringLiteral("a%20b.png")}) {
        const QUrl url = file(name);
        // a file manager offers the address list and the encoded address as text
        QTest::addRow("%s, list and text", qPrintable(name))
            << name << QList<QUrl>{url} << url.toString(QUrl::FullyEncoded) + "\r\n" << m_dir.filePath(name);
        QTest::addRow("%s, text alone", qPrintable(name))
            << name << QList<QUrl>{} << "\n  " + url.toString(QUrl::FullyEncoded) + " \r\nsecond line\n" << m_dir.filePath(name);
    }
    QTest::newRow("two files") << "My File.png" << QList<QUrl>{file("My File.png"), file("100% #1.png")}
                               << QString() << m_dir.filePath("My File.png");
    QTest::newRow("web address") << QString() << QList<QUrl>{QUrl("https://example.org/a%20b.png")}
                                 << "https://example.org/a%20b.png" << "https://example.org/a%20b.png";
    QTest::newRow("missing file") << QString() << QList<QUrl>{file("gone.png")} << file("gone.png").toString() << QString();
}

void TestMainWindow::dropWithAddresses()
{
    QFETCH(QString, name);
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QString, loaded);
    for (const QString &picture : {QStringLiteral("My File.png"), QStringLiteral("100% #1.png"), QStringLiteral("a%20b.png")})
        GYTest::makeImage(m_dir.filePath(picture));

    MainWindow mw;
    HubLog log(mw);
    QMimeData mime;
    if (!urls.isEmpty())
        mime.setUrls(urls);
    if (!text.isNull())
        mime.setText(text);
    dropMime(mw.window, mime);

    if (loaded.isEmpty()) {
        QCOMPARE(log.entries, QStringList{QStringLiteral("notice:Content not supported")});
        QCOMPARE(mw.constants->property("currentSource").toString(), QString());
    } else {
        QCOMPARE(mw.constants->property("currentSource").toString(), loaded);
        if (!name.isEmpty())
            QCOMPARE(mw.window->title(), name + QStringLiteral(" | Glimmora"));
    }
}

// The bar's empty middle, in window coordinates.
const QPoint kBarMiddle(250, 20);

void TestMainWindow::topBarTogglesMaximized()
{
    MainWindow mw;
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QCOMPARE(mw.window->visibility(), QWindow::Windowed);
    QTest::mouseDClick(mw.window, Qt::LeftButton, Qt::NoModifier, kBarMiddle);
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Maximized; }, 5000));
    QVERIFY(mw.constants->property("mainwindowIsMaximized").toBool());
    QTest::mouseDClick(mw.window, Qt::LeftButton, Qt::NoModifier, kBarMiddle);
    QVERIFY(GYTest::waitFor([&] { return mw.window->visibility() == QWindow::Windowed; }, 5000));
    QVERIFY(!mw.constants->property("mainwindowIsMaximized").toBool());
}

void TestMainWindow::topBarQuitsAtOnce()
{
    // hiding to the tray would keep the program running after a close
    MainWindow mw(kDefaultSettings + "hideToSystemTray=true\n");
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QSignalSpy quits(&mw.engine, &QQmlEngine::quit);
    QQuickItem *exit = mw.item("exitbut");
    QVERIFY(exit && exit->isVisible());

    // the click ends the running event loop with code 0 (7 if it does not
    // within 5 s)
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier,
                          exit->mapToScene(QPointF(exit->width() / 2, exit->height() / 2)).toPoint());
    });
    QTimer::singleShot(5000, &loop, [&] { loop.exit(7); });
    QCOMPARE(loop.exec(), 0);
    // no closing steps: neither hidden to the tray nor asked to quit
    QVERIFY(mw.window->isVisible());
    QCOMPARE(quits.size(), 0);
}

void TestMainWindow::topBarOpensExternally()
{
    // pictures go to a program that starts fine, web addresses to one that
    // does not exist
    MainWindow mw(kDefaultSettings + "hideToSystemTray=true\ncloseAfterDefaultApp=false\n"
                  "defaultAppImages=/bin/true\ndefaultAppUrl=/nonexistent/browser\n");
    QVERIFY(GYTest::waitFor([&] { return mw.toprowLoaded(); }));
    QQuickItem *external = mw.item("openwithdefaultbut");
    QVERIFY(external);
    const QPoint centre = external->mapToScene(QPointF(19, 19)).toPoint();
    QSignalSpy notSet(mw.notify, SIGNAL(showExtNotSet()));
    QSignalSpy closes(mw.notify, SIGNAL(mainwindowClose()));

    // without a file the dimmed button does nothing
    QVERIFY(!external->property("active").toBool());
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(notSet.size() + closes.size(), 0);

    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("shown.png"));
    QVERIFY(GYTest::solidImage(QSize(40, 30), Qt::red).save(picture));
    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, picture));
    QVERIFY(external->property("active").toBool());

    // handed over, the window stays
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(notSet.size() + closes.size(), 0);
    QVERIFY(mw.window->isVisible());

    // handed over and closed: hidden to the tray
    mw.settingsObject->setProperty("closeAfterDefaultApp", true);
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(closes.size(), 1);
    QCOMPARE(notSet.size(), 0);
    QVERIFY(!mw.window->isVisible());

    // an application that cannot start: the notice, and the window stays
    QMetaObject::invokeMethod(mw.notify, "mainwindowToggleVisibility");
    QVERIFY(mw.window->isVisible());
    mw.constants->setProperty("currentSource", QStringLiteral("https://example.org/page"));
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(notSet.size(), 1);
    QCOMPARE(closes.size(), 1);
    QVERIFY(mw.window->isVisible());
}

// A GIF opens and plays, and its keys, slider and button work, without the
// controls module; the first menu brings it.
void TestMainWindow::animationWithoutControls()
{
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("moving.gif"));
    GYTest::makeGif(gif, 8, QSize(40, 30));
    MainWindow mw;
    QString failure;
    QQuickItem *viewer = readyViewerWithoutControls(mw, gif, QStringLiteral("ani"), QStringLiteral("GYImageAnimated"), &failure);
    QVERIFY2(viewer, qPrintable(failure));
    QObject *frames = viewer->findChild<QObject *>(QStringLiteral("imageitem"));
    QVERIFY(frames);
    QCOMPARE(frames->property("frameCount").toInt(), 8);
    const auto frame = [&] { return frames->property("currentFrame").toInt(); };
    QVERIFY(viewer->property("running").toBool());
    QCOMPARE(GYTest::controlsLibraries(), QStringList());

    // the keys hold the animation and step through its frames
    QVERIFY(mw.activate());
    QTest::keyClick(mw.window, Qt::Key_Space);
    QVERIFY(!viewer->property("running").toBool());
    QTest::keyClick(mw.window, Qt::Key_End);
    QCOMPARE(frame(), 7);
    QTest::keyClick(mw.window, Qt::Key_Right);
    QCOMPARE(frame(), 0);
    QTest::keyClick(mw.window, Qt::Key_Left);
    QCOMPARE(frame(), 7);

    // the slider shows the frame under the pointer and gives the keys back
    auto *slider = mw.item("frameslider");
    QVERIFY(slider && slider->isVisible());
    QCOMPARE(slider->property("to").toReal(), 7.0);
    const QPoint sliderLeft = slider->mapToScene(QPointF(2, slider->height() / 2)).toPoint();
    const QPoint sliderRight = slider->mapToScene(QPointF(slider->width() - 2, slider->height() / 2)).toPoint();
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, sliderLeft);
    QCOMPARE(frame(), 0);
    QCOMPARE(slider->property("value").toReal(), 0.0);
    QTest::mousePress(mw.window, Qt::LeftButton, Qt::NoModifier, sliderLeft);
    QTest::mouseMove(mw.window, sliderRight);
    QTest::mouseRelease(mw.window, Qt::LeftButton, Qt::NoModifier, sliderRight);
    QCOMPARE(frame(), 7);
    QCOMPARE(slider->property("value").toReal(), 7.0);
    QVERIFY(GYTest::waitFor([&] { return mw.item("focusitem")->hasActiveFocus(); }, 3000));
    QTest::keyClick(mw.window, Qt::Key_Home);
    QCOMPARE(frame(), 0);

    // the button plays it again
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centreOf(mw.item("playpause")));
    QVERIFY(viewer->property("running").toBool());
    QVERIFY(GYTest::waitFor([&] { return frame() != 0; }, 5000));
    QCOMPARE(GYTest::controlsLibraries(), QStringList());

    // the first menu brings the controls module, and the menu works
    QTest::mouseClick(mw.window, Qt::RightButton, Qt::NoModifier, centreOf(mw.item("image")));
    QObject *menu = nullptr;
    QVERIFY(GYTest::waitFor([&] {
        menu = mw.object("maincontextmenu");
        return menu && menu->property("opened").toBool();
    }, 5000));
    QVERIFY(!GYTest::controlsLibraries().isEmpty());
    HubLog log(mw);
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centreOf(mw.item("menurotateright")));
    log.entries.removeAll(QStringLiteral("closeAllMenus"));
    QCOMPARE(log.entries, QStringList{QStringLiteral("addRotation:90")});
    QVERIFY(GYTest::waitFor([&] { return !menu->property("visible").toBool(); }, 3000));
}

// A text file opens, scrolls, searches and changes its settings without
// the controls module; its right-click menus bring it and work.
// However the text came (with the start, handed over after a picture or
// after another text), its scroll keys work without a click first.
void TestMainWindow::textTakesTheKeys_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("atStart");
    QTest::newRow("with the start") << QString() << true;
    QTest::newRow("handed over after a picture") << QStringLiteral("red.png") << false;
    QTest::newRow("handed over after a text") << QStringLiteral("other.log") << false;
}

void TestMainWindow::textTakesTheKeys()
{
    QFETCH(QString, before);
    QFETCH(bool, atStart);
    QTemporaryDir dir;
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QString log = dir.filePath(QStringLiteral("some.log"));
    GYTest::writeFile(log, lines.join(QLatin1Char('\n')).toUtf8());
    GYTest::writeFile(dir.filePath(QStringLiteral("other.log")), "another log\n");
    QVERIFY(GYTest::solidImage(QSize(200, 100), Qt::red).save(dir.filePath(QStringLiteral("red.png"))));

    MainWindow mw(kDefaultSettings, atStart ? percent(log) : QStringLiteral("-"));
    QVERIFY(mw.window);
    const auto shown = [&](const QString &path) {
        return GYTest::waitFor([&] {
            return mw.constants->property("currentSource").toString() == path
                   && mw.constants->property("imageStatus").toInt() == 1;
        });
    };
    if (!before.isEmpty()) {
        laterStart(percent(dir.filePath(before)));
        QVERIFY(shown(dir.filePath(before)));
        laterStart(percent(log));
    }
    QVERIFY(shown(log));
    mw.window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(mw.window));
    // what takes the keys back for the window has had its turn: the start's
    // focus timer, the viewer before this one
    QObject *timer = mw.window->findChild<QObject *>(QStringLiteral("focustimer"));
    QVERIFY(timer);
    QVERIFY(GYTest::waitFor([&] { return !timer->property("running").toBool(); }));
    QVERIFY(GYTest::waitFor([&] { return mw.window->findChildren<QQuickItem *>(QStringLiteral("GYTxt")).size() == 1; }));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer && viewer->objectName() == QLatin1String("GYTxt"));
    QQuickItem *text = viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"));
    QQuickItem *flick = viewer->findChild<QQuickItem *>(QStringLiteral("flickme"));
    QVERIFY(text && flick);
    QVERIFY(GYTest::waitFor([&] { return flick->height() == mw.item("image")->height(); }));

    QVERIFY2(GYTest::waitFor([&] { return text->hasActiveFocus(); }),
             qPrintable(QStringLiteral("the focus is on ") + (mw.window->activeFocusItem() ? mw.window->activeFocusItem()->objectName() : QStringLiteral("nothing"))));
    QTest::keyClick(mw.window, Qt::Key_End);
    QVERIFY(flick->property("contentY").toReal() > 0);
    QTest::keyClick(mw.window, Qt::Key_Home);
    QCOMPARE(flick->property("contentY").toReal(), 0.0);

    // and again as soon as the text's right-click menu closes, by an entry
    // or by Escape
    for (const bool byEntry : {true, false}) {
        QTest::mouseClick(mw.window, Qt::RightButton, {}, centreOf(flick));
        QObject *menu = nullptr;
        QVERIFY(GYTest::waitFor([&] {
            menu = viewer->findChild<QObject *>(QStringLiteral("contextmenu"));
            return menu && menu->property("opened").toBool();
        }));
        if (byEntry)
            QTest::mouseClick(mw.window, Qt::LeftButton, {}, centreOf(viewer->findChild<QQuickItem *>(QStringLiteral("copyall"))));
        else
            QTest::keyClick(mw.window, Qt::Key_Escape);
        QVERIFY(GYTest::waitFor([&] { return !menu->property("visible").toBool(); }));
        QTest::keyClick(mw.window, Qt::Key_End);
        QVERIFY2(flick->property("contentY").toReal() > 0, byEntry ? "after an entry" : "after Escape");
        QTest::keyClick(mw.window, Qt::Key_Home);
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
    }
}

// Every character of a line longer than 16,384 characters is drawn, on the
// window as the user sees it (Qt's native glyphs leave out every 16,384th
// character of a line): the whole line of a small file, and a jump by the
// bar into a long line of a large file, which puts the place jumped to at
// the view's top.
void TestMainWindow::longLinesDrawnWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("shownFrom");
    QTest::addColumn<bool>("wrap");
    QByteArray lines;
    for (int i = 0; i < 2000; ++i)
        lines += QByteArray("line ").append(QByteArray::number(i)).leftJustified(99, ' ') + '\n';
    const QByteArray longLine = QByteArray("abcdefghij").repeated(100000) + '\n';
    QTest::newRow("a small file") << QByteArray("abcdefghij").repeated(7000) + "\nshort\n" << 16300 << true;
    QTest::newRow("a small file, further on") << QByteArray("abcdefghij").repeated(7000) + "\nshort\n" << 65400 << true;
    QTest::newRow("a jump into a long line") << lines + longLine + lines << -1 << true;
    QTest::newRow("a jump into a long line, unwrapped") << lines + longLine + lines << -1 << false;
}

void TestMainWindow::longLinesDrawnWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(int, shownFrom);
    QFETCH(bool, wrap);
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("long.log"));
    GYTest::writeFile(log, content);
    MainWindow mw(kDefaultSettings + (wrap ? "" : "textWordWrap=false\n"), percent(log));
    QVERIFY(mw.window);
    QVERIFY(GYTest::waitFor([&] {
        return mw.constants->property("currentSource").toString() == log && mw.constants->property("imageStatus").toInt() == 1;
    }));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer && viewer->objectName() == QLatin1String("GYTxt"));
    auto *text = viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"));
    auto *flick = viewer->findChild<QQuickItem *>(QStringLiteral("flickme"));
    auto *large = viewer->findChild<QObject *>(QStringLiteral("large"));
    QVERIFY(text && flick && large);
    QVERIFY(GYTest::waitFor([&] { return flick->height() == mw.item("image")->height(); }));
    QCOMPARE(large->property("active").toBool(), shownFrom < 0);

    const auto rectOf = [&](int position) {
        QRectF rect;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
        return rect;
    };
    const auto positionAt = [&](qreal x, qreal y) {
        int position = -1;
        QMetaObject::invokeMethod(text, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, x), Q_ARG(qreal, y));
        return position;
    };
    const auto shown = [&] { return text->property("text").toString(); };
    if (shownFrom >= 0) {
        flick->setProperty("contentY", text->y() + rectOf(shownFrom).y());
    } else {
        auto *bar = viewer->findChild<QQuickItem *>(QStringLiteral("vBar"));
        QVERIFY(bar);
        // the file's start shown first
        QVERIFY(GYTest::waitFor([&] { return !large->property("reading").toBool(); }));
        QTest::mouseClick(mw.window, Qt::LeftButton, {}, bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint());
        QVERIFY(GYTest::waitFor([&] {
            const int top = positionAt(0, flick->property("contentY").toReal() - text->y());
            return !large->property("reading").toBool() && shown().mid(top, 200).count(QLatin1Char('a')) == 20;
        }));
        // unwrapped, the line is scrolled along to the middle of the stretch
        if (!wrap)
            flick->setProperty("contentX", rectOf(shown().size() / 2).x());
    }
    QVERIFY(GYTest::waitFor([&] { return !flick->property("moving").toBool(); }));

    // Each character in view, row by row (the font is monospace): some of
    // its cell is ink. The first one that is not, "" when all are; checked
    // counts them. (A frame or two on a busy machine may still draw the
    // place scrolled to: the window is looked at again until all are
    // drawn, a character left out stays so.)
    int checked = 0;
    const auto firstUndrawn = [&]() -> QString {
        const QImage shot = mw.window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        const QString all = shown();
        const qreal width = rectOf(1).x() - rectOf(0).x();
        const qreal contentX = flick->property("contentX").toReal();
        const qreal contentY = flick->property("contentY").toReal();
        const qreal rowHeight = rectOf(0).height();
        checked = 0;
        for (qreal y = 2; y < flick->height() - 40; y += rowHeight) {
            const int first = positionAt(contentX - text->x(), contentY + y - text->y());
            const QRectF start = rectOf(first);
            const QPointF topLeft = text->mapToScene(start.topLeft());
            if (text->mapToItem(flick, start.topLeft()).y() < 0 || text->mapToItem(flick, start.bottomLeft()).y() > flick->height() - 40)
                continue;
            for (int i = first; i < all.size() && all.at(i) >= QLatin1Char('a') && all.at(i) <= QLatin1Char('j'); ++i) {
                const qreal left = topLeft.x() + (i - first) * width;
                if (left + width > flick->mapToScene(QPointF(flick->width() - 15, 0)).x())
                    break;
                bool ink = false;
                for (int py = qCeil(topLeft.y() * dpr); py < (topLeft.y() + start.height()) * dpr && !ink; ++py)
                    for (int px = qCeil(left * dpr); px < (left + width) * dpr - 1 && !ink; ++px)
                        ink = qRed(shot.pixel(px, py)) < 128;
                if (!ink)
                    return QStringLiteral("character %1 (%2) of the text is drawn").arg(i).arg(all.at(i));
                ++checked;
            }
        }
        return {};
    };
    QString undrawn;
    QVERIFY2(GYTest::waitFor([&] { return (undrawn = firstUndrawn()).isEmpty(); }), qPrintable(undrawn));
    QVERIFY2(checked > (wrap ? 1000 : 40), qPrintable(QString::number(checked)));
}

namespace {

// Runs a function each time a signal it is connected to comes.
class Call : public QObject
{
    Q_OBJECT

public:
    explicit Call(std::function<void()> function)
        : m_function(std::move(function))
    {
    }

public slots:
    void run() { m_function(); }

private:
    std::function<void()> m_function;
};

} // namespace

// Rendered Markdown that names a few small pictures thousands of times (ten
// pictures, 4,000 references in one paragraph, as many as one row of the
// view takes each), then a table of 9,000 rows of four cells, which Qt's
// text takes seconds to lay out, and a last picture. The window answers while the view is made: its event
// loop keeps turning, and a picture handed over while the view is being
// made shows. Each picture is decoded once and drawn wherever it is named,
// and only the part in view is drawn: what the program holds follows the
// pictures, not how often the text names them (a copy of a picture for
// every place that names it takes gigabytes).
void TestMainWindow::markdownOfManyPictures()
{
    QTemporaryDir dir;
    const auto colourOf = [](int picture) { return QColor::fromHsv(picture * 36, 255, 220); };
    for (int picture = 0; picture < 10; ++picture)
        QVERIFY(GYTest::solidImage(QSize(300, 200), colourOf(picture)).save(dir.filePath(QStringLiteral("c%1.png").arg(picture))));
    QByteArray markdown = "# Many pictures\n\n";
    // (ten to a line: a line break within a paragraph is a blank)
    for (int reference = 0; reference < 4000; ++reference)
        markdown += "![p" + QByteArray::number(reference) + "](c" + QByteArray::number(reference % 10) + ".png)"
                    + (reference % 10 == 9 ? "\n" : " ");
    markdown += "\n| a | b | c | d |\n| --- | --- | --- | --- |\n";
    for (int row = 0; row < 9000; ++row)
        markdown += "| a | b | c | d |\n";
    markdown += "\nThe end: ![p](c9.png)\n";
    // (all of it is shown: of a longer text, the first lines are)
    QVERIFY(markdown.count('\n') < GYCScriptsImages::maxTextLines);
    const QString many = dir.filePath(QStringLiteral("many.md"));
    GYTest::writeFile(many, markdown);
    const QString green = dir.filePath(QStringLiteral("green.png"));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::green).save(green));

    MainWindow mw(kDefaultSettings, percent(many));
    QVERIFY(mw.window);
    const auto source = [&] { return mw.constants->property("currentSource").toString(); };
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    QVERIFY(GYTest::waitFor([&] { return source() == many && status() == 1; }));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer && viewer->objectName() == QLatin1String("GYTxt"));
    auto *rendered = viewer->findChild<QQuickItem *>(QStringLiteral("htmldisplay_txt"));
    auto *flick = viewer->findChild<QQuickItem *>(QStringLiteral("flickme"));
    QVERIFY(rendered && flick);

    // Pictures of the colour drawn in the window: the pixels of it.
    const auto drawn = [&](const QColor &colour) {
        return pixelsOfColour(mw.window, colour);
    };
    // a picture, about 300 x 200 (every other pixel counted)
    constexpr int pictureShown = 150 * 100 / 2;

    // The longest the event loop did not turn while the view was made.
    QElapsedTimer sinceTurn;
    qint64 longestWait = 0;
    QTimer turns;
    turns.setInterval(20);
    connect(&turns, &QTimer::timeout, [&] {
        longestWait = qMax(longestWait, sinceTurn.restart());
    });
    sinceTurn.start();
    turns.start();
    QTest::keyClick(mw.window, Qt::Key_R, Qt::ControlModifier);
    QVERIFY2(GYTest::waitFor([&] { return drawn(colourOf(0)) > pictureShown; }, 120000), "the first picture is not drawn");
    QVERIFY(GYTest::waitFor([&] { return !flick->property("moving").toBool(); }));
    // and the last ones, at the end
    QTest::keyClick(mw.window, Qt::Key_End);
    QVERIFY2(GYTest::waitFor([&] { return drawn(colourOf(9)) > pictureShown; }, 120000), "the last picture is not drawn");
    turns.stop();
    longestWait = qMax(longestWait, sinceTurn.elapsed());
    // (the aim is a moment; this bound holds on a slow, busy machine too)
    QVERIFY2(longestWait < 5000, qPrintable(QStringLiteral("the window did not answer for %1 ms").arg(longestWait)));
    // (the whole program, the test included, with Qt Quick drawing with
    // OpenGL: about 200 MB here; a copy of a picture for every place that
    // names it took 4 GB)
    const qint64 peakKiB = GYTest::peakMemoryKiB(QCoreApplication::applicationPid());
    QVERIFY2(peakKiB < 1024 * 1024, qPrintable(QStringLiteral("peak %1 MiB").arg(peakKiB / 1024)));

    // Made anew (the plain text, then rendered again): a picture handed
    // over as soon as the view has the text (as a second start's message
    // comes, beside what the window does) shows before the view is made.
    QTest::keyClick(mw.window, Qt::Key_R, Qt::ControlModifier);
    QVERIFY(GYTest::waitFor([&] { return rendered->property("text").toString().isEmpty(); }));
    const QPointer<QQuickItem> view(rendered);
    bool handedOver = false;
    bool made = false;
    Call handOver([&] {
        if (handedOver || !view || view->property("text").toString().isEmpty())
            return;
        handedOver = true;
        QTimer::singleShot(0, [&] { laterStart(percent(green)); });
    });
    Call done([&] { made = made || (view && !view->property("busy").toBool()); });
    QVERIFY(connect(view, SIGNAL(textChanged()), &handOver, SLOT(run())));
    QVERIFY(connect(view, SIGNAL(busyChanged()), &done, SLOT(run())));
    QTest::keyClick(mw.window, Qt::Key_R, Qt::ControlModifier);
    QVERIFY2(GYTest::waitFor([&] { return source() == green && status() == 1; }, 30000),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    QVERIFY(handedOver);
    QVERIFY2(!made, "the picture was taken only once the view was made");
}

// A bitmap that rendered Markdown carries itself (a "data:" address) shows
// as the same bitmap in a file does: the one whose palette is shorter than
// its bits can name, its count not given, red over blue, nothing green.
void TestMainWindow::markdownCarriedBitmap()
{
    QTemporaryDir dir;
    const QString notes = dir.filePath(QStringLiteral("carried.md"));
    GYTest::writeFile(notes, "# Carried\n\n![b](data:image/bmp;base64," + GYTest::redOverBlueBitmap().toBase64() + ")\n");

    MainWindow mw(kDefaultSettings, percent(notes));
    QVERIFY(mw.window);
    QVERIFY(GYTest::waitFor([&] {
        return mw.constants->property("currentSource").toString() == notes
               && mw.constants->property("imageStatus").toInt() == 1;
    }));
    // the pixels of a colour drawn in the window (every other one counted)
    const auto drawn = [&](const QColor &colour) {
        return pixelsOfColour(mw.window, colour);
    };
    // a half of the bitmap, 64 x 32
    constexpr int half = 32 * 16;
    QTest::keyClick(mw.window, Qt::Key_R, Qt::ControlModifier);
    QVERIFY2(GYTest::waitFor([&] { return drawn(Qt::blue) > half * 9 / 10; }, 60000), "the bitmap is not drawn");
    QVERIFY2(drawn(Qt::red) > half * 9 / 10, qPrintable(QString::number(drawn(Qt::red))));
    QCOMPARE(drawn(Qt::green), 0);
}

// A text file whose reads stall (a network or FUSE file system that stops
// answering) leaves the window answering: a second start hands over
// another file, which shows while the read still waits. Partway: the look
// at the file reads its first bytes and the text viewer is chosen, which
// reads on past them. From the first byte: what the file is cannot be told
// while the read waits, and no viewer is chosen meanwhile. (A read held for
// more than 20 s is answered anyway, so that a window that waits for it
// fails here instead of hanging.)
void TestMainWindow::textReadThatStalls_data()
{
    QTest::addColumn<qint64>("from");
    QTest::newRow("partway") << qint64(128 * 1024);
    QTest::newRow("from the first byte") << qint64(0);
}

void TestMainWindow::textReadThatStalls()
{
    QFETCH(qint64, from);
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    QByteArray content;
    for (int i = 0; content.size() < 200 * 1024; ++i)
        content += QByteArray("line ") + QByteArray::number(i) + '\n';
    const QString stalled = stalling.addFile(QStringLiteral("stalled.log"), content);
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.log"));
    GYTest::writeFile(other, "another log\n");
    stalling.holdReadsFrom(from, 20000);

    QElapsedTimer whole;
    whole.start();
    MainWindow mw(kDefaultSettings, percent(stalled));
    QVERIFY(mw.window);
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    const auto source = [&] { return mw.constants->property("currentSource").toString(); };
    const auto type = [&] { return mw.constants->property("currentType").toString(); };
    QVERIFY2(GYTest::waitFor([&] {
                 return stalling.heldNow() > 0 && source() == stalled && (from == 0 || type() == QLatin1String("txt"));
             }),
             "the text's read waits");
    QCOMPARE(source(), stalled);
    QVERIFY(status() != 1);

    laterStart(percent(other));
    QVERIFY2(GYTest::waitFor([&] { return source() == other && status() == 1; }, 10000),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    QVERIFY2(stalling.heldNow() > 0, "the other file showed while the read waited");
    // (well within the 20 s a held read waits at most)
    QVERIFY2(whole.elapsed() < 15000, qPrintable(QStringLiteral("shown after %1 ms").arg(whole.elapsed())));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer && viewer->objectName() == QLatin1String("GYTxt"));
    QCOMPARE(viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"))->property("text").toString(),
             QStringLiteral("another log\n"));
    stalling.release();
    QVERIFY(GYTest::waitFor([&] { return stalling.heldNow() == 0; }));
    QCOMPARE(source(), other);
    QCOMPARE(status(), 1);
}

// A file whose reads stall (a network or FUSE file system that stopped
// answering) holds only its own thread: the window answers, every later
// file shows as if nothing had happened (a picture, an animation that
// animates), and once its time is up the file itself shows the error icon.
// Where its reads start to wait: from its first byte (what it is cannot be
// told meanwhile); after its head (what it is was told; the look at a TGA
// file asks for its footer, past the head, before Qt's reader has chosen
// one); from its middle; or after one good read (the picture was looked at
// before, and the decode reads its head, which holds all of it: it shows,
// from that read alone), or from the first byte of a file shown whole
// before. Documents and drawings are read by the decoder process: given up
// or past its time, it is stopped and left behind (a process inside a read
// that does not return cannot end), and nothing the window needs waits for
// it to end; its file is not read again until it has ended (the error
// icon), and shows when handed over once the share has answered. Its reads are held far longer than all of this takes (and
// answered then, so that a window that waits for them fails here in words
// instead of hanging), and the time a picture may take is as long: a later
// picture that waits for the stalled one fails here.
void TestMainWindow::laterFilesWhileAReadStalls_data()
{
    QTest::addColumn<QString>("stalledName");
    QTest::addColumn<bool>("atStartUp");
    // "first byte", "after the head", "middle", "after one good read" or
    // "after it was shown"; "middle, until it answers": handed over once
    // more when the reads are answered
    QTest::addColumn<QString>("from");
    // the page handed over with it (--file-num), -1 for none
    QTest::addColumn<int>("number");
    const QString first = QStringLiteral("first byte");
    const QString afterHead = QStringLiteral("after the head");
    QTest::newRow("text handed over") << QStringLiteral("stall.txt") << false << first << -1;
    QTest::newRow("unknown ending handed over") << QStringLiteral("stall.dat") << false << first << -1;
    QTest::newRow("photo handed over") << QStringLiteral("stall.jpg") << false << first << -1;
    QTest::newRow("text at start-up") << QStringLiteral("stall.txt") << true << first << -1;
    // its member list, at its end, waits
    QTest::newRow("comic book handed over, from its middle") << QStringLiteral("stall.cbz") << false << QStringLiteral("middle")
                                                             << -1;
    QTest::newRow("photo handed over, after its head") << QStringLiteral("stall.jpg") << false << afterHead << -1;
    QTest::newRow("TGA picture handed over, after its head") << QStringLiteral("stall.tga") << false << afterHead << -1;
    QTest::newRow("picture handed over, after one good read") << QStringLiteral("stall.png") << false
                                                              << QStringLiteral("after one good read") << -1;
    // its cross-reference table, at its end, waits: the page count does
    QTest::newRow("PDF handed over, after its head") << QStringLiteral("stall.pdf") << false << afterHead << -1;
    QTest::newRow("PDF page handed over by number, after its head") << QStringLiteral("stall.pdf") << false << afterHead
                                                                    << 2;
    QTest::newRow("PDF shown before, handed over again") << QStringLiteral("stall.pdf") << false
                                                         << QStringLiteral("after it was shown") << -1;
    QTest::newRow("SVG handed over, after its head") << QStringLiteral("stall.svg") << false << afterHead << -1;
    // its decoder left behind ends with the read: then the page shows
    QTest::newRow("PDF handed over, from its middle, until the share answers")
        << QStringLiteral("stall.pdf") << false << QStringLiteral("middle, until it answers") << -1;
    // unpacked beside the window, within the load time limit
    QTest::newRow("e-book handed over, from its middle") << QStringLiteral("stall.epub") << false << QStringLiteral("middle")
                                                         << -1;
}

void TestMainWindow::laterFilesWhileAReadStalls()
{
    QFETCH(QString, stalledName);
    QFETCH(bool, atStartUp);
    QFETCH(QString, from);
    QFETCH(int, number);
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    constexpr int holdMs = 60000;
    GYCDecoderClient::get().setTimeLimit(holdMs);
    const auto restoreLimit = qScopeGuard([] { GYCDecoderClient::get().setTimeLimit(20000); });
    // (the head is what a look at a file reads of it, a decode reads also
    // its last bytes)
    constexpr qint64 head = 64 * 1024;
    const bool readOnce = from == QLatin1String("after one good read");
    const bool answersLater = from == QLatin1String("middle, until it answers");
    QTemporaryDir dir;
    QByteArray content = QByteArray("what this file is cannot be told\n").repeated(100);
    // bytes that do not compress, so that a picture is larger than its head
    QByteArray noise(256 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    if (stalledName.endsWith(QLatin1String(".jpg"))) {
        // noise, 512 x 512
        QImage photo(QSize(512, 512), QImage::Format_RGB32);
        QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(photo.bits()), int(photo.sizeInBytes() / 4));
        QBuffer jpeg(&content);
        jpeg.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QVERIFY(photo.save(&jpeg, "JPEG", 95));
        // (more than its head and its last bytes)
        QVERIFY2(content.size() > head + 16 * 1024, qPrintable(QString::number(content.size())));
    } else if (stalledName.endsWith(QLatin1String(".tga"))) {
        // uncompressed, 24 bits, rows from the top, with the footer of a
        // TGA 2.0 file
        const int side = 256;
        content = QByteArray(18, '\0');
        content[2] = 2;
        content[12] = char(side & 0xff);
        content[13] = char(side >> 8);
        content[14] = char(side & 0xff);
        content[15] = char(side >> 8);
        content[16] = 24;
        content[17] = 0x20;
        content += QByteArray(side * side * 3, char(0x80));
        content += QByteArray(8, '\0') + QByteArray("TRUEVISION-XFILE.", 18);
        QVERIFY(content.size() > head + 16 * 1024);
    } else if (stalledName.endsWith(QLatin1String(".png"))) {
        QBuffer png(&content);
        png.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QVERIFY(GYTest::solidImage(QSize(40, 30), Qt::gray).save(&png, "PNG"));
        QVERIFY(content.size() < head);
    } else if (stalledName.endsWith(QLatin1String(".pdf"))) {
        // three pages of noise, which compresses little: some 200 KB, its
        // cross-reference table at the end
        const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setPageSize(QPageSize(QPageSize::A4));
            writer.setResolution(72);
            QPainter painter(&writer);
            for (int page = 0; page < 3; ++page) {
                if (page > 0)
                    writer.newPage();
                QImage picture(QSize(256, 256), QImage::Format_RGB32);
                QRandomGenerator(page + 1).fillRange(reinterpret_cast<quint32 *>(picture.bits()),
                                                     int(picture.sizeInBytes() / 4));
                painter.drawImage(QRect(0, 0, 400, 400), picture);
            }
        }
        content = GYTest::readFile(pdf);
        QVERIFY2(content.size() > 2 * head, qPrintable(QString::number(content.size())));
    } else if (stalledName.endsWith(QLatin1String(".svg"))) {
        // a drawing of about 360 KB
        content = GYTest::svgDrawing(QSize(300, 200), Qt::darkGreen);
        const QByteArray rect = "<rect x=\"1\" y=\"1\" width=\"2\" height=\"2\" fill=\"#204060\"/>\n";
        content.insert(content.lastIndexOf("</svg>"), rect.repeated(360 * 1024 / rect.size()));
        QVERIFY(content.size() > 4 * head);
    } else if (stalledName.endsWith(QLatin1String(".epub"))) {
        // its package document lies behind noise that does not compress
        const QString book = dir.filePath(QStringLiteral("book.epub"));
        GYTest::makeArchive(book, {{QStringLiteral("mimetype"), "application/epub+zip"},
                                   {QStringLiteral("OEBPS/noise.bin"), noise},
                                   {QStringLiteral("OEBPS/content.opf"),
                                    GYTest::epubPackageDocument(QStringLiteral("Stalled"), {QStringLiteral("c1=c1.xhtml")},
                                                                {QStringLiteral("c1")})},
                                   {QStringLiteral("OEBPS/c1.xhtml"), "<html><body>one</body></html>"}});
        content = GYTest::readFile(book);
    } else if (stalledName.endsWith(QLatin1String(".cbz"))) {
        // a member that does not compress first, so that the member list
        // lies far from the head
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(GYTest::solidImage(QSize(40, 30), Qt::gray).save(&buffer, "PNG"));
        const QString comic = dir.filePath(QStringLiteral("comic.cbz"));
        GYTest::makeArchive(comic, {{QStringLiteral("a.bin"), noise}, {QStringLiteral("p1.png"), png}});
        content = GYTest::readFile(comic);
    }
    const QString stalled = stalling.addFile(stalledName, content);
    // what the window shows of it, and what a later start hands over
    const QString stalledShown = number < 0 ? stalled : QStringLiteral("%1::PDF::%2").arg(number).arg(stalled);
    const QString stalledMessage = number < 0 ? stalled : QStringLiteral("%1:/#/:%2").arg(stalled).arg(number);
    const bool shownBefore = from == QLatin1String("after it was shown");
    const QString green = dir.filePath(QStringLiteral("green.png"));
    const QString blue = dir.filePath(QStringLiteral("blue.png"));
    const QString moving = dir.filePath(QStringLiteral("moving.gif"));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::green).save(green));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::blue).save(blue));
    GYTest::makeGif(moving, 3, QSize(60, 40));
    if (readOnce) {
        // looked at before: what it is is known
        QVERIFY(GYTest::waitFor([&] { return GYCFileLook::get().lookAt(stalled); }));
        // (its head, and the end found past it)
        stalling.holdReadsFrom(0, holdMs, -1, 2);
    } else if (shownBefore) {
        // held once it has been shown (below)
    } else {
        stalling.holdReadsFrom(from == QLatin1String("after the head") ? head
                               : from.startsWith(QLatin1String("middle")) ? content.size() / 2 : 0,
                               holdMs);
    }
    QElapsedTimer held;
    held.start();

    MainWindow mw(kDefaultSettings, percent(atStartUp ? stalledMessage : green));
    QVERIFY(mw.window);
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    const auto source = [&] { return mw.constants->property("currentSource").toString(); };
    const auto type = [&] { return mw.constants->property("currentType").toString(); };
    const auto viewer = [&] { return mw.item("imageloader")->property("item").value<QQuickItem *>(); };
    // the stalled file shown, decoded at full size
    const auto stalledFileShown = [&] {
        QQuickItem *picture = viewer() ? viewer()->findChild<QQuickItem *>(QStringLiteral("imageitem")) : nullptr;
        return source() == stalledShown && status() == 1 && picture
               && picture->property("source").toString().startsWith(QLatin1String("image://full/"));
    };
    // each hand-over is taken at once, while the read (once it has begun)
    // still waits
    const auto handOver = [&](const QString &path) {
        QElapsedTimer handing;
        handing.start();
        laterStart(percent(path));
        return (stalling.heldSoFar() == 0 || stalling.heldNow() > 0) && handing.elapsed() < holdMs / 4;
    };
    // a key reaches the window's handler
    QSignalSpy keys(mw.hub(), &GYCNotify::mainwindowKeyPress);
    const auto keyAnswered = [&] {
        if (!mw.activate())
            return false;
        keys.clear();
        QTest::keyClick(mw.window, Qt::Key_F7);
        return GYTest::waitFor([&] { return !keys.isEmpty(); }, holdMs / 4);
    };
    if (shownBefore) {
        QVERIFY(GYTest::waitFor([&] { return source() == green && status() == 1; }));
        laterStart(percent(stalledMessage));
        QVERIFY2(GYTest::waitFor(stalledFileShown), qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
        laterStart(percent(green));
        stalling.holdReadsFrom(0, holdMs);
        held.restart();
    }
    if (atStartUp) {
        QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0; }), "the file is being read");
    } else {
        QVERIFY(GYTest::waitFor([&] { return source() == green && status() == 1; }));
        QVERIFY2(handOver(stalledMessage), "the hand-over of the stalled file waited for its read");
        if (readOnce)
            QVERIFY2(GYTest::waitFor([&] { return source() == stalled && status() == 1; }),
                     "the picture does not show from the one read of it");
        else
            QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0; }), "the file is being read");
    }
    // (one that its name does not tell supported waits for its look
    // before it is shown)
    QCOMPARE(source(), stalledName.endsWith(QLatin1String(".dat")) ? green : stalledShown);
    QVERIFY(source() == green || status() != 1 || readOnce);

    QVERIFY2(handOver(blue), "the hand-over of the picture waited for the stalled read");
    QVERIFY2(GYTest::waitFor([&] { return source() == blue && status() == 1; }),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    QCOMPARE(type(), QStringLiteral("img"));
    QVERIFY2(stalling.heldNow() > 0 || readOnce, "the picture showed only once the stalled read was answered");
    QVERIFY2(keyAnswered(), "a key was not answered while the read waited");

    QVERIFY2(handOver(moving), "the hand-over of the animation waited for the stalled read");
    QVERIFY(GYTest::waitFor([&] { return source() == moving && status() == 1; }));
    QCOMPARE(type(), QStringLiteral("ani"));
    auto *animation = viewer()->findChild<QQuickItem *>(QStringLiteral("imageitem"));
    QVERIFY(animation);
    const int firstFrame = animation->property("currentFrame").toInt();
    QVERIFY2(GYTest::waitFor([&] { return animation->property("currentFrame").toInt() != firstFrame; }),
             "the animation does not move");
    QVERIFY(stalling.heldNow() > 0 || readOnce);

    // Handed over again once its time is up, the stalled file shows the
    // error icon, still while its read waits; the one read once shows again.
    GYCDecoderClient::get().setTimeLimit(1500);
    QVERIFY(handOver(stalledMessage));
    if (readOnce) {
        QVERIFY(GYTest::waitFor([&] { return source() == stalled && status() == 1; }));
        QVERIFY2(held.elapsed() < holdMs, "the window waited for a read held");
        stalling.release();
        return;
    }
    if (stalledName.endsWith(QLatin1String(".epub"))) {
        // a book that could not be unpacked in time reports Error
        QVERIFY2(GYTest::waitFor([&] {
                     return source() == stalledShown && status() == 3 && viewer()
                            && viewer()->objectName() == QLatin1String("GYEPUB");
                 }),
                 qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    } else if (from != QLatin1String("first byte")) {
        // read partway, it is known for what it is: its viewer shows the
        // error icon in place of its picture
        QVERIFY2(GYTest::waitFor([&] {
                     QQuickItem *picture = viewer() ? viewer()->findChild<QQuickItem *>(QStringLiteral("imageitem")) : nullptr;
                     return source() == stalledShown && picture
                            && picture->property("source").toString() == QLatin1String("image://svg/:/errorimage.svg");
                 }),
                 qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    } else {
        QVERIFY2(GYTest::waitFor([&] { return source() == stalled && status() == 3; }),
                 qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
        QCOMPARE(viewer()->objectName(), QStringLiteral("GYUnreadable"));
        QVERIFY(viewer()->findChild<QQuickItem *>(QStringLiteral("erroritem"))->isVisible());
    }
    QVERIFY2(stalling.heldNow() > 0 && held.elapsed() < holdMs, "the error icon came only with the read's answer");
    QVERIFY2(keyAnswered(), "a key was not answered while the read waited");
    // and the window goes on with the next file
    QVERIFY2(handOver(blue), "the hand-over of the picture waited for the stalled read");
    QVERIFY2(GYTest::waitFor([&] { return source() == blue && status() == 1; }),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));

    stalling.release();
    QVERIFY(GYTest::waitFor([&] { return stalling.heldNow() == 0; }));
    if (!answersLater)
        return;
    // The decoder left behind ends with its read; handed over again, the
    // document is read anew and its page shows.
    GYCDecoderClient::get().setTimeLimit(holdMs);
    QVERIFY2(GYTest::waitFor([] { return GYCDecoderClient::leftBehind().isEmpty(); }, holdMs / 2),
             "the decoder left behind did not end with its read");
    laterStart(percent(stalledMessage));
    QVERIFY2(GYTest::waitFor(stalledFileShown), qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
}

// A large animation (4000 x 4000, two frames, red and blue) in the real
// window: the frames the viewer gets are fitted into the box a still
// picture is decoded for (the default window size while the window adapts
// to its content, the area once it is resized by hand), never at their own
// size, and the frame keys step through them, each on screen in its colour.
// The window resized by hand loads it anew on the frame it showed.
void TestMainWindow::animationFramesFitted()
{
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("large animation.gif"));
    GYTest::runFixtureScript(QStringLiteral("make_large_gif.py"),
                             {gif, QStringLiteral("4000"), QStringLiteral("4000"), QStringLiteral("ff0000"), QStringLiteral("0000ff")});
    MainWindow mw(kDefaultSettings, percent(gif));
    QVERIFY(mw.window);
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    QVERIFY2(GYTest::waitFor([&] { return status() == 1; }, 60000), qPrintable(mw.shown()));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer);
    QCOMPARE(viewer->objectName(), QStringLiteral("GYImageAnimated"));
    auto *frames = viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"));
    QVERIFY(frames);
    QCOMPARE(frames->property("frameCount").toInt(), 2);
    const auto frameSize = [&] { return frames->property("sourceSize").toSize(); };
    const auto frame = [&] { return frames->property("currentFrame").toInt(); };
    // 4000 x 4000 into the default window size, 500 x 400
    QCOMPARE(frameSize(), QSize(400, 400));
    QCOMPARE(QSizeF(frames->implicitWidth(), frames->implicitHeight()), QSizeF(400, 400));

    // the keys step through the frames, each shown in its colour
    const auto showsColour = [&](const QColor &wanted) {
        return GYTest::waitFor([&] {
            const QImage shot = mw.window->grabWindow();
            const QColor shown = shot.pixelColor(shot.width() / 2, shot.height() / 2);
            return qAbs(shown.red() - wanted.red()) < 20 && qAbs(shown.green() - wanted.green()) < 20
                   && qAbs(shown.blue() - wanted.blue()) < 20;
        }, 10000);
    };
    QVERIFY(mw.activate());
    QTest::keyClick(mw.window, Qt::Key_Space);
    QVERIFY(!viewer->property("running").toBool());
    QTest::keyClick(mw.window, Qt::Key_Home);
    QCOMPARE(frame(), 0);
    QVERIFY2(showsColour(Qt::red), "frame 0 is not on screen");
    QTest::keyClick(mw.window, Qt::Key_Right);
    QCOMPARE(frame(), 1);
    QVERIFY2(showsColour(Qt::blue), "frame 1 is not on screen");
    QCOMPARE(frameSize(), QSize(400, 400));
    QTest::keyClick(mw.window, Qt::Key_Right);
    QCOMPARE(frame(), 0);
    QVERIFY(showsColour(Qt::red));
    QTest::keyClick(mw.window, Qt::Key_End);
    QCOMPARE(frame(), 1);
    QVERIFY(showsColour(Qt::blue));

    // resized by hand: fitted into the area once it has settled, on the
    // same frame, still paused
    const QString before = frames->property("source").toString();
    // (a resize made while the window still fits itself is undone by that)
    const QSize byHand(700, 560);
    QVERIFY(GYTest::waitFor([&] {
        if (mw.window->size() != byHand)
            mw.window->resize(byHand);
        return mw.window->size() == byHand && mw.constants->property("mainwindowManuallyResized").toBool();
    }, 60000));
    QQuickItem *area = mw.item("image");
    QVERIFY(area);
    const auto areaSide = [&] { return int(qMin(area->width(), area->height())); };
    QVERIFY2(GYTest::waitFor([&] {
                 return frames->property("source").toString() != before && status() == 1
                        && frameSize() == QSize(areaSide(), areaSide());
             }, 30000),
             qPrintable(frames->property("source").toString()
                        + QStringLiteral(": %1x%2 in %3x%4")
                            .arg(frameSize().width())
                            .arg(frameSize().height())
                            .arg(area->width())
                            .arg(area->height())));
    QVERIFY(frameSize().width() > 400);
    QVERIFY(GYTest::waitFor([&] { return frame() == 1; }, 10000));
    QVERIFY(!viewer->property("running").toBool());
    QVERIFY(showsColour(Qt::blue));
    QTest::keyClick(mw.window, Qt::Key_Left);
    QCOMPARE(frame(), 0);
    QVERIFY(showsColour(Qt::red));
}

// An animation or a panorama shown once (what it is is known), shown again
// after its share stopped answering: its bytes are read beside the window,
// which answers and shows the next file, and the file shows the error icon
// at the time limit, while its read still waits.
void TestMainWindow::animationShownAgainWhileItsReadsStall_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("viewerName");
    QTest::newRow("animation") << QStringLiteral("moving.gif") << QStringLiteral("GYImageAnimated");
    QTest::newRow("panorama") << QStringLiteral("sphere.jpg") << QStringLiteral("GYPhotoSphere");
}

void TestMainWindow::animationShownAgainWhileItsReadsStall()
{
    QFETCH(QString, name);
    QFETCH(QString, viewerName);
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    QTemporaryDir dir;
    const QString local = dir.filePath(name);
    if (name.endsWith(QLatin1String(".gif"))) {
        GYTest::makeGif(local, 3, QSize(60, 40));
    } else {
        GYTest::makeImage(local, QSize(64, 32));
        GYTest::setXmpAttributes(local, QStringLiteral("xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" "
                                                       "GPano:ProjectionType=\"equirectangular\""));
    }
    const QString moving = stalling.addFile(name, GYTest::readFile(local));
    const QString green = dir.filePath(QStringLiteral("green.png"));
    const QString blue = dir.filePath(QStringLiteral("blue.png"));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::green).save(green));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::blue).save(blue));

    MainWindow mw(kDefaultSettings, percent(moving));
    QVERIFY(mw.window);
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    const auto source = [&] { return mw.constants->property("currentSource").toString(); };
    const auto viewer = [&] { return mw.item("imageloader")->property("item").value<QQuickItem *>(); };
    QVERIFY(GYTest::waitFor([&] { return source() == moving && status() == 1; }));
    QCOMPARE(viewer()->objectName(), viewerName);
    laterStart(percent(green));
    QVERIFY(GYTest::waitFor([&] { return source() == green && status() == 1; }));

    constexpr int holdMs = 60000;
    stalling.holdReadsFrom(0, holdMs);
    QElapsedTimer held;
    held.start();
    GYCDecoderClient::get().setTimeLimit(1500);
    const auto restoreLimit = qScopeGuard([] { GYCDecoderClient::get().setTimeLimit(20000); });
    laterStart(percent(moving));
    QVERIFY2(GYTest::waitFor([&] { return source() == moving && stalling.heldNow() > 0; }), "the file is being read");
    QCOMPARE(viewer()->objectName(), viewerName);
    // the window answers meanwhile
    laterStart(percent(blue));
    QVERIFY2(GYTest::waitFor([&] { return source() == blue && status() == 1; }),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    QVERIFY(stalling.heldNow() > 0);
    // and the file, once its time is up, shows the error icon
    laterStart(percent(moving));
    QVERIFY2(GYTest::waitFor([&] {
                 QQuickItem *error = viewer() ? viewer()->findChild<QQuickItem *>(QStringLiteral("erroritem")) : nullptr;
                 return source() == moving && error && error->isVisible()
                        && error->property("source").toString() == QLatin1String("image://svg/:/errorimage.svg");
             }),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    QVERIFY2(stalling.heldNow() > 0 && held.elapsed() < holdMs, "the error icon came only with the read's answer");
    stalling.release();
    QVERIFY(GYTest::waitFor([&] { return stalling.heldNow() == 0; }));
}

// Music or a video on a share whose reads wait from some byte on: from
// the first (shown once before, it is known for what it is, and its player
// waits before playback begins) or partway (it plays up to there, some
// 6 s in). The player waits for the read, but the window answers: the next
// file shows at once, while the read still waits, and the reading ends once
// the read is answered. A player that has had nothing to play by the load
// time limit shows the error icon, while its read still waits; handed over
// again once the share answers, the file plays.
void TestMainWindow::playerWhoseReadsStall_data()
{
    QTest::addColumn<QString>("name");
    // where the reads start to wait, a share of the file
    QTest::addColumn<double>("from");
    QTest::newRow("music, reads wait from byte 0") << QStringLiteral("stall.mp3") << 0.0;
    QTest::newRow("music, while it plays") << QStringLiteral("stall.mp3") << 0.3;
    QTest::newRow("video, reads wait from byte 0") << QStringLiteral("stall.webm") << 0.0;
    QTest::newRow("video, while it plays") << QStringLiteral("stall.webm") << 0.3;
}

void TestMainWindow::playerWhoseReadsStall()
{
    QFETCH(QString, name);
    QFETCH(double, from);
    GY_REQUIRE_TOOL(QStringLiteral("gst-launch-1.0"), QStringLiteral("gstreamer1.0-tools"));
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    QTemporaryDir dir;
    const QString local = dir.filePath(name);
    if (name.endsWith(QLatin1String(".mp3"))) {
        // 20 s at 128 kbit/s: the wait comes some 10 s in
        GYTest::runFixtureScript(QStringLiteral("make_tagged_audio.py"),
                                 {local, QStringLiteral("--seconds"), QStringLiteral("20"), QStringLiteral("--bitrate"),
                                  QStringLiteral("128")});
    } else {
        QVERIFY(GYTest::gstLaunch(QStringLiteral("videotestsrc num-buffers=200 ! video/x-raw,width=320,height=240,framerate=10/1 ! "
                                                 "vp8enc ! webmmux ! filesink location=\"%1\"")
                                      .arg(local)));
    }
    const QByteArray content = GYTest::readFile(local);
    QVERIFY(content.size() > 10000);
    const QString media = stalling.addFile(name, content);
    const QString green = dir.filePath(QStringLiteral("green.png"));
    const QString blue = dir.filePath(QStringLiteral("blue.png"));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::green).save(green));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::blue).save(blue));
    const int runningBefore = GYCDetachedWork::stillRunning();

    const bool music = name.endsWith(QLatin1String(".mp3"));
    MainWindow mw(kDefaultSettings, percent(media));
    QVERIFY(mw.window);
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    const auto source = [&] { return mw.constants->property("currentSource").toString(); };
    const auto viewer = [&] { return mw.item("imageloader")->property("item").value<QQuickItem *>(); };
    const auto player = [&]() -> QObject * {
        QQuickItem *shown = viewer();
        if (!shown || shown->objectName() != (music ? QLatin1String("GYAudio") : QLatin1String("GYVideoQt")))
            return nullptr;
        return shown->findChild<QObject *>(music ? QStringLiteral("musicPlayer") : QStringLiteral("mediaplayer"));
    };
    QVERIFY2(GYTest::waitFor([&] { return source() == media && status() == 1 && player(); }),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    laterStart(percent(green));
    QVERIFY(GYTest::waitFor([&] { return source() == green && status() == 1; }));

    constexpr int holdMs = 60000;
    // (from the first byte, the load time limit comes well before the end
    // of the hold)
    if (from == 0)
        GYCDecoderClient::get().setTimeLimit(1500);
    const auto restoreLimit = qScopeGuard([] { GYCDecoderClient::get().setTimeLimit(20000); });
    // partway, only reads up to 60 % of the file wait: what a player reads
    // further on before it plays (tags, the index) is answered, so that it
    // plays up to the wait
    stalling.holdReadsFrom(qint64(from * content.size()), holdMs, from > 0 ? qint64(0.6 * content.size()) : -1);
    QElapsedTimer held;
    held.start();
    laterStart(percent(media));
    // (partway, only once it has played up to there)
    QVERIFY2(GYTest::waitFor([&] { return source() == media && player() && stalling.heldNow() > 0; }, holdMs / 2),
             "the medium is being read");
    if (from > 0) {
        QObject *playing = player();
        QVERIFY2(GYTest::waitFor([&] { return playing->property("position").toLongLong() > 0; }, holdMs / 2),
                 "it does not play");
    } else {
        // the error icon at the load time limit, the read still waiting
        const auto errorShown = [&] {
            QQuickItem *shown = player() ? viewer() : nullptr;
            QQuickItem *icon = shown ? shown->findChild<QQuickItem *>(music ? QStringLiteral("musicImage")
                                                                             : QStringLiteral("erroritem"))
                                     : nullptr;
            return source() == media && status() == 3 && icon && icon->isVisible()
                   && icon->property("source").toString() == QLatin1String("image://svg/:/errorimage.svg");
        };
        QVERIFY2(GYTest::waitFor(errorShown, holdMs / 2), qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
        QVERIFY2(stalling.heldNow() > 0 && held.elapsed() < holdMs, "the error icon came only with the read's answer");
    }

    laterStart(percent(blue));
    QVERIFY2(GYTest::waitFor([&] { return source() == blue && status() == 1; }),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    QVERIFY2(stalling.heldNow() > 0 && held.elapsed() < holdMs, "the picture showed only once the read was answered");

    stalling.release();
    QVERIFY(GYTest::waitFor([&] { return stalling.heldNow() == 0; }));
    // the reading that waited ends with its answer
    QVERIFY2(GYTest::waitFor([&] { return GYCDetachedWork::stillRunning() <= runningBefore; }),
             qPrintable(QStringLiteral("%1 thread(s) still running").arg(GYCDetachedWork::stillRunning() - runningBefore)));
    // and the share answering, the file plays once handed over again
    laterStart(percent(media));
    QVERIFY2(GYTest::waitFor([&] {
                 QObject *playing = player();
                 return source() == media && status() == 1 && playing
                        && playing->property("playbackState").toInt() == 1
                        && playing->property("position").toLongLong() > 0;
             }),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
}

// Music or a video with sound playing, then a picture: the player ends
// beside the window. Its sound output waits to let go of its device (held
// here for as long as the test needs it), and meanwhile the picture shows
// on screen; once the output has let go, the player is destroyed. A video
// loaded anew (as after a stall) or given another address plays in a new
// player the same way: the window answers a key and the video plays on
// while the old player waits, which is destroyed once its output let go.
void TestMainWindow::pictureWhileAPlayerEnds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pipeline");
    // what ends the player: "picture" (the next file), "reload" or
    // "address" (of the video's viewer)
    QTest::addColumn<QString>("then");
    const QString music = QStringLiteral("audiotestsrc num-buffers=1000 ! audioconvert ! vorbisenc ! oggmux ! "
                                         "filesink location=\"%1\"");
    const QString video = QStringLiteral("webmmux name=mux ! filesink location=\"%1\" "
                                         "videotestsrc pattern=red num-buffers=250 ! video/x-raw,width=320,height=240,framerate=10/1 ! "
                                         "vp8enc ! mux. audiotestsrc num-buffers=1100 ! audioconvert ! vorbisenc ! mux.");
    QTest::newRow("music") << QStringLiteral("music.ogg") << music << QStringLiteral("picture");
    QTest::newRow("video with sound") << QStringLiteral("video.webm") << video << QStringLiteral("picture");
    QTest::newRow("video with sound, loaded anew") << QStringLiteral("video.webm") << video << QStringLiteral("reload");
    QTest::newRow("video with sound, another address") << QStringLiteral("video.webm") << video << QStringLiteral("address");
}

void TestMainWindow::pictureWhileAPlayerEnds()
{
    QFETCH(QString, name);
    QFETCH(QString, pipeline);
    QFETCH(QString, then);
    GY_REQUIRE_TOOL(QStringLiteral("gst-launch-1.0"), QStringLiteral("gstreamer1.0-tools"));
    const QString missing = GYTest::missingGstElements({{QStringLiteral("audiotestsrc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                                        {QStringLiteral("vorbisenc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                                        {QStringLiteral("oggmux"), QStringLiteral("gstreamer1.0-plugins-base")},
                                                        {QStringLiteral("videotestsrc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                                        {QStringLiteral("vp8enc"), QStringLiteral("gstreamer1.0-plugins-good")},
                                                        {QStringLiteral("webmmux"), QStringLiteral("gstreamer1.0-plugins-good")}});
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    QTemporaryDir dir;
    const QString media = dir.filePath(name);
    QVERIFY(GYTest::gstLaunch(pipeline.arg(media)));
    const QString green = dir.filePath(QStringLiteral("green.png"));
    QVERIFY(GYTest::solidImage(QSize(300, 200), Qt::green).save(green));
    QVERIFY(preferHeldSoundOutput());

    const bool music = name.endsWith(QLatin1String(".ogg"));
    MainWindow mw(kDefaultSettings, percent(media));
    QVERIFY(mw.window);
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    const auto source = [&] { return mw.constants->property("currentSource").toString(); };
    const auto player = [&]() -> QObject * {
        auto *shown = mw.item("imageloader")->property("item").value<QQuickItem *>();
        if (!shown || shown->objectName() != (music ? QLatin1String("GYAudio") : QLatin1String("GYVideoQt")))
            return nullptr;
        return shown->findChild<QObject *>(music ? QStringLiteral("musicPlayer") : QStringLiteral("mediaplayer"));
    };
    QVERIFY2(GYTest::waitFor([&] { return source() == media && player() && player()->property("position").toLongLong() > 0; },
                             30000),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
    QVERIFY2(heldSoundOutputPlayed(), "the player does not play through the test's sound output");
    const QPointer<QObject> ending = player();

    constexpr int holdMs = 60000;
    SoundOutputHold hold{std::chrono::milliseconds(holdMs)};
    if (then != QLatin1String("picture")) {
        auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
        if (then == QLatin1String("reload")) {
            QVERIFY(QMetaObject::invokeMethod(viewer, "reload"));
        } else {
            const QString copy = dir.filePath(QStringLiteral("copy.webm"));
            QVERIFY(QFile::copy(media, copy));
            viewer->setProperty("overrideSource", GYCScriptsFilesPaths::get().toMediaUrl(copy));
        }
        // the new player plays while the old one waits, and the window
        // answers a key (the sound is muted)
        QObject *playing = nullptr;
        const auto answers = [&](bool muted) {
            playing = player();
            QObject *sound = playing ? playing->property("audioOutput").value<QObject *>() : nullptr;
            return hold.holdsOne() && playing && playing != ending && playing->property("position").toLongLong() > 0
                   && sound && (sound->property("volume").toReal() == 0) == muted;
        };
        const QString waited = QStringLiteral("the hold ran out: the window waited for the sound output");
        QVERIFY2(GYTest::waitFor([&] { return answers(false); }, holdMs / 2),
                 qPrintable(hold.holdsOne() ? QStringLiteral("the video does not play in a new player") : waited));
        QTest::keyClick(mw.window, Qt::Key_M, Qt::ControlModifier);
        QVERIFY2(GYTest::waitFor([&] { return answers(true); }, holdMs / 2),
                 qPrintable(hold.holdsOne() ? QStringLiteral("the key is not answered") : waited));
        QVERIFY2(ending, "the player went before its sound output let go");
        hold.release();
        QVERIFY2(GYTest::waitFor([&] { return ending.isNull(); }), "the player stays once its sound output has let go");
        QCOMPARE(player(), playing);
        return;
    }
    laterStart(percent(green));
    // (the window is busy for as long as the player waits when it ends
    // the player itself)
    QColor middle;
    const bool shown = GYTest::waitFor(
        [&] {
            if (source() != green || status() != 1 || !hold.holdsOne())
                return false;
            middle = mw.window->grabWindow().pixelColor(centreOf(mw.item("image")));
            return middle.green() > 100 && middle.red() < 60 && middle.blue() < 60;
        },
        holdMs / 2);
    QVERIFY2(shown, qPrintable(QStringLiteral("%1, status %2, middle %3, %4")
                                   .arg(source())
                                   .arg(status())
                                   .arg(middle.name())
                                   .arg(hold.holdsOne() ? QStringLiteral("the sound output still waits")
                                                        : QStringLiteral("the hold ran out: the window waited for the sound output"))));
    QVERIFY2(ending, "the player went before its sound output let go");

    hold.release();
    QVERIFY2(GYTest::waitFor([&] { return ending.isNull(); }), "the player stays once its sound output has let go");
}

// What is named like a file the window shows but is no regular file shows
// the error icon and reports Error, whether handed over or named at
// start-up; a FIFO is never opened on the way (without a writer the opening
// would wait, the FIFO's watch lets it go), and nothing is left running.
// The window goes on with the next file.
void TestMainWindow::notRegularFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("atStartUp");
    QTest::addColumn<QString>("viewerName");
    // the viewer's item that shows the error icon
    QTest::addColumn<QString>("iconName");
    QTest::newRow("FIFO named like text") << QStringLiteral("fifo.txt") << false << QStringLiteral("GYTxt")
                                          << QStringLiteral("erroritem");
    QTest::newRow("folder named like text") << QStringLiteral("folder.txt") << false << QStringLiteral("GYTxt")
                                            << QStringLiteral("erroritem");
    QTest::newRow("FIFO named like music, at start-up") << QStringLiteral("fifo.ogg") << true << QStringLiteral("GYAudio")
                                                        << QStringLiteral("musicImage");
    QTest::newRow("FIFO named like a video") << QStringLiteral("fifo.webm") << false << QStringLiteral("GYVideoQt")
                                             << QStringLiteral("erroritem");
}

void TestMainWindow::notRegularFile()
{
    QFETCH(QString, name);
    QFETCH(bool, atStartUp);
    QFETCH(QString, viewerName);
    QFETCH(QString, iconName);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (name.startsWith(QLatin1String("fifo")))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else
        QVERIFY(QDir().mkpath(path));
    const QString next = dir.filePath(QStringLiteral("next.txt"));
    GYTest::writeFile(next, "the next file\n");
    GYTest::FifoWatch watch(path);
    const int runningBefore = GYCDetachedWork::stillRunning();

    MainWindow mw(kDefaultSettings, atStartUp ? percent(path) : QStringLiteral("-"));
    QVERIFY(mw.window);
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    if (!atStartUp)
        QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, path));
    QVERIFY2(mw.viewerChosen(path), qPrintable(mw.shown()));
    QVERIFY2(GYTest::waitFor([&] { return status() == 3; }, 30000), qPrintable(QString::number(status())));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer);
    QCOMPARE(viewer->objectName(), viewerName);
    auto *error = viewer->findChild<QQuickItem *>(iconName);
    QVERIFY(error && error->isVisible());
    QCOMPARE(error->property("source").toUrl(), QUrl(QStringLiteral("image://svg/:/errorimage.svg")));
    if (viewerName == QLatin1String("GYTxt"))
        QVERIFY(!viewer->findChild<QQuickItem *>(QStringLiteral("flickme"))->isVisible());

    QMetaObject::invokeMethod(mw.notify, "loadNewFile", Q_ARG(QString, next));
    QVERIFY(GYTest::waitFor([&] { return status() == 1; }));
    QVERIFY2(!watch.opened(), "the FIFO was opened");
    QVERIFY2(GYTest::waitFor([&] { return GYCDetachedWork::stillRunning() <= runningBefore; }),
             qPrintable(QStringLiteral("%1 thread(s) still running").arg(GYCDetachedWork::stillRunning() - runningBefore)));
}

// A text of many thousands of distinct characters (many scripts, every
// plane) takes seconds to lay out the first time, each character that the
// text's font lacks being looked for in the fonts installed: the window
// answers meanwhile, and a picture handed over while the text is being laid
// out shows. (The characters leave out the scripts whose layout asks for
// OpenType fonts, for each of which Qt logs a line about every font.)
void TestMainWindow::manyDistinctCharactersHandedOver()
{
    QTemporaryDir dir;
    const QList<QPair<char32_t, char32_t>> ranges = {
        {0xa1, 0x6ff}, {0xe00, 0x177f}, {0x1800, 0x19df}, {0x1a00, 0x1c7f}, {0x1d00, 0x1fff}, {0x2070, 0xa82f},
        {0xa840, 0xa8df}, {0xa900, 0xd7ff}, {0x10000, 0x111df}, {0x11200, 0x11fbf}, {0x12000, 0x1ffff},
        {0x20000, 0x2a6df}, {0x30000, 0x3134a}};
    qint64 total = 0;
    for (const auto &[first, last] : ranges)
        total += last - first + 1;
    QString content;
    constexpr int count = 25000;
    for (int k = 0; k < count; ++k) {
        qint64 at = qint64(k) * total / count;
        for (const auto &[first, last] : ranges) {
            if (at <= qint64(last - first)) {
                const char32_t c = first + char32_t(at);
                content += QString::fromUcs4(&c, 1);
                break;
            }
            at -= last - first + 1;
        }
        if (k % 60 == 59)
            content += QLatin1Char('\n');
    }
    const QString path = dir.filePath(QStringLiteral("scripts.txt"));
    GYTest::writeFile(path, content.toUtf8());
    const QString picture = dir.filePath(QStringLiteral("green.png"));
    QVERIFY(GYTest::solidImage(QSize(200, 100), Qt::green).save(picture));

    // (a size of its own: what Qt has loaded for another test is no help)
    MainWindow mw(kDefaultSettings + "textFontPointSize=17\n", percent(path));
    QVERIFY(mw.window);
    const auto source = [&] { return mw.constants->property("currentSource").toString(); };
    const auto status = [&] { return mw.constants->property("imageStatus").toInt(); };
    QVERIFY2(GYTest::waitFor([&] {
                 auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
                 if (!viewer || viewer->objectName() != QLatin1String("GYTxt"))
                     return false;
                 auto *text = viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"));
                 return text && viewer->property("textLines").toInt() > 0 && text->property("text").toString().isEmpty();
             }, 30000),
             "the window answered while the text read was being laid out");
    laterStart(percent(picture));
    QVERIFY2(GYTest::waitFor([&] { return source() == picture && status() == 1; }, 30000),
             qPrintable(QStringLiteral("%1, status %2").arg(source()).arg(status())));
}

namespace {

// What Qt keeps for itself, read in tests: a member named through an
// explicit instantiation (which names it whatever its access).
template <typename Tag, typename Tag::Type member>
struct Named
{
    friend typename Tag::Type memberOf(Tag) { return member; }
};
// a font cache's glyphs: an entry for each glyph it was ever asked for,
// kept as long as the cache lives
struct HeldGlyphs
{
    struct Types : QSGDistanceFieldGlyphCache
    {
        using Glyphs = QHash<glyph_t, GlyphData> QSGDistanceFieldGlyphCache::*;
    };
    using Type = Types::Glyphs;
    friend Type memberOf(HeldGlyphs);
};
template struct Named<HeldGlyphs, &QSGDistanceFieldGlyphCache::m_glyphsData>;
// the render context's font caches
struct FontCaches
{
    struct Types : QSGRenderContext
    {
        using Caches = decltype(&Types::m_glyphCaches);
    };
    using Type = Types::Caches;
    friend Type memberOf(FontCaches);
};
template struct Named<FontCaches, &QSGRenderContext::m_glyphCaches>;

// The glyphs of Qt's own (distance fields) a window keeps, over all its
// fonts, counted on the render thread as each frame is synchronised (the
// highest since the count was last reset too).
class KeptGlyphs
{
public:
    explicit KeptGlyphs(QQuickWindow *window)
    {
        auto state = m_state;
        QObject::connect(window, &QQuickWindow::afterSynchronizing, &m_context, [state, window] {
            QSGRenderContext *context = QQuickWindowPrivate::get(window)->context;
            if (!context)
                return;
            qsizetype held = 0;
            for (const QSGDistanceFieldGlyphCache *cache : std::as_const(context->*memberOf(FontCaches())))
                held += (cache->*memberOf(HeldGlyphs())).size();
            state->now.store(held);
            qsizetype highest = state->highest.load();
            while (held > highest && !state->highest.compare_exchange_weak(highest, held)) {
            }
        }, Qt::DirectConnection);
    }
    qsizetype now() const { return m_state->now.load(); }
    qsizetype highest() const { return m_state->highest.load(); }
    void reset() { m_state->highest.store(m_state->now.load()); }

private:
    struct State
    {
        std::atomic<qsizetype> now{0};
        std::atomic<qsizetype> highest{0};
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
    QObject m_context;
};

} // namespace

// A large file of 20,000 distinct ideographs paged through with the keys:
// the window keeps the glyphs of about those in view, not of all of them,
// and each time it lets the others go, the text, its selection, the view's
// place and what the view shows stay as they were; End and Home then show
// the file's end and start.
void TestMainWindow::manyGlyphsScrolledThrough()
{
    QTemporaryDir dir;
    constexpr int distinct = 20000;
    constexpr int perLine = 30;
    QString first;
    for (int k = 0; k < distinct; ++k) {
        first += QChar(char16_t(0x4e00 + k));
        if (k % perLine == perLine - 1)
            first += QLatin1Char('\n');
    }
    // past the bound of a text laid out whole: the large-file view
    const QByteArray once = first.toUtf8();
    QByteArray content;
    while (content.size() <= 4 * GYCScriptsImages::maxTextBytes / 3)
        content += once;
    content += "the end\n";
    const QString path = dir.filePath(QStringLiteral("ideographs.txt"));
    GYTest::writeFile(path, content);

    MainWindow mw(kDefaultSettings, percent(path));
    QVERIFY(mw.window);
    KeptGlyphs kept(mw.window);
    QVERIFY(GYTest::waitFor([&] {
        return mw.constants->property("currentSource").toString() == path && mw.constants->property("imageStatus").toInt() == 1;
    }, 30000));
    auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
    QVERIFY(viewer && viewer->objectName() == QLatin1String("GYTxt"));
    auto *text = viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"));
    auto *flick = viewer->findChild<QQuickItem *>(QStringLiteral("flickme"));
    auto *large = viewer->findChild<QObject *>(QStringLiteral("large"));
    auto *glyphs = viewer->findChild<GYCTextGlyphs *>(QStringLiteral("glyphs"));
    auto *cover = viewer->findChild<QQuickItem *>(QStringLiteral("glyphcover"));
    QVERIFY(text && flick && large && glyphs && cover);
    QVERIFY(large->property("active").toBool());
    QVERIFY(GYTest::waitFor([&] { return flick->height() == mw.item("image")->height(); }));
    QVERIFY(GYTest::waitFor([&] { return text->hasActiveFocus() && !large->property("reading").toBool(); }, 30000));
    // drawn with Qt's own glyphs: far more than the font's own are kept
    QCOMPARE(text->property("renderType").toInt(), 0);

    const auto positionAt = [&](qreal x, qreal y) {
        int position = -1;
        QMetaObject::invokeMethod(text, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, x), Q_ARG(qreal, y));
        return position;
    };
    const auto shownText = [&] { return text->property("text").toString(); };
    // the distinct characters in view: whole lines, top to bottom
    const auto inView = [&] {
        const QPointF top = flick->mapToItem(text, QPointF(0, 0));
        const QPointF bottom = flick->mapToItem(text, QPointF(flick->width(), flick->height()));
        const int from = positionAt(0, qMax<qreal>(0, top.y()));
        const int to = positionAt(1e9, bottom.y());
        const QString part = shownText().mid(from, to - from);
        return qsizetype(QSet<QChar>(part.cbegin(), part.cend()).size());
    };
    const auto atRest = [&] {
        return !flick->property("moving").toBool() && !large->property("reading").toBool()
               && !glyphs->property("releasing").toBool();
    };

    // Ten characters from position drawn on screen: ink (what differs from
    // the background beside them) in a twentieth of their cells.
    const auto inked = [&](int position) {
        const QImage shot = mw.window->grabWindow();
        const qreal dpr = shot.devicePixelRatio();
        QRectF first;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, first), Q_ARG(int, position));
        QRectF next;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, next), Q_ARG(int, position + 10));
        const QRectF cells(text->mapToScene(first.topLeft()), text->mapToScene(next.bottomLeft()));
        const QRgb background = shot.pixel(qRound(cells.left() * dpr) - 3, qRound(cells.center().y() * dpr));
        int differing = 0;
        for (int y = qCeil(cells.top() * dpr); y < cells.bottom() * dpr; ++y)
            for (int x = qCeil(cells.left() * dpr); x < cells.right() * dpr; ++x)
                differing += shot.pixel(x, y) != background;
        return cells.width() > 0 && differing > cells.width() * cells.height() * dpr * dpr / 20;
    };
    const auto rowOf = [&](int position) {
        QRectF cell;
        QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, cell), Q_ARG(int, position));
        return cell.y();
    };
    // a selection in view, made anew at each stop
    const auto selectInView = [&] {
        const int top = positionAt(0, flick->mapToItem(text, QPointF(0, 0)).y());
        QMetaObject::invokeMethod(text, "select", Q_ARG(int, top + 100), Q_ARG(int, top + 130));
    };
    selectInView();

    // What the view was as the glyphs began to be let go, and what it is
    // once they were; only a view at rest then stays where it was.
    struct State
    {
        QString text;
        int selectionStart = 0;
        int selectionEnd = 0;
        qreal contentX = 0;
        qreal contentY = 0;
        qreal width = 0;
        qreal height = 0;
        bool operator==(const State &) const = default;
    };
    const auto state = [&] {
        return State{shownText(), text->property("selectionStart").toInt(), text->property("selectionEnd").toInt(),
                     flick->property("contentX").toReal(), flick->property("contentY").toReal(), text->width(), text->height()};
    };
    State before;
    bool beganAtRest = false;
    int releases = 0;
    int comparedAtRest = 0;
    QStringList broken;
    QObject::connect(glyphs, &GYCTextGlyphs::releasingChanged, glyphs, [&] {
        if (!glyphs->isReleasing())
            return;
        // every other time the flick ends as the glyphs begin to be let go
        if (releases % 2 == 1)
            QMetaObject::invokeMethod(flick, "cancelFlick");
        before = state();
        beganAtRest = !flick->property("moving").toBool() && !large->property("reading").toBool();
    });
    // (a stretch read meanwhile changes the text and places the view itself)
    QObject::connect(glyphs, &GYCTextGlyphs::released, glyphs, [&] {
        ++releases;
        const State after = state();
        if (after.text == before.text) {
            if (after.selectionStart != before.selectionStart || after.selectionEnd != before.selectionEnd)
                broken << QStringLiteral("release %1: selection %2-%3, was %4-%5").arg(releases).arg(after.selectionStart)
                              .arg(after.selectionEnd).arg(before.selectionStart).arg(before.selectionEnd);
            if (after.width != before.width || after.height != before.height)
                broken << QStringLiteral("release %1: the text's size changed").arg(releases);
            if (beganAtRest) {
                ++comparedAtRest;
                if (after.contentX != before.contentX || after.contentY != before.contentY)
                    broken << QStringLiteral("release %1: the view moved from %2 to %3").arg(releases).arg(before.contentY).arg(after.contentY);
            }
        }
        if (!(text->flags() & QQuickItem::ItemHasContents) || cover->isVisible())
            broken << QStringLiteral("release %1: the text is not drawn again").arg(releases);
    });

    // Page Down until every one of the ideographs has been in view, each
    // time until the view is at rest; the glyphs kept stay near those in
    // view (what the window draws at once, and the last screens' before
    // they are let go).
    const qint64 firstPass = once.size();
    qsizetype mostInView = inView();
    qsizetype highest = 0;
    for (int presses = 0; large->property("topOffset").toReal() < firstPass; ++presses) {
        QVERIFY2(presses < 400, qPrintable(QStringLiteral("at offset %1").arg(large->property("topOffset").toReal())));
        kept.reset();
        QTest::keyClick(mw.window, Qt::Key_PageDown);
        QVERIFY(GYTest::waitFor([&] { return flick->property("moving").toBool() || large->property("reading").toBool(); }, 5000)
                || atRest());
        QVERIFY(GYTest::waitFor(atRest, 30000));
        mostInView = qMax(mostInView, inView());
        highest = qMax(highest, kept.highest());
        // the first whole line in view drawn (also after the glyphs were let
        // go): ten characters on one row, not the line break that ends the
        // row before
        int line = positionAt(0, flick->mapToItem(text, QPointF(0, 0)).y() + 20);
        for (int k = 0; k < 64 && rowOf(line) != rowOf(line + 10); ++k)
            ++line;
        QVERIFY2(GYTest::waitFor([&] { return inked(line); }, 10000),
                 qPrintable(QStringLiteral("position %1 drawn after %2 releases").arg(line).arg(releases)));
        selectInView();
    }
    qInfo().noquote() << QStringLiteral("%1 glyphs kept at most, %2 in view at most, %3 releases (%4 at rest)")
                             .arg(highest).arg(mostInView).arg(releases).arg(comparedAtRest);
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1String("; "))));
    // The budget is a number of its own, not one made from the viewer's
    // figure: some 2,000 beyond those in view, and a window's view (about
    // 600 characters) three times over, far below the 20,000 of keeping all.
    constexpr qsizetype budget = 4500;
    QVERIFY2(highest <= budget, qPrintable(QStringLiteral("%1 glyphs kept at most, %2 in view at most: more than %3")
                                               .arg(highest).arg(mostInView).arg(budget)));
    QVERIFY2(releases > 0 && comparedAtRest > 0,
             qPrintable(QStringLiteral("%1 releases, %2 at rest").arg(releases).arg(comparedAtRest)));

    // the file's end and its start, drawn
    QTest::keyClick(mw.window, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(GYTest::waitFor([&] { return atRest() && shownText().endsWith(QLatin1String("the end\n")) && large->property("atBottom").toBool(); }, 30000));
    QTest::keyClick(mw.window, Qt::Key_Home, Qt::ControlModifier);
    QVERIFY(GYTest::waitFor([&] { return atRest() && flick->property("contentY").toReal() == 0 && shownText().startsWith(first.left(100)); }, 30000));
    QVERIFY(GYTest::waitFor([&] { return !glyphs->isReleasing(); }, 30000));
    QVERIFY(text->flags() & QQuickItem::ItemHasContents);
    QVERIFY(!cover->isVisible());
    QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1String("; "))));
    QVERIFY(GYTest::waitFor([&] { return inked(0); }, 10000));
}

void TestMainWindow::textWithoutControls()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    const QString content = lines.join(QLatin1Char('\n'));
    GYTest::writeFile(path, content.toUtf8());
    MainWindow mw(kDefaultSettings + "textWordWrap=true\n");
    QString failure;
    QQuickItem *viewer = readyViewerWithoutControls(mw, path, QStringLiteral("txt"), QStringLiteral("GYTxt"), &failure);
    QVERIFY2(viewer, qPrintable(failure));
    const auto part = [&](const char *name) { return viewer->findChild<QQuickItem *>(QLatin1String(name)); };
    QQuickItem *text = part("imageitem");
    QQuickItem *flick = part("flickme");
    QQuickItem *bar = part("vBar");
    QVERIFY(text && flick && bar);
    QCOMPARE(text->property("text").toString(), content);
    // the view has settled on the area's size
    QVERIFY(GYTest::waitFor([&] { return flick->height() == mw.item("image")->height(); }));
    QCOMPARE(GYTest::controlsLibraries(), QStringList());

    // keys scroll the text, the bar follows
    QVERIFY(GYTest::waitFor([&] { return text->hasActiveFocus(); }));
    QTest::keyClick(mw.window, Qt::Key_End);
    const qreal bottom = flick->property("contentHeight").toReal() - flick->height();
    QVERIFY(bottom > 0);
    QCOMPARE(flick->property("contentY").toReal(), bottom);
    QVERIFY(qAbs(bar->property("position").toReal() + bar->property("size").toReal() - 1) < 1e-6);
    QTest::keyClick(mw.window, Qt::Key_Home);
    QCOMPARE(flick->property("contentY").toReal(), 0.0);
    QCOMPARE(bar->property("position").toReal(), 0.0);
    QTest::keyClick(mw.window, Qt::Key_Down, Qt::ControlModifier);
    QVERIFY(flick->property("contentY").toReal() > 0);

    // the bar's handle dragged down moves the text with it (not as far as
    // the corner buttons, whose tooltips would bring the controls module)
    QTest::keyClick(mw.window, Qt::Key_Home);
    auto *handle = bar->findChild<QQuickItem *>(QStringLiteral("handle"));
    QVERIFY(handle);
    const QPoint grip = handle->mapToScene(QPointF(handle->width() / 2, 3)).toPoint();
    const int drag = int(bar->height()) - 60;
    QTest::mousePress(mw.window, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(mw.window, grip + QPoint(0, 20));
    QTest::mouseMove(mw.window, grip + QPoint(0, drag));
    QTest::mouseRelease(mw.window, Qt::LeftButton, Qt::NoModifier, grip + QPoint(0, drag));
    QVERIFY2(qAbs(handle->y() - 2 - drag) <= 1, qPrintable(QString::number(handle->y())));
    QVERIFY(flick->property("contentY").toReal() > bottom / 2);
    QVERIFY(qAbs(flick->property("contentY").toReal()
                 - bar->property("position").toReal() * flick->property("contentHeight").toReal()) < 1e-6);

    // the bar never takes the keys
    QVERIFY(text->hasActiveFocus());

    // the search box finds a line
    QTest::keyClick(mw.window, Qt::Key_F, Qt::ControlModifier);
    QQuickItem *input = part("searchinput");
    QVERIFY(GYTest::waitFor([&] { return input->hasActiveFocus(); }, 3000));
    for (const char c : QByteArrayLiteral("line 250"))
        QTest::keyClick(mw.window, c);
    QTest::keyClick(mw.window, Qt::Key_Return);
    QCOMPARE(text->property("selectedText").toString(), QStringLiteral("line 250"));
    QCOMPARE(text->property("selectionStart").toInt(), int(content.indexOf(QStringLiteral("line 250"))));
    QTest::keyClick(mw.window, Qt::Key_Escape);
    QVERIFY(GYTest::waitFor([&] { return !part("searchrect")->isVisible(); }, 3000));
    QCOMPARE(GYTest::controlsLibraries(), QStringList());

    // the settings panel, opened by its button, switches the wrapping off
    QQuickItem *panel = part("settingsrect");
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centreOf(part("settingsmouse")));
    QVERIFY(GYTest::waitFor([&] { return panel->opacity() == 1; }, 3000));
    QVERIFY(mw.constants->property("menuIsOpen").toBool());
    QQuickItem *wrapRow = part("setwraprow");
    QVERIFY(wrapRow->property("checked").toBool());
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centreOf(part("setwrapmouse")));
    QVERIFY(!mw.settingsObject->property("textWordWrap").toBool());
    QVERIFY(!wrapRow->property("checked").toBool());
    QCOMPARE(text->property("lineCount").toInt(), 300);
    QTest::keyClick(mw.window, Qt::Key_Escape);
    QVERIFY(GYTest::waitFor([&] { return !panel->isVisible(); }, 3000));
    QVERIFY(!mw.constants->property("menuIsOpen").toBool());

    // the text's own menu, made by the first right click, selects and copies
    QVERIFY(!viewer->findChild<QObject *>(QStringLiteral("contextmenu")));
    // on a line of the text, which is scrolled to the line found
    const QPoint onText(int(text->mapToScene(QPointF(20, 0)).x()), centreOf(flick).y());
    QObject *menu = nullptr;
    const auto openMenu = [&] {
        QTest::mouseClick(mw.window, Qt::RightButton, Qt::NoModifier, onText);
        return GYTest::waitFor([&] {
            menu = viewer->findChild<QObject *>(QStringLiteral("contextmenu"));
            return menu && menu->property("opened").toBool();
        }, 5000);
    };
    QVERIFY(openMenu());
    QVERIFY(!GYTest::controlsLibraries().isEmpty());
    // the line found is still selected
    QVERIFY(part("copyselection")->isEnabled());
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centreOf(part("copyselection")));
    QVERIFY(GYTest::waitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("line 250"));
    QVERIFY(openMenu());
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier, centreOf(part("selectall")));
    QVERIFY(GYTest::waitFor([&] { return !menu->property("visible").toBool(); }, 3000));
    QCOMPARE(text->property("selectedText").toString(), content);

    // a corner button's menu does what the button does
    QTest::mouseClick(mw.window, Qt::RightButton, Qt::NoModifier, centreOf(part("settingsmouse")));
    QObject *settingsMenu = nullptr;
    QVERIFY(GYTest::waitFor([&] {
        settingsMenu = viewer->findChild<QObject *>(QStringLiteral("settingsmenu"));
        return settingsMenu && settingsMenu->property("opened").toBool();
    }, 5000));
    QVERIFY(mw.constants->property("menuIsOpen").toBool());
    auto *menuContent = settingsMenu->property("contentItem").value<QQuickItem *>();
    QVERIFY(menuContent);
    QTest::mouseClick(mw.window, Qt::LeftButton, Qt::NoModifier,
                      menuContent->mapToScene(QPointF(menuContent->width() / 2, 10)).toPoint());
    QVERIFY(GYTest::waitFor([&] { return panel->opacity() == 1; }, 3000));
    QVERIFY(GYTest::waitFor([&] { return !settingsMenu->property("visible").toBool(); }, 3000));
}

void TestMainWindow::unwantedDecodeIsGivenUp_data()
{
    QTest::addColumn<QString>("opened");
    // a later start hands this file over, or "" for the Right key
    QTest::addColumn<QString>("handedOver");
    // the name the picture shown afterwards is asked for
    QTest::addColumn<QString>("shown");
    // the first member shows, and the Right key leads to the one the
    // decoder hangs on (else that is the first picture asked for)
    QTest::addColumn<bool>("byKey");
    // the decoder hangs when it counts the document's pages
    QTest::addColumn<bool>("countHangs");

    // A PNG cut short (64x48, 16 bits): Qt gives up on it at once, the
    // decoder's libraries are asked next.
    const QByteArray cutShort = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452000000400000003010020000007eb9370b"
                                                    "0000000467414d410000b18f0bfc6105000000206348524d00007a26000080");
    const QString dir = m_dir.filePath(QStringLiteral("unwanted"));
    QVERIFY(QDir().mkpath(dir));
    const QString stuck = dir + QStringLiteral("/stuck.png");
    GYTest::writeFile(stuck, cutShort);
    const QString good = dir + QStringLiteral("/good.png");
    QVERIFY(GYTest::solidImage(QSize(80, 60), Qt::green).save(good));
    const QString pdf = dir + QStringLiteral("/doc.pdf");
    GYTest::makePdf(pdf, 3);
    const QString zip = dir + QStringLiteral("/comic.zip");
    GYTest::makeArchive(zip, {{QStringLiteral("p1.png"), cutShort}, {QStringLiteral("p2.dng"), QByteArray("raw")}});
    const QString book = dir + QStringLiteral("/book.cbz");
    GYTest::makeArchive(book, {{QStringLiteral("1.png"), GYTest::pngBytes(QSize(60, 40), Qt::red)},
                               {QStringLiteral("2.png"), cutShort},
                               {QStringLiteral("3.png"), GYTest::pngBytes(QSize(60, 40), Qt::blue)}});
    // an e-book whose cover is a drawing (compressed, named like a JPEG):
    // the decoder draws it while the book is unpacked
    const QString epub = dir + QStringLiteral("/drawn.epub");
    GYTest::makeArchive(epub, {{QStringLiteral("mimetype"), "application/epub+zip"},
                               {QStringLiteral("OEBPS/content.opf"),
                                GYTest::epubPackageDocument(QStringLiteral("Drawn"), {QStringLiteral("c1=c1.xhtml")},
                                                            {QStringLiteral("c1")})},
                               {QStringLiteral("OEBPS/cover.jpg"),
                                GYTest::gzipped(GYTest::svgDrawing(QSize(30, 40), Qt::darkRed))},
                               {QStringLiteral("OEBPS/c1.xhtml"), "<html><body>one</body></html>"}});

    QTest::newRow("another file handed over") << stuck << good << good << false << false;
    QTest::newRow("next page of a document") << pdf << QString() << QStringLiteral("1::PDF::") + pdf << false << false;
    QTest::newRow("next member of an archive") << zip << QString() << QStringLiteral("p2.dng::ARC::") + zip << false
                                               << false;
    QTest::newRow("member reached by a key, another file handed over") << book << good << good << true << false;
    QTest::newRow("pages still counted, another file handed over") << pdf << good << good << false << true;
    QTest::newRow("e-book cover still drawn, another file handed over") << epub << good << good << false << false;
}

// A decode that the window no longer waits for, because another file was
// handed over or the user paged on, is given up at once: its decoder is
// stopped, nothing else is asked of it for that file, and the picture now
// wanted shows long before the decoder's time limit would have ended the
// old request. A stand-in decoder hangs on the first picture (an e-book's
// cover: the book is unpacked meanwhile), says that a document has three
// pages and answers any other page or photo. A member the Right key leads
// to is decoded beside the interface all the same: the window shows the
// member before and answers meanwhile.
void TestMainWindow::unwantedDecodeIsGivenUp()
{
    QFETCH(QString, opened);
    QFETCH(QString, handedOver);
    QFETCH(QString, shown);
    QFETCH(bool, byKey);
    QFETCH(bool, countHangs);
    // what the viewers ask the decoder first
    QCOMPARE(GYCLoadFile::decoderLoaderFor(QStringLiteral("doc.pdf")), QStringLiteral("pdf"));
    QCOMPARE(GYCLoadFile::decoderLoaderFor(QStringLiteral("photo.dng")), QStringLiteral("raw"));

    const QString answers = m_dir.filePath(QStringLiteral("unwanted/answers.json"));
    const QString hung = answers + QStringLiteral(".hung");
    QFile::remove(hung);
    const QSize size(40, 30);
    const QJsonObject picture{{"answer", QJsonObject{{"text", ""}, {"origSize", QJsonArray{size.width(), size.height()}},
                                                     {"size", QJsonArray{size.width(), size.height()}},
                                                     {"format", int(QImage::Format_ARGB32)},
                                                     {"bytesPerLine", size.width() * 4}}},
                              {"pixels", QJsonObject{{"bytes", size.width() * size.height() * 4}, {"argb", "ff3060c0"}}}};
    const QJsonObject pages = countHangs ? QJsonObject{{"hang", 300}}
                                         : QJsonObject{{"answer", QJsonObject{{"text", ""}, {"pages", 3}}}};
    GYTest::writeFile(answers, QJsonDocument(QJsonObject{{"pages", pages},
                                                         {"raw", picture},
                                                         {shown, picture},
                                                         {"*", QJsonObject{{"hang", 300}}}})
                                   .toJson());
    const QByteArray realDecoder = qgetenv("GLIMMORA_DECODER");
    qputenv("GLIMMORA_DECODER", QFile::encodeName(GYTest::decoderStandIn(answers)));
    // Far beyond the bound below: only a request given up ends in time.
    GYCDecoderClient::get().setTimeLimit(60000);
    const auto restore = qScopeGuard([&] {
        GYCDecoderClient::get().setTimeLimit(20000);
        qputenv("GLIMMORA_DECODER", realDecoder);
    });
    const auto hungDecoders = [&] {
        return QString::fromLatin1(GYTest::readFile(hung)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    {
        MainWindow mw;
        QVERIFY(mw.window);
        // the window never waits for the decoder: the whole, from the first
        // file on, takes less than the time limit
        QElapsedTimer whole;
        whole.start();
        laterStart(percent(opened));
        QCOMPARE(mw.constants->property("currentSource").toString(), opened);
        if (byKey) {
            QVERIFY2(mw.viewerChosen(opened), qPrintable(mw.shown()));
            QQuickItem *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
            QVERIFY(viewer);
            auto *image = viewer->findChild<QQuickItem *>(QStringLiteral("imageitem"));
            QVERIFY(GYTest::waitFor(
                [&] { return image->property("status").toInt() == 1 && viewer->property("fileCount").toInt() == 3; }));
            QVERIFY(mw.activate());
            QTest::keyClick(mw.window, Qt::Key_Right);
            QCOMPARE(viewer->property("currentFile").toInt(), 1);
            // asked for, not yet there: the member before stays in view
            QCOMPARE(image->property("status").toInt(), 2);
            QCOMPARE(mw.constants->property("imageStatus").toInt(), 1);
            const QImage shot = mw.window->grabWindow();
            QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), QColor(Qt::red));
        }
        QVERIFY(GYTest::waitFor([&] { return hungDecoders().size() == 1; }, 30000));
        const qint64 pid = hungDecoders().constFirst().toLongLong();
        QVERIFY(pid > 0);
        QQuickItem *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
        QVERIFY(viewer);

        QElapsedTimer timer;
        timer.start();
        if (!handedOver.isEmpty()) {
            laterStart(percent(handedOver));
        } else {
            // the pages are known, and the window has the keys
            QVERIFY(GYTest::waitFor([&] {
                return viewer->property("fileCount").toInt() == 2 || viewer->property("pageCount").toInt() == 3;
            }));
            QVERIFY(mw.activate());
            QTest::keyClick(mw.window, Qt::Key_Right);
        }
        const QUrl wanted(QStringLiteral("image://full/") + GYCScriptsFilesPaths::get().toPercentEncoding(shown));
        QQuickItem *image = nullptr;
        QVERIFY2(GYTest::waitFor([&] {
                     viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
                     image = viewer ? viewer->findChild<QQuickItem *>(QStringLiteral("imageitem")) : nullptr;
                     return image && image->property("source").toUrl() == wanted && image->property("status").toInt() == 1;
                 }, 20000),
                 qPrintable(image ? image->property("source").toString() : QStringLiteral("no image")));
        QVERIFY2(timer.elapsed() < 20000, qPrintable(QStringLiteral("shown after %1 ms").arg(timer.elapsed())));
        QVERIFY2(whole.elapsed() < 45000, qPrintable(QStringLiteral("shown after %1 ms in all").arg(whole.elapsed())));
        // the decoder that hung was stopped
        QVERIFY(GYTest::waitFor([&] { return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }, 5000));
    }
    // The window has gone, and its image thread with it: nothing more was
    // asked of a decoder for the file given up.
    QCOMPARE(hungDecoders().size(), 1);
}

void TestMainWindow::extremeShapes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("wide");
    QTest::newRow("65535 x 1") << QStringLiteral("line-65535x1.gif") << true;
    QTest::newRow("1 x 65535") << QStringLiteral("line-1x65535.gif") << false;
}

// A red GIF of one pixel across and 65535 along is shown as a red line
// across the image area, not as the error icon.
void TestMainWindow::extremeShapes()
{
    QFETCH(QString, name);
    QFETCH(bool, wide);
    QTemporaryDir dir;
    GYTest::runFixtureScript(QStringLiteral("make_hostile.py"), {dir.path(), name});
    const QString path = dir.filePath(name);

    MainWindow mw(kDefaultSettings, percent(path));
    QVERIFY(mw.window);
    const auto inner = [&]() -> QQuickItem * {
        auto *viewer = mw.item("imageloader")->property("item").value<QQuickItem *>();
        return viewer ? viewer->findChild<QQuickItem *>(QStringLiteral("imageitem")) : nullptr;
    };
    // ready, and still the picture's own address (the error icon takes its place)
    QVERIFY(GYTest::waitFor([&] { return mw.constants->property("imageStatus").toInt() == 1 && inner(); }, 60000));
    QCOMPARE(QString::fromUtf8(QByteArray::fromPercentEncoding(inner()->property("source").toUrl().toString().toUtf8())),
             QStringLiteral("image://full/") + path);

    // on screen: a red line, one pixel across
    QRect red;
    const bool shown = GYTest::waitFor(
        [&] {
            const QImage shot = mw.window->grabWindow();
            red = QRect();
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                        red |= QRect(x, y, 1, 1);
                }
            }
            const int along = wide ? red.width() : red.height();
            const int across = wide ? red.height() : red.width();
            return along >= 100 && across == 1;
        },
        60000);
    QVERIFY2(shown, qPrintable(QStringLiteral("red: %1x%2 at %3,%4").arg(red.width()).arg(red.height()).arg(red.x()).arg(red.y())));
}

namespace {

// Counts the pictures a video sink hands on, without keeping them.
class FrameCounter : public QObject
{
    Q_OBJECT

public slots:
    void frame() { ++frames; }

public:
    int frames = 0;
};

// When Qt's GStreamer back end last gave up starting a video surface because
// the interface thread did not answer it within a second (its warning comes
// from a streaming thread): milliseconds on surfaceClock, -1 for never.
QElapsedTimer surfaceClock;
std::atomic<qint64> lastSurfaceFailure{-1};
QtMessageHandler previousHandler = nullptr;

void noteSurfaceFailure(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("Failed to start video surface")))
        lastSurfaceFailure = surfaceClock.elapsed();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

void TestMainWindow::videoStartsWhileBusy_data()
{
    QTest::addColumn<bool>("untilGivenUp");
    // the back end tries again a second after each failure, until the
    // stream gives up with an error
    QTest::newRow("held until the back end gives up") << true;
    // the window's first frame comes while the video is still starting
    QTest::newRow("held three seconds") << false;
}

// A video given at start-up while the interface thread is held busy right
// after the player was made, as on a loaded machine: the video surface
// fails to start, and the player must play all the same.
void TestMainWindow::videoStartsWhileBusy()
{
    QFETCH(bool, untilGivenUp);
    GY_REQUIRE_TOOL(QStringLiteral("gst-launch-1.0"), QStringLiteral("gstreamer1.0-tools"));
    const QString missing = GYTest::missingGstElements({{QStringLiteral("videotestsrc"), QStringLiteral("gstreamer1.0-plugins-base")},
                                                        {QStringLiteral("vp8enc"), QStringLiteral("gstreamer1.0-plugins-good")},
                                                        {QStringLiteral("webmmux"), QStringLiteral("gstreamer1.0-plugins-good")}});
    if (!missing.isEmpty())
        QFAIL(qPrintable(missing));
    // five seconds of red, 320 x 240
    const QString clip = m_dir.filePath(QStringLiteral("red clip.webm"));
    if (!QFileInfo::exists(clip)) {
        QVERIFY(GYTest::gstLaunch(QStringLiteral("videotestsrc pattern=red num-buffers=150 ! "
                                                 "video/x-raw,width=320,height=240,framerate=30/1 ! vp8enc ! webmmux ! "
                                                 "filesink location=\"%1\"")
                                      .arg(clip)));
    }

    surfaceClock.start();
    lastSurfaceFailure = -1;
    previousHandler = qInstallMessageHandler(noteSurfaceFailure);
    const auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(previousHandler); });

    // The first thing the event loop does after start-up: the interface
    // thread stays busy, at most a minute.
    bool released = false;
    QTimer hold;
    hold.setSingleShot(true);
    connect(&hold, &QTimer::timeout, [untilGivenUp, &released] {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 60000) {
            const qint64 last = lastSurfaceFailure;
            if (untilGivenUp ? last >= 0 && surfaceClock.elapsed() - last > 3000 : held.elapsed() >= 3000)
                break;
            QThread::msleep(10);
        }
        released = true;
    });
    // What the file is has been read already, as the start-up begins to
    // read it while the window is built: the player is made with the
    // window, and the hold follows at once.
    QVERIFY(GYTest::waitFor([&] { return GYCFileLook::get().lookAt(clip); }, 30000));
    hold.start(0);
    MainWindow mw(kDefaultSettings, percent(clip));
    QVERIFY(mw.window);
    QObject *viewer = mw.item("imageloader")->property("item").value<QObject *>();
    QVERIFY(viewer);
    QCOMPARE(viewer->objectName(), QStringLiteral("GYVideoQt"));
    // The pictures the output shown now received: a video loaded anew
    // plays in a new player, with an output of its own.
    QPointer<QQuickItem> output;
    std::unique_ptr<FrameCounter> counter;
    const auto frames = [&] {
        auto *now = viewer->property("output").value<QQuickItem *>();
        if (!counter || now != output) {
            output = now;
            counter = std::make_unique<FrameCounter>();
            QObject *sink = now ? now->property("videoSink").value<QObject *>() : nullptr;
            if (sink)
                QObject::connect(sink, SIGNAL(videoFrameChanged(QVideoFrame)), counter.get(), SLOT(frame()));
        }
        return counter->frames;
    };
    frames();
    QVERIFY(output);
    QVERIFY(GYTest::waitFor([&] { return released; }, 90000));
    if (untilGivenUp)
        QVERIFY2(lastSurfaceFailure >= 0, "the back end never gave up starting the video surface");

    // pictures keep coming (a second of them), and the position moves on
    const bool playing = GYTest::waitFor([&] { return frames() >= 30; }, 60000);
    QVERIFY2(playing, qPrintable(QStringLiteral("%1 pictures, position %2, media status %3")
                                     .arg(frames())
                                     .arg(viewer->property("position").toLongLong())
                                     .arg(viewer->property("player").value<QObject *>()->property("mediaStatus").toInt())));
    const qint64 position = viewer->property("position").toLongLong();
    QVERIFY(GYTest::waitFor([&] { return viewer->property("position").toLongLong() != position; }, 10000));

    // and the middle of the video is red on screen
    QColor middle;
    const bool red = GYTest::waitFor(
        [&] {
            frames();
            if (!output)
                return false;
            const QPoint centre = output->mapToScene(QPointF(output->width() / 2, output->height() / 2)).toPoint();
            middle = mw.window->grabWindow().pixelColor(centre);
            return middle.red() > 200 && middle.green() < 60 && middle.blue() < 60;
        },
        10000);
    QVERIFY2(red, qPrintable(QStringLiteral("the middle is %1").arg(middle.name())));
}

GY_TEST_MAIN(TestMainWindow)

#include "tst_mainwindow.moc"
