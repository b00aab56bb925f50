/*
 * Answers one request from the previewer according to its op: "prepare" loads the named modules,
 * "pages" counts a PDF's pages, "cached" answers from the last full decode, and "decode" tries the
 * request's loaders in order. A decode first drops the previous full decode. Afterwards the server
 * holds at most one of two things: a full-size image in m_full, or a module that keeps its own
 * form in m_keeper. It stores the path and version with it, so a later "cached" request for
 * another size of the unchanged file is only rescaled.
 */
#include "decoder/gyc_decoderserver.h"

#include "decoder/gyc_decodermodule.h"
#include "decoder/gyc_decodermodules.h"
#include "files/gyc_loadhelpers.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

using GYCDecoderProtocol::Answer;
using GYCDecoderProtocol::Request;

Answer GYCDecoderServer::handle(const Request &request, QImage &img)
{
    Answer answer;
    // Every early return then hands over no picture, and the caller maps pixels only for an image
    // that is not null.
    img = QImage();
    if (request.op == QLatin1String("prepare")) {
        answer.text = prepare(request);
        return answer;
    }
    if (request.op == QLatin1String("pages")) {
        QString error;
        GYCDecoderModule *pdf = GYCDecoderModules::get().module(QStringLiteral("pdf"), error);
        if (pdf == nullptr)
            answer.text = error;
        else
            answer.pages = pdf->pageCount(request.path, answer.text);
        return answer;
    }
    // The check below applies only to "cached" and "decode": "prepare" and "pages" have already
    // returned.
    const QString container = GYCLoadHelpers::containerFile(request.path);
    if (GYCLoadHelpers::isSpecialFile(container)) {
        answer.text = GYCLoadHelpers::fail(GYCLoadHelpers::notRegularText(container));
        return answer;
    }
    if (request.op == QLatin1String("cached")) {
        answer.cached = answerFromCache(request.path, GYCLoadHelpers::containerVersion(request.path),
                                        request.maxSize, answer.origSize, img, answer.text);
        // A miss leaves held false, so the previewer does not count on the server still holding
        // this file.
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

// Loads each named module so that later requests find it ready. The result is one error per line,
// or empty when all of them loaded.
QString GYCDecoderServer::prepare(const Request &request)
{
    QStringList errors;
    for (const QString &name : request.loaders) {
        QString error;
        if (GYCDecoderModules::get().module(name, error) == nullptr)
            errors << error;
    }
    return errors.join(QLatin1Char('\n'));
}

// The keeper is told to forget before its pointer is dropped, and the path and version are
// cleared, so answerFromCache misses until a new decode keeps something.
void GYCDecoderServer::forget()
{
    m_full = QImage();
    if (m_keeper != nullptr)
        m_keeper->forget();
    m_keeper = nullptr;
    m_lastPath.clear();
    m_lastVersion = {};
}

QString GYCDecoderServer::decode(const Request &request, QSize &origSize, QImage &img, bool &held)
{
    // What a new decode may need, the last one does not hold.
    forget();

    // Taken before the loaders run, so a file changed during the decode no longer matches on the
    // next "cached".
    const GYCLoadHelpers::FileVersion version = GYCLoadHelpers::containerVersion(request.path);
    QImage fullImg;
    GYCDecoderModule *keeper = nullptr;
    QString text;

    for (const QString &name : request.loaders) {
        // Stops at the first loader that gave a picture, or once the text says the picture is too
        // large. In every other case the last loader tried gives the text.
        if (!img.isNull() || GYCLoadHelpers::isTooLargeText(text))
            break;
        QString error;
        GYCDecoderModule *module = GYCDecoderModules::get().module(name, error);
        if (module == nullptr) {
            text = GYCLoadHelpers::fail(error);
            continue;
        }
        bool kept = false;
        // guarded runs the load under the loader's name. Only this lambda sets kept.
        text = GYCLoadHelpers::guarded(name, [&] { return module->load(request, origSize, img, fullImg, kept); });
        if (kept)
            keeper = module;
    }

    // A full-size image takes the place of a module's own form, so the module is told to let its
    // copy go.
    if (!fullImg.isNull()) {
        m_full = fullImg;
        if (keeper != nullptr)
            keeper->forget();
        keeper = nullptr;
    }
    m_keeper = keeper;
    // Path and version are stored only when something is held. Otherwise m_lastPath stays empty
    // from forget and every lookup misses.
    held = !m_full.isNull() || m_keeper != nullptr;
    if (held) {
        m_lastPath = request.path;
        m_lastVersion = version;
    }
    return text;
}

bool GYCDecoderServer::answerFromCache(const QString &path, const GYCLoadHelpers::FileVersion &version, const QSize &maxSize,
                                       QSize &origSize, QImage &img, QString &text)
{
    // An invalid version never matches, so a file whose version cannot be had is always decoded
    // again.
    if (m_lastPath.isEmpty() || path != m_lastPath || !version.isValid() || version != m_lastVersion)
        return false;

    if (!m_full.isNull()) {
        if (!GYCLoadHelpers::answerFromFull(m_full, maxSize, origSize, img))
            return false;
        text.clear();
        return true;
    }
    // Without a full image, only the keeper can answer, and it decides on its own whether a
    // rescale counts as answered.
    return m_keeper != nullptr && m_keeper->rescale(maxSize, origSize, img, text);
}

void GYCDecoderServer::shutdown()
{
    // Only modules already loaded are shut down; none is loaded for this.
    for (GYCDecoderModule *module : GYCDecoderModules::get().loaded())
        module->shutdown();
}

QJsonObject GYCDecoderServer::facts()
{
    QJsonObject versions;
    // Starts as an empty array so the key is present even when the ImageMagick module is missing;
    // that module's addFacts replaces it.
    QJsonObject facts{{QStringLiteral("readableCoders"), QJsonArray()}};
    QStringList missing;
    for (const QString &name : GYCDecoderProtocol::loaderNames()) {
        QString error;
        if (GYCDecoderModule *module = GYCDecoderModules::get().module(name, error))
            module->addFacts(versions, facts);
        else
            missing << GYCDecoderModules::candidates(name).first();
    }

    // The libraries as this process mapped them.
    static const QRegularExpression ours(
        QStringLiteral("/lib(Magick|vips|raw|IL|ILU|Qt6Pdf|glimmora_decoder_)[^/]*\\.so[^/]*$"));
    QStringList paths;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = maps.readAll().split('\n');
        for (const QByteArray &line : lines) {
            // The path is the text from the first '/' on; lines without a path (anonymous
            // mappings) are skipped.
            const int slash = line.indexOf('/');
            if (slash < 0)
                continue;
            const QString path = QString::fromLocal8Bit(line.mid(slash));
            // A library mapped in several segments is listed once.
            if (ours.match(path).hasMatch() && !paths.contains(path))
                paths << path;
        }
    }
    QJsonArray libraries;
    // Mapped libraries come first, then the modules that could not be loaded.
    for (const QString &path : paths + missing)
        libraries.append(GYCDecoderProtocol::fileIdentity(path));

    facts.insert(QStringLiteral("versions"), versions);
    facts.insert(QStringLiteral("libraries"), libraries);
    return facts;
}
