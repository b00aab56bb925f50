#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

// Keeps local web pages (HTML files and the chapters of e-books) away from
// the rest of the disk and from the network: a "file:" request that is not
// the navigation of the main frame is let through only when the file lies
// inside the folder of the page it is made for, or inside the folder
// e-books are unpacked into. Pages keep their own images, style sheets and
// scripts; another local file cannot be read by a page's script, frame or
// element. A local page, or a frame in one, reaches no other address at
// all: no web address, no WebSocket (which the engine lets a local page
// open where it refuses its other requests).
class GYCLocalFileInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    // ebookFolder: the folder e-books are unpacked into
    explicit GYCLocalFileInterceptor(const QString &ebookFolder, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    // Installs one interceptor, owned by the profile, on the default
    // profile of the web views. Needs the application object.
    static void installOnDefaultProfile(const QString &ebookFolder);

    // Whether a request for requestUrl, made for the page firstPartyUrl, is
    // let through. allowedExtra is a folder whose files every page may
    // read (the e-book folder). initiator is the address of the document
    // that made the request, empty for one the program made.
    static bool allows(const QUrl &requestUrl, const QUrl &firstPartyUrl,
                       QWebEngineUrlRequestInfo::ResourceType type, const QString &allowedExtra,
                       const QUrl &initiator = {});

private:
    QString m_ebookFolder;
};

// The entry the previewer looks up when it loads this library with its
// first web view (the web engine is not loaded before a page needs it).
extern "C" Q_DECL_EXPORT void gycInstallLocalFileInterceptor(const QString &ebookFolder);
