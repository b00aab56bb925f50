#pragma once

#include "files/gyc_decoderclient.h"

#include <QQuickImageProvider>

// "image://full/<percent-encoded path>": every decoded file, document page
// and archive member the viewers show, fitted into the Image's source size
// and converted to sRGB.
class GYCProviderFull : public QQuickImageProvider
{
public:
    // inlinePictures: the provider "inline", for the pictures of rendered
    // Markdown. Every request runs on Qt Quick's image thread, also those
    // that ask in step (as Qt's text would, on the interface's thread); and
    // the number before ":::" is the widest the picture is drawn (Qt's
    // text asks for no size), where the "full" provider turns it by that
    // many degrees. Else only asynchronous requests run beside, and the
    // picture decoded ahead at start-up is taken in step.
    explicit GYCProviderFull(bool inlinePictures = false);

    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override;

    // What a request for url at requestedSize gives, decoded now: the work
    // of requestImage without the picture decoded ahead at start-up. The
    // decoder's requests on the way are given up only inside the caller's
    // GYCDecoderClient::ForPicture for the picture, as requestImage has.
    static QImage decode(const QString &url, QSize *size, const QSize &requestedSize);

    // The window shows source from now on: an "image://full/" address, or
    // the path of a file ("" for nothing; other addresses tell nothing).
    // Decodes of pictures asked for before that are neither this one nor
    // within it are given up (see GYCDecoderClient::showing).
    static void showing(const QString &source);

    // The full size the provider last reported for source (an
    // "image://full/" address): the picture's own size before it was
    // fitted into the request. Invalid while it holds no picture for it
    // (see GYCProviderKept).
    static QSize fullSize(const QString &source);

private:
    // the provider "inline"
    const bool m_inline;

    // decode() on a thread of its own, waited for while the picture is
    // wanted and for at most limitMs: a read that stalls holds neither Qt
    // Quick's image thread nor later pictures.
    static QImage decodeBeside(const QString &url, QSize *size, const QSize &requestedSize,
                               const GYCDecoderClient::ForPicture &forPicture, int limitMs);
    // The picture's name in url (without "image://full/"), cleaned, and
    // the number before it (a rotation, or a width), 0 when none.
    static QString nameOf(const QString &url, int &rotation);
};
