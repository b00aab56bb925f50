#pragma once

#include "decoder/gyc_decoderprotocol.h"

#include <Magick++.h>

#include <QDateTime>
#include <QImage>
#include <QJsonObject>
#include <QString>

// The decoder process's side of a request: runs the loaders that may not
// run in the previewer (ImageMagick, DevIL, libvips, LibRaw, Qt PDF, Qt
// SVG) and keeps the last full decode (a full-size image, or ImageMagick's
// image as read), so that another size of the same unchanged file is only
// rescaled.
class GYCDecoderServer
{
public:
    // The answer, and in img the picture to hand over.
    GYCDecoderProtocol::Answer handle(const GYCDecoderProtocol::Request &request, QImage &img);

    // What the previewer needs to know of the libraries without linking
    // them: "versions" (name to text), "readableCoders" (every ImageMagick
    // coder name that reads) and "libraries" (the shared libraries behind
    // them, each with "path", "size" and "modified", so that an upgrade is
    // noticed).
    static QJsonObject facts();

private:
    QString decode(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, bool &held);
    bool answerFromCache(const QString &path, const QDateTime &modified, const QSize &maxSize, QSize &origSize,
                         QImage &img, QString &text);
    static int pageCount(const QString &path, QString &text);

    QImage m_full;
    Magick::Image m_magick;
    QString m_lastPath;
    QDateTime m_lastModified;
};
