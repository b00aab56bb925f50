#pragma once

#include "files/gyc_loadhelpers.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// What a file's content tells the questions asked of it before it is shown:
// its MIME type (where its name leaves it open), whether it animates, and
// whether it is a photo sphere or a motion photo. A look reads what these
// need (the head of the file, as far as the animation and the metadata
// take it) once per version of the file (see GYCLoadHelpers::FileVersion), on a thread
// of its own that nothing holds a lock for: a file whose reads stall (a
// network or FUSE file system that stops answering) holds only that
// thread. The interface never reads for it and never waits for it: it asks
// with lookAt() and hears looked(); other threads may wait for a look, as
// long as their picture is wanted, with await().
class GYCFileLook : public QObject
{
    Q_OBJECT

public:
    static GYCFileLook &get();

    struct Look
    {
        // by name and content (for a path that names no regular file, by
        // name, or the kind of thing it names); where the name says text
        // and the content is none (noText), by the content alone
        QString mimeType;
        // the file starts with the "ftyp" box of the ISO media format
        bool isoMedia = false;
        // a picture of more than one frame, read by Qt
        bool animated = false;
        // XMP: an equirectangular panorama
        bool photoSphere = false;
        // XMP: 2 an embedded Motion Photo, 3 an embedded Micro Video
        int motionPhoto = 0;
        // the head of the file is text (see holdsText)
        bool holdsText = false;
        // the head is no text, not even as the text viewer reads it (see
        // readsAsText), or it is a PDF (whose body may be ASCII throughout):
        // nothing a text's name makes it
        bool noText = false;
        // the head is text (holdsText) that bears no format's signature:
        // the MIME database finds no type in it but plain text, and it
        // holds no SVG element (which the database looks for in the first
        // 256 bytes only); nothing a format's name makes it
        bool plainText = false;
    };

    // Whether head, the beginning of a file (all of it when whole), is
    // text: it holds no zero byte, unless a byte-order mark says UTF-16 or
    // UTF-32, and decoded as the text viewer reads it, it holds nothing but
    // printable characters, tabs, line and page breaks (no other control
    // character, no byte that does not decode). An empty head holds none.
    static bool holdsText(QByteArrayView head, bool whole);
    // Whether head reads as text by the encoding decision the text viewer
    // goes by (GYCTextEncoding): decoded so, it holds nothing but
    // printable characters, tabs, line and page breaks and zero bytes (a
    // valid UTF-8 text with zero bytes among it, UTF-16 without a mark).
    // An empty head does.
    static bool readsAsText(QByteArrayView head, bool whole);

    // Whether the look at path is known now, without reading: it was
    // taken of the file as it is now, or there is nothing to read (a web
    // address, a page or member address, no regular file). Otherwise a
    // look begins (unless one is under way) and looked() follows once it
    // is done or once the time limit is up (at once when the time of the
    // look under way was up before). Never waits. On the interface's
    // thread.
    bool lookAt(const QString &path);

    // The look at path known now; nothing when it would need a read.
    std::optional<Look> known(const QString &path);

    // The look at path, begun when needed and waited for while wanted()
    // holds (when given) and for at most limitMs (the time limit when
    // negative); nothing when that ended first. Never on the thread of a
    // window.
    std::optional<Look> await(const QString &path, const std::function<bool()> &wanted = {}, int limitMs = -1);

    // What the kind tests go by: on the interface's thread the look known
    // now, on any other the one awaited while its picture is wanted (see
    // GYCDecoderClient::ForPicture).
    std::optional<Look> lookFor(const QString &path);

    // The MIME type of path by the look for it, else by its name; of a
    // document's page, its document's.
    QString mimeType(const QString &path);

    // How long a look may take before its file counts as unreadable (the
    // decoder's time limit for one picture).
    static int timeLimit();

    // The calling thread is the interface's from now on: the thread of the
    // QML engine, which asks through the wrappers of the helpers.
    static void markInterfaceThread();
    // Whether the calling thread is the interface's.
    static bool onInterfaceThread();

signals:
    // The look at path is done (answered), or its time is up (not
    // answered: it is left behind, and its answer may still come).
    void looked(const QString &path, bool answered);

private:
    GYCFileLook();

    // (the file's device, inode, size, time and change time: a file
    // replaced by another of the same size and time is another version)
    using Version = GYCLoadHelpers::FileVersion;
    struct Entry
    {
        Version version;
        bool done = false;
        // its time was up before it was done
        bool late = false;
        Look look;
    };

    // What there is to read at path: nothing when it names no regular file
    // (the look is then what its name tells).
    static std::optional<Version> versionOf(const QString &path);
    static Look byName(const QString &path);
    static Look read(const QString &path);
    // The entry for path at version, begun when there is none; with
    // m_mutex held.
    std::shared_ptr<Entry> begin(const QString &path, const Version &version);

    static inline std::atomic<const QThread *> s_interfaceThread{nullptr};

    QMutex m_mutex;
    QWaitCondition m_done;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
    // the paths of m_entries, the latest last
    QStringList m_order;
};
