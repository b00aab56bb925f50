#pragma once

#include "other/gyc_detachedwork.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlNetworkAccessManagerFactory>
#include <QSize>

// Network access of the QML engine that reaches local files and built-in
// resources only. A previewer makes no requests of its own: an image that a
// rendered Markdown file names by a web address is simply not shown. A
// "beside:" address (beside:///path) is a local file read whole beside the
// interface, within the time a picture may take to load: what Qt Quick
// would read in step from the file itself (an animation) reads it so.
class GYCLocalNetworkAccessManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    using QNetworkAccessManager::QNetworkAccessManager;

    // true for the schemes this manager serves
    static bool isLocalScheme(const QString &scheme);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &request, QIODevice *outgoingData) override;
};

// A local file read whole beside the interface, for what Qt Quick reads
// itself when given a file (an animation, frame by frame, on the
// interface's thread): a read that stalls holds only its own thread, and
// the reply fails at the time a picture may take to load.
//
// An address that asks for a box ("beside:///path?fit=WIDTHxHEIGHT") is an
// animation whose frames are to be fitted into that box as they are read:
// its bytes begin with GYCFittedFrames::marker(), which no reader of Qt's
// own takes for a picture, so that the reader of fitted frames is the one
// that reads them (see gyc_fittedframes.h).
class GYCBesideReply : public QNetworkReply
{
    Q_OBJECT

public:
    // at most this much is held
    static constexpr qint64 maxBytes = qint64(512) * 1024 * 1024;

    GYCBesideReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent);

    // The box the address asks for, or an invalid size.
    QSize fitBox() const { return m_box; }
    // The file's bytes, once read (shared, not copied).
    QByteArray fileBytes() const { return m_data; }

    void abort() override;
    // Once read, the bytes can be read again from any place, as a file's
    // can: an animation steps back to a frame it has passed.
    bool isSequential() const override { return !m_ready; }
    qint64 size() const override;
    bool seek(qint64 pos) override;
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;

private:
    void fail(QNetworkReply::NetworkError code, const QString &why);

    GYCDetachedWork m_work;
    QSize m_box;
    // the marker, when the address asks for a box
    QByteArray m_head;
    QByteArray m_data;
    // the file has been read whole
    bool m_ready = false;
    qint64 m_read = 0;
};

class GYCLocalNetworkFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager *create(QObject *parent) override;
};
