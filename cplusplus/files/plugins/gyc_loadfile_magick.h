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
// Of a file of many pages (a DjVu document, a TIFF of several pages, an
// animation) only the page shown is looked at and read: the first, or the
// one a document page path names ("2::PDF::/a/b.djvu", counted from 0).
class GYCLoadFileMagick
{
public:
    GYCLoadFileMagick() {}

    // codecs: the candidates below.
    static QString load(QString filename, QSize maxSize, const QStringList &codecs, QSize &origSize, QImage &img,
                        Magick::Image &magickImg);

    // The codecs to try, in order: those the format database names (see
    // GYCLoadHelpers::magickCodecNames), then "" for the content. Coders
    // the security policy denies are never named.
    static QStringList candidates(const QStringList &named);
    static QStringList candidates(const QString &suffix, const QString &mime, const QVariantMap &byEnding,
                                  const QVariantMap &byMimeType);
};
