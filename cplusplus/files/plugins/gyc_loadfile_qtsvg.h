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
    // own size. A drawing larger than the pixel budget allows is drawn at
    // the largest size of its shape that fits, origSize still telling its
    // own. Its viewBox is placed in the picture as its preserveAspectRatio
    // asks (see GYCSvgDrawing). Transparent where nothing is drawn. A
    // drawing without a size is refused with GYCLoadHelpers::noSizeText(), one
    // wider or taller than a size holds with GYCLoadHelpers::beyondSizeText().
    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img);
};
