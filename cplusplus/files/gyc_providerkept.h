#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// "image://kept/<the address after image://full/>": the picture the "full"
// provider last gave for that address at that size, from memory, never
// decoded again. While a viewer's image loads its next picture (a page, a
// member, the settled size, a turn), a stand-in shows the one before
// through it, so that no empty frame comes between the two. An address it
// does not hold gives an empty picture at once.
class GYCProviderKept : public QQuickImageProvider
{
public:
    GYCProviderKept();

    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override;

    // Keeps img, what the "full" provider answered to url (without
    // "image://full/") at requestedSize for the picture name, with the
    // size it reported. Holds the pictures of the two names given last,
    // one size each; the pixels are shared with the image that shows them.
    static void keep(const QString &name, const QString &url, const QSize &requestedSize, const QImage &img,
                     const QSize &size);

    // The window shows name from now on ("" for nothing): the pictures of
    // other names are let go.
    static void showing(const QString &name);

    // The size reported with the picture of name kept last: its own size,
    // before it was fitted into the request. Invalid when none is kept.
    static QSize fullSize(const QString &name);
};
