#include "files/gyc_exiv2.h"

#include "files/gyc_loadhelpers.h"

#include <QDebug>

// Exiv2 0.27's image handle is a std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include <mutex>

namespace GYCExiv2 {

namespace {

// Once, before the first use: several threads read metadata at a time (the
// looks at files, the start-up file's decode).
void prepareLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::enableBMFF(true);
        GYCExiv2::routeLogMessages();
        // Otherwise made on the first XMP read, which is not safe while
        // another thread reads too.
        Exiv2::XmpParser::initialize();
    });
}

// The file's image with its metadata read; null, logged, when Exiv2 cannot
// read it: at debug level for a kind of file it does not know, else as a
// warning. `kind` names the metadata in the log ("exiv", "exif").
Exiv2::Image::AutoPtr openImage(const QString &path, const char *kind)
{
    if (GYCLoadHelpers::isSpecialFile(path)) {
        qDebug().noquote() << GYCLoadHelpers::notRegularText(path);
        return Exiv2::Image::AutoPtr();
    }
    prepareLibrary();
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        return image;
    } catch (const Exiv2::AnyError &error) {
        const QString text = QStringLiteral("ERROR reading %1 data (caught exception):").arg(QLatin1String(kind));
        if (error.code() == Exiv2::kerFileContainsUnknownImageType)
            qDebug().noquote() << text << error.what();
        else
            qWarning().noquote() << text << error.what();
        return Exiv2::Image::AutoPtr();
    }
}

} // namespace

QList<XmpEntry> readXmp(const QString &path, bool *ok)
{
    if (ok)
        *ok = false;

    QList<XmpEntry> entries;
    Exiv2::Image::AutoPtr image = openImage(path, "exiv");
    if (!image.get())
        return entries;
    Exiv2::XmpData xmp;
    try {
        xmp = image->xmpData();
    } catch (const Exiv2::AnyError &error) {
        qDebug() << "ERROR: Unable to read xmp metadata:" << error.what();
        return entries;
    }

    try {
        for (auto it = xmp.begin(); it != xmp.end(); ++it) {
            entries.append({QString::fromStdString(it->familyName()), QString::fromStdString(it->groupName()),
                            QString::fromStdString(it->tagName()), QString::fromStdString(it->toString())});
        }
    } catch (const Exiv2::AnyError &error) {
        qDebug() << "ERROR: Unable to read xmp metadata:" << error.what();
        return entries;
    }
    if (ok)
        *ok = true;
    return entries;
}

bool knowsType(const QByteArray &head)
{
    prepareLibrary();
    try {
        return Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte *>(head.constData()), long(head.size()))
               != Exiv2::ImageType::none;
    } catch (const Exiv2::AnyError &error) {
        qDebug() << "ERROR: Unable to tell the kind of file:" << error.what();
        return false;
    }
}

int readExifOrientation(const QString &path)
{
    Exiv2::Image::AutoPtr image = openImage(path, "exif");
    if (!image.get())
        return 1;
    Exiv2::ExifData exif;
    try {
        exif = image->exifData();
    } catch (const Exiv2::AnyError &error) {
        qDebug() << "ERROR: Unable to read exif metadata:" << error.what();
        return 1;
    }

    try {
        const auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        if (it == exif.end())
            return 1;
        bool ok = false;
        const int value = QString::fromStdString(it->toString()).toInt(&ok);
        return ok && value >= 1 && value <= 8 ? value : 1;
    } catch (const Exiv2::AnyError &error) {
        qDebug() << "ERROR: Unable to read exif metadata:" << error.what();
        return 1;
    }
}

void routeLogMessages()
{
    Exiv2::LogMsg::setHandler([](int level, const char *message) {
        const QString text = QString::fromUtf8(message).trimmed();
        if (level >= Exiv2::LogMsg::error)
            qWarning() << "Exiv2:" << text;
        else
            qDebug() << "Exiv2:" << text;
    });
}

} // namespace GYCExiv2

#pragma GCC diagnostic pop
