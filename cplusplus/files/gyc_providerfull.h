#pragma once

#include "files/gyc_decoderclient.h"

#include <QQuickImageProvider>

// "image://full/<percent-encoded path>": every decoded file, document page
// and archive member the viewers show, fitted into the Image's source size
// and converted to sRGB.
class GYCProviderFull : public QQuickImageProvider
{
public:
    // Only asynchronous requests run beside the interface; the picture
    // decoded ahead at start-up is taken in step.
    GYCProviderFull();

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

    // A picture of rendered Markdown, decoded as every picture is (in the
    // decoder process, within the load time limit): at its own size, or
    // fitted within `width` across when it is wider, and converted as the
    // provider converts its pictures. Null when it cannot be shown (said in
    // the log); its own size (before it was fitted) goes to fullSize, and
    // its width is noted (GYCTextProcessing::notePictureWidth). Not on the
    // interface's thread: it waits for the decode.
    static QImage fittedPicture(const QString &path, int width, QSize *fullSize = nullptr);

    // The full size the provider last reported for source (an
    // "image://full/" address): the picture's own size before it was
    // fitted into the request. Invalid while it holds no picture for it
    // (see GYCProviderKept).
    static QSize fullSize(const QString &source);

private:
    // decode() on a thread of its own, waited for while the picture is
    // wanted and for at most limitMs: a read that stalls holds neither Qt
    // Quick's image thread nor later pictures.
    static QImage decodeBeside(const QString &url, QSize *size, const QSize &requestedSize,
                               const GYCDecoderClient::ForPicture &forPicture, int limitMs);
    // img in a format Qt Quick keeps its pictures in (it converts others
    // to the first of them).
    static QImage shownFormat(const QImage &img);
    // The picture's name in url (without "image://full/"), cleaned, and
    // the rotation before it, 0 when none.
    static QString nameOf(const QString &url, int &rotation);
};
