#pragma once

#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <functional>

// The picture of the file named on the command line, decoded on a worker
// thread while the rest of start-up runs (the window, the engine, the
// interface), at the size the still-image viewer asks for first. The
// "full" provider takes it over, once, when its first request names the
// same file at the same size and the file is unchanged since the decode
// began; any other request decodes as usual, and the picture is dropped.
class GYCStartupPicture
{
public:
    static GYCStartupPicture &get();

    // How a request is answered: the provider's own decode of an address.
    using Decode = std::function<QImage(const QString &url, QSize *size, const QSize &requestedSize)>;

    // Starts decoding the file at path (absolute and cleaned) for the
    // address the viewer will ask for, at requestedSize. Only one picture
    // is ever decoded ahead: a second call does nothing.
    void start(const QString &path, const QSize &requestedSize, const Decode &decode);

    // The picture decoded ahead, when url names its file at requestedSize
    // and the file has not changed since. A decode still running is waited
    // for while the caller's picture is wanted (see
    // GYCDecoderClient::ForPicture); once its time is up, the answer is
    // true with no picture. Any call ends the hand-off: later calls answer
    // false.
    bool take(const QString &url, const QSize &requestedSize, QImage &img, QSize &size);

    // Whether source (an "image://full/" address) at requestedSize would be
    // answered by take() at once: decoded ahead, not yet taken, and
    // neither another file nor another size. The viewer then loads it in
    // step, so that the window's first frame already shows it.
    bool isDecodedAhead(const QString &source, const QSize &requestedSize);

    // The size the still-image viewer first asks for under the settings
    // in the configuration folder (the default window size, never below 50
    // pixels); invalid when the window does not follow the picture at
    // start-up, so that the first request cannot be known ahead.
    static QSize firstRequestSize();

    // Whether the file at path is decoded ahead at start-up: a picture the
    // still-image viewer shows and Qt's own readers decode, so that nothing
    // but this process is put to work.
    static bool isWorthDecodingAhead(const QString &path);

    // The address the viewer asks for, without "image://full/".
    static QString urlOf(const QString &path);

    // Whether the picture has been asked for: take() was called (and may
    // still wait for the decode).
    bool isAskedFor();

    // Waits for the worker to end, when it runs (for the tests).
    static void waitForWorker();

    GYCStartupPicture(const GYCStartupPicture &) = delete;
    GYCStartupPicture &operator=(const GYCStartupPicture &) = delete;

private:
    GYCStartupPicture() = default;

    // Whether url (without "image://full/") and requestedSize are what was
    // decoded ahead; with m_mutex held.
    bool isTheDecodedOne(const QString &url, const QSize &requestedSize) const;

    QMutex m_mutex;
    QWaitCondition m_finished;
    bool m_started = false;
    bool m_running = false;
    // not asked for yet
    bool m_open = false;
    // asked for at another file or size: what the worker gives is dropped
    bool m_dropped = false;
    bool m_decoded = false;
    QString m_url;
    QSize m_request;
    QString m_path;
    GYCLoadHelpers::FileVersion m_version;
    QImage m_img;
    QSize m_size;
};
