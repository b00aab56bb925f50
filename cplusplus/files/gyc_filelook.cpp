/*
 * Finds what a file's name alone does not tell (its MIME type by content, whether its head reads
 * as text, whether it is ISO media or animated, and the photo-sphere and motion-photo marks in its
 * XMP) on detached work, so that a file on a share that stops answering holds no caller. begin()
 * keeps one entry per path and version, trimmed to the latest keptLooks, and starts one read per
 * entry; the read fills the entry under m_mutex, wakes m_done and emits looked() on the
 * interface's thread. lookAt() only starts a look and reports it late by timer, await() blocks a
 * worker until the look is done, its limit passes or it is no longer wanted, and known() gives
 * finished looks only. Paths without a regular-file version get a look by name at once.
 */
#include "files/gyc_filelook.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_exiv2.h"
#include "files/gyc_headfirstfile.h"
#include "files/gyc_loadhelpers.h"
#include "other/gyc_detachedwork.h"
#include "other/gyc_textfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeDatabase>
#include <QStringConverter>
#include <QThread>
#include <QTimer>

namespace {

// the looks kept, the latest ones
constexpr qsizetype keptLooks = 32;

} // namespace

GYCFileLook &GYCFileLook::get()
{
    // Never destroyed: a look left behind may answer while the program ends.
    static GYCFileLook *instance = new GYCFileLook;
    return *instance;
}

GYCFileLook::GYCFileLook()
{
    // its answers and time limits run on the interface's thread
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

// The decoder's time limit bounds both lookAt()'s late report and await()'s default wait.
int GYCFileLook::timeLimit()
{
    return GYCDecoderClient::get().timeLimit();
}

void GYCFileLook::markInterfaceThread()
{
    s_interfaceThread = QThread::currentThread();
}

// lookFor() uses this to keep the thread recorded by markInterfaceThread() from ever waiting.
bool GYCFileLook::onInterfaceThread()
{
    return QThread::currentThread() == s_interfaceThread.load();
}

// Web addresses, PDF pages, archive members and anything that is not a regular file have no
// version; callers then answer by name.
std::optional<GYCFileLook::Version> GYCFileLook::versionOf(const QString &path)
{
    if (path.startsWith(QLatin1String("http:")) || path.startsWith(QLatin1String("https:"))
        || path.contains(QLatin1String("::PDF::")) || path.contains(QLatin1String("::ARC::")))
        return std::nullopt;
    const Version version = GYCLoadHelpers::fileVersion(path);
    if (!version.regular)
        return std::nullopt;
    return version;
}

GYCFileLook::Look GYCFileLook::byName(const QString &path)
{
    Look look;
    // (a folder by what it is; the database's lock is held for no more
    // than the name)
    const QMimeDatabase mimeTypes;
    look.mimeType = QFileInfo(path).isDir() ? mimeTypes.mimeTypeForName(QStringLiteral("inode/directory")).name()
                                            : mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    return look;
}

// The head is read once and every test below works on it in memory; a head that cannot be opened
// falls back to the name.
GYCFileLook::Look GYCFileLook::read(const QString &path)
{
    GYCHeadFirstFile file(path);
    if (!file.openHead())
        return byName(path);
    const QByteArray &head = file.head();

    Look look;
    // Qt's MIME database holds a lock of its own while it reads a file:
    // it gets the head from memory
    const QMimeDatabase mimeTypes;
    const QByteArray sniffed = head.left(GYCHeadFirstFile::mimeHeadBytes);
    look.mimeType = mimeTypes.mimeTypeForFileNameAndData(path, sniffed).name();
    // ISO media boxes start with a 4-byte size, so the "ftyp" type sits at bytes 4 to 7.
    look.isoMedia = head.mid(4, 4) == "ftyp";
    const bool whole = file.size() <= head.size();
    look.holdsText = holdsText(head, whole);

    // The content against the name: the database lets a name it knows
    // decide, whatever the content.
    const QString byContent = mimeTypes.mimeTypeForData(sniffed).name();
    // Zero bytes are tolerated here, so only undecodable bytes, other control characters or PDF
    // content make the file no text.
    look.noText = !head.isEmpty() && (!readsAsText(head, whole) || byContent == QLatin1String("application/pdf"));
    look.plainText = look.holdsText && byContent == QLatin1String("text/plain") && !head.contains("<svg");
    // A text name gives way to the content: a PDF named notes.txt is typed application/pdf.
    if (look.noText) {
        const QMimeType byName = mimeTypes.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
        if (byName.name().startsWith(QLatin1String("text/")) || byName.inherits(QStringLiteral("text/plain")))
            look.mimeType = byContent;
    }

    // Qt's readers choose by the head; only frames are counted in the file
    {
        QImageReader reader(&file);
        // readOn() is called only when frames are counted, so only an animation format is read
        // past its head; more than one frame marks it animated.
        if (!GYCLoadHelpers::readsDocument(reader) && reader.supportsAnimation()) {
            file.readOn();
            look.animated = reader.imageCount() > 1;
        }
    }

    if (GYCExiv2::knowsType(head)) {
        const QList<GYCExiv2::XmpEntry> xmp = GYCExiv2::readXmp(path);
        for (const GYCExiv2::XmpEntry &entry : xmp) {
            // The first motion-photo mark found decides (MotionPhoto gives 2, MicroVideo 3); 0
            // remains when neither is set.
            if (entry.is("GPano", "ProjectionType", "equirectangular"))
                look.photoSphere = true;
            else if (look.motionPhoto == 0 && entry.is("GCamera", "MotionPhoto", "1"))
                look.motionPhoto = 2;
            else if (look.motionPhoto == 0 && entry.is("GCamera", "MicroVideo", "1"))
                look.motionPhoto = 3;
        }
    }
    return look;
}

namespace {

// Whether text holds nothing but printable characters, tabs, line and page
// breaks, and zero bytes where zeros allows them.
bool printable(const QString &text, bool zeros)
{
    // (a byte that does not decode, or half of a surrogate pair, comes as
    // the replacement character)
    for (const char32_t c : text.toUcs4()) {
        // A zero passes only for readsAsText(); holdsText() asks without zeros.
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || (zeros && c == 0))
            continue;
        if (c == QChar::ReplacementCharacter || QChar::category(c) == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace

bool GYCFileLook::holdsText(QByteArrayView head, bool whole)
{
    if (head.isEmpty())
        return false;
    // Zero bytes pass only under a byte-order mark of an encoding other than UTF-8, such as
    // UTF-16, where ASCII text has a zero in every other byte.
    if (head.contains('\0')) {
        const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(head);
        if (!marked || *marked == QStringConverter::Utf8)
            return false;
    }
    const QString text = GYCTextFile::decodeHead(head, whole);
    return !text.isEmpty() && printable(text, false);
}

// Looser than holdsText(): an empty head counts as text and zeros are allowed.
bool GYCFileLook::readsAsText(QByteArrayView head, bool whole)
{
    return head.isEmpty() || printable(GYCTextFile::decodeHead(head, whole), true);
}

// With m_mutex held. The path moves to the newest end of m_order; an entry of the same version is
// reused, so each version is read once. Past keptLooks the oldest path is dropped, e.g. the 33rd
// path drops the first; a running read keeps its entry alive through the captured pointer.
std::shared_ptr<GYCFileLook::Entry> GYCFileLook::begin(const QString &path, const Version &version)
{
    m_order.removeOne(path);
    m_order.append(path);
    const auto found = m_entries.constFind(path);
    if (found != m_entries.constEnd() && (*found)->version == version)
        return *found;

    auto entry = std::make_shared<Entry>();
    entry->version = version;
    m_entries.insert(path, entry);
    while (m_order.size() > keptLooks)
        m_entries.remove(m_order.takeFirst());

    GYCDetachedWork::start([this, path, entry]() {
        const Look look = read(path);
        {
            QMutexLocker lock(&m_mutex);
            entry->look = look;
            entry->done = true;
            m_done.wakeAll();
        }
        // Queued to this object, which lives on the interface's thread, so looked() is emitted
        // there whichever thread read.
        QMetaObject::invokeMethod(
            this, [this, path]() { emit looked(path, true); }, Qt::QueuedConnection);
    });
    return entry;
}

// True when there is nothing to wait for; otherwise looked(path, false) follows after timeLimit(),
// or on the next turn of the event loop for a look already late, unless the look is done by then.
// Only the first lateness is logged.
bool GYCFileLook::lookAt(const QString &path)
{
    const std::optional<Version> version = versionOf(path);
    if (!version)
        return true;
    QMutexLocker lock(&m_mutex);
    const std::shared_ptr<Entry> entry = begin(path, *version);
    if (entry->done)
        return true;
    const bool late = entry->late;
    lock.unlock();

    QTimer::singleShot(late ? 0 : timeLimit(), this, [this, path, entry]() {
        bool first = false;
        {
            QMutexLocker lock(&m_mutex);
            if (entry->done)
                return;
            first = !entry->late;
            entry->late = true;
        }
        if (first)
            qWarning().noquote() << GYCLoadHelpers::leftBehindText(path);
        emit looked(path, false);
    });
    return false;
}

// Never waits: nothing until this version's look is done.
std::optional<GYCFileLook::Look> GYCFileLook::known(const QString &path)
{
    const std::optional<Version> version = versionOf(path);
    if (!version)
        return byName(path);
    QMutexLocker lock(&m_mutex);
    const auto found = m_entries.constFind(path);
    if (found != m_entries.constEnd() && (*found)->done && (*found)->version == *version)
        return (*found)->look;
    return std::nullopt;
}

std::optional<GYCFileLook::Look> GYCFileLook::await(const QString &path, const std::function<bool()> &wanted,
                                                    int limitMs)
{
    const std::optional<Version> version = versionOf(path);
    if (!version)
        return byName(path);
    // A negative limit means the decoder's time limit.
    const QDeadlineTimer deadline(limitMs < 0 ? timeLimit() : limitMs);
    QMutexLocker lock(&m_mutex);
    const std::shared_ptr<Entry> entry = begin(path, *version);
    while (!entry->done) {
        if (deadline.hasExpired()) {
            if (!entry->late)
                qWarning().noquote() << GYCLoadHelpers::leftBehindText(path);
            entry->late = true;
            return std::nullopt;
        }
        // wanted is asked with m_mutex held at least every 50 ms, so a given-up request stops
        // within about 50 ms rather than after the full limit.
        if (wanted && !wanted())
            return std::nullopt;
        // (asked again at least every 50 ms)
        m_done.wait(&m_mutex, QDeadlineTimer(std::min<qint64>(deadline.remainingTime(), 50)));
    }
    return entry->look;
}

// Threads other than the interface's wait until the decoder client gives their picture up.
std::optional<GYCFileLook::Look> GYCFileLook::lookFor(const QString &path)
{
    if (onInterfaceThread())
        return known(path);
    return await(path, [] { return !GYCDecoderClient::get().givenUpHere(); });
}

QString GYCFileLook::mimeType(const QString &path)
{
    // a document's page is of its document's type, whatever the document's
    // name says
    if (path.contains(QLatin1String("::PDF::")))
        return mimeType(GYCLoadHelpers::containerFile(path));
    // With no look ready, the type goes by name.
    const std::optional<Look> look = lookFor(path);
    return look ? look->mimeType : byName(path).mimeType;
}
