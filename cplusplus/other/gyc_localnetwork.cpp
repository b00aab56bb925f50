#include "other/gyc_localnetwork.h"

#include <QDebug>
#include <QNetworkReply>
#include <QTimer>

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

} // namespace

bool GYCLocalNetworkAccessManager::isLocalScheme(const QString &scheme)
{
    // a "data:" address carries its content itself (an e-book's cover)
    return scheme == QLatin1String("file") || scheme == QLatin1String("qrc") || scheme == QLatin1String("data")
           || scheme.isEmpty();
}

QNetworkReply *GYCLocalNetworkAccessManager::createRequest(Operation op, const QNetworkRequest &request,
                                                           QIODevice *outgoingData)
{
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
