#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Online videos through the outside program yt-dlp: whether an address is
// a playable stream, its direct stream address and its title. Every
// request returns at once; the answers arrive as signals.
class GYCScriptsExternalTools : public QObject
{
    Q_OBJECT

public:
    static GYCScriptsExternalTools &get();
    ~GYCScriptsExternalTools() override;

    void ytdlpRequestIsSupportedStream(QString url);
    void ytdlpRequestStreamURL(QString url);
    void ytdlpRequestStreamTitle(QString url);

    // The address as yt-dlp gets it: without a playlist and an index.
    static QString prepareAddress(const QString &url);
    // The arguments of a stream-address run.
    static QStringList streamUrlArguments(const QString &url);

Q_SIGNALS:
    void ytdlpReceivedStreamSupported(bool supp);
    void ytdlpReceivedStreamURL(QString url);
    void ytdlpReceivedStreamTitle(QString title);
    void ytdlpReceivedStreamError(QString err);
    void ytdlpFinished();

private:
    GYCScriptsExternalTools() = default;

    // A fresh process in the slot; the earlier one is silenced, ended and
    // deleted once control is back in the event loop.
    QProcess *replace(QProcess *&slot);

    QProcess *m_supportProcess = nullptr;
    QProcess *m_streamProcess = nullptr;
    QProcess *m_titleProcess = nullptr;
};
