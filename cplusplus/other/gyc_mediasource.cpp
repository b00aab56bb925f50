#include "other/gyc_mediasource.h"

#include "files/gyc_filelook.h"
#include "files/gyc_loadhelpers.h"
#include "other/gyc_detachedwork.h"

#include <QDebug>
#include <QFile>
#include <QUrl>

#include <gst/base/gstbasesrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// how long a read asked for on the interface's thread is waited for
constexpr int interfacePatienceMs = 100;

// What a source shares with its reader thread, from one start to its stop.
// The reader answers one read at a time; a read asked for while another is
// on its way is answered after it (the one on its way was given up).
struct ReadState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::string path;
    // the source stopped: the reader ends once its read returns
    bool gone = false;
    // a flush or a stop is under way: a read waited for is given up
    bool flushing = false;
    // the read asked for last, not taken up by the reader yet
    bool asked = false;
    guint64 offset = 0;
    guint length = 0;
    quint64 serial = 0;
    // the read answered last
    quint64 answered = 0;
    std::vector<char> data;
    // errno of a failed read, 0 when it worked
    int error = 0;
    // why the file was not opened, empty when it was
    std::string refusal;
    // the open was tried; the file's size once opened, else -1
    bool opened = false;
    gint64 size = -1;
};

void readOn(const std::shared_ptr<ReadState> &state)
{
    std::unique_lock lock(state->mutex);
    const std::string path = state->path;
    lock.unlock();
    // Opened at once, so that the size is known early. Only a regular
    // file is: a FIFO would hold the opening until a writer came, and a
    // device might be read for ever.
    QString why;
    const int handle = GYCLoadHelpers::openRegular(QFile::decodeName(path.c_str()), &why);
    struct stat info {};
    const bool known = handle >= 0 && ::fstat(handle, &info) == 0;
    if (handle < 0)
        qWarning().noquote() << why;
    lock.lock();
    if (known)
        state->size = gint64(info.st_size);
    if (handle < 0)
        state->refusal = why.toStdString();
    state->opened = true;
    state->changed.notify_all();
    for (;;) {
        state->changed.wait(lock, [&] { return state->gone || state->asked; });
        if (state->gone)
            break;
        state->asked = false;
        const guint64 offset = state->offset;
        const guint length = state->length;
        const quint64 serial = state->serial;
        lock.unlock();
        std::vector<char> data;
        int error = 0;
        if (handle >= 0) {
            data.resize(length);
            bool failed = false;
            const qint64 got = GYCLoadHelpers::readAt(handle, data.data(), qint64(length), qint64(offset), &failed);
            error = failed ? errno : 0;
            data.resize(size_t(std::max<qint64>(got, 0)));
            if (failed && got > 0)
                error = 0;
        }
        lock.lock();
        state->answered = serial;
        state->data = std::move(data);
        state->error = error;
        state->changed.notify_all();
    }
    lock.unlock();
    if (handle >= 0)
        ::close(handle);
}

// The pipelines of the sources that have started and not stopped yet,
// with the address each plays; held weakly, so that a pipeline goes when
// its player lets it go.
struct Playing
{
    const void *source = nullptr;
    std::string address;
    GWeakRef pipeline;
};

std::mutex playingMutex;
// (each entry stays where it is: a weak reference must not move)
std::vector<std::unique_ptr<Playing>> playing;

void notePlaying(const void *source, const std::string &address, GstObject *pipeline)
{
    auto entry = std::make_unique<Playing>();
    entry->source = source;
    entry->address = address;
    g_weak_ref_init(&entry->pipeline, pipeline);
    std::lock_guard lock(playingMutex);
    playing.push_back(std::move(entry));
}

void noteStopped(const void *source)
{
    std::lock_guard lock(playingMutex);
    for (auto it = playing.begin(); it != playing.end();) {
        if ((*it)->source == source) {
            g_weak_ref_clear(&(*it)->pipeline);
            it = playing.erase(it);
        } else {
            ++it;
        }
    }
}

// The outermost bin that holds element, referenced; null when element
// stands in none.
GstObject *pipelineOf(GstElement *element)
{
    GstObject *top = gst_object_get_parent(GST_OBJECT(element));
    if (!top)
        return nullptr;
    while (GstObject *parent = gst_object_get_parent(top)) {
        gst_object_unref(top);
        top = parent;
    }
    if (!GST_IS_PIPELINE(top)) {
        gst_object_unref(top);
        return nullptr;
    }
    return top;
}

GstElement *elementOf(const GYCMediaSource::Pipeline &pipeline)
{
    return static_cast<GstElement *>(pipeline.get());
}

} // namespace

extern "C" {

struct GYMediaFileSrc
{
    GstBaseSrc parent;
    gchar *uri;
    gchar *path;
    // (a pointer: GObject knows nothing of C++ members)
    std::shared_ptr<ReadState> *state;
};

struct GYMediaFileSrcClass
{
    GstBaseSrcClass parent_class;
};

static void gy_media_file_src_uri_handler_init(gpointer iface, gpointer data);

G_DEFINE_TYPE_WITH_CODE(GYMediaFileSrc, gy_media_file_src, GST_TYPE_BASE_SRC,
                        G_IMPLEMENT_INTERFACE(GST_TYPE_URI_HANDLER, gy_media_file_src_uri_handler_init))

} // extern "C"

namespace {

GYMediaFileSrc *self(gpointer object)
{
    return reinterpret_cast<GYMediaFileSrc *>(object);
}

std::shared_ptr<ReadState> stateOf(GYMediaFileSrc *src)
{
    GST_OBJECT_LOCK(src);
    std::shared_ptr<ReadState> state = *src->state;
    GST_OBJECT_UNLOCK(src);
    return state;
}

// The reader ends once its read returns.
void letGo(const std::shared_ptr<ReadState> &state)
{
    if (!state)
        return;
    std::lock_guard lock(state->mutex);
    state->gone = true;
    state->changed.notify_all();
}

void finalize(GObject *object)
{
    GYMediaFileSrc *src = self(object);
    noteStopped(src);
    letGo(*src->state);
    delete src->state;
    g_free(src->uri);
    g_free(src->path);
    G_OBJECT_CLASS(gy_media_file_src_parent_class)->finalize(object);
}

gboolean start(GstBaseSrc *base)
{
    GYMediaFileSrc *src = self(base);
    GST_OBJECT_LOCK(src);
    const std::string path = src->path ? src->path : "";
    const std::string address = src->uri ? src->uri : "";
    GST_OBJECT_UNLOCK(src);
    if (path.empty()) {
        GST_ELEMENT_ERROR(src, RESOURCE, NOT_FOUND, ("No file to play"), (nullptr));
        return FALSE;
    }
    auto state = std::make_shared<ReadState>();
    state->path = path;
    GST_OBJECT_LOCK(src);
    *src->state = state;
    GST_OBJECT_UNLOCK(src);
    // nothing is read here: the state change that starts the source is
    // made on the interface's thread
    GYCDetachedWork::start([state]() { readOn(state); });
    if (GstObject *pipeline = pipelineOf(GST_ELEMENT(base))) {
        notePlaying(src, address, pipeline);
        gst_object_unref(pipeline);
    }
    return TRUE;
}

gboolean stop(GstBaseSrc *base)
{
    GYMediaFileSrc *src = self(base);
    GST_OBJECT_LOCK(src);
    std::shared_ptr<ReadState> state;
    state.swap(*src->state);
    GST_OBJECT_UNLOCK(src);
    letGo(state);
    noteStopped(src);
    return TRUE;
}

gboolean isSeekable(GstBaseSrc *)
{
    return TRUE;
}

// The file's size, -1 while it is not known. A streaming thread (a
// demuxer asking how long the stream is) waits for the open as it would
// for a read; the interface's thread never waits.
gint64 sizeOf(ReadState &state)
{
    std::unique_lock lock(state.mutex);
    if (!GYCFileLook::onInterfaceThread())
        state.changed.wait(lock, [&] { return state.opened || state.flushing || state.gone; });
    return state.size;
}

// Base sources take the size once, when they start, which is before the
// file was opened: it is told them once it is known.
void noteSize(GstBaseSrc *base, gint64 size)
{
    if (size < 0)
        return;
    GST_OBJECT_LOCK(base);
    if (base->segment.format == GST_FORMAT_BYTES)
        base->segment.duration = size;
    GST_OBJECT_UNLOCK(base);
}

gboolean getSize(GstBaseSrc *base, guint64 *size)
{
    const auto state = stateOf(self(base));
    if (!state)
        return FALSE;
    const gint64 known = sizeOf(*state);
    if (known < 0)
        return FALSE;
    *size = guint64(known);
    return TRUE;
}

gboolean query(GstBaseSrc *base, GstQuery *query)
{
    if (GST_QUERY_TYPE(query) == GST_QUERY_DURATION) {
        GstFormat format;
        gst_query_parse_duration(query, &format, nullptr);
        guint64 size = 0;
        if (format == GST_FORMAT_BYTES && getSize(base, &size)) {
            noteSize(base, gint64(size));
            gst_query_set_duration(query, GST_FORMAT_BYTES, gint64(size));
            return TRUE;
        }
    }
    return GST_BASE_SRC_CLASS(gy_media_file_src_parent_class)->query(base, query);
}

gboolean unlock(GstBaseSrc *base)
{
    if (const auto state = stateOf(self(base))) {
        std::lock_guard lock(state->mutex);
        state->flushing = true;
        state->changed.notify_all();
    }
    return TRUE;
}

gboolean unlockStop(GstBaseSrc *base)
{
    if (const auto state = stateOf(self(base))) {
        std::lock_guard lock(state->mutex);
        state->flushing = false;
    }
    return TRUE;
}

GstFlowReturn fill(GstBaseSrc *base, guint64 offset, guint length, GstBuffer *buffer)
{
    GYMediaFileSrc *src = self(base);
    const auto state = stateOf(src);
    if (!state)
        return GST_FLOW_FLUSHING;
    std::unique_lock lock(state->mutex);
    if (state->flushing)
        return GST_FLOW_FLUSHING;
    const quint64 serial = ++state->serial;
    state->asked = true;
    state->offset = offset;
    state->length = length;
    state->changed.notify_all();
    const auto answered = [&] { return state->flushing || state->gone || state->answered == serial; };
    // A demuxer may read while it seeks, on the thread that asked for the
    // seek: on the interface's, the read is waited for a moment at most
    // (the seek then goes without it).
    if (GYCFileLook::onInterfaceThread())
        state->changed.wait_for(lock, std::chrono::milliseconds(interfacePatienceMs), answered);
    else
        state->changed.wait(lock, answered);
    if (state->answered != serial)
        return GST_FLOW_FLUSHING;
    if (!state->refusal.empty() || state->error != 0) {
        // (posted without the lock: the bus may answer on this thread)
        const bool openFailed = !state->refusal.empty();
        const std::string reason = openFailed ? state->refusal : std::string(std::strerror(state->error));
        const std::string path = state->path;
        lock.unlock();
        if (openFailed)
            GST_ELEMENT_ERROR(src, RESOURCE, OPEN_READ, ("Could not open %s", path.c_str()), ("%s", reason.c_str()));
        else
            GST_ELEMENT_ERROR(src, RESOURCE, READ, ("Could not read %s", path.c_str()), ("%s", reason.c_str()));
        return GST_FLOW_ERROR;
    }
    if (state->data.empty())
        return GST_FLOW_EOS;
    const gsize got = state->data.size();
    gst_buffer_fill(buffer, 0, state->data.data(), got);
    state->data.clear();
    const gint64 size = state->size;
    lock.unlock();
    noteSize(base, size);
    if (got < length)
        gst_buffer_resize(buffer, 0, gssize(got));
    GST_BUFFER_OFFSET(buffer) = offset;
    GST_BUFFER_OFFSET_END(buffer) = offset + got;
    return GST_FLOW_OK;
}

// The URI handler: "glimmora-file:" with the rest of a file: address.

GstURIType uriType(GType)
{
    return GST_URI_SRC;
}

const gchar *const *uriProtocols(GType)
{
    static const gchar *protocols[] = {GYCMediaSource::scheme, nullptr};
    return protocols;
}

gchar *getUri(GstURIHandler *handler)
{
    GYMediaFileSrc *src = self(handler);
    GST_OBJECT_LOCK(src);
    gchar *uri = g_strdup(src->uri);
    GST_OBJECT_UNLOCK(src);
    return uri;
}

gboolean setUri(GstURIHandler *handler, const gchar *uri, GError **error)
{
    GYMediaFileSrc *src = self(handler);
    const QByteArray given(uri ? uri : "");
    const QByteArray prefix = QByteArray(GYCMediaSource::scheme) + ':';
    QUrl url;
    if (given.startsWith(prefix)) {
        url = QUrl::fromEncoded(QByteArray("file:") + given.mid(prefix.size()), QUrl::StrictMode);
    }
    // an absolute path on this machine, nothing beside it
    const bool local = url.isValid() && url.isLocalFile() && url.path().startsWith(QLatin1Char('/'))
                       && (url.host().isEmpty() || url.host() == QLatin1String("localhost")) && !url.hasQuery()
                       && !url.hasFragment();
    if (!local) {
        g_set_error(error, GST_URI_ERROR, GST_URI_ERROR_BAD_URI, "Not a local file address: %s", given.constData());
        return FALSE;
    }
    GST_OBJECT_LOCK(src);
    g_free(src->uri);
    g_free(src->path);
    src->uri = g_strdup(uri);
    src->path = g_strdup(QFile::encodeName(url.toLocalFile()).constData());
    GST_OBJECT_UNLOCK(src);
    return TRUE;
}

gboolean registerElement(GstPlugin *plugin)
{
    return gst_element_register(plugin, "glimmorafilesrc", GST_RANK_PRIMARY, gy_media_file_src_get_type());
}

} // namespace

extern "C" {

static void gy_media_file_src_uri_handler_init(gpointer iface, gpointer)
{
    auto *handler = static_cast<GstURIHandlerInterface *>(iface);
    handler->get_type = uriType;
    handler->get_protocols = uriProtocols;
    handler->get_uri = getUri;
    handler->set_uri = setUri;
}

static void gy_media_file_src_class_init(GYMediaFileSrcClass *klass)
{
    G_OBJECT_CLASS(klass)->finalize = finalize;
    auto *element = GST_ELEMENT_CLASS(klass);
    static GstStaticPadTemplate srcTemplate = GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
    gst_element_class_add_static_pad_template(element, &srcTemplate);
    gst_element_class_set_static_metadata(element, "Glimmora file source", "Source/File",
                                          "Reads a local file on a thread of its own", "Glimmora");
    auto *base = GST_BASE_SRC_CLASS(klass);
    base->start = start;
    base->stop = stop;
    base->is_seekable = isSeekable;
    base->get_size = getSize;
    base->query = query;
    base->unlock = unlock;
    base->unlock_stop = unlockStop;
    base->fill = fill;
}

static void gy_media_file_src_init(GYMediaFileSrc *src)
{
    src->uri = nullptr;
    src->path = nullptr;
    src->state = new std::shared_ptr<ReadState>();
}

} // extern "C"

namespace GYCMediaSource {

QString urlFor(const QString &path)
{
    static std::once_flag once;
    std::call_once(once, []() {
        if (!gst_is_initialized())
            gst_init(nullptr, nullptr);
        if (!gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "glimmorafile",
                                        "Local files read on a thread of their own", registerElement, "1.0",
                                        "unknown", "glimmora", "glimmora", "none"))
            qWarning() << "The media file source could not be registered";
    });
    const QString file = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    return QString::fromLatin1(scheme) + file.mid(4);
}

std::vector<Pipeline> pipelinesPlaying(const QByteArray &address)
{
    std::vector<Pipeline> found;
    std::lock_guard lock(playingMutex);
    for (const auto &entry : playing) {
        if (entry->address != address.toStdString())
            continue;
        auto *pipeline = static_cast<GstElement *>(g_weak_ref_get(&entry->pipeline));
        if (!pipeline)
            continue;
        const bool known = std::any_of(found.begin(), found.end(),
                                       [&](const Pipeline &other) { return other.get() == pipeline; });
        if (known)
            gst_object_unref(pipeline);
        else
            found.emplace_back(pipeline, [](void *object) { gst_object_unref(object); });
    }
    return found;
}

void stop(const Pipeline &pipeline)
{
    GstElement *element = elementOf(pipeline);
    if (!element)
        return;
    // (the player's own handling of what the pipeline tells would change
    // its state again, on the interface's thread)
    if (GstBus *bus = gst_element_get_bus(element)) {
        gst_bus_set_flushing(bus, TRUE);
        gst_object_unref(bus);
    }
    gst_element_set_state(element, GST_STATE_NULL);
}

bool isStopped(const Pipeline &pipeline)
{
    GstElement *element = elementOf(pipeline);
    if (!element)
        return true;
    GstState state = GST_STATE_VOID_PENDING;
    GstState pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn result = gst_element_get_state(element, &state, &pending, 0);
    return result == GST_STATE_CHANGE_SUCCESS && state == GST_STATE_NULL && pending == GST_STATE_VOID_PENDING;
}

} // namespace GYCMediaSource
