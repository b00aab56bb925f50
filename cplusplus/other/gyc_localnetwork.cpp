#include "other/gyc_localnetwork.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_loadhelpers.h"
#include "other/gyc_detachedwork.h"

#include <QDebug>
#include <QFile>
#include <QNetworkReply>
#include <QTimer>

#include <cstring>
#include <optional>

namespace {

// A reply that fails at once, as a request the engine may not make.
class GYCRefusedReply : public QNetworkReply
{
public:
    GYCRefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        open(QIODevice::ReadOnly);
        const QString why = QStringLiteral("Only local files are read here: %1").arg(request.url().toDisplayString());
        setError(QNetworkReply::ProtocolUnknownError, why);
        setFinished(true);
        // the caller connects after the reply is returned
        QTimer::singleShot(0, this, [this]() {
            emit errorOccurred(QNetworkReply::ProtocolUnknownError);
            emit finished();
        });
    }

    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
};

// A local file read whole beside the interface, for what Qt Quick reads
// itself when given a file (an animation, frame by frame, on the
// interface's thread): a read that stalls holds only its own thread, and
// the reply fails at the time a picture may take to load.
class GYCBesideReply : public QNetworkReply
{
public:
    // at most this much is held
    static constexpr qint64 maxBytes = qint64(512) * 1024 * 1024;

    GYCBesideReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent)
        : QNetworkReply(parent)
        , m_work(this)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        open(QIODevice::ReadOnly);
        const QString path = request.url().path();
        m_work.runWithin<std::optional<QByteArray>>(
            [path]() { return GYCLoadHelpers::readWholeFile(path, maxBytes); },
            [this, path](const std::optional<QByteArray> &data) {
                if (!data) {
                    fail(QNetworkReply::ContentNotFoundError, QStringLiteral("Unable to read file: %1").arg(path));
                    return;
                }
                m_data = *data;
                setHeader(QNetworkRequest::ContentLengthHeader, m_data.size());
                setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
                emit metaDataChanged();
                emit downloadProgress(m_data.size(), m_data.size());
                emit readyRead();
                setFinished(true);
                emit finished();
            },
            GYCDecoderClient::get().loadTimeLimit(),
            [this, path]() {
                qWarning().noquote() << GYCLoadHelpers::leftBehindText(path);
                fail(QNetworkReply::TimeoutError, GYCLoadHelpers::leftBehindText(path));
            });
    }

    void abort() override
    {
        if (isFinished())
            return;
        m_work.drop();
        fail(QNetworkReply::OperationCanceledError, QStringLiteral("Cancelled"));
    }
    // Once read, the bytes can be read again from any place, as a file's
    // can: an animation steps back to a frame it has passed.
    bool isSequential() const override { return !isFinished(); }
    qint64 size() const override { return m_data.size(); }
    bool seek(qint64 pos) override
    {
        if (!isFinished() || pos < 0 || pos > m_data.size() || !QNetworkReply::seek(pos))
            return false;
        m_read = pos;
        return true;
    }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const qint64 n = qMin(maxSize, qint64(m_data.size()) - m_read);
        if (n <= 0)
            return isFinished() ? -1 : 0;
        std::memcpy(data, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    void fail(QNetworkReply::NetworkError code, const QString &why)
    {
        setError(code, why);
        setFinished(true);
        emit errorOccurred(code);
        emit finished();
    }

    GYCDetachedWork m_work;
    QByteArray m_data;
    qint64 m_read = 0;
};

} // namespace

bool GYCLocalNetworkAccessManager::isLocalScheme(const QString &scheme)
{
    // a "data:" address carries its content itself (an e-book's cover);
    // "beside:" names a local file read beside the interface
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc") || scheme == QLatin1String("data")
           || scheme == QLatin1String("beside") || scheme.isEmpty();
}

QNetworkReply *GYCLocalNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                           QIODevice *outgoingData)
{
    if (request.url().scheme() == QLatin1String("beside") && op == GetOperation)
        return new GYCBesideReply(op, request, this);
    if (!isLocalScheme(request.url().scheme())) {
        qDebug() << "Refused request:" << request.url().toDisplayString();
        return new GYCRefusedReply(op, request, this);
    }
    return QNetworkAccessManager::createRequest(op, request, outgoingData);
}

QNetworkAccessManager *GYCLocalNetworkFactory::create(QObject *parent)
{
    return new GYCLocalNetworkAccessManager(parent);
}
