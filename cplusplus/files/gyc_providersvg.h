#pragma once

#include <QQuickImageProvider>

// "image://svg/<resource path>": the interface's icons, rendered at the
// Image's source size. A path outside the resources (a drawing of the
// user's) is rendered the same way by the decoder process.
class GYCProviderSVG : public QQuickImageProvider
{
public:
    GYCProviderSVG();

    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override;
};
