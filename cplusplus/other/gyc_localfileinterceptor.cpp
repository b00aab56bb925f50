#include "other/gyc_localfileinterceptor.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QQuickWebEngineProfile>

#include <algorithm>

namespace {

// The path of a local file with "..", "." and symbolic links resolved;
// empty when there is no such file (nothing to read then either).
QString resolved(const QString &path)
{
    if (path.isEmpty() || QDir::isRelativePath(path))
        return {};
    return QFileInfo(QDir::cleanPath(path)).canonicalFilePath();
}

bool isFile(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

bool isOneOf(const QString &scheme, std::initializer_list<QString> schemes)
{
    return std::any_of(schemes.begin(), schemes.end(), [&scheme](const QString &s) {
        return scheme.compare(s, Qt::CaseInsensitive) == 0;
    });
}

bool isInside(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// The resolved folder of a local page; empty for anything else.
QString pageFolder(const QUrl &page)
{
    if (!page.isLocalFile())
        return {};
    const QString file = resolved(page.toLocalFile());
    if (file.isEmpty())
        return {};
    return QFileInfo(file).absolutePath();
}

} // namespace

GYCLocalFileInterceptor::GYCLocalFileInterceptor(const QString &ebookFolder, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_ebookFolder(ebookFolder)
{
}

void GYCLocalFileInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (allows(info.requestUrl(), info.firstPartyUrl(), info.resourceType(), m_ebookFolder, info.initiator()))
        return;
    qDebug() << "blocked" << info.requestUrl().toString() << "asked for by" << info.firstPartyUrl().toString();
    info.block(true);
}

void GYCLocalFileInterceptor::installOnDefaultProfile(const QString &ebookFolder)
{
    QQuickWebEngineProfile *profile = QQuickWebEngineProfile::defaultProfile();
    if (profile == nullptr) {
        qWarning() << "No default web profile: local pages are not confined to their folder";
        return;
    }
    profile->setUrlRequestInterceptor(new GYCLocalFileInterceptor(ebookFolder, profile));
}

bool GYCLocalFileInterceptor::allows(const QUrl &requestUrl, const QUrl &firstPartyUrl,
                                     QWebEngineUrlRequestInfo::ResourceType type, const QString &allowedExtra,
                                     const QUrl &initiator)
{
    if (!isFile(requestUrl)) {
        // A local page's requests stay on the machine: what it could send
        // out (its address, what it read, the pixels of the pictures beside
        // it) goes nowhere. Its own data and blob addresses hold nothing
        // from outside.
        if (isFile(firstPartyUrl) || isFile(initiator))
            return isOneOf(requestUrl.scheme(), {QStringLiteral("data"), QStringLiteral("blob")});
        // what the user opens in the view itself is the user's choice, and
        // a web page's requests are its own
        return true;
    }
    if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame)
        return true;

    // A file address with a host names a file on another machine: refused.
    if (!requestUrl.host().isEmpty())
        return false;
    // Only what the page itself shows loads: its pictures, style sheets,
    // fonts, scripts and media. A script's own reads (XMLHttpRequest,
    // fetch), frames and everything else would hand it a file's content.
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        break;
    default:
        return false;
    }
    // toLocalFile() decodes the percent-encoding once, as the engine does.
    const QString file = resolved(requestUrl.toLocalFile());
    if (file.isEmpty())
        return false;

    if (isInside(file, pageFolder(firstPartyUrl)))
        return true;
    const QString extra = resolved(allowedExtra);
    return isInside(file, extra);
}

void gycInstallLocalFileInterceptor(const QString &ebookFolder)
{
    GYCLocalFileInterceptor::installOnDefaultProfile(ebookFolder);
}
