#include "files/gyc_magick.h"

#include "files/gyc_loadhelpers.h"
#include "gyc_imagelibraries.h"

#include <QColorSpace>
#include <QDebug>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <mutex>
#include <vector>

namespace GYCMagick {

namespace {

QByteArray policyXml()
{
    QByteArray xml = "<policymap>";
    for (const QString &coder : deniedCoders())
        xml += "<policy domain=\"coder\" rights=\"none\" pattern=\"" + coder.toLatin1() + "\"/>";
    xml += "<policy domain=\"path\" rights=\"none\" pattern=\"@*\"/>";
    xml += "</policymap>";
    return xml;
}

// ImageMagick 6 names linear RGB "RGB", 7 names it "LinearRGB"; both keep
// it as RGBColorspace.
bool labelledLinear(const Magick::Image &image)
{
    return image.colorSpace() == MagickCore::RGBColorspace;
}

// Sets what the pixels are taken to be, without touching them (colorSpace()
// converts them). Magick++ 7 spells the setter colorSpaceType.
void setLabel(Magick::Image &image, MagickCore::ColorspaceType colourSpace)
{
#if MagickLibVersion >= 0x700
    image.colorSpaceType(colourSpace);
#else
    image.colorspaceType(colourSpace);
#endif
}

// ImageMagick labels every RGB element of a DPX linear, also when its
// transfer characteristic is one of video's gamma curves (ImageMagick
// spells SMPTE 274M "SMTPE274M").
bool isVideoDpx(const Magick::Image &image)
{
    static const QStringList videoCurves = {
        QStringLiteral("UnspecifiedVideo"), QStringLiteral("SMTPE274M"),         QStringLiteral("SMPTE274M"),
        QStringLiteral("ITU-R709"),         QStringLiteral("ITU-R601-625L"),     QStringLiteral("ITU-R601-525L"),
        QStringLiteral("NTSCCompositeVideo"), QStringLiteral("PALCompositeVideo"),
    };
    if (image.magick() != "DPX")
        return false;
    const std::string transfer = image.attribute("dpx:image.element[0].transfer-characteristic");
    return videoCurves.contains(QString::fromStdString(transfer));
}

// ImageMagick 6's DjVu coder labels colour pages RGB, in the sense the
// label had before it came to mean linear light; DjVu holds gamma-coded
// colour, as ddjvu shows it.
bool isDjvu(const Magick::Image &image)
{
    return image.magick() == "DJVU";
}

// PFM holds floating-point linear light, which ImageMagick 6 labels sRGB.
bool holdsLinearLight(const Magick::Image &image)
{
    return labelledLinear(image) ? !isVideoDpx(image) && !isDjvu(image) : image.magick() == "PFM";
}

// The embedded profile as Qt takes it, when it describes RGB (the colour
// model in bytes 16 to 19 of its header): the pixels handed to Qt are
// RGB, whatever ImageMagick read.
QColorSpace rgbProfile(const Magick::Image &image)
{
    const Magick::Blob blob = image.iccColorProfile();
    const QByteArray icc(static_cast<const char *>(blob.data()), qsizetype(blob.length()));
    if (icc.size() < 128 || icc.mid(16, 4) != "RGB ")
        return {};
    return QColorSpace::fromIccProfile(icc);
}

// Whether the pixels go to Qt as they are: sRGB, grey, and RGB labelled
// linear that is not linear light (a profile describes it, a DPX of video
// or a DjVu page is gamma-coded). Other colour models (CMYK, Lab, YCbCr,
// linear grey) are converted to sRGB first.
bool heldAsRgb(const Magick::Image &image)
{
    const MagickCore::ColorspaceType colourSpace = image.colorSpace();
    return colourSpace == MagickCore::sRGBColorspace || colourSpace == MagickCore::GRAYColorspace
           || labelledLinear(image);
}

// Whether the image has an alpha channel (ImageMagick 6 calls it matte).
// ImageMagick 6's DjVu coder gives its pages one, and never fills it: a
// DjVu page has no alpha.
bool hasAlpha(const Magick::Image &image)
{
#if MagickLibVersion >= 0x700
    const bool alpha = image.alpha();
#else
    const bool alpha = image.matte();
#endif
    return alpha && !isDjvu(image);
}

// The samples as a QImage of 8 bits a sample: red, green, blue and alpha
// (Format_ARGB32, not premultiplied, as ImageMagick keeps them) for an
// image with an alpha channel, red, green and blue (Format_RGB32) for one
// without. Taken from ImageMagick's pixels a few lines at a time: no
// encoded copy in between, and nothing changes in `image`, which may share
// its pixels with the decode kept for other sizes (a change would copy all
// of them). Null beyond the limit Qt's readers keep for one image, or
// without memory.
QImage qtPixels(Magick::Image &image)
{
    const QSize size(int(image.columns()), int(image.rows()));
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    if (size.isEmpty() || (limit > 0 && qint64(size.width()) * size.height() * 4 > limit))
        return {};
    const bool alpha = hasAlpha(image);
    QImage img(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (img.isNull())
        return {};
    const std::string map = alpha ? "RGBA" : "RGB";
    const size_t channels = map.size();
    constexpr int linesAtOnce = 64;
    std::vector<unsigned char> samples(size_t(size.width()) * channels * linesAtOnce);
    for (int top = 0; top < size.height(); top += linesAtOnce) {
        const int lines = std::min(linesAtOnce, size.height() - top);
        image.write(0, top, image.columns(), size_t(lines), map, Magick::CharPixel, samples.data());
        const unsigned char *sample = samples.data();
        for (int y = top; y < top + lines; ++y) {
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            if (alpha) {
                for (int x = 0; x < size.width(); ++x, sample += 4)
                    line[x] = qRgba(sample[0], sample[1], sample[2], sample[3]);
            } else {
                for (int x = 0; x < size.width(); ++x, sample += 3)
                    line[x] = qRgb(sample[0], sample[1], sample[2]);
            }
        }
    }
    return img;
}

} // namespace

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gycInitDecoding();
        Magick::InitializeMagick(gycProgramPath());
        applySecurityPolicy();
        applyResourceLimits();
        // ImageMagick takes the working directory for a folder that does
        // not exist: without a folder of its own it keeps TMPDIR.
        const QString folder = gycDecoderTemporaryFolder();
        if (!folder.isEmpty())
            setTemporaryFolder(folder);
    });
}

void applyResourceLimits()
{
    // A decode within the budget: a quarter gigapixel of 16-bit RGBA.
    constexpr MagickCore::MagickSizeType budgetBytes = MagickCore::MagickSizeType(GYCLoadHelpers::pixelBudget) * 4;
    Magick::ResourceLimits::memory(budgetBytes);
    Magick::ResourceLimits::map(budgetBytes);
    Magick::ResourceLimits::disk(2 * budgetBytes);
    Magick::ResourceLimits::width(1u << 20);
    Magick::ResourceLimits::height(1u << 20);
}

QStringList readableCoders()
{
    QStringList names;
    std::vector<Magick::CoderInfo> coders;
    try {
        Magick::coderInfoList(&coders, Magick::CoderInfo::TrueMatch, Magick::CoderInfo::AnyMatch,
                              Magick::CoderInfo::AnyMatch);
    } catch (const Magick::Exception &e) {
        qWarning() << "ImageMagick lists no coders:" << e.what();
    }
    for (const Magick::CoderInfo &coder : coders)
        names << QString::fromStdString(coder.name()).toUpper();
    return names;
}

const QStringList &deniedCoders()
{
    static const QStringList coders = {
        QStringLiteral("MSL"),  QStringLiteral("EPHEMERAL"), QStringLiteral("URL"), QStringLiteral("HTTP"),
        QStringLiteral("HTTPS"), QStringLiteral("FTP"),      QStringLiteral("X"),   QStringLiteral("SCREENSHOT"),
    };
    return coders;
}

bool isDeniedCoder(const QString &coder)
{
    return deniedCoders().contains(coder.toUpper());
}

bool applySecurityPolicy()
{
    // Magick++ has no wrapper for a policy of one's own (Magick++ 7's
    // SecurityPolicy sets only a few limits); MagickCore's function exists
    // from 6.9.10 on and is the same in ImageMagick 7.
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    const bool applied = MagickCore::SetMagickSecurityPolicy(policyXml().constData(), exception) == MagickCore::MagickTrue;
    if (exception->severity != MagickCore::UndefinedException && exception->reason)
        qWarning() << "ImageMagick security policy:" << exception->reason;
    MagickCore::DestroyExceptionInfo(exception);
    if (!applied)
        qWarning() << "ImageMagick did not accept the security policy";
    return applied;
}

bool setTemporaryFolder(const QString &folder)
{
    // The registry entry comes before MAGICK_TEMPORARY_PATH and TMPDIR, and
    // is the same in ImageMagick 7; Magick++ wraps neither.
    const QByteArray path = QFile::encodeName(folder);
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    const bool set = MagickCore::SetImageRegistry(MagickCore::StringRegistryType, "temporary-path", path.constData(),
                                                  exception)
                     == MagickCore::MagickTrue;
    MagickCore::DestroyExceptionInfo(exception);
    if (!set)
        qWarning() << "ImageMagick did not take its temporary folder:" << folder;
    return set;
}

bool readAllowed(const QString &coder)
{
    return MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::ReadPolicyRights,
                                          coder.toUpper().toLatin1().constData())
           == MagickCore::MagickTrue;
}

QString coderByContent(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // As many bytes as ImageMagick looks at before a read.
    const QByteArray head = file.read(2 * MagickPathExtent);
    if (head.isEmpty())
        return {};
    const auto *bytes = reinterpret_cast<const unsigned char *>(head.constData());
    const size_t length = size_t(head.size());

    QString coder;
    MagickCore::ExceptionInfo *exception = MagickCore::AcquireExceptionInfo();
    const MagickCore::MagicInfo *magic = MagickCore::GetMagicInfo(bytes, length, exception);
    if (magic && MagickCore::GetMagicName(magic))
        coder = QString::fromLatin1(MagickCore::GetMagicName(magic));
    MagickCore::DestroyExceptionInfo(exception);
    if (coder.isEmpty()) {
        char name[MagickPathExtent] = {};
        if (MagickCore::GetImageMagick(bytes, length, name) == MagickCore::MagickTrue)
            coder = QString::fromLatin1(name);
    }
    return coder;
}

std::string onePage(Magick::Image &image, const std::string &path, size_t page)
{
    image.subImage(page);
    image.subRange(1);
    // ImageMagick takes "[...]" after a name ending in "]" for part of the
    // name.
    if (!path.empty() && path.back() == ']')
        return path;
    return path + '[' + std::to_string(page) + ']';
}

void resize(Magick::Image &image, const QSize &target)
{
    // A DjVu page's alpha channel is never filled (see hasAlpha): weighed by
    // it, the resized colours would change from one read to the next.
    if (isDjvu(image)) {
#if MagickLibVersion >= 0x700
        image.alpha(false);
#else
        image.matte(false);
#endif
    }
    Magick::Geometry geometry(size_t(target.width()), size_t(target.height()));
    // The target has the image's shape already: take it as it is, without
    // ImageMagick's own rounding.
    geometry.aspect(true);
    if (target.width() > 299 || target.height() > 299)
        image.scale(geometry);
    else
        image.thumbnail(geometry);
}

QString toQImage(Magick::Image &image, QImage &img)
{
    img = QImage();
    try {
        const QColorSpace profile = rgbProfile(image);
        if (!profile.isValid() && holdsLinearLight(image)) {
            setLabel(image, MagickCore::RGBColorspace);
            image.colorSpace(MagickCore::sRGBColorspace);
        } else if (!heldAsRgb(image)) {
            image.colorSpace(MagickCore::sRGBColorspace);
        }
        img = qtPixels(image);
        if (!img.isNull() && profile.isValid())
            img.setColorSpace(profile);
    } catch (const Magick::Exception &e) {
        img = QImage();
        return GYCLoadHelpers::fail(QString::fromLocal8Bit(e.what()));
    }
    if (img.isNull())
        return GYCLoadHelpers::fail(QStringLiteral("Qt could not take the image decoded by ImageMagick"));
    return {};
}

} // namespace GYCMagick
