#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// An SVG drawing (plain or compressed) through Qt SVG, read within the
// bound of GYCSvgDocument and rendered at the requested size. Runs in the
// decoder process: a drawing can be slow to draw or take much memory, and
// the decoder's time limit and memory bound hold there.
class GYCLoadFileQtSVG
{
public:
    // A box (maxSize) with a side of at least 6 pixels gets the drawing
    // fitted in, enlarged as well as reduced; otherwise it is drawn at its
    // own size. Transparent where nothing is drawn.
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);
};
