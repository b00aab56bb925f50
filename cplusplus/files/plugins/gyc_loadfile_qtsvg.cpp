#include "files/plugins/gyc_loadfile_qtsvg.h"

#include "files/gyc_loadhelpers.h"
#include "files/gyc_svgdocument.h"

#include <QPainter>
#include <QSvgRenderer>

QString GYCLoadFileQtSVG::load(QString filename, QSize maxSize, QSize &origSize, QImage &img)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    QSvgRenderer renderer;
    {
        QByteArray document;
        const QString text = GYCSvgDocument::read(filename, document);
        if (!text.isEmpty())
            return text;
        if (!renderer.load(document) || !renderer.isValid())
            return GYCLoadHelpers::failQuoted(QStringLiteral("Error: invalid svg file"));
    }

    origSize = renderer.defaultSize();
    QSize size = origSize;
    if (maxSize.width() >= 6 || maxSize.height() >= 6)
        size = origSize.scaled(maxSize, Qt::KeepAspectRatio);
    // a thin drawing keeps a line of pixels
    if (!origSize.isEmpty())
        size = size.expandedTo(QSize(1, 1));
    // The rendering and its copy handed over to the previewer.
    size = GYCLoadHelpers::clampToBudget(size, 2.0);
    img = size.isEmpty() ? QImage() : QImage(size, QImage::Format_ARGB32);
    if (img.isNull())
        return GYCLoadHelpers::failQuoted(QStringLiteral("Not enough memory to render the svg file"));
    img.fill(Qt::transparent);
    QPainter painter(&img);
    renderer.render(&painter);
    painter.end();
    return {};
}
