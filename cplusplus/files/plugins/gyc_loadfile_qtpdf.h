#pragma once

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>

// One page of a paged document through Qt PDF, rendered straight at the
// requested size.
class GYCLoadFileQtPDF
{
public:
    // dpi: the screen's physical resolution (GYCLoadHelpers::screenResolution).
    // origSize: the page's natural render size, whatever size the page is
    // rendered at.
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, double dpi);

    // The natural render size of a page of this many points on a screen of
    // this resolution.
    static QSize pageRenderSize(const QSizeF &points, double dpi);
};
