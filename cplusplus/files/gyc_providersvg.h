#pragma once

#include <QQuickImageProvider>

// "image://svg/<resource path>": the interface's icons, rendered at the
// Image's source size.
class GYCProviderSVG : public QQuickImageProvider
{
public:
    GYCProviderSVG();

    QImage requestImage(const QString &url, QSize *size, const QSize &requestedSize) override;
};
