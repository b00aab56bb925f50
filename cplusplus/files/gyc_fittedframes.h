#pragma once

#include <QByteArray>
#include <QImageIOHandler>
#include <QSize>

#include <memory>

class QIODevice;
class QUrl;

// The frames of an animation, fitted into a box as they are read. Qt
// Quick's AnimatedImage plays a file at its own size and holds every frame
// it has shown, and a frame of a large animation is as large as the whole
// picture: so an animation is handed to it through a "beside:" address
// that asks for the box it is shown in ("?fit=WIDTHxHEIGHT", see
// GYCBesideReply), and this reader, an image plug-in built into the
// program, is the one that reads such a reply. It reads each frame with
// Qt's own reader for the file's real format and fits it into the box at
// once (scaled down, never up, its aspect ratio kept), so that only the
// reader's own canvas is ever as large as the picture.
//
// While the fitted frames of the whole animation take at most
// keptBytesLimit, they are kept, and once all are read the file's reader
// and its canvas go: the animation then plays from memory. Past that limit
// none is kept, and every round reads the frames anew. It jumps to any
// frame itself (reading from the start again for one it has passed), so
// that AnimatedImage need not keep frames to step back.
class GYCFittedFrames : public QImageIOHandler
{
public:
    // the most that the fitted frames kept may take
    static constexpr qint64 keptBytesLimit = qint64(128) * 1024 * 1024;

    // The first bytes of a reply whose frames are to be fitted.
    static QByteArray marker();
    // The box an address asks for with "fit=WIDTHxHEIGHT", or an invalid
    // size when it asks for none (or for no size at all).
    static QSize boxOf(const QUrl &address);
    // Whether device is a "beside:" reply marked for fitted frames.
    static bool isMarked(QIODevice *device);
    // Makes this reader known to Qt's image readers (once per process).
    static void registerPlugin();

    // The frames of the file's bytes, fitted into box.
    GYCFittedFrames(const QByteArray &file, const QSize &box);
    ~GYCFittedFrames() override;

    bool canRead() const override;
    bool read(QImage *image) override;
    bool supportsOption(ImageOption option) const override;
    QVariant option(ImageOption option) const override;
    int imageCount() const override;
    int loopCount() const override;
    int nextImageDelay() const override;
    int currentImageNumber() const override;
    bool jumpToImage(int imageNumber) override;
    bool jumpToNextImage() override;

    // What it holds now: the fitted frames kept, and whether the file's
    // reader (with its canvas) is still open.
    int keptFrames() const;
    bool holdsReader() const;

private:
    struct Private;
    const std::unique_ptr<Private> d;
};
