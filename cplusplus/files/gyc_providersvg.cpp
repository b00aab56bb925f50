#include "files/gyc_providersvg.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_loadhelpers.h"
#include "files/gyc_svgdrawing.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

GYCProviderSVG::GYCProviderSVG()
    : QQuickImageProvider(QQmlImageProviderBase::Image)
{
    // The interface icons live in the static core library, whose resource
    // object the linker would drop unless something asks for it.
    Q_INIT_RESOURCE(img);
}

QImage GYCProviderSVG::requestImage(const QString &url, QSize *size, const QSize &requestedSize)
{
    if (requestedSize == QSize(0, 0)) {
        QImage empty(1, 1, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        return empty;
    }

    // Anything but the program's own icons is drawn by the decoder
    // process, within its bounds.
    if (!url.startsWith(QLatin1String(":/"))) {
        const QSize box = (requestedSize.width() < 2 || requestedSize.height() < 2) ? QSize(-1, -1) : requestedSize;
        QSize drawingSize;
        QImage img;
        bool held = false;
        GYCDecoderClient::get().decode(url, box, {QStringLiteral("svg")}, {}, drawingSize, img, held);
        if (size && !img.isNull())
            *size = drawingSize;
        return img;
    }

    QFile file(url);
    const QByteArray document = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QSvgRenderer renderer;
    if (!renderer.load(document) || !renderer.isValid()) {
        qWarning() << "Error: invalid svg file:" << url;
        return {};
    }

    const QSize defaultSize = renderer.defaultSize();
    if (size)
        *size = defaultSize;

    const QSize box = (requestedSize.width() < 2 || requestedSize.height() < 2) ? defaultSize : requestedSize;
    // At most the size asked for, and never beyond the budget.
    QImage img(GYCLoadHelpers::clampToBudget(defaultSize.scaled(box, Qt::KeepAspectRatio)), QImage::Format_ARGB32);
    if (img.isNull())
        return {};
    img.fill(Qt::transparent);
    QPainter painter(&img);
    GYCSvgDrawing::render(renderer, GYCSvgDrawing::root(document), painter, img.rect());
    painter.end();
    return img;
}
