// libvips pulls in GLib, whose headers use the name "signals": include it
// before anything of Qt.
#include <vips/vips.h>

#include "decoder/gyc_decoderserver.h"

#include "files/gyc_loadhelpers.h"
#include "files/gyc_magick.h"
#include "files/plugins/gyc_loadfile_devil.h"
#include "files/plugins/gyc_loadfile_libvips.h"
#include "files/plugins/gyc_loadfile_magick.h"
#include "files/plugins/gyc_loadfile_qtpdf.h"
#include "files/plugins/gyc_loadfile_qtsvg.h"
#include "files/plugins/gyc_loadfile_raw.h"
#include "gyc_imagelibraries.h"

#include <IL/il.h>
#include <libraw/libraw.h>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QPdfDocument>
#include <QRegularExpression>

#include <functional>
#include <map>

using GYCDecoderProtocol::Answer;
using GYCDecoderProtocol::Request;

Answer GYCDecoderServer::handle(const Request &request, QImage &img)
{
    Answer answer;
    img = QImage();
    if (request.op == QLatin1String("pages")) {
        answer.pages = pageCount(request.path, answer.text);
        return answer;
    }
    const QString container = GYCLoadHelpers::containerFile(request.path);
    if (GYCLoadHelpers::isSpecialFile(container)) {
        answer.text = GYCLoadHelpers::fail(GYCLoadHelpers::notRegularText(container));
        return answer;
    }
    if (request.op == QLatin1String("cached")) {
        answer.cached = answerFromCache(request.path, GYCLoadHelpers::containerModified(request.path),
                                        request.maxSize, answer.origSize, img, answer.text);
        answer.held = answer.cached;
        return answer;
    }
    if (request.op != QLatin1String("decode")) {
        answer.text = GYCLoadHelpers::fail(QStringLiteral("Unknown request: ") + request.op);
        return answer;
    }
    answer.text = decode(request, answer.origSize, img, answer.held);
    return answer;
}

QString GYCDecoderServer::decode(const Request &request, QSize &origSize, QImage &img, bool &held)
{
    // What a new decode may need, the last one does not hold.
    m_full = QImage();
    m_magick = Magick::Image();
    m_lastPath.clear();
    m_lastModified = QDateTime();

    const QString &filename = request.path;
    const QSize &maxSize = request.maxSize;
    const QDateTime modified = GYCLoadHelpers::containerModified(filename);
    QImage fullImg;
    Magick::Image magickImg;
    QString text;

    const std::map<QString, std::function<QString()>> loaders = {
        {QStringLiteral("pdf"), [&] { return GYCLoadFileQtPDF::load(filename, maxSize, origSize, img, request.dpi); }},
        {QStringLiteral("raw"), [&] { return GYCLoadFileRAW::load(filename, maxSize, origSize, img, fullImg); }},
        {QStringLiteral("magick"),
         [&] {
             const QStringList codecs = GYCLoadFileMagick::candidates(request.magickCodecs);
             return GYCLoadFileMagick::load(filename, maxSize, codecs, origSize, img, magickImg);
         }},
        {QStringLiteral("libvips"), [&] { return GYCLoadFileLibVips::load(filename, maxSize, origSize, img, fullImg); }},
        {QStringLiteral("devil"), [&] { return GYCLoadFileDevil::load(filename, maxSize, origSize, img); }},
        {QStringLiteral("svg"), [&] { return GYCLoadFileQtSVG::load(filename, maxSize, origSize, img); }},
    };

    for (const QString &name : request.loaders) {
        if (!img.isNull() || GYCLoadHelpers::isTooLargeText(text))
            break;
        const auto loader = loaders.find(name);
        if (loader == loaders.end()) {
            text = GYCLoadHelpers::fail(QStringLiteral("Unknown loader: ") + name);
            continue;
        }
        text = GYCLoadHelpers::guarded(name, loader->second);
    }

    if (!fullImg.isNull())
        m_full = fullImg;
    else if (magickImg.isValid())
        m_magick = magickImg;
    held = !fullImg.isNull() || magickImg.isValid();
    if (held) {
        m_lastPath = filename;
        m_lastModified = modified;
    }
    return text;
}

bool GYCDecoderServer::answerFromCache(const QString &path, const QDateTime &modified, const QSize &maxSize,
                                       QSize &origSize, QImage &img, QString &text)
{
    if (m_lastPath.isEmpty() || path != m_lastPath || modified != m_lastModified)
        return false;

    if (!m_full.isNull()) {
        if (!GYCLoadHelpers::answerFromFull(m_full, maxSize, origSize, img))
            return false;
        text.clear();
        return true;
    }
    if (!m_magick.isValid())
        return false;

    try {
        Magick::Image copy(m_magick);
        origSize = QSize(int(copy.columns()), int(copy.rows()));
        if (maxSize.width() != -1)
            GYCMagick::resize(copy, GYCLoadHelpers::fitSize(origSize, maxSize));
        text = GYCMagick::toQImage(copy, img);
    } catch (const Magick::Exception &e) {
        text = QString::fromLocal8Bit(e.what());
        qWarning() << text;
        img = QImage();
    }
    return true;
}

int GYCDecoderServer::pageCount(const QString &path, QString &text)
{
    QPdfDocument document;
    document.load(path);
    if (document.error() != QPdfDocument::Error::None) {
        text = QStringLiteral("Error occured loading PDF");
        qWarning() << text;
        return 0;
    }
    return document.pageCount();
}

QJsonObject GYCDecoderServer::facts()
{
    gycInitImageLibraries();

    QJsonObject versions;
    versions.insert(QStringLiteral("ImageMagick"), QString::fromLatin1(MagickLibVersionText));
    versions.insert(QStringLiteral("LibRaw"), QString::fromLatin1(LibRaw::version()));
    versions.insert(QStringLiteral("DevIL"), QString::number(IL_VERSION));
    versions.insert(QStringLiteral("libvips"), QString::fromLatin1(vips_version_string()));

    QJsonArray coders;
    for (const QString &name : GYCMagick::readableCoders())
        coders.append(name);

    // The libraries as this process mapped them.
    static const QRegularExpression ours(
        QStringLiteral("/lib(Magick|vips|raw|IL|ILU|Qt6Pdf)[^/]*\\.so[^/]*$"));
    QStringList paths;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = maps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            const int slash = line.indexOf('/');
            if (slash < 0)
                continue;
            const QString path = QString::fromLocal8Bit(line.mid(slash));
            if (ours.match(path).hasMatch() && !paths.contains(path))
                paths << path;
        }
    }
    QJsonArray libraries;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        libraries.append(QJsonObject{{QStringLiteral("path"), path},
                                     {QStringLiteral("size"), double(info.size())},
                                     {QStringLiteral("modified"), double(info.lastModified().toMSecsSinceEpoch())}});
    }

    return {{QStringLiteral("versions"), versions},
            {QStringLiteral("readableCoders"), coders},
            {QStringLiteral("libraries"), libraries}};
}
