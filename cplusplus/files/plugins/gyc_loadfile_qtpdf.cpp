#include "files/plugins/gyc_loadfile_qtpdf.h"

#include "files/gyc_loadhelpers.h"

#include <QPainter>
#include <QPdfDocument>

#include <limits>

QSize GYCLoadFileQtPDF::pageRenderSize(const QSizeF &points, double dpi)
{
    return QSize(int(points.width() / 72.0 * dpi * 1.3888888888888888),
                 int(points.height() / 72.0 * dpi * 1.3888888888888888));
}

QString GYCLoadFileQtPDF::load(QString filename, QSize maxSize, QSize &origSize, QImage &img, double dpi)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    int page = 0;
    QString document = filename;
    if (filename.contains(QLatin1String("::PDF::"))) {
        page = filename.section(QStringLiteral("::PDF::"), 0, 0).toInt();
        document = filename.section(QStringLiteral("::PDF::"), 1);
    }

    QPdfDocument pdf;
    pdf.load(document);
    if (pdf.error() != QPdfDocument::Error::None) {
        qWarning() << "Error occured loading PDF";
        return QStringLiteral("Error occured loading PDF");
    }

    // What is reported is the page's own size, as a drawing reports its
    // own; the size it is drawn at follows the request.
    origSize = pageRenderSize(pdf.pagePointSize(page), dpi);
    QSize size = origSize;
    // A side of 0 or less is not bounded, as for an image provider: an
    // empty request is the page's natural size.
    constexpr int unbounded = std::numeric_limits<int>::max();
    const QSize box(maxSize.width() > 0 ? maxSize.width() : unbounded, maxSize.height() > 0 ? maxSize.height() : unbounded);
    // (a strip of a page keeps a line of pixels)
    if (box != QSize(unbounded, unbounded) && !size.isEmpty())
        size = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // A page asked for at no scaling still has to fit in memory: the
    // rendered page and its copy handed over to the previewer.
    size = GYCLoadHelpers::clampToBudget(size, 2.0);

    img = size.isEmpty() ? QImage() : pdf.render(page, size);
    if (img.isNull())
        return GYCLoadHelpers::failQuoted(QStringLiteral("Unable to read page %1").arg(page));

    // Transparent parts of a page are white paper, put beneath in place.
    QPainter painter(&img);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    painter.fillRect(img.rect(), Qt::white);
    painter.end();
    return {};
}
