/*
 * Gives the QML engine network access that reads only local content. createRequest hands each GET
 * of a "beside:" address to a GYCBesideReply, answers every non-local scheme with a reply that
 * fails on the next turn of the event loop, and passes the other local requests to Qt.
 * GYCBesideReply reads the whole file on a thread nobody waits for (GYCDetachedWork::runWithin),
 * so a stalled file system holds only that thread; its data, failure or timeout arrives on the
 * reply's thread. With a box in the address, the marker comes before the file's bytes, and one
 * offset, m_read, walks both.
 */
#include "other/gyc_localnetwork.h"

#include "files/gyc_decoderclient.h"
#include "files/gyc_fittedframes.h"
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

    // The reply is finished from the start, so there is nothing to abort.
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    // There is never content: -1 tells a reader that the data has ended.
    qint64 readData(char *, qint64) override { return -1; }
};

} // namespace

GYCBesideReply::GYCBesideReply(QNetworkAccessManager::Operation op, const QNetworkRequest &request, QObject *parent)
    : QNetworkReply(parent)
    , m_work(this)
    , m_box(GYCFittedFrames::boxOf(request.url()))
{
    setRequest(request);
    setUrl(request.url());
    setOperation(op);
    open(QIODevice::ReadOnly);
    // Without a valid box, m_head stays empty and the reply holds only the file's bytes.
    if (m_box.isValid())
        m_head = GYCFittedFrames::marker();
    const QString path = request.url().path();
    // Exactly one of the answer and late() runs. If the reply is destroyed first, m_work's
    // destructor makes sure neither does.
    m_work.runWithin<std::optional<QByteArray>>(
        [path]() { return GYCLoadHelpers::readWholeFile(path, maxBytes); },
        [this, path](const std::optional<QByteArray> &data) {
            if (!data) {
                fail(QNetworkReply::ContentNotFoundError, QStringLiteral("Unable to read file: %1").arg(path));
                return;
            }
            // m_ready goes first because size() reports 0 until it is set.
            m_data = *data;
            m_ready = true;
            setHeader(QNetworkRequest::ContentLengthHeader, size());
            setAttribute(QNetworkRequest::HttpStatusCodeAttribute, 200);
            emit metaDataChanged();
            emit downloadProgress(size(), size());
            emit readyRead();
            setFinished(true);
            emit finished();
        },
        GYCDecoderClient::get().loadTimeLimit(),
        [this, path]() {
            // The read goes on in its thread, but its result is dropped because late() bumped the
            // serial.
            qWarning().noquote() << GYCLoadHelpers::leftBehindText(path);
            fail(QNetworkReply::TimeoutError, GYCLoadHelpers::leftBehindText(path));
        });
}

void GYCBesideReply::abort()
{
    if (isFinished())
        return;
    // Bumping the serial keeps both the data answer and the timeout from running after this
    // failure.
    m_work.drop();
    fail(QNetworkReply::OperationCanceledError, QStringLiteral("Cancelled"));
}

qint64 GYCBesideReply::size() const
{
    // For example, a 4-byte marker and a 100-byte file give 104.
    return m_ready ? m_head.size() + m_data.size() : 0;
}

bool GYCBesideReply::seek(qint64 pos)
{
    // Besides checking the range, the base class must accept the position too.
    if (!m_ready || pos < 0 || pos > size() || !QNetworkReply::seek(pos))
        return false;
    // m_read is the position within the marker followed by the data.
    m_read = pos;
    return true;
}

qint64 GYCBesideReply::bytesAvailable() const
{
    return size() - m_read + QNetworkReply::bytesAvailable();
}

qint64 GYCBesideReply::readData(char *data, qint64 maxSize)
{
    // the marker (when asked for), then the file
    qint64 done = 0;
    while (done < maxSize && m_read < size()) {
        // Trace: with a 4-byte marker, m_read 2 and maxSize 10, the first pass copies the marker's
        // last 2 bytes. The second copies 8 file bytes from offset 0, leaving m_read at 12.
        const bool inHead = m_read < m_head.size();
        const QByteArray &part = inHead ? m_head : m_data;
        const qint64 at = inHead ? m_read : m_read - m_head.size();
        const qint64 n = qMin(maxSize - done, qint64(part.size()) - at);
        std::memcpy(data + done, part.constData() + at, size_t(n));
        done += n;
        m_read += n;
    }
    if (done == 0)
        return isFinished() ? -1 : 0;
    return done;
}

void GYCBesideReply::fail(QNetworkReply::NetworkError code, const QString &why)
{
    setError(code, why);
    setFinished(true);
    emit errorOccurred(code);
    emit finished();
}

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
    // Only GET gets the beside reply. Any other operation on "beside:" passes isLocalScheme and
    // goes to Qt.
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
