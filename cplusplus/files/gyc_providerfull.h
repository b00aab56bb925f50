#pragma once

#include <QQuickImageProvider>

// "image://full/<percent-encoded path>": every decoded file, document page
// and archive member the viewers show, fitted into the Image's source size
// and converted to sRGB.
class GYCProviderFull : public QQuickImageProvider
{
public:
    GYCProviderFull();

    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override;

    // What a request for url at requestedSize gives, decoded now: the work
    // of requestImage without the picture decoded ahead at start-up.
    static QImage decode(const QString &url, QSize *size, const QSize &requestedSize);
};
