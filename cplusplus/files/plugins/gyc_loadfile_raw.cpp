#include "files/plugins/gyc_loadfile_raw.h"

#include "files/gyc_loadhelpers.h"
#include "gyc_imagelibraries.h"

#include <libraw/libraw.h>

#include <QDebug>
#include <QFile>
#include <QSysInfo>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Files above this are read through LibRaw's big-file stream.
constexpr INT64 bigFileThreshold = 262144000;

// What a development holds at once, in budget copies of the photo: LibRaw's
// raw data (two bytes a pixel) and working image (eight) with the developed
// bitmap (three); LibRaw's buffers go before the bitmap's PPM and Qt's
// image (three and four) are made. At half size all but the raw data are
// a quarter as large.
constexpr double fullCopies = 3.25;
constexpr double halfSizeCopies = 2.0;

struct ProcessedImageRelease
{
    void operator()(libraw_processed_image_t *image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImage = std::unique_ptr<libraw_processed_image_t, ProcessedImageRelease>;

QString librawText(int code)
{
    return QString::fromLocal8Bit(libraw_strerror(code));
}

// A bitmap from LibRaw as a binary PPM; empty when its header promises
// more pixel data than it carries. One sample per pixel becomes grey.
QByteArray wrapAsPpm(const libraw_processed_image_t &bitmap)
{
    const int bytesPerSample = bitmap.bits > 8 ? 2 : 1;
    const QSize size(bitmap.width, bitmap.height);
    if (size.isEmpty() || bitmap.colors < 1 || bitmap.bits < 1 || bitmap.bits > 16
        || !GYCLoadHelpers::withinBudget(size))
        return {};
    const qint64 pixelCount = qint64(bitmap.width) * bitmap.height;
    if (qint64(bitmap.data_size) < pixelCount * bitmap.colors * bytesPerSample)
        return {};

    QByteArray ppm = QStringLiteral("P%1\n%2 %3\n%4\n")
                         .arg(6)
                         .arg(bitmap.width)
                         .arg(bitmap.height)
                         .arg((1 << bitmap.bits) - 1)
                         .toLatin1();
    const char *data = reinterpret_cast<const char *>(bitmap.data);
    if (bitmap.colors == 3 && bytesPerSample == 1) {
        ppm.append(data, pixelCount * 3);
        return ppm;
    }

    // LibRaw writes 16-bit samples in the machine's order, PPM wants the
    // most significant byte first.
    const bool swap = bytesPerSample == 2 && QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    ppm.reserve(ppm.size() + pixelCount * 3 * bytesPerSample);
    for (qint64 pixel = 0; pixel < pixelCount; ++pixel) {
        const char *samples = data + pixel * bitmap.colors * bytesPerSample;
        for (int channel = 0; channel < 3; ++channel) {
            const char *sample = samples + (bitmap.colors == 3 ? channel * bytesPerSample : 0);
            if (swap) {
                ppm.append(sample[1]);
                ppm.append(sample[0]);
            } else {
                ppm.append(sample, bytesPerSample);
            }
        }
    }
    return ppm;
}

// What LibRaw handed out, as a QImage: "" or the error text.
QString toImage(const libraw_processed_image_t &processed, QImage &img)
{
    if (processed.type == LIBRAW_IMAGE_JPEG) {
        const QByteArrayView jpeg(reinterpret_cast<const char *>(processed.data), qsizetype(processed.data_size));
        if (!img.loadFromData(jpeg, "JPEG"))
            return QStringLiteral("Failed to load JPEG data!");
        return {};
    }
    const QByteArray ppm = wrapAsPpm(processed);
    if (ppm.isEmpty() || !img.loadFromData(ppm))
        return QStringLiteral("Failed to load image from data!");
    return {};
}

// The turn LibRaw gives a development by imgdata.sizes.flip (1 mirrors
// left to right, 2 top to bottom, and 4 then swaps rows and columns), as
// an EXIF orientation: the embedded preview is turned the same way.
int orientationOfFlip(int flip)
{
    static constexpr int orientations[] = {1, 2, 4, 3, 5, 8, 6, 7};
    return flip >= 0 && flip <= 7 ? orientations[flip] : 1;
}

} // namespace

GYCLoadFileRAW::Source GYCLoadFileRAW::chooseSource(const QSize &maxSize, const Sizes &stored)
{
    Sizes sizes = stored;
    if (stored.quarterTurned) {
        sizes.photo.transpose();
        sizes.output.transpose();
        sizes.preview.transpose();
    }

    bool half = false;
    if (maxSize.width() >= 1 && maxSize.height() >= 1) {
        if (sizes.preview.width() >= maxSize.width() && sizes.preview.height() >= maxSize.height())
            return Source::Preview;
        half = sizes.output.width() >= 2 * maxSize.width() && sizes.output.height() >= maxSize.height();
    }

    // A preview within 2.5 % of the photo's size is as good as the photo.
    if (sizes.photo.width() > 1000 && sizes.photo.height() > 1000 && sizes.preview.width() != 0
        && sizes.preview.height() != 0) {
        const double dh = std::abs(sizes.photo.height() - sizes.preview.height()) / double(sizes.photo.height());
        const double dw = std::abs(sizes.photo.width() - sizes.preview.width()) / double(sizes.photo.width());
        if (std::max(dh, dw) <= 0.025)
            return Source::Preview;
    }

    return half ? Source::HalfSize : Source::Full;
}

QString GYCLoadFileRAW::load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
{
    qDebug() << "args: filename =" << filename;
    qDebug() << "args: maxSize =" << maxSize;

    gycInitDecoding();

    // About 750 KB: not for the stack. Its destructor recycles what it holds.
    const auto raw = std::make_unique<LibRaw>(0);
    const auto open = [&raw, &filename] {
        raw->imgdata.params.use_camera_wb = 1;
        raw->imgdata.params.user_qual = 2;
        return raw->open_file(QFile::encodeName(filename).constData(), bigFileThreshold);
    };

    const int opened = open();
    if (opened != LIBRAW_SUCCESS)
        return GYCLoadHelpers::fail(QStringLiteral("Failed to run open_file: %1").arg(librawText(opened)));

    const libraw_image_sizes_t &s = raw->imgdata.sizes;
    const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
    Sizes sizes{QSize(s.width, s.height), QSize(s.iwidth, s.iheight), QSize(thumb.twidth, thumb.theight),
                (s.flip & 4) != 0};
    Source source = chooseSource(maxSize, sizes);

    ProcessedImage processed;
    if (source == Source::Preview) {
        QString problem;
        int error = raw->unpack_thumb();
        if (error == LIBRAW_SUCCESS)
            processed.reset(raw->dcraw_make_mem_thumb(&error));
        if (!processed)
            problem = librawText(error);
        else if (!(problem = toImage(*processed, img)).isEmpty())
            processed.reset();
        else
            img = GYCLoadHelpers::upright(img, orientationOfFlip(s.flip)); // LibRaw turns only what it develops
        if (!processed) {
            // A preview that cannot be had: develop the photo instead. A
            // failed read may have left LibRaw recycled, so start afresh.
            qDebug().noquote() << "no usable embedded preview:" << problem;
            raw->recycle();
            const int reopened = open();
            if (reopened != LIBRAW_SUCCESS)
                return GYCLoadHelpers::fail(QStringLiteral("Failed to run open_file: %1").arg(librawText(reopened)));
            sizes.preview = QSize(0, 0);
            source = chooseSource(maxSize, sizes);
        }
    }

    if (source != Source::Preview) {
        // A photo too large to develop whole is developed at half size.
        if (source == Source::Full && !GYCLoadHelpers::withinBudget(sizes.photo, fullCopies))
            source = Source::HalfSize;
        if (!GYCLoadHelpers::withinBudget(sizes.photo, halfSizeCopies))
            return GYCLoadHelpers::fail(GYCLoadHelpers::tooLargeText(sizes.photo));
        raw->imgdata.params.half_size = source == Source::HalfSize ? 1 : 0;
        const int unpacked = raw->unpack();
        if (unpacked != LIBRAW_SUCCESS)
            return GYCLoadHelpers::fail(QStringLiteral("Failed to run %1: %2").arg(QStringLiteral("unpack"), librawText(unpacked)));
        const int developed = raw->dcraw_process();
        if (developed != LIBRAW_SUCCESS)
            return GYCLoadHelpers::fail(QStringLiteral("Failed to run dcraw_process: %1").arg(librawText(developed)));
        int error = 0;
        processed.reset(raw->dcraw_make_mem_image(&error));
        // The bitmap is a copy of its own: LibRaw's buffers can go now.
        raw->recycle();
        if (!processed)
            return GYCLoadHelpers::fail(QStringLiteral("Failed to load %1!")
                            .arg(source == Source::HalfSize ? QStringLiteral("half preview") : QStringLiteral("image")));

        const QString text = toImage(*processed, img);
        if (!text.isEmpty())
            return GYCLoadHelpers::fail(text);
    }

    origSize = img.size();
    if (source == Source::Full) {
        fullImg = img;
        GYCLoadHelpers::fitImage(img, origSize, maxSize);
    }
    return {};
}
