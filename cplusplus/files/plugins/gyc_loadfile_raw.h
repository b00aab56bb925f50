#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// RAW photos through LibRaw. A full development is slow, so the loader
// first looks for something cheaper that is still big enough: the photo's
// embedded preview, or LibRaw's half-size development. Only a full
// development is handed out in fullImg for the dispatch's cache.
class GYCLoadFileRAW
{
public:
    GYCLoadFileRAW() {}

    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg);

    enum class Source { Preview, HalfSize, Full };

    // What opening a photo tells about it. The sizes are as stored; a photo
    // whose orientation turns it by a quarter is shown with them transposed.
    struct Sizes
    {
        QSize photo;   // the photo itself
        QSize output;  // what LibRaw develops (before halving)
        QSize preview; // the embedded preview; empty when there is none
        bool quarterTurned = false;
    };

    // The cheapest source for a request of maxSize ((-1, -1): full size),
    // measured upright. With a preview size of (0, 0) the answer is how to
    // develop the photo.
    static Source chooseSource(const QSize &maxSize, const Sizes &sizes);
};
