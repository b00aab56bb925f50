// GLib's headers use the name "signals": libvips comes before anything of Qt.
#include <vips/vips.h>

#include "files/plugins/gyc_loadfile_libvips.h"

#include "files/gyc_loadhelpers.h"
#include "gyc_imagelibraries.h"

#include <QByteArrayView>
#include <QDebug>
#include <QFile>

namespace {

// Opens the file without decoding it: libvips reads the header now and the
// pixels only when they are asked for. Through a source, a name ending in
// "[...]" is a name and not a list of load options.
VipsImage *openLazily(const QString &filename)
{
    const QByteArray name = QFile::encodeName(filename);
    VipsSource *source = vips_source_new_from_file(name.constData());
    if (!source)
        return nullptr;
    VipsImage *image = nullptr;
    if (vips_foreign_find_load_source(source)) {
        image = vips_image_new_from_source(source, "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    } else if (!name.endsWith(']')) {
        // A few loaders (FITS, OpenEXR) read only from files; a name that
        // does not end in "]" carries no options to misread.
        vips_error_clear();
        image = vips_image_new_from_file(name.constData(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    }
    g_object_unref(source);
    return image;
}

QString failQuietly(const QString &text)
{
    vips_error_clear();
    qDebug().noquote() << text;
    return text;
}

} // namespace

QString GYCLoadFileLibVips::load(QString filename, QSize maxSize, QSize &origSize, QImage &img, QImage &fullImg)
{
    Q_UNUSED(fullImg)
    qDebug() << "args: filename = " << filename;
    qDebug() << "args: maxSize = " << maxSize;

    gycInitImageLibraries();

    VipsImage *image = openLazily(filename);
    if (!image)
        return failQuietly(QStringLiteral("vips_image_new_from_file: failed to load image from file"));

    origSize = QSize(vips_image_get_width(image), vips_image_get_height(image));
    if (!GYCLoadHelpers::withinBudget(origSize)) {
        g_object_unref(image);
        return failQuietly(GYCLoadHelpers::tooLargeText(origSize));
    }

    // Light compression: the PNG lives only until Qt has read it.
    void *buffer = nullptr;
    size_t length = 0;
    if (vips_image_write_to_buffer(image, ".png", &buffer, &length, "compression", 1, nullptr) == 0)
        img.loadFromData(QByteArrayView(static_cast<const char *>(buffer), qsizetype(length)));
    g_object_unref(image);
    g_free(buffer);

    if (img.isNull())
        return failQuietly(QStringLiteral("converting VipsImage to QImage failed"));

    GYCLoadHelpers::fitImage(img, origSize, maxSize);
    return {};
}
