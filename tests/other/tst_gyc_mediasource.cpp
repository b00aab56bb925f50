// The file source media players read local files through: the addresses it
// takes, what is no regular file, which it never opens, a read that does
// not return, which stopping the player ends at once, and the players'
// pipelines found by the address they play.
#include "other/gyc_detachedwork.h"
#include "other/gyc_mediasource.h"

#include "gystallingfilesystem.h"
#include "gytesthelper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gst/gst.h>

#include <optional>

#include <sys/stat.h>

namespace {

// The source made for an address, null when the address is refused.
GstElement *sourceFor(const QString &address)
{
    GError *error = nullptr;
    GstElement *element = gst_element_make_from_uri(GST_URI_SRC, address.toUtf8().constData(), nullptr, &error);
    g_clear_error(&error);
    return element;
}

// A pipeline of our source on address and a sink that takes what it
// reads, playing; null when it cannot be made.
GstElement *playingPipeline(const char *name, const QString &address)
{
    GstElement *pipeline = gst_pipeline_new(name);
    GstElement *source = sourceFor(address);
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    if (!pipeline || !source || !sink) {
        for (GstElement *made : {pipeline, source, sink}) {
            if (made)
                gst_object_unref(made);
        }
        return nullptr;
    }
    gst_bin_add_many(GST_BIN(pipeline), source, sink, nullptr);
    if (!gst_element_link(source, sink)) {
        gst_object_unref(pipeline);
        return nullptr;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    return pipeline;
}

} // namespace

class TestMediaSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addresses_data();
    void addresses();
    void notRegularFile_data();
    void notRegularFile();
    void stopEndsAWaitingRead();
    void pipelinesByTheirAddress();
};

void TestMediaSource::initTestCase()
{
    // (the source is registered with the first address)
    QVERIFY(GYCMediaSource::urlFor(QStringLiteral("/")).startsWith(QLatin1String("glimmora-file:///")));
}

void TestMediaSource::addresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("taken");
    QTest::newRow("made for a path with blanks, signs and umlauts")
        << GYCMediaSource::urlFor(QStringLiteral("/tmp/a b/ü#%?.mp3")) << true;
    QTest::newRow("this machine by name") << QStringLiteral("glimmora-file://localhost/tmp/a.mp3") << true;
    QTest::newRow("another machine") << QStringLiteral("glimmora-file://example.org/tmp/a.mp3") << false;
    QTest::newRow("a query") << QStringLiteral("glimmora-file:///tmp/a.mp3?x=1") << false;
    QTest::newRow("a fragment") << QStringLiteral("glimmora-file:///tmp/a.mp3#x") << false;
    QTest::newRow("a relative path") << QStringLiteral("glimmora-file:a.mp3") << false;
    QTest::newRow("no path") << QStringLiteral("glimmora-file://") << false;
}

void TestMediaSource::addresses()
{
    QFETCH(QString, address);
    QFETCH(bool, taken);
    GstElement *source = sourceFor(address);
    QCOMPARE(source != nullptr, taken);
    if (!source)
        return;
    gchar *uri = gst_uri_handler_get_uri(GST_URI_HANDLER(source));
    QCOMPARE(QString::fromUtf8(uri), address);
    g_free(uri);
    gst_object_unref(source);
}

// What is no regular file is refused with an error from the first read,
// and never opened: a FIFO without a writer would hold its opening (a
// FIFO's watch lets such an opening go, so that a fault fails here), a
// device would be read for ever. Nothing of the source is left running.
void TestMediaSource::notRegularFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a FIFO") << QStringLiteral("fifo");
    QTest::newRow("a device") << QStringLiteral("device");
    QTest::newRow("a folder") << QStringLiteral("folder");
}

void TestMediaSource::notRegularFile()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("named like music.ogg"));
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else
        path = QStringLiteral("/dev/zero");
    // (a writer may open a device too: only a FIFO is watched)
    std::optional<GYTest::FifoWatch> watch;
    if (kind == QLatin1String("fifo"))
        watch.emplace(path);
    const int runningBefore = GYCDetachedWork::stillRunning();

    GstElement *pipeline = playingPipeline("special", GYCMediaSource::urlFor(path));
    QVERIFY(pipeline);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message =
        gst_bus_timed_pop_filtered(bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
    QString seen = QStringLiteral("nothing");
    bool refused = false;
    if (message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError *error = nullptr;
        gchar *debug = nullptr;
        gst_message_parse_error(message, &error, &debug);
        seen = QStringLiteral("%1 (%2)").arg(QString::fromUtf8(error->message), QString::fromUtf8(debug));
        refused = g_error_matches(error, GST_RESOURCE_ERROR, GST_RESOURCE_ERROR_OPEN_READ)
                  && QString::fromUtf8(debug).contains(QLatin1String("Not a regular file"));
        g_clear_error(&error);
        g_free(debug);
    } else if (message) {
        seen = QStringLiteral("the end of the stream");
    }
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    QCOMPARE(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    gst_object_unref(pipeline);

    QVERIFY2(refused, qPrintable(QStringLiteral("saw ") + seen));
    QVERIFY2(!watch || !watch->opened(), "the FIFO was opened");
    QVERIFY2(GYTest::waitFor([&] { return GYCDetachedWork::stillRunning() <= runningBefore; }),
             qPrintable(QStringLiteral("%1 thread(s) still running").arg(GYCDetachedWork::stillRunning() - runningBefore)));
}

// A source whose read waits (a share that stopped answering) is stopped at
// once, and its reading ends when the read is answered.
void TestMediaSource::stopEndsAWaitingRead()
{
    GYTest::StallingFileSystem stalling;
    if (!stalling.problem().isEmpty())
        GY_SKIP_UNAVAILABLE(stalling.problem());
    const QString path = stalling.addFile(QStringLiteral("stall.mp3"), QByteArray(256 * 1024, 'x'));
    constexpr int holdMs = 60000;
    stalling.holdReadsFrom(0, holdMs);
    const int runningBefore = GYCDetachedWork::stillRunning();

    GstElement *pipeline = playingPipeline("stalled", GYCMediaSource::urlFor(path));
    QVERIFY(pipeline);
    QVERIFY2(GYTest::waitFor([&] { return stalling.heldNow() > 0; }), "the file is being read");

    QElapsedTimer stopping;
    stopping.start();
    QCOMPARE(gst_element_set_state(pipeline, GST_STATE_NULL), GST_STATE_CHANGE_SUCCESS);
    gst_object_unref(pipeline);
    QVERIFY2(stalling.heldNow() > 0 && stopping.elapsed() < holdMs / 2, "the stop waited for the read");

    stalling.release();
    QVERIFY2(GYTest::waitFor([&] { return GYCDetachedWork::stillRunning() <= runningBefore; }),
             "the reading did not end with the read's answer");
}

// A source that has started knows the pipeline it stands in (the outermost
// bin, also through a bin of its own, as a decoder holds it) by the address
// it plays, until it stops; stop() takes that pipeline down to its null
// state.
void TestMediaSource::pipelinesByTheirAddress()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a b.ogg"));
    GYTest::writeFile(path, QByteArray(64 * 1024, 'x'));
    const QByteArray address = GYCMediaSource::urlFor(path).toUtf8();
    const QByteArray other = GYCMediaSource::urlFor(dir.filePath(QStringLiteral("other.ogg"))).toUtf8();

    GstElement *pipeline = gst_pipeline_new("player");
    GstElement *bin = gst_bin_new("decoder");
    GstElement *source = sourceFor(QString::fromUtf8(address));
    GstElement *sink = gst_element_factory_make("fakesink", nullptr);
    QVERIFY(pipeline && bin && source && sink);
    gst_bin_add(GST_BIN(bin), source);
    GstPad *pad = gst_element_get_static_pad(source, "src");
    gst_element_add_pad(bin, gst_ghost_pad_new("src", pad));
    gst_object_unref(pad);
    gst_bin_add_many(GST_BIN(pipeline), bin, sink, nullptr);
    QVERIFY(gst_element_link(bin, sink));
    QVERIFY2(GYCMediaSource::pipelinesPlaying(address).empty(), "known before it started");

    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    QCOMPARE(gst_element_get_state(pipeline, nullptr, nullptr, 30 * GST_SECOND), GST_STATE_CHANGE_SUCCESS);
    std::vector<GYCMediaSource::Pipeline> found = GYCMediaSource::pipelinesPlaying(address);
    QCOMPARE(found.size(), size_t(1));
    QCOMPARE(found.front().get(), static_cast<void *>(pipeline));
    QVERIFY(GYCMediaSource::pipelinesPlaying(other).empty());
    QVERIFY(!GYCMediaSource::isStopped(found.front()));

    GYCMediaSource::stop(found.front());
    QVERIFY(GYCMediaSource::isStopped(found.front()));
    QVERIFY2(GYCMediaSource::pipelinesPlaying(address).empty(), "still known once stopped");
    found.clear();
    gst_object_unref(pipeline);
}

GY_TEST_MAIN(TestMediaSource)

#include "tst_gyc_mediasource.moc"
