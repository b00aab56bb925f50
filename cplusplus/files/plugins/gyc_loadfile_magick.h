#pragma once

#include <Magick++.h>

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Everything ImageMagick reads. The codecs the format database names for
// the file's ending and MIME type are tried one after the other, then the
// coder ImageMagick finds in the content. The image as read goes to the
// dispatch's cache in magickImg, so that other sizes need no second read.
class GYCLoadFileMagick
{
public:
    GYCLoadFileMagick() {}

    static QString load(QString filename, QSize maxSize, QSize &origSize, QImage &img, Magick::Image &magickImg);

    // The codecs to try, in order: those of the ending (none when the
    // database has no entry for it: an ending is no coder's name), then
    // those of the MIME type not named yet, then "" for the content.
    // Coders the security policy denies are never named.
    static QStringList candidates(const QString &suffix, const QString &mime, const QVariantMap &byEnding,
                                  const QVariantMap &byMimeType);
};
