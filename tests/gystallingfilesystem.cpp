/*
 * Serves a FUSE file system of its own from a thread of the test process. The constructor opens
 * /dev/fuse, mounts it over a temporary folder and starts serve(), which waits on the device and
 * an eventfd, reads one kernel request at a time and passes it to handle(). Lookups, attributes,
 * opens, listings and statfs are answered at once from m_files. A read whose range meets the hold
 * set by holdReadsFrom is parked in m_held; answerHeld, called on every turn of serve's loop,
 * answers the parked reads once release() has cleared the hold or its time budget is over. m_mutex
 * guards the files, the hold settings and the held list between the test's thread and the server
 * thread, and every reply is written after it is let go; the destructor stops and joins the
 * server, answers what is still held, then detaches the mount and closes both descriptors.
 */
#include "gystallingfilesystem.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace GYTest {

namespace {

// the folder; its files are the nodes after it
constexpr quint64 rootNode = FUSE_ROOT_ID;

// Monotonic milliseconds: m_holdEnd is measured against this clock, so a change of the wall clock
// can neither end a hold early nor stretch it.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The root is a directory (0755, two links); every other node is a read-only regular file of the
// test's own user and group. The size argument is ignored for the root.
fuse_attr attributes(quint64 node, qint64 size)
{
    fuse_attr attr{};
    attr.ino = node;
    attr.blksize = 4096;
    attr.uid = ::getuid();
    attr.gid = ::getgid();
    if (node == rootNode) {
        attr.mode = S_IFDIR | 0755;
        attr.nlink = 2;
    } else {
        attr.mode = S_IFREG | 0444;
        attr.nlink = 1;
        attr.size = quint64(size);
        // Blocks are counted in 512-byte units, rounded up: a size of 1000 gives (1000 + 511) /
        // 512 = 2.
        attr.blocks = quint64((size + 511) / 512);
    }
    return attr;
}

} // namespace

// Each failing step sets m_problem and returns before the later ones, so the destructor finds
// exactly the descriptors and the mount that were really made.
StallingFileSystem::StallingFileSystem()
{
    if (!m_dir.isValid()) {
        m_problem = QStringLiteral("no temporary folder for the mount");
        return;
    }
    // O_CLOEXEC keeps the connection out of processes the test starts, which would otherwise hold
    // the device open.
    m_fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_fuse < 0) {
        m_problem = QStringLiteral("/dev/fuse cannot be opened: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // fd hands the kernel the opened device as the connection, rootmode gives the root's file type
    // as a directory, and user_id/group_id name the mounting user as the owner.
    const QByteArray options =
        QStringLiteral("fd=%1,rootmode=40000,user_id=%2,group_id=%3").arg(m_fuse).arg(::getuid()).arg(::getgid()).toLatin1();
    // On failure the device is closed and m_fuse reset to -1, so the destructor neither unmounts
    // nor closes anything.
    if (::mount("gytest", QFile::encodeName(path()).constData(), "fuse.gytest", MS_NOSUID | MS_NODEV, options.constData())
        != 0) {
        m_problem = QStringLiteral("a FUSE file system cannot be mounted: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(m_fuse);
        m_fuse = -1;
        return;
    }
    // Set only once the mount succeeded, so the destructor unmounts only what was mounted.
    m_mounted = true;
    // If eventfd fails, m_wake stays negative; poll ignores a negative descriptor, so the server
    // then notices stops and releases only at its 50 ms timeout.
    m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Started last: m_server is joinable only when every step before it succeeded, which is what
    // the destructor checks.
    m_server = std::thread([this] { serve(); });
}

// The order matters: the server is stopped and joined first so nothing else reads the device, then
// every held read is answered from this thread, and only then is the mount detached and the device
// closed.
StallingFileSystem::~StallingFileSystem()
{
    if (m_server.joinable()) {
        // m_stop is set before the wake so that serve, returning from poll, sees it at the top of
        // its loop.
        m_stop = true;
        // (else the server sees the stop at its next poll)
        const quint64 one = 1;
        [[maybe_unused]] const ssize_t woken = ::write(m_wake, &one, sizeof one);
        m_server.join();
        // release() clears the hold, and answerHeld(true) replies to each read still held, so a
        // thread of the test blocked in such a read gets its data instead of an error.
        release();
        answerHeld(true);
    }
    // MNT_DETACH unmounts even while files of the folder are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
    // closing aborts the connection: whatever still waits on it fails
    if (m_fuse >= 0)
        ::close(m_fuse);
    if (m_wake >= 0)
        ::close(m_wake);
}

// Files are numbered by the order they are added: the first has node rootNode + 1. A second file
// of an existing name is added too; lookup then finds the later one.
QString StallingFileSystem::addFile(const QString &name, const QByteArray &content)
{
    std::lock_guard lock(m_mutex);
    m_files.push_back({name, content});
    return path() + QLatin1Char('/') + name;
}

// Replaces any earlier hold's settings and restarts the per-node count of answerFirst; the budget
// starts now. For example holdReadsFrom(4096, 2000) holds every read whose range ends beyond byte
// 4096, for at most 2 s. Reads already held stay held.
void StallingFileSystem::holdReadsFrom(qint64 offset, int maxHoldMs, qint64 until, int answerFirst)
{
    std::lock_guard lock(m_mutex);
    m_holdFrom = offset;
    m_holdUntil = until;
    m_holdEnd = nowMs() + maxHoldMs;
    m_answerFirst = answerFirst;
    m_answeredSinceHold.clear();
}

// With m_holdFrom negative, answerHeld treats the hold as over and handle holds no new read; the
// mutex is let go before the wake so the server is not blocked by this thread.
void StallingFileSystem::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_holdFrom = -1;
    }
    // (else the server answers them at its next poll)
    const quint64 one = 1;
    if (m_wake >= 0) {
        [[maybe_unused]] const ssize_t woken = ::write(m_wake, &one, sizeof one);
    }
}

int StallingFileSystem::heldNow() const
{
    std::lock_guard lock(m_mutex);
    return int(m_held.size());
}

// Counts every read ever held by this object; holdReadsFrom does not reset it.
int StallingFileSystem::heldSoFar() const
{
    std::lock_guard lock(m_mutex);
    return m_heldSoFar;
}

// The inverse of the node numbering of lookup and listing: with FUSE_ROOT_ID being 1, node 2 is
// index 0. The root and unknown nodes give -1. The caller holds m_mutex, as m_files is read.
int StallingFileSystem::fileIndex(quint64 node) const
{
    const qint64 index = qint64(node) - qint64(rootNode) - 1;
    return index >= 0 && index < qint64(m_files.size()) ? int(index) : -1;
}

void StallingFileSystem::serve()
{
    // (the kernel wants room for a whole write request)
    std::vector<char> buffer((1 << 20) + 4096);
    // Ends on the destructor's stop, on FUSE_DESTROY, or on an error of poll or of the device.
    while (!m_stop) {
        // The 50 ms timeout bounds how late a hold whose budget ran out is answered when no
        // request and no wake arrive.
        pollfd fds[2] = {{m_fuse, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, 50) < 0 && errno != EINTR)
            break;
        // The eventfd's counter is drained so that the next poll does not return at once for the
        // same wake.
        if (fds[1].revents & POLLIN) {
            quint64 count = 0;
            [[maybe_unused]] const ssize_t taken = ::read(m_wake, &count, sizeof count);
        }
        // Runs on every turn, whatever woke the loop, so an expired budget or a release is acted
        // on before the next request is read.
        answerHeld(false);
        // An error or hang-up on the device means the connection is gone and no further request
        // can arrive.
        if (fds[0].revents & (POLLERR | POLLHUP))
            break;
        if (!(fds[0].revents & POLLIN))
            continue;
        // Each read of the device yields exactly one whole request.
        const ssize_t n = ::read(m_fuse, buffer.data(), buffer.size());
        if (n < 0) {
            // interrupted, or a request that went meanwhile
            if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                continue;
            break;
        }
        handle(buffer.data(), size_t(n));
    }
}

// Every request that expects an answer gets exactly one reply here, except a read that is held,
// which answerHeld answers later, and FORGET, BATCH_FORGET and INTERRUPT, which take none.
void StallingFileSystem::handle(const char *request, size_t length)
{
    // Too short to carry a header: dropped without a reply.
    if (length < sizeof(fuse_in_header))
        return;
    const auto *in = reinterpret_cast<const fuse_in_header *>(request);
    const char *arg = request + sizeof(fuse_in_header);
    const quint64 node = in->nodeid;
    switch (in->opcode) {
    // Answers with the protocol version compiled against, echoes the kernel's read-ahead and asks
    // for no optional features (flags stay zero).
    case FUSE_INIT: {
        const auto *init = reinterpret_cast<const fuse_init_in *>(arg);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = FUSE_KERNEL_MINOR_VERSION;
        out.max_readahead = init->max_readahead;
        out.max_write = 4096;
        out.time_gran = 1;
        reply(in->unique, 0, &out, sizeof out);
        return;
    }
    // Only names directly in the root are found. With two files of one name the later one wins, as
    // the loop keeps the last match. Entry and attributes are valid for one second.
    case FUSE_LOOKUP: {
        std::unique_lock lock(m_mutex);
        int index = -1;
        for (size_t k = 0; node == rootNode && k < m_files.size(); ++k) {
            if (m_files[k].name == QString::fromUtf8(arg))
                index = int(k);
        }
        // The mutex is let go before each reply, so no write to the device is made while the
        // test's thread may wait for it.
        if (index < 0) {
            lock.unlock();
            reply(in->unique, ENOENT);
            return;
        }
        fuse_entry_out out{};
        // Node = rootNode + 1 + index, the numbering fileIndex undoes.
        out.nodeid = rootNode + 1 + quint64(index);
        out.attr = attributes(out.nodeid, m_files[size_t(index)].content.size());
        out.entry_valid = 1;
        out.attr_valid = 1;
        lock.unlock();
        reply(in->unique, 0, &out, sizeof out);
        return;
    }
    case FUSE_GETATTR: {
        std::unique_lock lock(m_mutex);
        const int index = fileIndex(node);
        if (node != rootNode && index < 0) {
            lock.unlock();
            reply(in->unique, ENOENT);
            return;
        }
        fuse_attr_out out{};
        // index is negative here only for the root, whose size is unused.
        out.attr = attributes(node, index < 0 ? 0 : m_files[size_t(index)].content.size());
        out.attr_valid = 1;
        lock.unlock();
        reply(in->unique, 0, &out, sizeof out);
        return;
    }
    // Any open for writing is refused with EROFS; the handle is the node, though reads use the
    // request's node id.
    case FUSE_OPEN: {
        const auto *open = reinterpret_cast<const fuse_open_in *>(arg);
        if ((open->flags & O_ACCMODE) != O_RDONLY) {
            reply(in->unique, EROFS);
            return;
        }
        fuse_open_out out{};
        out.fh = node;
        // every read comes here, none is answered from the page cache
        out.open_flags = FOPEN_DIRECT_IO;
        reply(in->unique, 0, &out, sizeof out);
        return;
    }
    // A read is held when a hold is set, its budget is not over, its range [offset, offset + size)
    // ends beyond m_holdFrom and, with an until, starts before it. With a hold from 1000 until
    // 2000, a read of 4096 bytes at 0 is held and one at 2000 is not. Of the matching reads of one
    // node, the first m_answerFirst are answered and counted.
    case FUSE_READ: {
        const auto *read = reinterpret_cast<const fuse_read_in *>(arg);
        {
            std::lock_guard lock(m_mutex);
            if (m_holdFrom >= 0 && nowMs() < m_holdEnd && qint64(read->offset) + read->size > m_holdFrom
                && (m_holdUntil < 0 || qint64(read->offset) < m_holdUntil)) {
                // operator[] starts an unseen node's count at 0.
                int &answered = m_answeredSinceHold[node];
                if (answered >= m_answerFirst) {
                    m_held.push_back({in->unique, node, qint64(read->offset), read->size});
                    ++m_heldSoFar;
                    // No reply: the kernel, and the program's read, wait until answerHeld answers
                    // it.
                    return;
                }
                ++answered;
            }
        }
        answerRead(in->unique, node, qint64(read->offset), read->size);
        return;
    }
    case FUSE_OPENDIR: {
        fuse_open_out out{};
        reply(in->unique, 0, &out, sizeof out);
        return;
    }
    // The read offset is the index of the next entry, and each record's off is k + 1, so the
    // kernel goes on where the last reply stopped. An offset past the end gives an empty reply,
    // which ends the listing.
    case FUSE_READDIR: {
        const auto *read = reinterpret_cast<const fuse_read_in *>(arg);
        struct Entry
        {
            quint64 node;
            QByteArray name;
            quint32 type;
        };
        std::vector<Entry> entries = {{rootNode, ".", DT_DIR}, {rootNode, "..", DT_DIR}};
        {
            std::lock_guard lock(m_mutex);
            for (size_t k = 0; k < m_files.size(); ++k)
                entries.push_back({rootNode + 1 + k, m_files[k].name.toUtf8(), DT_REG});
        }
        QByteArray out;
        for (size_t k = size_t(read->offset); k < entries.size(); ++k) {
            const Entry &entry = entries[k];
            // A record is the fixed part plus the name, rounded up to 8 bytes: a 5-byte name gives
            // 24 + 5 = 29, rounded to 32.
            const size_t size = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + size_t(entry.name.size()));
            // Records stop before one that would not fit the size the kernel asked for; the rest
            // come on the next request.
            if (size_t(out.size()) + size > read->size)
                break;
            // Zero-filled, so the padding after the name is zero.
            QByteArray record(qsizetype(size), '\0');
            auto *dirent = reinterpret_cast<fuse_dirent *>(record.data());
            dirent->ino = entry.node;
            dirent->off = k + 1;
            dirent->namelen = quint32(entry.name.size());
            dirent->type = entry.type;
            std::memcpy(record.data() + FUSE_NAME_OFFSET, entry.name.constData(), size_t(entry.name.size()));
            out += record;
        }
        reply(in->unique, 0, out.constData(), size_t(out.size()));
        return;
    }
    // Reports no blocks and no files, only the block size and the longest name.
    case FUSE_STATFS: {
        fuse_statfs_out out{};
        out.st.bsize = 4096;
        out.st.frsize = 4096;
        out.st.namelen = 255;
        reply(in->unique, 0, &out, sizeof out);
        return;
    }
    case FUSE_FLUSH:
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
        reply(in->unique, 0);
        return;
    // An interrupted read that is held stays in m_held and is still answered later.
    case FUSE_FORGET:
    case FUSE_BATCH_FORGET:
    case FUSE_INTERRUPT:
        // answered by nobody
        return;
    // The loop ends after this turn, as it checks m_stop at its top.
    case FUSE_DESTROY:
        reply(in->unique, 0);
        m_stop = true;
        return;
    // Any other operation is reported as not supported.
    default:
        reply(in->unique, ENOSYS);
        return;
    }
}

// len counts the header and the payload, and error is the negated errno FUSE expects: reply(u,
// ENOENT) sends a 16-byte header with error -2. Error replies carry no data.
void StallingFileSystem::reply(quint64 unique, int error, const void *data, size_t size)
{
    fuse_out_header header{};
    header.len = quint32(sizeof header + size);
    header.error = -error;
    header.unique = unique;
    QByteArray message(reinterpret_cast<const char *>(&header), sizeof header);
    if (size > 0)
        message.append(static_cast<const char *>(data), qsizetype(size));
    // (fails only for a request that went meanwhile)
    [[maybe_unused]] const ssize_t written = ::write(m_fuse, message.constData(), size_t(message.size()));
}

// The content is sliced under the mutex and sent after it is let go. The offset is clamped to the
// size, so a read at or past the end gets an empty reply, the end of the file; a read of 4096
// bytes at 96 of a 100-byte file gets 4.
void StallingFileSystem::answerRead(quint64 unique, quint64 node, qint64 offset, quint32 size)
{
    QByteArray data;
    {
        std::lock_guard lock(m_mutex);
        const int index = fileIndex(node);
        if (index < 0) {
            data = QByteArray();
        } else {
            const QByteArray &content = m_files[size_t(index)].content;
            data = content.mid(qMin<qint64>(offset, content.size()), qint64(size));
        }
    }
    reply(unique, 0, data.constData(), size_t(data.size()));
}

// Decides for all held reads at once: every one goes when all is set, no hold is set or the budget
// is over, otherwise none does. They are taken out under the mutex and answered after it is let
// go.
void StallingFileSystem::answerHeld(bool all)
{
    std::vector<Held> due;
    {
        std::lock_guard lock(m_mutex);
        const qint64 now = nowMs();
        const bool over = all || m_holdFrom < 0 || now >= m_holdEnd;
        const auto goes = [&](const Held &) { return over; };
        std::copy_if(m_held.begin(), m_held.end(), std::back_inserter(due), goes);
        m_held.erase(std::remove_if(m_held.begin(), m_held.end(), goes), m_held.end());
    }
    for (const Held &held : due)
        answerRead(held.unique, held.node, held.offset, held.size);
}

} // namespace GYTest
