#include "files/gyc_fittedframes.h"

#include "files/gyc_loadhelpers.h"
#include "other/gyc_localnetwork.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QImageIOPlugin>
#include <QImageReader>
#include <QList>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>

#include <mutex>

struct GYCFittedFrames::Private
{
    QByteArray file;
    QSize box;

    // the file's reader, and the frame it reads next
    QBuffer buffer;
    std::unique_ptr<QImageReader> reader;
    int readerNext = 0;

    // looked at; an animation that Qt reads, within the pixel budget
    bool started = false;
    bool usable = false;
    QSize canvas;
    int count = 0;
    int loops = 0;

    // the fitted frames kept so far (from the first on) with their delays;
    // complete once all are, when the reader has gone
    QList<QImage> kept;
    QList<int> keptDelays;
    qint64 keptBytes = 0;
    bool keeping = true;
    bool complete = false;

    // the frame read() gives next, the one it gave last, and its delay
    int next = 0;
    int current = -1;
    int delay = 0;

    bool start();
    bool open();
    bool readFrame(QImage *fitted, int *frameDelay);
    bool frameAt(int frame, QImage *fitted, int *frameDelay);
    void letReaderGo();
};

// Opens the file's reader at its first frame (again).
bool GYCFittedFrames::Private::open()
{
    reader.reset();
    if (!buffer.isOpen() && !buffer.open(QIODevice::ReadOnly))
        return false;
    buffer.seek(0);
    reader = std::make_unique<QImageReader>(&buffer);
    readerNext = 0;
    return true;
}

// Reads the reader's next frame; fits it when it is wanted (fitted) or
// kept. False when no frame came.
bool GYCFittedFrames::Private::readFrame(QImage *fitted, int *frameDelay)
{
    const int index = readerNext;
    QImage frame = reader->read();
    if (frame.isNull())
        return false;
    ++readerNext;
    const int delayOfFrame = reader->nextImageDelay();
    const bool keep = keeping && index == kept.size();
    if (!fitted && !keep)
        return true;
    GYCLoadHelpers::fitImage(frame, frame.size(), box);
    if (keep) {
        keptBytes += frame.sizeInBytes();
        if (keptBytes > keptBytesLimit) {
            // none kept past the limit: every round reads anew
            kept.clear();
            keptDelays.clear();
            keptBytes = 0;
            keeping = false;
        } else {
            kept.append(frame);
            keptDelays.append(delayOfFrame);
        }
    }
    if (fitted) {
        *fitted = frame;
        *frameDelay = delayOfFrame;
    }
    if (keeping && count > 0 && kept.size() == count)
        letReaderGo();
    return true;
}

// Frame `frame`, fitted: kept, or read, from the start again when the
// reader has passed it.
bool GYCFittedFrames::Private::frameAt(int frame, QImage *fitted, int *frameDelay)
{
    if (frame < kept.size()) {
        *fitted = kept.at(frame);
        *frameDelay = keptDelays.at(frame);
        return true;
    }
    if (!usable || complete || (count > 0 && frame >= count))
        return false;
    if (readerNext > frame && !open())
        return false;
    if (readerNext < frame && reader->jumpToImage(frame))
        readerNext = frame;
    while (readerNext < frame) {
        if (!readFrame(nullptr, nullptr))
            return false;
    }
    return readFrame(fitted, frameDelay);
}

// All frames are kept: the reader, its canvas and the file's bytes go.
void GYCFittedFrames::Private::letReaderGo()
{
    complete = true;
    count = kept.size();
    reader.reset();
    buffer.close();
    buffer.setData(QByteArray());
    file.clear();
}

QByteArray GYCFittedFrames::marker()
{
    return QByteArrayLiteral("GYCFittedFrames\n");
}

QSize GYCFittedFrames::boxOf(const QUrl &address)
{
    static const QRegularExpression form(QStringLiteral("^([1-9][0-9]{0,5})x([1-9][0-9]{0,5})$"));
    const QRegularExpressionMatch match = form.match(QUrlQuery(address).queryItemValue(QStringLiteral("fit")));
    if (!match.hasMatch())
        return {};
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

bool GYCFittedFrames::isMarked(QIODevice *device)
{
    const auto *reply = qobject_cast<GYCBesideReply *>(device);
    return reply && reply->fitBox().isValid() && device->peek(marker().size()) == marker();
}

GYCFittedFrames::GYCFittedFrames(const QByteArray &file, const QSize &box)
    : d(std::make_unique<Private>())
{
    d->file = file;
    d->box = box.isValid() ? box : QSize(-1, -1);
    d->buffer.setData(d->file);
}

// Looks at the file once, at the first question asked: not while the
// plug-in makes the reader, when Qt's readers hold the lock that a reader
// made here would wait for.
bool GYCFittedFrames::Private::start()
{
    if (started)
        return usable;
    started = true;
    if (file.isEmpty() || !open())
        return false;
    QImageReader &fileReader = *reader;
    // documents and drawings are rendered by the decoder process only
    if (!fileReader.canRead() || GYCLoadHelpers::readsDocument(fileReader) || GYCLoadHelpers::readsDrawing(fileReader))
        return false;
    canvas = GYCLoadHelpers::decodedSize(fileReader);
    if (canvas.isValid() && !GYCLoadHelpers::withinBudget(canvas)) {
        qWarning().noquote() << GYCLoadHelpers::tooLargeText(canvas);
        return false;
    }
    count = qMax(0, fileReader.imageCount());
    loops = fileReader.loopCount();
    // kept only when all frames fit (a count not told: until they do not)
    if (count > 0 && canvas.isValid()) {
        const QSize fitted = GYCLoadHelpers::fitSize(canvas, box);
        keeping = qint64(fitted.width()) * fitted.height() * 4 * count <= keptBytesLimit;
    }
    usable = true;
    return true;
}

GYCFittedFrames::~GYCFittedFrames() = default;

bool GYCFittedFrames::canRead() const
{
    if (!d->start())
        return false;
    if (d->next < d->kept.size())
        return true;
    if (d->complete)
        return false;
    if (d->count > 0)
        return d->next < d->count;
    // a count not told: the reader says, when it is where the next frame is
    if (d->readerNext != d->next)
        return true;
    if (d->reader->canRead())
        return true;
    if (d->keeping && d->kept.size() == d->readerNext && d->readerNext > 0)
        d->letReaderGo();
    return false;
}

bool GYCFittedFrames::read(QImage *image)
{
    if (!d->start())
        return false;
    int frameDelay = 0;
    QImage frame;
    if (!d->frameAt(d->next, &frame, &frameDelay))
        return false;
    *image = frame;
    d->current = d->next;
    d->delay = frameDelay;
    ++d->next;
    return true;
}

bool GYCFittedFrames::supportsOption(ImageOption option) const
{
    return option == Animation || option == Size;
}

QVariant GYCFittedFrames::option(ImageOption option) const
{
    if (option == Animation)
        return true;
    if (option == Size && d->start() && d->canvas.isValid())
        return GYCLoadHelpers::fitSize(d->canvas, d->box);
    return {};
}

int GYCFittedFrames::imageCount() const
{
    d->start();
    return d->count;
}

int GYCFittedFrames::loopCount() const
{
    d->start();
    return d->loops;
}

int GYCFittedFrames::nextImageDelay() const
{
    return d->delay;
}

int GYCFittedFrames::currentImageNumber() const
{
    return d->current;
}

bool GYCFittedFrames::jumpToImage(int imageNumber)
{
    if (!d->start() || imageNumber < 0 || (d->count > 0 && imageNumber >= d->count))
        return false;
    d->next = imageNumber;
    return true;
}

bool GYCFittedFrames::jumpToNextImage()
{
    return jumpToImage(d->current + 1);
}

int GYCFittedFrames::keptFrames() const
{
    return int(d->kept.size());
}

bool GYCFittedFrames::holdsReader() const
{
    return d->reader != nullptr;
}

// The plug-in: it claims only the replies marked for it, and names no
// format of its own (so it is in no list of formats Qt reads).
class GYCFittedFramesPlugin : public QImageIOPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "gyc_fittedframes.json")

public:
    Capabilities capabilities(QIODevice *device, const QByteArray &) const override
    {
        return device && GYCFittedFrames::isMarked(device) ? CanRead : Capabilities();
    }

    QImageIOHandler *create(QIODevice *device, const QByteArray &format) const override
    {
        const auto *reply = qobject_cast<GYCBesideReply *>(device);
        auto *handler = reply ? new GYCFittedFrames(reply->fileBytes(), reply->fitBox())
                              : new GYCFittedFrames(QByteArray(), QSize());
        handler->setDevice(device);
        handler->setFormat(format);
        return handler;
    }
};

// (defined by moc: this file is compiled as a static plug-in)
extern const QStaticPlugin qt_static_plugin_GYCFittedFramesPlugin();

#include "gyc_fittedframes.moc"

void GYCFittedFrames::registerPlugin()
{
    static std::once_flag once;
    std::call_once(once, [] { qRegisterStaticPluginFunction(qt_static_plugin_GYCFittedFramesPlugin()); });
}
