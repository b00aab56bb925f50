#pragma once

#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>

namespace GYCDecoderProtocol {
struct Request;
struct Answer;
}

// The previewer's side of the decoder process ("glimmora-decoder", found
// beside the program): the libraries that decode what Qt does not
// (ImageMagick, DevIL, libvips, LibRaw), Qt PDF and Qt SVG run there, so
// that a hostile file can crash, hang or exhaust only that process. It is
// started on first need (or ahead, by prepare()) and reused for every
// file; there is never more than one at work. A request that outlives the
// time limit kills it (and when it was busy decoding, the file is not tried
// again until it changes), and a decoder that died is started afresh for
// the next request. Requests from several threads take turns. A request
// for a picture the window no longer shows is given up (see showing()).
//
// A decoder stopped while it waits in a read that does not return (a share
// that stopped answering) cannot end before that read does: it is left
// behind, and collected beside the previewer once it ends. Its file is not
// read again meanwhile (notNowText()), and it is tried again once the
// decoder left behind has ended. No more than maxLeftBehind decoders are
// left behind at once: past that, nothing is decoded (notNowText()) until
// one of them has ended.
class GYCDecoderClient
{
public:
    static GYCDecoderClient &get();

    // The error text of a request the decoder did not live through.
    static QString failureText() { return QStringLiteral("Unable to decode the file"); }
    // The error text of a request given up because the window shows
    // something else now; the file itself is not to blame.
    static QString givenUpText() { return QStringLiteral("Decoding given up, another file is shown"); }
    // The error text of a request refused for now: a decoder left behind in
    // a read of the same file has not ended yet, or as many decoders as may
    // be left behind have not. It says nothing of the file, which is
    // decoded again once they have ended.
    static QString notNowText() { return QStringLiteral("Not decoded now: reads left behind have not returned yet"); }

    // The most decoders left behind at once.
    static constexpr int maxLeftBehind = 4;
    // The process ids of the decoders left behind that have not ended yet,
    // from any thread.
    static QList<qint64> leftBehind();

    // Marks the requests made on this thread, while it lives, as made for
    // picture (a file, a page "N::PDF::document" or a member
    // "name::ARC::archive", as the "full" provider is asked for it), asked
    // for after the showing() calls made so far. Requests made outside such
    // a scope are never given up.
    class ForPicture
    {
    public:
        explicit ForPicture(const QString &picture);
        // The same request, carried on by another thread: made after
        // `asked` showing() calls, as the request it carries on.
        ForPicture(const QString &picture, quint64 asked);
        ~ForPicture();
        ForPicture(const ForPicture &) = delete;
        ForPicture &operator=(const ForPicture &) = delete;

        const QString name;
        // the number of showing() calls before this request (a scope within
        // another is part of its request, made when that one was)
        const quint64 since;

        // Whether a request made in this scope (or one within it) was given
        // up: what it gave is no answer about the picture itself.
        bool wasGivenUp() const { return m_givenUp; }
        // Marks this scope and those around it as given up.
        void markGivenUp() const;

    private:

        const ForPicture *m_outer;
        mutable bool m_givenUp = false;
    };

    // The window shows name from now on ("" for nothing), from any thread
    // and without waiting. A request for a picture asked for before this
    // call that is neither name nor a page or member of it is given up:
    // when it waits for the decoder, at once (the decoder is stopped, and
    // the next request starts another, as after a crash), else before it is
    // made. It fails with givenUpText(), and the file may be asked for
    // again later.
    void showing(const QString &name);

    // Whether the request of the picture this thread works for (its
    // innermost ForPicture) is given up by now (the scope is then marked
    // so; false outside a scope), or the program is ending (abandon()).
    bool givenUpHere();

    // The decoder's time that all the attempts on one file may use
    // together: a library that crashes or hangs on it does not give every
    // later library a full time limit of its own. Waiting for another
    // file's request to finish does not count.
    class Allowance
    {
    public:
        explicit Allowance(qint64 milliseconds)
            : m_left(milliseconds)
        {
        }
        qint64 left() const { return m_left; }
        void spend(qint64 milliseconds) { m_left -= milliseconds; }

    private:
        qint64 m_left;
    };

    // Runs `loaders` (in order, until one gives an image or refuses the
    // file as too large) on filename; the loader's text, as the dispatch's
    // loaders answer. `held`: the decoder keeps the full decode for
    // cached() to rescale. With an allowance, the request waits no longer
    // than what is left of it, and none is made once it is used up. Without
    // an answer: failureText(), givenUpText() or notNowText().
    QString decode(const QString &filename, const QSize &maxSize, const QStringList &loaders,
                   const QStringList &magickCodecs, QSize &origSize, QImage &img, bool &held,
                   Allowance *allowance = nullptr);

    // The picture at maxSize from the decoder's last full decode of
    // filename; false (and nothing changed) when it no longer holds one.
    bool cached(const QString &filename, const QSize &maxSize, QSize &origSize, QImage &img, QString &text);

    // The number of pages of a PDF document, 0 when it cannot be read (or
    // not now, see notNowText()).
    int pageCount(const QString &path);

    // Starts the decoder now, when none runs, and has it load the modules
    // of `loaders` while the caller goes on, so that the first request
    // for them finds their libraries ready. Returns without waiting: the
    // decoder's answer is read, and dropped, by the next request. Nothing
    // happens while a request waits for the decoder (it runs then), nor
    // once the program is ending.
    void prepare(const QStringList &loaders);

    // What the previewer knows of the decoder's libraries (see
    // GYCDecoderServer::facts), read from the cache directory while the
    // libraries are those it was answered for, else asked of a decoder run
    // once and stored there. Empty when no decoder answers.
    static QJsonObject facts();
    // One library's version from the facts ("ImageMagick", "LibRaw",
    // "DevIL", "libvips"); "" when unknown.
    static QString libraryVersion(const QString &name);

    // The decoder's executable: GLIMMORA_DECODER when set, otherwise
    // "glimmora-decoder" beside the program.
    static QString decoderPath();

    // The running decoder's process id, 0 when none runs (also while a
    // request waits for it).
    qint64 processId();
    // The time limit of one request in milliseconds (20 s by default).
    void setTimeLimit(int milliseconds);
    int timeLimit() const { return m_timeLimit; }
    // What loading one picture may take in this process, waited for by a
    // thread that must not be held for ever: the decoder's time limit and
    // a margin for the libraries that run here (and the tests of the
    // file's kind, a library after one that gave up).
    int loadTimeLimit() const { return m_timeLimit + 5000; }

    // For the end of the program, from any thread and without waiting: a
    // request that waits for the decoder fails at once (the decoder is
    // stopped), and so does every later one, without a decoder. Nothing
    // that ends with the program then waits for a decode.
    void abandon();

    // The end of the program, once nothing asks for a decode any more
    // (after abandon()): ends the running decoder (it gets the end of its
    // input and a moment to clean up, then it is stopped), then removes
    // the decoders' folders in the cache folder that no live decoder holds
    // (GYCDecoderProtocol::removeStaleFolders). A decoder stuck in a read
    // that does not return keeps its folder; it is removed once that read
    // returns, if the program still runs then, or by a later start.
    void end();

    // Ends the decoder when the previewer ends: it gets the end of its
    // input and a moment to clean up, then it is stopped.
    ~GYCDecoderClient();

    GYCDecoderClient(const GYCDecoderClient &) = delete;
    GYCDecoderClient &operator=(const GYCDecoderClient &) = delete;

private:
    GYCDecoderClient();

    // How a request that got no answer ended.
    enum class Failure { Other, TimedOut, GivenUp };
    // What came of a request.
    enum class Outcome { Answered, Failed, GivenUp, NotNow };

    // One request and its answer, with the picture mapped into img; false
    // with the reason when the decoder could not be started or did not
    // answer (it is then gone).
    bool exchange(const GYCDecoderProtocol::Request &request, GYCDecoderProtocol::Answer &answer, QImage &img,
                  QString &reason, Failure &failure, Allowance *allowance);
    bool start(QString &reason);
    // Writes one request to the running decoder; false when it is gone.
    bool send(const GYCDecoderProtocol::Request &request);
    // Ends the decoder (killing it when it still runs) and tells why. One
    // that does not end when killed is left behind for the file of
    // m_requestKey. Sets m_stoppedInRead.
    QString stop(const QString &why);
    bool mapPixels(const GYCDecoderProtocol::Answer &answer, QImage &img, QString &reason);
    // One request for the file of key (hangKey()), with the lock held.
    // Once the time limit killed the decoder busy on a file, that file is
    // not tried again until it changes; one stopped in a read waits for its
    // decoder left behind (see refusedForNow()).
    Outcome request(const GYCDecoderProtocol::Request &request, const QString &key, GYCDecoderProtocol::Answer &answer,
                    QImage &img, const char *what, Allowance *allowance = nullptr);
    // The file's version and absolute path, which the records of files
    // refused go by. It looks at the file (which may wait on a share that
    // stopped answering): never asked with the lock held.
    static QString hangKey(const QString &path);
    // The file's absolute path (a page's or member's document or archive),
    // which the decoders left behind go by: whatever version of it a
    // decoder waits to read, no other decoder reads it meanwhile. No look
    // at the file.
    static QString readKey(const QString &path);
    // Whether a request for path is refused for now, said in the log: a
    // decoder left behind in a read of that file has not ended, or
    // maxLeftBehind have not. Without the lock, and again with it (a
    // request that held it may have left its decoder behind meanwhile).
    static bool refusedForNow(const QString &path, const char *what);
    // Whether the request made for picture is to be given up; with
    // m_shownMutex held.
    bool isGivenUp(const ForPicture *picture) const;

    QMutex m_mutex;
    // Read without the lock by processId().
    std::atomic<qint64> m_pid{0};
    int m_socket = -1;
    // read without the lock by timeLimit()
    std::atomic<int> m_timeLimit{20000};
    // abandon(): the flag, and an event that wakes a waiting request
    std::atomic<bool> m_abandoned{false};
    int m_abandonEvent = -1;
    // showing(): what the window shows, the number of calls, the picture
    // of the request that waits for the decoder (under m_shownMutex: the
    // lock above is held by that request), and an event that wakes it
    QMutex m_shownMutex;
    QString m_shown;
    std::atomic<quint64> m_showings{0};
    const ForPicture *m_waiting = nullptr;
    int m_shownEvent = -1;
    QByteArray m_pending;
    // the cache folder of the running decoder's own files, known when it
    // starts (its stop at exit may come after the other singletons are gone)
    QString m_cacheDir;
    // answers the decoder still owes to prepare(), which come first
    int m_unanswered = 0;
    // the files whose decode ran past the time limit
    QSet<QString> m_hung;
    // the readKey() of the request under way, for a decoder left behind on it
    QString m_requestKey;
    // whether the last stop() found the decoder waiting in a read
    bool m_stoppedInRead = false;
};
