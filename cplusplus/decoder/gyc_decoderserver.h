#pragma once

#include "decoder/gyc_decoderprotocol.h"
#include "files/gyc_loadhelpers.h"

#include <QImage>
#include <QJsonObject>
#include <QString>

class GYCDecoderModule;

// The decoder process's side of a request: runs the loaders that may not
// run in the previewer (ImageMagick, DevIL, libvips, LibRaw, Qt PDF, Qt
// SVG), each from its module (GYCDecoderModules), and keeps the last full
// decode (a full-size image, or what a module keeps of it, such as
// ImageMagick's image as read), so that another size of the same unchanged
// file is only rescaled.
class GYCDecoderServer
{
public:
    // The answer, and in img the picture to hand over.
    GYCDecoderProtocol::Answer handle(const GYCDecoderProtocol::Request &request, QImage &img);

    // Shuts the libraries of the modules loaded so far down, at the end of
    // the process.
    static void shutdown();

    // What the previewer needs to know of the libraries without linking
    // them: "versions" (name to text), "readableCoders" (every ImageMagick
    // coder name that reads), "readableEndings" (loader name to the endings
    // its library reads, for the libraries that tell: libvips, DevIL) and
    // "libraries" (the shared libraries behind
    // them and the modules, each with "path", "size" and "modified", so
    // that an upgrade is noticed; a module that cannot be loaded is listed
    // where it was looked for first). Loads every module.
    static QJsonObject facts();

private:
    QString decode(const GYCDecoderProtocol::Request &request, QSize &origSize, QImage &img, bool &held);
    QString prepare(const GYCDecoderProtocol::Request &request);
    bool answerFromCache(const QString &path, const GYCLoadHelpers::FileVersion &version, const QSize &maxSize, QSize &origSize,
                         QImage &img, QString &text);
    // Lets go of the last full decode.
    void forget();

    QImage m_full;
    // the module that keeps the last full decode in its own form
    GYCDecoderModule *m_keeper = nullptr;
    QString m_lastPath;
    GYCLoadHelpers::FileVersion m_lastVersion;
};
