/*
 * A QML singleton named GYCScriptsExternalTools that keeps no state of its own. Requests go
 * straight to the native singleton. Because that singleton keeps one run per request kind, a
 * request from QML replaces a run of the same kind started elsewhere.
 */
#pragma once

#include "singletons/gyc_scriptsexternaltools.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// QML's way to GYCScriptsExternalTools: the requests are forwarded, the
// answers re-emitted under the same names.
class GYCScriptsExternalToolsQML : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(GYCScriptsExternalTools)
    QML_SINGLETON

public:
    // Connects the relayed answer signals; it is defined in the .cpp file.
    explicit GYCScriptsExternalToolsQML(QObject *parent = nullptr);

    Q_INVOKABLE void ytdlpRequestIsSupportedStream(QString url)
    {
        GYCScriptsExternalTools::get().ytdlpRequestIsSupportedStream(url);
    }
    Q_INVOKABLE void ytdlpRequestStreamURL(QString url) { GYCScriptsExternalTools::get().ytdlpRequestStreamURL(url); }
    Q_INVOKABLE void ytdlpRequestStreamTitle(QString url) { GYCScriptsExternalTools::get().ytdlpRequestStreamTitle(url); }

Q_SIGNALS:
    void ytdlpReceivedStreamSupported(bool supp);
    void ytdlpReceivedStreamURL(QString url);
    void ytdlpReceivedStreamTitle(QString title);
    void ytdlpReceivedStreamError(QString err);
    void ytdlpFinished();
};
