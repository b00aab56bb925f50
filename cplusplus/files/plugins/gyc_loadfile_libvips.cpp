// GLib's headers use the name "signals": libvips comes before anything of Qt.
#include <vips/vips.h>

#include "files/plugins/gyc_loadfile_libvips.h"

#include "files/gyc_loadhelpers.h"
#include "gyc_imagelibraries.h"

#include <QByteArrayView>
#include <QDebug>
#include <QFile>

#include <memory>
#include <mutex>

namespace {

bool initialised = false;

struct ImageRelease
{
    void operator()(VipsImage *image) const { g_object_unref(image); }
};
using OwnedImage = std::unique_ptr<VipsImage, ImageRelease>;

// Opens the file without decoding it: libvips reads the header now and the
// pixels only when they are asked for. Through a source, a name ending in
// "[...]" is a name and not a list of load options. A file that ends too
// early fails when its pixels are read, instead of coming out black.
VipsImage *openLazily(const QString &filename)
{
    const QByteArray name = QFile::encodeName(filename);
    VipsSource *source = vips_source_new_from_file(name.constData());
    if (!source)
        return nullptr;
    VipsImage *image = nullptr;
    if (vips_foreign_find_load_source(source)) {
        image = vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_TRUNCATED, nullptr);
    } else if (!name.endsWith(']')) {
        // A few loaders (FITS, OpenEXR) read only from files; a name that
        // does not end in "]" carries no options to misread.
        vips_error_clear();
        image = vips_image_new_from_file(name.constData(), "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                         VIPS_FAIL_ON_TRUNCATED, nullptr);
    }
    g_object_unref(source);
    return image;
}

// What a decode holds at once, in budget copies: the PNG in memory and
// Qt's image of it, both twice as large for 16-bit samples, the scaled
// copy when the image is fitted into a box, and the decoded pixels of an
// image turned upright (see upright). libvips itself streams, or keeps a
// large image that it cannot stream on disk.
double heldCopies(VipsImage *image, bool fitted)
{
    const VipsBandFormat format = vips_image_get_format(image);
    const bool deep = !vips_band_format_isfloat(format) && vips_format_sizeof(format) > 1;
    const bool turned = vips_image_get_orientation(image) > 1;
    return (deep ? 4.0 : 2.0) + (fitted ? 1.0 : 0.0) + (turned ? (deep ? 2.0 : 1.0) : 0.0);
}

// The image turned upright by its orientation tag, which libvips notes
// while it keeps the pixels as stored; nullptr when libvips fails. A turn
// reads the pixels out of their order, and the file is read in order: the
// pixels are decoded into memory first, as libvips's own loaders do when
// they turn.
OwnedImage upright(OwnedImage image)
{
    if (vips_image_get_orientation(image.get()) <= 1)
        return image;
    OwnedImage decoded(vips_image_copy_memory(image.get()));
    if (!decoded)
        return {};
    VipsImage *out = nullptr;
    if (vips_autorot(decoded.get(), &out, nullptr) != 0)
        return {};
    return OwnedImage(out);
}

// The file opened again to be decoded straight at 1/shrink of its size,
// where its loader can: libjpeg's DCT scaling for a JPEG in one scan (one
// in several scans holds all its coefficients at the full size), libwebp's
// scaling. nullptr for any other.
VipsImage *openShrunk(const QString &filename, VipsImage *header, int shrink)
{
    const char *loader = nullptr;
    if (vips_image_get_typeof(header, "vips-loader") == 0 || vips_image_get_string(header, "vips-loader", &loader) != 0)
        return nullptr;
    const bool jpeg = qstrncmp(loader, "jpegload", 8) == 0;
    const bool webp = qstrncmp(loader, "webpload", 8) == 0;
    int multiScan = 0;
    if (jpeg && vips_image_get_typeof(header, "jpeg-multiscan") != 0)
        vips_image_get_int(header, "jpeg-multiscan", &multiScan);
    if ((!jpeg && !webp) || multiScan != 0)
        return nullptr;

    VipsSource *source = vips_source_new_from_file(QFile::encodeName(filename).constData());
    if (!source)
        return nullptr;
    VipsImage *image = nullptr;
    if (jpeg)
        image = vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_TRUNCATED, "shrink", shrink, nullptr);
    else
        image = vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, "fail_on",
                                           VIPS_FAIL_ON_TRUNCATED, "scale", 1.0 / shrink, nullptr);
    g_object_unref(source);
    return image;
}

// Float RGB or grey samples are linear light from 0 to 1, whatever a loader
// calls them (a PFM says sRGB). CIELAB, XYZ and the like the PNG writer
// converts itself.
bool linearLight(VipsImage *image)
{
    if (!vips_band_format_isfloat(vips_image_get_format(image)))
        return false;
    switch (vips_image_get_interpretation(image)) {
    case VIPS_INTERPRETATION_scRGB:
    case VIPS_INTERPRETATION_sRGB:
    case VIPS_INTERPRETATION_RGB:
    case VIPS_INTERPRETATION_B_W:
    case VIPS_INTERPRETATION_MULTIBAND:
        return true;
    default:
        return false;
    }
}

// Linear light as 8-bit sRGB: the PNG writer would cast float samples to
// 8 bits unscaled, nearly black, and an alpha from 0 to 1 with them.
// libvips codes Radiance pixels with a shared exponent; decoded, they are
// linear floats too. Integer images (8 or 16 bits) are left as they are.
// nullptr when libvips fails.
OwnedImage toDisplayColours(OwnedImage image)
{
    VipsImage *out = nullptr;
    if (vips_image_get_coding(image.get()) != VIPS_CODING_NONE) {
        if (vips_image_decode(image.get(), &out) != 0)
            return {};
        image.reset(out);
    }
    if (!linearLight(image.get()))
        return image;

    // Grey becomes three equal channels: libvips turns only three of them.
    const int bands = vips_image_get_bands(image.get());
    const int colourBands = bands >= 3 ? 3 : 1;
    VipsImage *colour = nullptr;
    if (vips_extract_band(image.get(), &colour, 0, "n", colourBands, nullptr) != 0)
        return {};
    OwnedImage linear(colour);
    if (colourBands == 1) {
        VipsImage *channels[3] = {colour, colour, colour};
        if (vips_bandjoin(channels, &out, 3, nullptr) != 0)
            return {};
        linear.reset(out);
    }
    if (vips_copy(linear.get(), &out, "interpretation", VIPS_INTERPRETATION_scRGB, nullptr) != 0)
        return {};
    linear.reset(out);
    if (vips_colourspace(linear.get(), &out, VIPS_INTERPRETATION_sRGB, nullptr) != 0)
        return {};
    OwnedImage srgb(out);
    if (bands == colourBands)
        return srgb;

    VipsImage *alpha = nullptr;
    if (vips_extract_band(image.get(), &alpha, colourBands, "n", bands - colourBands, nullptr) != 0)
        return {};
    OwnedImage scaled(alpha);
    if (vips_linear1(alpha, &out, 255.0, 0.0, "uchar", TRUE, nullptr) != 0)
        return {};
    scaled.reset(out);
    if (vips_bandjoin2(srgb.get(), scaled.get(), &out, nullptr) != 0)
        return {};
    return OwnedImage(out);
}

// libvips's own words for what went wrong, or `fallback` when it has none.
QString vipsFailure(const QString &fallback)
{
    const QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
    vips_error_clear();
    qDebug().noquote() << (text.isEmpty() ? fallback : text);
    return text.isEmpty() ? fallback : text;
}

QString failQuietly(const QString &text)
{
    vips_error_clear();
    qDebug().noquote() << text;
    return text;
}

} // namespace

void GYCLoadFileLibVips::initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gycInitDecoding();
        // Checks the library's ABI version; a mismatch only logs.
        VIPS_INIT(gycProgramPath());
        // Its operation cache holds results of earlier files: a previewer
        // never asks for them again.
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        initialised = true;
    });
}

void GYCLoadFileLibVips::shutdown()
{
    if (initialised)
        vips_shutdown();
}

namespace {

void *addLoaderEndings(GType type, void *endings)
{
    if (G_TYPE_IS_ABSTRACT(type))
        return nullptr;
    // (the classes of libvips's operations live as long as the process)
    const auto *loader = VIPS_FOREIGN_CLASS(g_type_class_ref(type));
    if (loader->suffs == nullptr)
        return nullptr;
    auto *list = static_cast<QStringList *>(endings);
    for (const char *const *suffix = loader->suffs; *suffix != nullptr; ++suffix) {
        QString ending = QString::fromUtf8(*suffix).toLower();
        if (ending.startsWith(QLatin1Char('.')))
            ending.remove(0, 1);
        if (!ending.isEmpty() && !list->contains(ending))
            list->append(ending);
    }
    return nullptr;
}

} // namespace

QStringList GYCLoadFileLibVips::readableEndings()
{
    initialise();
    QStringList endings;
    const GType loaders = g_type_from_name("VipsForeignLoad");
    if (loaders != 0)
        vips_type_map_all(loaders, addLoaderEndings, &endings);
    endings.sort();
    return endings;
}

QSize GYCLoadFileLibVips::headerSize(const QString &filename)
{
    initialise();
    OwnedImage image(openLazily(filename));
    if (!image) {
        vips_error_clear();
        return {};
    }
    return QSize(vips_image_get_width(image.get()), vips_image_get_height(image.get()));
}

QString GYCLoadFileLibVips::load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
{
    Q_UNUSED(fullImg)
    qDebug() << "args: filename = " << filename;
    qDebug() << "args: maxSize = " << maxSize;

    initialise();

    OwnedImage image(openLazily(filename));
    if (!image)
        return failQuietly(QStringLiteral("vips_image_new_from_file: failed to load image from file"));

    // shown, and measured, upright, as Qt's readers give it
    origSize = QSize(vips_image_get_width(image.get()), vips_image_get_height(image.get()));
    if (vips_image_get_orientation_swap(image.get()))
        origSize.transpose();
    const bool fitted = GYCLoadHelpers::fitSize(origSize, maxSize) != origSize;
    const double copies = heldCopies(image.get(), fitted);
    if (!GYCLoadHelpers::withinBudget(origSize, copies)) {
        // Decoded at a reduced size where the loader can, and the file
        // claims no more than a reduced decode may read.
        OwnedImage shrunk;
        if (GYCLoadHelpers::withinSourceLimit(origSize)) {
            for (int shrink = 2; shrink <= 8; shrink *= 2) {
                const QSize reduced((origSize.width() + shrink - 1) / shrink, (origSize.height() + shrink - 1) / shrink);
                if (GYCLoadHelpers::withinBudget(reduced, heldCopies(image.get(), true))) {
                    shrunk.reset(openShrunk(filename, image.get(), shrink));
                    break;
                }
            }
        }
        if (!shrunk)
            return failQuietly(GYCLoadHelpers::tooLargeText(origSize));
        image = std::move(shrunk);
    }

    image = toDisplayColours(std::move(image));
    if (!image)
        return vipsFailure(QStringLiteral("converting the colours to sRGB failed"));

    // Light compression: the PNG lives only until Qt has read it. The
    // pixels are decoded only now (or while the image is turned), so this
    // is where a broken file fails. Now and then the write finishes
    // although a tile could not be read (a file that ends early then comes
    // out black): what failed is left in the error buffer all the same.
    vips_error_clear();
    image = upright(std::move(image));
    if (!image || *vips_error_buffer() != '\0')
        return vipsFailure(QStringLiteral("turning the image upright failed"));
    void *buffer = nullptr;
    size_t length = 0;
    if (vips_image_write_to_buffer(image.get(), ".png", &buffer, &length, "compression", 1, nullptr) != 0
        || *vips_error_buffer() != '\0') {
        g_free(buffer);
        return vipsFailure(QStringLiteral("converting VipsImage to QImage failed"));
    }
    img.loadFromData(QByteArrayView(static_cast<const char *>(buffer), qsizetype(length)));
    g_free(buffer);

    if (img.isNull())
        return failQuietly(QStringLiteral("converting VipsImage to QImage failed"));

    GYCLoadHelpers::fitImage(img, origSize, maxSize);
    return {};
}
