#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace GYTest {

// A folder on a file system of the test's own (FUSE, served by a thread of
// the test process), whose files' reads can be made to wait, as those of a
// network or FUSE file system that stops answering: a read asked for while
// reads are held gets no answer until they are let go. Names, attributes
// and the folder's listing are answered at once, so only reading waits.
// Every read reaches the file system (no page cache in between). Held
// reads are let go, and the file system is unmounted, when the object goes.
class StallingFileSystem
{
public:
    // Mounts the file system at a new folder: problem() tells why it could
    // not (FUSE needs /dev/fuse and the right to mount).
    StallingFileSystem();
    ~StallingFileSystem();
    StallingFileSystem(const StallingFileSystem &) = delete;
    StallingFileSystem &operator=(const StallingFileSystem &) = delete;

    // (its words begin alike for every cause: scripts/test.sh lists the
    // tests skipped for it at the end of a run)
    QString problem() const
    {
        return m_problem.isEmpty() ? QString() : QStringLiteral("no stalling file system (FUSE): ") + m_problem;
    }
    QString path() const { return m_dir.path(); }

    // A file of the folder, with its content; its path.
    QString addFile(const QString &name, const QByteArray &content);

    // From now on a read that reaches past offset (and begins before until,
    // when that is given) waits: until release(), or until maxHoldMs have
    // passed from this call, the hold's whole budget. Then every read waiting
    // is answered and none waits any more, so that a program that waits for
    // them where it must not fails the test in its own words, instead of
    // holding it until its watchdog. With answerFirst, that many such reads
    // of a file are answered first (a file read once, then no more).
    void holdReadsFrom(qint64 offset, int maxHoldMs, qint64 until = -1, int answerFirst = 0);
    // Answers the reads held and holds none from now on.
    void release();
    // The reads waiting now, and all reads so far that were held.
    int heldNow() const;
    int heldSoFar() const;

private:
    struct File
    {
        QString name;
        QByteArray content;
    };
    struct Held
    {
        quint64 unique;
        quint64 node;
        qint64 offset;
        quint32 size;
    };

    void serve();
    void handle(const char *request, size_t length);
    void reply(quint64 unique, int error, const void *data = nullptr, size_t size = 0);
    void answerRead(quint64 unique, quint64 node, qint64 offset, quint32 size);
    void answerHeld(bool all);
    int fileIndex(quint64 node) const;

    QTemporaryDir m_dir;
    QString m_problem;
    int m_fuse = -1;
    int m_wake = -1;
    bool m_mounted = false;
    std::thread m_server;
    std::atomic_bool m_stop{false};

    mutable std::mutex m_mutex;
    std::vector<File> m_files;
    std::vector<Held> m_held;
    qint64 m_holdFrom = -1;
    qint64 m_holdUntil = -1;
    int m_answerFirst = 0;
    // reads answered since the hold began, by node
    QMap<quint64, int> m_answeredSinceHold;
    // when the hold's budget is over (steady clock, ms)
    qint64 m_holdEnd = 0;
    int m_heldSoFar = 0;
};

} // namespace GYTest
