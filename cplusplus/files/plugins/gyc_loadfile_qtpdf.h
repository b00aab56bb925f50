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
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);

    // The natural render size of a page of this many points on a screen of
    // this resolution.
    static QSize pageRenderSize(const QSizeF &points, double dpi);

    // The screen's physical resolution, read once on the GUI thread (the
    // image thread must never wait for the GUI thread); 96 without a screen.
    static void cacheScreenResolution();
    static double screenResolution();
};
